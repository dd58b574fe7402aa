/*
 * Turns a joystick's measured sticks into text lines for the live view: boxes drawn in character
 * cells, and sentences on each gate and rest. shownSticks decides which sticks take part, and both
 * stickBoxes and stickWords go through its result, so the pictures and the words cover the same
 * sticks in the same order. The words are a finding's message where there is one, else the
 * measure's own figures. Nothing is kept between calls: each result is worked out from what is
 * passed in.
 */
#include "live/stick_view.h"

#include <stdio.h>

#include "measures/findings.h"
#include "measures/thresholds.h"

namespace {

using measures::Finding;
using measures::JoystickMeasure;

// A value's cell among cells, -32768 in the first and 32767 in the last, 0
// in the middle one (cells is odd).
int cellOf(int value, int cells) {
    // Clamped first, since callers use the result as an index into a box's strings.
    long long clamped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
    // Adding 65535, half the divisor, rounds to the nearest cell instead of down. With 11 cells, 0
    // gives (655360 + 65535) / 131070 = 5, the middle one, and 32767 gives 1376235 / 131070 = 10,
    // the last.
    return static_cast<int>(((clamped + 32768) * (cells - 1) * 2 + 65535) / (2LL * 65535));
}

// text after indent, broken between words to fit width; continuation lines
// are indented two more.
void wrapText(std::vector<std::string>& lines, const std::string& text, int indent, int width) {
    std::string line(indent, ' ');
    size_t lineStart = line.size();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        // A figure keeps its unit: "2 %" is never broken.
        while (end != std::string::npos && text.compare(end + 1, 1, "%") == 0) {
            end = text.find(' ', end + 1);
        }
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // A line longer than lineStart already holds a word. The first word of a line is not moved
        // on, which would only leave a blank line behind; if too long, it is cut at width below.
        if (line.size() > lineStart && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.assign(indent + 2, ' ');
            lineStart = line.size();
        }
        line += (line.size() > lineStart ? " " : "") + word;
        if (static_cast<int>(line.size()) > width) line.resize(width);
    }
    lines.push_back(line);
}

// The first match, or null when there is none. The pointer leads into found, so it holds only
// while that vector lives unchanged.
const Finding* findingOf(const std::vector<Finding>& found, const char* kind,
                         const std::string& control) {
    for (const Finding& f : found) {
        if (f.kind == kind && f.control == control) return &f;
    }
    return nullptr;
}

std::string gateLine(const JoystickMeasure& m, int k, const std::vector<Finding>& found) {
    const measures::StickMeasure& stick = m.stick(k);
    std::string name = measures::stickName(k);
    char text[300];
    // Asked first: until the stick was pushed round enough of its edge, the line reports progress
    // and no verdict on the gate's shape.
    if (stick.shape() == measures::GateShape::notPushedRound) {
        snprintf(text, sizeof text,
                 "%s: move the stick round its edge; its gate reached %d of %d directions",
                 name.c_str(), stick.sectorsReached(), measures::kGateSectors);
        return text;
    }
    // The order decides: a gate found both square and uneven is told as square only.
    for (const char* kind : {"squareGate", "unevenGate"}) {
        if (const Finding* f = findingOf(found, kind, name)) return f->message;
    }
    snprintf(text, sizeof text,
             "%s has a round gate: its least radius is %.2f of its greatest (uneven under %g), "
             "its diagonals reach %.2f times as far as its axes (square from %g)",
             name.c_str(), stick.roundness(), measures::kRoundness, stick.squareRatio(),
             measures::kSquareRatio);
    return text;
}

// Whether the rest the measure picked is the one under way. A rest that
// ended is history once the stick moved on; the measure holds a step for
// kStepSeconds before it counts it one, and reports the rest before it as
// ended at the step meanwhile, so a rest that ended as recently is still on.
bool restsNow(const measures::Rest& rest, double now) {
    // A rest that began at 10 s and lasted 2 s counts as under way until 12 s plus kStepSeconds.
    return rest.found && now - (rest.start + rest.seconds) <= measures::kStepSeconds;
}

std::vector<std::string> restLines(const JoystickMeasure& m, int k,
                                   const std::vector<Finding>& found, int width) {
    std::vector<std::string> lines;
    // The time of the measure's last read, not the clock's; stickWords asks for its findings at
    // the same time and with the same pick, so both speak of the same rest.
    double now = m.lastRead();
    for (int axis : measures::kStickAxes[k]) {
        measures::Rest rest = m.rest(axis, now, measures::RestPick::latest);
        if (!restsNow(rest, now)) continue;
        const char* name = rec::kAxisNames[axis];
        const Finding* drift = findingOf(found, "drift", name);
        const Finding* noise = findingOf(found, "noise", name);
        if (drift) wrapText(lines, drift->message, 4, width);
        if (noise) wrapText(lines, noise->message, 4, width);
        // The plain figures stand in only when the axis has neither finding; with one of them, its
        // message is enough.
        if (!drift && !noise) {
            char text[300];
            snprintf(text, sizeof text,
                     "%s rests at %.0f, %.1f %% of half its range (drift beyond %g %%), shaking "
                     "by %.1f %% each way (noise beyond %g %%)",
                     name, rest.value, rest.offsetPercent(), measures::kDriftPercent,
                     rest.noisePercent(), measures::kNoisePercent);
            wrapText(lines, text, 4, width);
        }
    }
    // Reached only when neither axis rests. With one axis at rest, the other is left out without a
    // word.
    if (lines.empty()) {
        char text[200];
        snprintf(text, sizeof text,
                 "%s: leave the stick alone for %g s to measure its rest (drift, noise)",
                 measures::stickName(k).c_str(), measures::kRestSeconds);
        wrapText(lines, text, 2, width);
    }
    return lines;
}

// The same test as in measuredReading and the layout's axis lines: an axis beyond the device's
// count shows once it moved.
bool shown(const DeviceView& view, int axis) {
    return axis < view.device->info.axes || view.axisMoved[axis];
}

}  // namespace

std::vector<int> shownSticks(const DeviceView& view) {
    std::vector<int> sticks;
    for (int k = 0; k < measures::kStickCount; ++k) {
        int a = measures::kStickAxes[k][0], b = measures::kStickAxes[k][1];
        bool pair = k < 2 ? shown(view, a) && shown(view, b) : view.measure.isStick(k);
        if (pair) sticks.push_back(k);
    }
    return sticks;
}

std::vector<std::string> stickBox(const std::string& name, const measures::StickMeasure& stick,
                                  int x, int y, int rows) {
    // With 5 rows this gives 11 columns. Odd rows keep a true middle cell in both directions.
    int cols = 2 * rows + 1;  // a cell is about twice as tall as it is wide
    std::vector<std::string> cells(rows, std::string(cols, ' '));
    // Drawn in rising importance, each mark overwriting the one before: centre, reached points,
    // then the position, which therefore stays visible. Row 0 is the top, so the lowest y is drawn
    // highest.
    cells[rows / 2][cols / 2] = '+';
    for (int i = 0; i < measures::kGateSectors; ++i) {
        const measures::GatePoint& p = stick.sector(i);
        if (p.reached) cells[cellOf(p.y, rows)][cellOf(p.x, cols)] = '.';
    }
    cells[cellOf(y, rows)][cellOf(x, cols)] = '@';

    std::vector<std::string> box;
    std::string top = "+-" + name;
    // The name may take at most cols - 1 characters, or this unsigned subtraction wraps. In the
    // smallest box, 3 rows and 7 columns, "+-Rx/Ry" is 7 long and gets one more dash before the
    // corner.
    top += std::string(cols + 1 - top.size(), '-') + "+";
    box.push_back(top);
    for (const std::string& row : cells) box.push_back("|" + row + "|");
    box.push_back("+" + std::string(cols, '-') + "+");
    return box;
}

int stickBoxesWidth(int count, int rows) {
    // Two boxes of 11 rows take 2 * 25 + 2 = 52 columns. count must be at least 1.
    return count * (2 * rows + 3) + (count - 1) * 2;
}

std::vector<std::string> stickBoxes(const DeviceView& view, int rows) {
    // As many lines as stickBox returns: the rows and the two edges.
    std::vector<std::string> lines(rows + 2);
    const int32_t* axes = view.reading.joystick.axes;
    for (int k : shownSticks(view)) {
        std::vector<std::string> box =
            stickBox(measures::stickName(k), view.measure.stick(k),
                     axes[measures::kStickAxes[k][0]], axes[measures::kStickAxes[k][1]], rows);
        for (size_t i = 0; i < box.size(); ++i) {
            lines[i] += (lines[i].empty() ? "" : "  ") + box[i];
        }
    }
    return lines;
}

std::vector<StickWords> stickWords(const DeviceView& view, int width) {
    const JoystickMeasure& m = view.measure;
    // The rest under way (or the latest), not the longest: the view follows
    // the stick let go at a new place.
    std::vector<Finding> found = measures::findingsOf(m, m.lastRead(), measures::RestPick::latest);
    std::vector<StickWords> parts;
    for (int k : shownSticks(view)) {
        StickWords gate{measures::stickName(k), false, {}};
        wrapText(gate.lines, gateLine(m, k, found), 2, width);
        parts.push_back(gate);
        // The rest follows its own stick's gate directly; the layout relies on this order when it
        // merges the two into one "not shown" entry.
        parts.push_back({gate.stick, true, restLines(m, k, found, width)});
    }
    return parts;
}
