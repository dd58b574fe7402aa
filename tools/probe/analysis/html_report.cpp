#include "analysis/html_report.h"

#include <math.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/text_report.h"
#include "voveved.h"

namespace {

// The time chart: a row per axis and per button that was pressed, the
// marks across all of them.
constexpr int kChartWidth = 1000, kPlotLeft = 70, kPlotWidth = 900;
constexpr int kAxisRow = 60, kButtonRow = 14, kRowGap = 8, kChartTop = 8, kTimeAxis = 24;
// A stick's box: the library's range is the square, the reference circle
// its inscribed circle.
constexpr int kStickSize = 260, kStickHalf = 110;
// The stick's trace keeps one point per cell of this many pixels that it
// enters for the first time: a stick pushed round a thousand times draws
// its path once.
constexpr int kTraceCell = 2;

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string num(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.1f", value);
    return text;
}

class TimeScale {
public:
    TimeScale(double start, double end) : start_(start), span_(end > start ? end - start : 1) {}
    double x(double t) const { return kPlotLeft + (t - start_) / span_ * kPlotWidth; }
    int column(double t) const {
        int c = static_cast<int>((t - start_) / span_ * kPlotWidth);
        return c < 0 ? 0 : c >= kPlotWidth ? kPlotWidth - 1 : c;
    }
    double start() const { return start_; }
    double span() const { return span_; }

private:
    double start_, span_;
};

double axisY(int top, double value) {
    return top + kAxisRow / 2.0 - value / 32767.5 * (kAxisRow / 2.0);
}

// An axis over time, at most a few points a pixel column: each column's
// first, least, greatest and last value, so that no extreme is lost.
std::string axisPoints(const std::vector<measures::Reading>& readings, int axis,
                       const TimeScale& scale, double end, int top) {
    std::ostringstream out;
    struct Column {
        int index = -1;
        int first = 0, low = 0, high = 0, last = 0;
        bool lowFirst = true;
    } col;
    bool havePrevious = false;
    int previousLast = 0;
    auto point = [&](double x, int value) {
        out << num(x) << "," << num(axisY(top, value)) << " ";
    };
    auto emit = [&]() {
        if (col.index < 0) return;
        double x = kPlotLeft + col.index;
        if (havePrevious) point(x, previousLast);  // held until this column
        point(x, col.first);
        point(x, col.lowFirst ? col.low : col.high);
        point(x, col.lowFirst ? col.high : col.low);
        point(x, col.last);
        havePrevious = true;
        previousLast = col.last;
    };
    for (const measures::Reading& r : readings) {
        if (!(r.axesKnown & (1u << axis))) continue;
        int v = r.axes[axis], c = scale.column(r.t);
        if (c != col.index) {
            emit();
            col = Column();
            col.index = c;
            col.first = col.low = col.high = v;
        }
        if (v < col.low) {
            col.low = v;
            col.lowFirst = col.high == col.first;
        }
        if (v > col.high) {
            col.high = v;
            col.lowFirst = col.low != col.first;
        }
        col.last = v;
    }
    emit();
    if (havePrevious) point(scale.x(end), previousLast);
    return out.str();
}

const char* markClass(Mark::Kind kind) {
    switch (kind) {
        case Mark::kUnplug:
            return "mark-unplug";
        case Mark::kPlug:
            return "mark-plug";
        case Mark::kStall:
            return "mark-stall";
        case Mark::kReadFailure:
            return "mark-read-failure";
        case Mark::kRecorderGap:
            return "mark-recorder-gap";
    }
    return "";
}

void writeMark(const Mark& m, const TimeScale& scale, int height, std::ostream& out) {
    double x = scale.x(m.t);
    if (m.kind == Mark::kPlug) {
        out << "<line class=\"mark " << markClass(m.kind) << "\" data-t=\"" << m.t << "\" x1=\""
            << num(x) << "\" x2=\"" << num(x) << "\" y1=\"0\" y2=\"" << height << "\"/>\n";
        return;
    }
    // At least two pixels wide, so that a short stall still shows.
    double width = m.seconds / scale.span() * kPlotWidth;
    out << "<rect class=\"mark " << markClass(m.kind) << "\" data-t=\"" << m.t
        << "\" data-seconds=\"" << m.seconds << "\" x=\"" << num(x) << "\" y=\"0\" width=\""
        << num(width < 2 ? 2 : width) << "\" height=\"" << height << "\"/>\n";
}

void writeTimeAxis(const TimeScale& scale, int y, std::ostream& out) {
    static const double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 1800};
    double step = kSteps[0];
    for (double s : kSteps) {
        step = s;
        if (scale.span() / s <= 10) break;
    }
    out << "<g class=\"time-axis\">\n";
    double last = scale.start() + scale.span() + 1e-9;
    for (long i = lround(ceil(scale.start() / step)); i * step <= last; ++i) {
        double t = static_cast<double>(i) * step, x = scale.x(t);
        out << "<line x1=\"" << num(x) << "\" x2=\"" << num(x) << "\" y1=\"" << y << "\" y2=\""
            << y + 5 << "\"/><text x=\"" << num(x) << "\" y=\"" << y + 17 << "\">" << t
            << " s</text>\n";
    }
    out << "</g>\n";
}

struct Press {
    double from, to;
};

std::vector<Press> pressesOf(const std::vector<measures::Reading>& readings, int button,
                             double end) {
    std::vector<Press> presses;
    bool down = false;
    for (const measures::Reading& r : readings) {
        bool now = (r.buttons >> button) & 1u;
        if (now && !down) presses.push_back({r.t, end});
        if (!now && down) presses.back().to = r.t;
        down = now;
    }
    return presses;
}

void writeTimeline(const Analysis& a, const DeviceAnalysis& d, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    TimeScale scale(a.start, a.end);
    std::vector<int> axes, buttons;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (j.measure.axis(i).seen()) axes.push_back(i);
    }
    for (int i = 0; i < j.measure.buttonsSeen(); ++i) {
        if (j.measure.button(i).presses() > 0) buttons.push_back(i);
    }
    int plotHeight = kChartTop + static_cast<int>(axes.size()) * (kAxisRow + kRowGap) +
                     static_cast<int>(buttons.size()) * kButtonRow;
    out << "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kChartWidth
        << "\" height=\"" << plotHeight + kTimeAxis << "\">\n<rect class=\"plot\" x=\"" << kPlotLeft
        << "\" y=\"0\" width=\"" << kPlotWidth << "\" height=\"" << plotHeight << "\"/>\n";
    int top = kChartTop;
    for (int i : axes) {
        measures::Rest rest = j.measure.rest(i, a.end);
        const char* name = rec::kAxisNames[i];
        out << "<text class=\"label\" x=\"4\" y=\"" << top + kAxisRow / 2 + 4 << "\">" << name
            << "</text>\n<line class=\"centre\" x1=\"" << kPlotLeft << "\" x2=\""
            << kPlotLeft + kPlotWidth << "\" y1=\"" << num(axisY(top, 0)) << "\" y2=\""
            << num(axisY(top, 0)) << "\"/>\n";
        if (rest.found) {
            double y = axisY(top, rest.high), h = axisY(top, rest.low) - y;
            out << "<rect class=\"rest-band\" data-axis=\"" << name << "\" x=\""
                << num(scale.x(rest.start)) << "\" y=\"" << num(y) << "\" width=\""
                << num(rest.seconds / scale.span() * kPlotWidth) << "\" height=\""
                << num(h < 3 ? 3 : h) << "\"/>\n";
        }
        out << "<polyline class=\"axis-trace\" data-axis=\"" << name << "\" points=\""
            << axisPoints(j.readings, i, scale, a.end, top) << "\"/>\n";
        top += kAxisRow + kRowGap;
    }
    for (int b : buttons) {
        out << "<text class=\"label\" x=\"4\" y=\"" << top + kButtonRow - 3 << "\">button " << b
            << "</text>\n<g class=\"button-row\" data-button=\"" << b << "\">";
        for (const Press& p : pressesOf(j.readings, b, a.end)) {
            double w = (p.to - p.from) / scale.span() * kPlotWidth;
            out << "<rect class=\"press\" x=\"" << num(scale.x(p.from)) << "\" y=\"" << top + 2
                << "\" width=\"" << num(w < 1 ? 1 : w) << "\" height=\"" << kButtonRow - 4
                << "\"/>";
        }
        out << "</g>\n";
        top += kButtonRow;
    }
    for (const Mark& m : d.connection) writeMark(m, scale, plotHeight, out);
    for (const Mark& m : j.marks) writeMark(m, scale, plotHeight, out);
    for (const Mark& m : a.recorderGaps) writeMark(m, scale, plotHeight, out);
    writeTimeAxis(scale, plotHeight, out);
    out << "</svg>\n";
}

double stickPixel(int value) {
    return kStickSize / 2.0 + value / 32767.5 * kStickHalf;
}

// The path the stick took, each cell drawn once: a point in a cell already
// drawn ends the line, the next new cell starts one from the point before.
std::string stickPath(const std::vector<measures::Reading>& readings, int ax, int ay) {
    constexpr int kCells = kStickSize / kTraceCell + 1;
    std::vector<bool> drawn(kCells * kCells, false);
    std::ostringstream out;
    unsigned both = (1u << ax) | (1u << ay);
    bool drawing = false, havePrevious = false;
    double px = 0, py = 0;
    for (const measures::Reading& r : readings) {
        if ((r.axesKnown & both) != both) continue;
        double x = stickPixel(r.axes[ax]), y = stickPixel(r.axes[ay]);
        int cx = static_cast<int>(x) / kTraceCell, cy = static_cast<int>(y) / kTraceCell;
        bool fresh = cx >= 0 && cy >= 0 && cx < kCells && cy < kCells && !drawn[cy * kCells + cx];
        if (fresh) {
            drawn[cy * kCells + cx] = true;
            if (!drawing)
                out << "M" << num(havePrevious ? px : x) << " " << num(havePrevious ? py : y);
            out << "L" << num(x) << " " << num(y);
        }
        drawing = fresh;
        havePrevious = true;
        px = x;
        py = y;
    }
    return out.str();
}

void writeStick(const DeviceAnalysis& d, int k, double end, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    const measures::StickMeasure& s = j.measure.stick(k);
    int ax = measures::kStickAxes[k][0], ay = measures::kStickAxes[k][1];
    std::string name = measures::stickName(k);
    int edge = kStickSize / 2 - kStickHalf;
    out << "<figure class=\"stick\"><svg xmlns=\"http://www.w3.org/2000/svg\" data-stick=\"" << name
        << "\" width=\"" << kStickSize << "\" height=\"" << kStickSize
        << "\">\n<rect class=\"box\" x=\"" << edge << "\" y=\"" << edge << "\" width=\""
        << 2 * kStickHalf << "\" height=\"" << 2 * kStickHalf
        << "\"/>\n<circle class=\"reference-circle\" cx=\"" << kStickSize / 2 << "\" cy=\""
        << kStickSize / 2 << "\" r=\"" << kStickHalf << "\"/>\n<path class=\"stick-trace\" d=\""
        << stickPath(j.readings, ax, ay) << "\"/>\n<polygon class=\"gate\" points=\"";
    for (int i = 0; i < measures::kGateSectors; ++i) {
        const measures::GatePoint& p = s.sector(i);
        if (p.reached) out << num(stickPixel(p.x)) << "," << num(stickPixel(p.y)) << " ";
    }
    out << "\"/>\n";
    for (int i = 0; i < measures::kGateSectors; ++i) {
        const measures::GatePoint& p = s.sector(i);
        if (!p.reached) continue;
        out << "<circle class=\"gate-point\" data-sector=\"" << i << "\" data-x=\"" << p.x
            << "\" data-y=\"" << p.y << "\" cx=\"" << num(stickPixel(p.x)) << "\" cy=\""
            << num(stickPixel(p.y)) << "\" r=\"2.5\"/>\n";
    }
    measures::Rest rx = j.measure.rest(ax, end), ry = j.measure.rest(ay, end);
    if (rx.found && ry.found) {
        double x = stickPixel(static_cast<int>(rx.value)),
               y = stickPixel(static_cast<int>(ry.value));
        out << "<path class=\"rest-point\" d=\"M" << num(x - 6) << " " << num(y) << "h12M" << num(x)
            << " " << num(y - 6) << "v12\"/>\n";
    }
    out << "</svg><figcaption>" << name << ": gate " << gateShapeName(s.shape()) << ", "
        << s.sectorsReached() << " of " << measures::kGateSectors
        << " directions</figcaption></figure>\n";
}

void writeCompass(const measures::PovMeasure& p, int index, std::ostream& out) {
    constexpr int kSize = 160, kRadius = 60;
    constexpr double kCentre = kSize / 2.0, kDegree = 3.141592653589793 / 180;
    out << "<figure class=\"pov\"><svg xmlns=\"http://www.w3.org/2000/svg\" data-pov=\"" << index
        << "\" width=\"" << kSize << "\" height=\"" << kSize << "\">\n<circle class=\"box\" cx=\""
        << kSize / 2 << "\" cy=\"" << kSize / 2 << "\" r=\"" << kRadius << "\"/>\n";
    for (int d = 0; d < measures::kPovDirections; ++d) {
        double angle = d * 45 * kDegree, x = kCentre + sin(angle) * kRadius,
               y = kCentre - cos(angle) * kRadius;
        bool seen = p.seen(d) > 0;
        out << "<line class=\"" << (seen ? "pov-seen" : "pov-unseen") << "\" data-direction=\""
            << d * 45 << "\" x1=\"" << kSize / 2 << "\" y1=\"" << kSize / 2 << "\" x2=\"" << num(x)
            << "\" y2=\"" << num(y) << "\"/>";
        if (seen) {
            out << "<text x=\"" << num(kCentre + sin(angle) * (kRadius + 12)) << "\" y=\""
                << num(kCentre - cos(angle) * (kRadius + 12) + 4) << "\">" << p.seen(d)
                << "</text>";
        }
        out << "\n";
    }
    out << "</svg><figcaption>POV " << index << ": " << p.skips()
        << " skips</figcaption></figure>\n";
}

const char kStyle[] =
    "body{font:14px sans-serif;margin:16px;color:#222;background:#fff}"
    "h1{font-size:20px}h2{font-size:16px;margin-top:24px}"
    "ul.findings{background:#fff3f0;border:1px solid #d9534f;padding:8px 8px 8px 28px}"
    "p.clean{background:#eef8ee;border:1px solid #3c763d;padding:8px}"
    "svg text{font:11px sans-serif;fill:#333}"
    ".plot{fill:#f4f6fa;stroke:#99a}"
    ".centre{stroke:#bbc;stroke-dasharray:4 3}"
    ".axis-trace{fill:none;stroke:#1f5fbf;stroke-width:1.2}"
    ".rest-band{fill:#5cb85c;fill-opacity:.35}"
    ".press{fill:#6a3d9a}"
    ".mark-unplug{fill:#e0201b;fill-opacity:.3}"
    ".mark-plug{stroke:#2a8f2a;stroke-width:2}"
    ".mark-stall{fill:#f0a000;fill-opacity:.5}"
    ".mark-read-failure{fill:#b000b0;fill-opacity:.35}"
    ".mark-recorder-gap{fill:#777;fill-opacity:.3}"
    ".time-axis line{stroke:#333}.time-axis text{text-anchor:middle}"
    "figure{display:inline-block;margin:8px 16px 8px 0;vertical-align:top}"
    ".box{fill:#f4f6fa;stroke:#99a}"
    ".reference-circle{fill:none;stroke:#999;stroke-dasharray:5 4}"
    ".stick-trace{fill:none;stroke:#1f5fbf;stroke-width:1;stroke-opacity:.7}"
    ".gate{fill:none;stroke:#d9534f;stroke-width:1.5}"
    ".gate-point{fill:#d9534f}"
    ".rest-point{stroke:#2a8f2a;stroke-width:2}"
    ".pov-seen{stroke:#1f5fbf;stroke-width:4}"
    ".pov-unseen{stroke:#bbb;stroke-dasharray:3 3}"
    ".legend span{display:inline-block;width:14px;height:10px;margin:0 4px 0 12px}"
    "pre{background:#f8f8f8;padding:8px;overflow:auto}";

void writeDevice(const Analysis& a, const DeviceAnalysis& d, std::ostream& out) {
    const rec::RecordedDevice& dev = d.device;
    out << "<section class=\"device\" data-kind=\"" << kindName(dev.kind) << "\" data-index=\""
        << dev.index << "\">\n<h2>" << kindName(dev.kind) << " " << dev.index << " \""
        << escape(dev.name) << "\"</h2>\n";
    if (dev.kind != rec::RecordedDevice::kJoystick) {
        out << "<p>";
        if (dev.kind == rec::RecordedDevice::kKeyboard) {
            out << d.keyboard.presses << " key presses of " << d.keyboard.distinctKeys << " keys";
        } else {
            out << "motion " << d.mouse.dx << ", " << d.mouse.dy << " (distance "
                << d.mouse.distance << "), wheel " << d.mouse.wheel << ", " << d.mouse.buttonPresses
                << " button presses";
        }
        out << "</p>\n</section>\n";
        return;
    }
    const JoystickAnalysis& j = d.joystick;
    if (j.findings.empty()) {
        out << "<p class=\"clean\">No findings: clean.</p>\n";
    } else {
        out << "<ul class=\"findings\">\n";
        for (const measures::Finding& f : j.findings) {
            out << "<li class=\"finding\" data-kind=\"" << f.kind << "\">" << escape(f.message)
                << "</li>\n";
        }
        out << "</ul>\n";
    }
    writeTimeline(a, d, out);
    out << "<div class=\"pictures\">\n";
    for (int k = 0; k < measures::kStickCount; ++k) {
        if (j.measure.isStick(k)) writeStick(d, k, a.end, out);
    }
    for (int i = 0; i < dev.povs; ++i) writeCompass(j.measure.pov(i), i, out);
    out << "</div>\n</section>\n";
}

}  // namespace

void writeAnalysisHtml(const Analysis& a, std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>"
        << escape(a.file) << ": voveved-probe analyse</title><style>" << kStyle
        << "</style></head><body>\n<h1>" << escape(a.file) << "</h1>\n<p class=\"summary\">"
        << num(a.end - a.start) << " s recorded, " << a.devices.size()
        << (a.devices.size() == 1 ? " device" : " devices")
        << "; analysed by voveved-probe " VOVEVED_VERSION_STRING ".</p>\n";
    for (const DeviceAnalysis& d : a.devices) writeDevice(a, d, out);
    out << "<p class=\"legend\">Marks on the time axis:<span "
           "style=\"background:#e0201b80\"></span>unplugged<span style=\"background:#2a8f2a\">"
           "</span>plugged<span style=\"background:#f0a00080\"></span>stall<span "
           "style=\"background:#b000b060\"></span>reads failing<span "
           "style=\"background:#77777750\"></span>the recorder's own gap<span "
           "style=\"background:#5cb85c60\"></span>rest band</p>\n<pre class=\"details\">";
    std::ostringstream text;
    writeAnalysisText(a, text);
    out << escape(text.str()) << "</pre>\n</body></html>\n";
}
