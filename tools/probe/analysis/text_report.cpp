/*
 * Writes the analysis as indented text for a person to read. writeAnalysisText puts a line for the
 * recording, then a block per device; a joystick's block comes from writeJoystick, which gives
 * findings and notes before the axes, sticks, buttons, POVs and reads. Many helpers write only
 * part of a line: writeSpans starts with a semicolon and ends without a newline, so the caller
 * must have begun the line and must end it.
 */
#include "analysis/text_report.h"

#include <stdio.h>

#include <string>

#include "recording/quoted_name.h"

namespace {

// Indexed by the direction number that PovMeasure::seen() takes, so the order here must follow
// that numbering.
const char* const kDirections[measures::kPovDirections] = {"N", "NE", "E", "SE",
                                                           "S", "SW", "W", "NW"};

// Writes a set number of decimals whatever the stream's own settings are: 3.14159 with 2 gives
// "3.14". Text beyond 63 characters would be cut off by snprintf, not run over the buffer.
std::string fixed(double value, int decimals) {
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string seconds(double value) {
    return fixed(value, 2) + " s";
}
// Takes seconds, like the measures give them: 0.0125 becomes "12.5 ms".
std::string millis(double value) {
    return fixed(value * 1000, 1) + " ms";
}

// "; what: 1.00 s for 0.40 s, ...".
void writeSpans(const char* what, const std::vector<Mark>& marks, Mark::Kind kind,
                std::ostream& out) {
    out << "; " << what << ": ";
    bool any = false;
    for (const Mark& m : marks) {
        if (m.kind != kind) continue;
        out << (any ? ", " : "") << seconds(m.t) << " for " << seconds(m.seconds);
        any = true;
    }
    // An empty kind is still named, so that "none" tells the reader it was looked for.
    if (!any) out << "none";
}

// One line per axis that was seen, ending in one of three ways: no centre, with the place it was
// held if there is one; a rest with its band and time; or no rest at all.
void writeAxes(const measures::JoystickMeasure& m, double end, std::ostream& out) {
    out << "  axes:\n";
    for (int i = 0; i < rec::kAxisCount; ++i) {
        const measures::AxisMeasure& axis = m.axis(i);
        if (!axis.seen()) continue;
        measures::Rest rest = m.rest(i, end);
        out << "    " << rec::kAxisNames[i] << "  " << axis.min() << ".." << axis.max() << ", "
            << fixed(axis.reachedPercent(), 1) << " % of the range; ";
        if (!m.hasCentre(i)) {
            // A trigger, throttle or slider stays where it was put.
            out << "no centre";
            if (rest.found) {
                out << ", held at " << fixed(rest.value, 0) << " for " << seconds(rest.seconds)
                    << " from " << seconds(rest.start);
            }
        } else if (rest.found) {
            out << "rest " << fixed(rest.value, 0) << " (" << rest.low << ".." << rest.high
                << ") for " << seconds(rest.seconds) << " from " << seconds(rest.start);
        } else {
            // Says what a rest would have taken, with the limits read from the constants, so the
            // sentence stays true when they are changed.
            out << "no rest (the device never still for " << measures::kRestSeconds << " s within "
                << measures::kRestBand << ")";
        }
        out << "\n";
    }
}

void writeSticks(const measures::JoystickMeasure& m, double end, std::ostream& out) {
    bool any = false;
    for (int k = 0; k < measures::kStickCount; ++k) {
        if (!m.isStick(k)) continue;
        // The heading waits for the first real stick, so a device without one gets no empty
        // section.
        if (!any) out << "  sticks:\n";
        any = true;
        const measures::StickMeasure& s = m.stick(k);
        // The wider dead zone of the two axes counts, as in the JSON report: 2.5 and 4.0 give 4.0
        // %. Axes without a rest are passed over, which leaves 0.0 % when there is none.
        double deadZone = 0;
        for (int a : measures::kStickAxes[k]) {
            measures::Rest rest = m.rest(a, end);
            if (rest.found && rest.deadZonePercent() > deadZone) deadZone = rest.deadZonePercent();
        }
        out << "    " << measures::stickName(k) << "  gate " << gateShapeName(s.shape()) << ", "
            << s.sectorsReached() << " of " << measures::kGateSectors << " directions past "
            << measures::kGatePushed << ", radius " << fixed(s.leastRadius(), 2) << ".."
            << fixed(s.greatestRadius(), 2) << " (roundness " << fixed(s.roundness(), 2)
            << ", diagonals over axes " << fixed(s.squareRatio(), 2) << "); dead zone needed "
            << fixed(deadZone, 1) << " %\n";
    }
}

// The heading's line is left open. Each pressed button begins with its own newline, so with none
// pressed the words "none pressed" can follow on the heading's line.
void writeButtons(const measures::JoystickMeasure& m, std::ostream& out) {
    out << "  buttons:";
    bool any = false;
    for (int i = 0; i < m.buttonsSeen(); ++i) {
        const measures::ButtonMeasure& b = m.button(i);
        if (b.presses() == 0) continue;
        out << "\n    " << i << "  " << b.presses() << (b.presses() == 1 ? " press" : " presses");
        // Negative means there was no such time, and the part is dropped; 0 is a real measure and
        // is shown.
        if (b.shortestPress() >= 0) out << ", shortest press " << millis(b.shortestPress());
        if (b.shortestRelease() >= 0) out << ", shortest release " << millis(b.shortestRelease());
        any = true;
    }
    out << (any ? "\n" : " none pressed\n");
}

void writePovs(const measures::JoystickMeasure& m, int povs, std::ostream& out) {
    for (int i = 0; i < povs; ++i) {
        const measures::PovMeasure& p = m.pov(i);
        // The heading comes with the first POV, so a device with none prints nothing here.
        out << (i == 0 ? "  POVs:\n" : "") << "    " << i << " ";
        for (int d = 0; d < measures::kPovDirections; ++d) {
            // Only directions that were seen are named, each with its count, as in "N 3 E 1".
            if (p.seen(d) > 0) out << " " << kDirections[d] << " " << p.seen(d);
        }
        out << ", centred " << p.centred() << "; " << p.skips() << " skips\n";
    }
}

void writeJoystick(const Analysis& a, const DeviceAnalysis& d, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    const rec::RecordedDevice& dev = d.device;
    out << "  " << dev.axes << " axes, " << dev.buttons << " buttons, " << dev.povs
        << (dev.povs == 1 ? " POV\n" : " POVs\n");
    // The findings line is there even when the list is empty, so that the reader need not guess;
    // notes, further down, get a heading only when there are some.
    if (j.findings.empty()) {
        out << "  findings: none, clean\n";
    } else {
        out << "  findings:\n";
        for (const measures::Finding& f : j.findings) out << "    " << f.message << "\n";
    }
    if (!j.notes.empty()) {
        out << "  notes:\n";
        for (const measures::Finding& n : j.notes) out << "    " << n.message << "\n";
    }
    writeAxes(j.measure, a.end, out);
    writeSticks(j.measure, a.end, out);
    writeButtons(j.measure, out);
    writePovs(j.measure, dev.povs, out);
    const measures::ReadMeasure& reads = j.measure.reads();
    measures::Span worst = reads.worstInterval();
    out << "  reads: " << reads.reads() << " with a change, interval median "
        << millis(reads.medianInterval()) << ", worst " << millis(worst.seconds) << " at "
        << seconds(worst.start);
    // These three go on along the line of reads begun above, and the newline after them ends it.
    // The recorder's gaps come from the whole analysis, so each joystick shows the same list.
    writeSpans("stalls", j.marks, Mark::kStall, out);
    writeSpans("recorder's gaps", a.recorderGaps, Mark::kRecorderGap, out);
    writeSpans("reads failing", j.marks, Mark::kReadFailure, out);
    out << "\n";
}

}  // namespace

void writeAnalysisText(const Analysis& a, std::ostream& out) {
    out << a.file << ": " << seconds(a.end - a.start) << " from " << seconds(a.start) << ", "
        << a.devices.size() << (a.devices.size() == 1 ? " device" : " devices");
    // At most one of the two remarks is written, and an untimed start goes first because its words
    // already cover the end.
    if (!a.timedStart) {
        out << " (recording version " << a.version
            << " gives its start and end no time: measured from its first change to its last)";
    } else if (!a.timedEnd) {
        out << " (the recording has no end line: measured to its last change)";
    }
    out << "\n";
    for (const DeviceAnalysis& d : a.devices) {
        out << kindName(d.device.kind) << " " << d.device.index << " "
            << rec::quotedName(d.device.name) << "\n";
        if (d.device.kind == rec::RecordedDevice::kJoystick) {
            writeJoystick(a, d, out);
        } else if (d.device.kind == rec::RecordedDevice::kKeyboard) {
            out << "  " << d.keyboard.presses << " key presses of " << d.keyboard.distinctKeys
                << " keys\n";
        } else {
            // The branch for every other kind, which treats the device as a mouse.
            out << "  motion " << d.mouse.dx << ", " << d.mouse.dy << " (distance "
                << d.mouse.distance << "), wheel " << d.mouse.wheel << ", " << d.mouse.buttonPresses
                << " button presses\n";
        }
        // Leaves the line open for writeSpans, whose leading semicolon parts the times plugged
        // from the times unplugged.
        out << "  plugged: ";
        for (size_t i = 0; i < d.plugged.size(); ++i) {
            out << (i ? ", " : "") << seconds(d.plugged[i].start) << " for "
                << seconds(d.plugged[i].seconds);
        }
        writeSpans("unplugged", d.connection, Mark::kUnplug, out);
        out << "\n";
    }
}
