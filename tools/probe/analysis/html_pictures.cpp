/*
 * Draws a joystick's sticks and POVs as inline SVG figures. writePictures goes through the sticks
 * the measure recognises and the POVs that moved, and names the remaining POVs in a line of text
 * below. Each figure scales measured values to its own fixed box and ends with the badges of the
 * findings whose control matches its name. picturesShow answers whether such a figure exists for a
 * control, so its conditions have to stay the same as those in writePictures.
 */
#include "analysis/html_pictures.h"

#include <math.h>

#include "analysis/reading_trace.h"
#include "measures/thresholds.h"

namespace {

// A stick's box, in its own units: the library's range is the square (+Y
// up, as in the time chart), the reference circle its inscribed circle.
constexpr int kStickWidth = 290, kStickHeight = 280, kBoxLeft = 70, kBoxTop = 30, kBoxHalf = 100;
// The circle leaves 40 free on each side, room for the counts written 20 outside it.
constexpr int kCompassSize = 200, kCompassRadius = 60;

// Zero falls on 170, the middle of the box, and plus or minus kHalfRange on its edges at 270 and
// 70.
double stickX(int value) {
    return kBoxLeft + kBoxHalf + value / measures::kHalfRange * kBoxHalf;
}
// SVG's y grows downwards, so the value is subtracted: plus kHalfRange is the top edge at 30,
// minus kHalfRange the bottom at 230.
double stickY(int value) {
    return kBoxTop + kBoxHalf - value / measures::kHalfRange * kBoxHalf;
}

// A stroke's first point moves the pen without drawing, which keeps separate strokes unjoined. SVG
// wants a path to begin with a move, so the first point has to start a stroke. No points give an
// empty path, which draws nothing.
std::string pathOf(const std::vector<PathPoint>& points) {
    std::string d;
    for (const PathPoint& p : points) {
        d += (p.startsStroke ? "M" : "L") + num(stickX(p.x)) + " " + num(stickY(p.y));
    }
    return d;
}

// Through the furthest read of each direction reached, in turn; a direction
// never reached leaves a gap rather than a line to its neighbours.
std::string gateOf(const measures::StickMeasure& s) {
    std::string d;
    // all stays true only if no direction is missing; drawing tells whether the previous sector
    // was reached, and so whether to draw a line or start afresh.
    bool all = true, drawing = false;
    for (int i = 0; i < measures::kGateSectors; ++i) {
        const measures::GatePoint& p = s.sector(i);
        if (!p.reached) {
            all = drawing = false;
            continue;
        }
        // A reached sector between two unreached ones is a lone move and draws no line;
        // writeStick's circle still shows it.
        d += (drawing ? "L" : "M") + num(stickX(p.x)) + " " + num(stickY(p.y));
        drawing = true;
    }
    // Only a full round may be closed, as Z would otherwise draw a line across a gap. If just the
    // last two sectors and sectors 0 and 1 were reached, the path is 0 to 1, then the last two and
    // on to 0.
    if (all) {
        d += "Z";
    } else if (drawing && s.sector(0).reached) {
        // The last run goes on into the first, across sector 0's start.
        const measures::GatePoint& p = s.sector(0);
        d += "L" + num(stickX(p.x)) + " " + num(stickY(p.y));
    }
    return d;
}

// The swatches use the same classes as the picture, so one style serves both. They are markup and
// go out unescaped. The number of directions is spelled out in the text, so a change to
// kGateSectors needs a change here too.
void writeStickLegend(std::ostream& out) {
    static const struct {
        const char* swatch;
        const char* text;
    } kItems[] = {
        {"<line class=\"stick-trace\" x1=\"0\" y1=\"9\" x2=\"24\" y2=\"3\"/>", "the path it took"},
        {"<circle class=\"gate-point\" cx=\"12\" cy=\"6\" r=\"3\"/>",
         "its furthest read in each of the 32 directions"},
        {"<line class=\"gate\" x1=\"0\" y1=\"6\" x2=\"24\" y2=\"6\"/>",
         "the gate reached; a gap where a direction never was"},
        {"<line class=\"reference-circle\" x1=\"0\" y1=\"6\" x2=\"24\" y2=\"6\"/>",
         "a round gate's edge"},
        {"<path class=\"rest-point\" d=\"M6 6h12M12 0v12\"/>", "where it rests"},
    };
    out << "<ul class=\"legend\" data-of=\"stick\">";
    for (const auto& item : kItems) {
        out << "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" width=\"24\" height=\"12\">"
            << item.swatch << "</svg>" << item.text << "</li>";
    }
    out << "</ul>";
}

// The badges of the findings that name the picture's control, along its top
// right corner, clear of its ticks and names.
void writeCorner(const std::vector<Badge>& badges, const std::string& control, int section,
                 int width, std::ostream& out) {
    // Counts only the badges drawn, so they stand side by side whatever their numbers. In a
    // picture 290 wide they are centred at 278, 256, 234 and so on; the step of 22 clears the
    // circles, which are 18 across.
    int k = 0;
    for (const Badge& b : badges) {
        if (b.finding->control == control) writeBadge(b, section, width - 12 - 22 * k++, 12, out);
    }
}

// Later elements cover earlier ones in SVG, so the order written is the order of layers: box and
// ticks, trace, gate, its points, the rest cross and the badges on top.
void writeStick(const DeviceAnalysis& d, int k, int section, double end,
                const std::vector<Badge>& badges, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    const measures::StickMeasure& s = j.measure.stick(k);
    int ax = measures::kStickAxes[k][0], ay = measures::kStickAxes[k][1];
    const char *xName = rec::kAxisNames[ax], *yName = rec::kAxisNames[ay];
    std::string name = measures::stickName(k);
    int left = kBoxLeft, right = kBoxLeft + 2 * kBoxHalf, top = kBoxTop,
        bottom = kBoxTop + 2 * kBoxHalf, cx = kBoxLeft + kBoxHalf, cy = kBoxTop + kBoxHalf;
    // In the ticks below, the minus sign is written as hex escapes and its literal ends there on
    // purpose: a hex escape takes in every hex digit that follows, so 32768 in the same literal
    // would become part of it.
    out << "<figure class=\"stick\"><svg xmlns=\"http://www.w3.org/2000/svg\" data-stick=\"" << name
        << "\" viewBox=\"0 0 " << kStickWidth << " " << kStickHeight << "\" width=\"" << kStickWidth
        << "\" height=\"" << kStickHeight << "\">\n<rect class=\"box\" x=\"" << left << "\" y=\""
        << top << "\" width=\"" << 2 * kBoxHalf << "\" height=\"" << 2 * kBoxHalf
        << "\"/>\n<line class=\"centre\" x1=\"" << left << "\" x2=\"" << right << "\" y1=\"" << cy
        << "\" y2=\"" << cy << "\"/><line class=\"centre\" x1=\"" << cx << "\" x2=\"" << cx
        << "\" y1=\"" << top << "\" y2=\"" << bottom << "\"/>\n";
    // The range on both axes, and their names where they grow.
    out << "<g class=\"stick-ticks\"><text class=\"tick-x\" x=\"" << left << "\" y=\""
        << bottom + 16
        << "\">\xE2\x88\x92"
           "32768</text><text class=\"tick-x\" x=\""
        << cx << "\" y=\"" << bottom + 16 << "\">0</text><text class=\"tick-x\" x=\"" << right
        << "\" y=\"" << bottom + 16 << "\">32767</text><text class=\"tick\" x=\"" << left - 6
        << "\" y=\"" << top + 4 << "\">32767</text><text class=\"tick\" x=\"" << left - 6
        << "\" y=\"" << cy + 4 << "\">0</text><text class=\"tick\" x=\"" << left - 6 << "\" y=\""
        << bottom + 4
        << "\">\xE2\x88\x92"
           "32768</text><text class=\"axis-name\" x=\""
        << cx << "\" y=\"" << bottom + 36 << "\">" << xName << " \xE2\x86\x92</text><text "
        << "class=\"axis-name\" x=\"" << cx << "\" y=\"" << top - 10 << "\">" << yName
        << " \xE2\x86\x91 (up, as in the chart)</text></g>\n<circle class=\"reference-circle\" "
           "cx=\""
        << cx << "\" cy=\"" << cy << "\" r=\"" << kBoxHalf
        << "\"/>\n<path class=\"stick-trace\" d=\"" << pathOf(j.trace.path(k))
        << "\"/>\n<path class=\"gate\" d=\"" << gateOf(s) << "\"/>\n";
    for (int i = 0; i < measures::kGateSectors; ++i) {
        const measures::GatePoint& p = s.sector(i);
        if (!p.reached) continue;
        // The data attributes keep the exact values read, while cx and cy are scaled and rounded
        // to one decimal.
        out << "<circle class=\"gate-point\" data-sector=\"" << i << "\" data-x=\"" << p.x
            << "\" data-y=\"" << p.y << "\" cx=\"" << num(stickX(p.x)) << "\" cy=\""
            << num(stickY(p.y)) << "\" r=\"2.5\"/>\n";
    }
    measures::Rest rx = j.measure.rest(ax, end), ry = j.measure.rest(ay, end);
    // The cross needs both coordinates, so a stick with a rest found on one axis only gets none.
    if (rx.found && ry.found) {
        double x = stickX(static_cast<int>(rx.value)), y = stickY(static_cast<int>(ry.value));
        out << "<path class=\"rest-point\" d=\"M" << num(x - 6) << " " << num(y) << "h12M" << num(x)
            << " " << num(y - 6) << "v12\"/>\n";
    }
    // Matches on the stick's name, so a finding about a single axis under another name gets no
    // badge here.
    writeCorner(badges, name, section, kStickWidth, out);
    out << "</svg><figcaption>" << name << ": gate " << gateShapeName(s.shape()) << ", "
        << s.sectorsReached() << " of " << measures::kGateSectors << " directions";
    // Written inside the caption, which is still open.
    writeStickLegend(out);
    out << "</figcaption></figure>\n";
}

// True once any direction has been entered. picturesShow and writePictures both ask this, which
// keeps them agreed on which POVs have a compass.
bool moved(const measures::PovMeasure& p) {
    for (int d = 0; d < measures::kPovDirections; ++d) {
        if (p.seen(d) > 0) return true;
    }
    return false;
}

void writeCompass(const measures::PovMeasure& p, int index, int section,
                  const std::vector<Badge>& badges, std::ostream& out) {
    constexpr double kCentre = kCompassSize / 2.0, kDegree = 3.141592653589793 / 180;
    out << "<figure class=\"pov\"><svg xmlns=\"http://www.w3.org/2000/svg\" data-pov=\"" << index
        << "\" viewBox=\"0 0 " << kCompassSize << " " << kCompassSize << "\" width=\""
        << kCompassSize << "\" height=\"" << kCompassSize << "\">\n<circle class=\"box\" cx=\""
        << kCentre << "\" cy=\"" << kCentre << "\" r=\"" << kCompassRadius << "\"/>\n";
    for (int d = 0; d < measures::kPovDirections; ++d) {
        // Angles run clockwise from the top, hence sine for x and cosine taken from y. Direction 0
        // ends at 100, 40, and direction 2, at 90 degrees, at 160, 100.
        double angle = d * 45 * kDegree, x = kCentre + sin(angle) * kCompassRadius,
               y = kCentre - cos(angle) * kCompassRadius;
        bool seen = p.seen(d) > 0;
        out << "<line class=\"" << (seen ? "pov-seen" : "pov-unseen") << "\" data-direction=\""
            << d * 45 << "\" x1=\"" << kCentre << "\" y1=\"" << kCentre << "\" x2=\"" << num(x)
            << "\" y2=\"" << num(y) << "\"/>";
        if (seen) {
            // The count stands at radius 80, beyond the end of its line, and 4 lower because y is
            // the text's baseline: for direction 0 that is 100, 24.
            out << "<text class=\"pov-count\" x=\""
                << num(kCentre + sin(angle) * (kCompassRadius + 20)) << "\" y=\""
                << num(kCentre - cos(angle) * (kCompassRadius + 20) + 4) << "\">" << p.seen(d)
                << "</text>";
        }
        out << "\n";
    }
    writeCorner(badges, "POV " + std::to_string(index), section, kCompassSize, out);
    out << "</svg><figcaption>POV " << index << ": " << p.skips()
        << " skips; solid: a direction it showed, with how often it was entered; dashed: one "
           "it never showed</figcaption></figure>\n";
}

}  // namespace

// A control that is neither a drawn stick nor a POV that moved gives false, even if the device has
// it.
bool picturesShow(const DeviceAnalysis& d, const std::string& control) {
    const JoystickAnalysis& j = d.joystick;
    for (int k = 0; k < measures::kStickCount; ++k) {
        if (j.measure.isStick(k) && control == measures::stickName(k)) return true;
    }
    for (int i = 0; i < d.device.povs; ++i) {
        if (moved(j.measure.pov(i)) && control == "POV " + std::to_string(i)) return true;
    }
    return false;
}

void writePictures(const DeviceAnalysis& d, int section, double end,
                   const std::vector<Badge>& badges, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    out << "<div class=\"pictures\">\n";
    for (int k = 0; k < measures::kStickCount; ++k) {
        if (j.measure.isStick(k)) writeStick(d, k, section, end, badges, out);
    }
    // Gathers the POVs without a compass, to be named after the pictures' div is closed.
    std::string still;
    for (int i = 0; i < d.device.povs; ++i) {
        if (moved(j.measure.pov(i))) {
            writeCompass(j.measure.pov(i), i, section, badges, out);
        } else {
            // The brackets around the name make it a std::string first; without them two plain
            // character pointers would be added, which does not compile. POVs 1 and 3 give "POV 1,
            // POV 3".
            still += (still.empty() ? "" : ", ") + ("POV " + std::to_string(i));
        }
    }
    out << "</div>\n";
    if (!still.empty()) out << "<p class=\"still-povs\">Never moved: " << still << ".</p>\n";
}
