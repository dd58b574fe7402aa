/*
 * Turns a finished analysis into one HTML page on a stream: a one-line verdict, a section per
 * device, the text report, and the recording itself. The style sheet and the SVG patterns come
 * before the sections, whose charts and pictures take their looks from them by class and by id. A
 * joystick's findings are numbered once, and the same badges then go to the list, the time chart
 * and the pictures, so that a number means the same finding in all three. Text that comes out of
 * the recording is escaped at the point where it is written.
 */
#include "analysis/html_report.h"

#include <ctype.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/html_parts.h"
#include "analysis/html_pictures.h"
#include "analysis/html_timeline.h"
#include "analysis/page_recording.h"
#include "analysis/text_report.h"
#include "voveved.h"

namespace {

// A finding in the verdict's few words: its kind's (a kind without words
// of its own spelt out from its name), where, and when.
std::string phraseOf(const measures::Finding& f) {
    // Kinds missing here still get words, from their own name further down, so a new kind needs a
    // row only if its name reads badly in a sentence.
    static const struct {
        const char* kind;
        const char* words;
    } kWords[] = {{"drift", "drift"},
                  {"noise", "noise"},
                  {"reach", "short reach"},
                  {"squareGate", "a square gate"},
                  {"unevenGate", "an uneven gate"},
                  {"chatter", "chatter"},
                  {"stuck", "stuck"},
                  {"povSkip", "a POV skip"},
                  {"stall", "a stall"},
                  {"readFailure", "failing reads"},
                  {"unplug", "an unplug"}};
    std::string words;
    for (const auto& w : kWords) {
        if (f.kind == w.kind) words = w.words;
    }
    // A capital starts a new word: a kind named "lateStart" would come out as "late start".
    if (words.empty()) {
        for (char c : f.kind) {
            // The cast matters because isupper and tolower are undefined for negative values,
            // which a plain char can hold.
            if (isupper(static_cast<unsigned char>(c))) {
                words += ' ';
                words += static_cast<char>(tolower(static_cast<unsigned char>(c)));
            } else {
                words += c;
            }
        }
    }
    // Both parts are optional: a finding without a control leaves out the "on", and a negative
    // time means that it has none. Time 0 is a real time and is written.
    if (!f.control.empty()) words += " on " + f.control;
    if (f.t >= 0) words += " at " + num(f.t) + " s";
    return words;
}

// One line that says whether anything is wrong, and what.
void writeVerdict(const Analysis& a, std::ostream& out) {
    // Two tallies: the findings of the whole page for the number in front, and the devices that
    // have at least one, which decides whether the devices are named.
    int count = 0, devices = 0;
    for (const DeviceAnalysis& d : a.devices) {
        count += static_cast<int>(d.joystick.findings.size());
        devices += !d.joystick.findings.empty();
    }
    out << "<p class=\"verdict " << (count ? "problems" : "clean") << "\">";
    if (count == 0) {
        out << "Nothing wrong found in " << num(a.end - a.start) << " s.</p>\n";
        return;
    }
    out << count << (count == 1 ? " problem: " : " problems: ");
    // Both separators start empty and are set after the first item, so none leads or trails. Two
    // findings p and q on one device and r on the next read "p, q; r", each group after its
    // device's name.
    const char* between = "";
    for (const DeviceAnalysis& d : a.devices) {
        if (d.joystick.findings.empty()) continue;
        out << between;
        // With findings on a single device its name is left out, however many devices were
        // recorded.
        if (devices > 1) out << kindName(d.device.kind) << " " << d.device.index << ": ";
        const char* comma = "";
        for (const measures::Finding& f : d.joystick.findings) {
            // phraseOf returns plain text, so it is escaped here, once; escaping inside it as well
            // would show the entities to the reader.
            out << comma << escape(phraseOf(f));
            comma = ", ";
        }
        between = "; ";
    }
    out << "</p>\n";
}

// The class names are shared with the code that writes the SVG, and the url(#...) fills with the
// ids in writeMarkPatterns: rename them together. Order counts too: .shade takes the stroke away
// and .shade-plug, after it, gives it back, without which a plug's line, having no fill, would
// vanish.
const char kStyle[] =
    "body{font:14px sans-serif;margin:12px;color:#222;background:#fff}"
    "h1{font-size:20px;overflow-wrap:anywhere}h2{font-size:16px;margin-top:24px}"
    ".verdict{font-size:17px;font-weight:bold;padding:8px;border:1px solid}"
    ".verdict.problems{background:#fff3f0;border-color:#d9534f}"
    ".verdict.clean,p.clean{background:#eef8ee;border:1px solid #3c763d;padding:8px}"
    "ul.findings{background:#fff3f0;border:1px solid #d9534f;padding:8px;list-style:none}"
    "ul.findings a{color:inherit;text-decoration:none}"
    ".number{display:inline-block;min-width:18px;margin-right:6px;border-radius:9px;"
    "background:#d9534f;color:#fff;text-align:center;font-weight:bold}"
    "svg.timeline{display:block;width:100%;min-width:720px;max-width:1500px;height:auto}"
    "svg.patterns{position:absolute}"
    "svg text{font:13px sans-serif;fill:#333}svg.timeline text{font-size:16px}"
    ".plot{fill:#f4f6fa;stroke:#99a}"
    "svg.timeline .lane-name{font-size:22px;font-weight:bold}svg.timeline .tick{font-size:15px}"
    ".tick,.axis-title{text-anchor:end}.ticks line,.time-axis line{stroke:#333}"
    ".centre{stroke:#889;stroke-dasharray:4 3}"
    ".axis-trace{fill:none;stroke:#1f5fbf;stroke-width:1.4}"
    ".rest-band{fill:#3c9a3c;fill-opacity:.45}"
    ".inset-box{fill:#fbfbf4;stroke:#99a}"
    ".inset-caption{font-weight:bold}"
    ".dead-zone{fill:#f3e27a;fill-opacity:.55}"
    ".threshold{stroke:#b08000;stroke-dasharray:1 3}"
    ".inset-spread{fill:#3c9a3c;fill-opacity:.3}"
    ".inset-centre{stroke:#333;stroke-dasharray:6 3}"
    ".inset-trace{fill:none;stroke:#1f5fbf;stroke-width:1}"
    ".inset-rest{stroke:#1d6b1d;stroke-width:2.5}"
    "svg.timeline .inset-label{font-size:13px;text-anchor:end}svg.timeline "
    ".dead-zone-label{text-anchor:start}"
    ".press{fill:#1f8a8a}"
    ".mark-unplug,.shade-unplug{fill:url(#hatch-unplug);stroke:#d0201b}"
    ".mark-plug,.shade-plug{stroke:#2a8f2a;stroke-width:3}"
    ".mark-stall,.shade-stall{fill:#f0a000;stroke:#a06800}"
    ".mark-read-failure,.shade-read-failure{fill:url(#hatch-failure);stroke:#8a1aa0}"
    ".mark-recorder-gap,.shade-recorder-gap{fill:url(#dots-gap);stroke:#666}"
    ".shade{opacity:.3;stroke:none}.shade-plug{stroke:#2a8f2a}"
    ".badge circle{fill:#d9534f;stroke:#fff;stroke-width:1.5}"
    ".badge text{fill:#fff;font-weight:bold;text-anchor:middle}"
    ".time-axis text{text-anchor:middle}.time-axis .axis-title{text-anchor:end}"
    "ul.legend{list-style:none;padding:0;margin:6px 0 12px;display:flex;flex-wrap:wrap;"
    "gap:4px 16px}ul.legend li{display:flex;align-items:center;gap:6px}"
    ".swatch{flex:none}"
    ".pictures{display:flex;flex-wrap:wrap;gap:8px 24px}"
    "figure{margin:8px 0;display:flex;flex-wrap:wrap;gap:8px;align-items:flex-start;"
    "max-width:100%}"
    "figcaption{max-width:320px}figcaption ul.legend{flex-direction:column}"
    ".box{fill:#f4f6fa;stroke:#99a}"
    ".stick-ticks .tick-x,.axis-name,.pov-count{text-anchor:middle}"
    ".reference-circle{fill:none;stroke:#999;stroke-dasharray:5 4}"
    ".stick-trace{fill:none;stroke:#1f5fbf;stroke-width:1;stroke-opacity:.7}"
    ".gate{fill:none;stroke:#d9534f;stroke-width:1.8}"
    ".gate-point{fill:#d9534f}"
    ".rest-point{stroke:#1d6b1d;stroke-width:2.5}"
    ".pov-seen{stroke:#1f5fbf;stroke-width:4}"
    ".pov-unseen{stroke:#bbb;stroke-dasharray:3 3}"
    "pre{background:#f8f8f8;padding:8px;white-space:pre-wrap;overflow-wrap:anywhere}"
    "@media print{@page{size:A4;margin:12mm}body{margin:0;font-size:10pt}"
    "svg.timeline{min-width:0;max-width:100%}"
    "section,figure,svg.timeline,ul.legend{break-inside:avoid}"
    "pre{font-size:8pt}}";

// Keyboards and mice get one line of totals and return early; the rest is for joysticks. The
// section number must be the one the badges are drawn with, since the list's links are built from
// it.
void writeDevice(const Analysis& a, const DeviceAnalysis& d, int section, std::ostream& out) {
    const rec::RecordedDevice& dev = d.device;
    out << "<section class=\"device\" data-kind=\"" << kindName(dev.kind) << "\" data-index=\""
        << dev.index << "\">\n<h2>" << kindName(dev.kind) << " " << dev.index << " \""
        << escape(dev.name) << "\"</h2>\n";
    if (dev.kind != rec::RecordedDevice::kJoystick) {
        out << "<p>";
        if (dev.kind == rec::RecordedDevice::kKeyboard) {
            out << d.keyboard.presses << " key presses of " << d.keyboard.distinctKeys << " keys";
        } else {
            // Whatever is neither a joystick nor a keyboard is written as a mouse.
            out << "motion " << d.mouse.dx << ", " << d.mouse.dy << " (distance "
                << d.mouse.distance << "), wheel " << d.mouse.wheel << ", " << d.mouse.buttonPresses
                << " button presses";
        }
        out << "</p>\n</section>\n";
        return;
    }
    const JoystickAnalysis& j = d.joystick;
    std::vector<Badge> badges = badgesOf(j.findings);
    if (badges.empty()) {
        out << "<p class=\"clean\">No findings: clean.</p>\n";
    } else {
        out << "<ul class=\"findings\">\n";
        for (const Badge& b : badges) {
            // The link leads to the badge in a chart or picture. Its anchor joins the section to
            // the badge's number, as the number alone does not say which device is meant.
            out << "<li class=\"finding\" data-kind=\"" << escape(b.finding->kind)
                << "\"><a href=\"#" << findingAnchor(section, b.number)
                << "\"><span class=\"number\">" << b.number << "</span>"
                << escape(b.finding->message) << "</a></li>\n";
        }
        out << "</ul>\n";
    }
    // The chart takes the whole analysis for its start, its end and the recorder's gaps; the
    // pictures need just the end.
    writeTimeline(a, d, section, badges, out);
    writePictures(d, section, a.end, badges, out);
    out << "</section>\n";
}

}  // namespace

// Failure is reported through the stream's state, so a caller has to check it afterwards.
void writeAnalysisHtml(const Analysis& a, std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
           "name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
        << escape(a.file) << ": voveved-probe analyse</title><style>" << kStyle
        << "</style></head><body>\n";
    writeMarkPatterns(out);
    out << "<h1>" << escape(a.file) << "</h1>\n";
    writeVerdict(a, out);
    // The version macro has to be a string literal, because it is joined to its neighbours at
    // compile time.
    out << "<p class=\"summary\">" << num(a.end - a.start) << " s recorded, " << a.devices.size()
        << (a.devices.size() == 1 ? " device" : " devices")
        << "; analysed by voveved-probe " VOVEVED_VERSION_STRING
           ". The recording is inside this page: analyse or replay the page itself.</p>\n";
    // Counts across kinds, so that a keyboard and a joystick with the same index still get
    // different anchors.
    int section = 0;
    for (const DeviceAnalysis& d : a.devices) writeDevice(a, d, section++, out);
    out << "<pre class=\"details\">";
    // The report goes to a string first so that it can be escaped as a whole before it enters the
    // page.
    std::ostringstream text;
    writeAnalysisText(a, text);
    out << escape(text.str()) << "</pre>\n";
    // A recording that can't be embedded marks the output as failed, since the summary above has
    // promised that the page contains it.
    if (!writePageRecording(a.file, out)) out.setstate(std::ios::failbit);
    out << "</body></html>\n";
}
