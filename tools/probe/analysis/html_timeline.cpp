/*
 * Draws one joystick's recording as an SVG chart over time, with a lane per axis, a row per
 * pressed button and a row per kind of mark. It works in two passes: the first lays out the rows
 * and gives each badge its place, the second draws them, because the height of the chart stands in
 * its opening tag. TimeScale turns seconds into x and ValueScale turns readings into y; the trace
 * code takes both, and so serves the full lane and the zoomed inset beside it alike. The marks'
 * hatched fills come from writeMarkPatterns, which the page has to contain as well.
 */
#include "analysis/html_timeline.h"

#include <math.h>

#include <string>

#include "analysis/html_pictures.h"
#include "analysis/reading_trace.h"
#include "measures/thresholds.h"

namespace {

// In the chart's own units; the page scales it to its window (viewBox).
constexpr int kWidth = 1200, kPlotLeft = 160, kPlotWidth = 760, kInsetLeft = 940, kInsetWidth = 250;
// An axis's lane: its values from kValueTop to kValueTop + 2 * kHalf below
// the lane's top, the centre between; the inset's frame the same rows.
constexpr int kLane = 130, kValueTop = 20, kHalf = 50;
// The height of a button's, a mark's or the findings' row; the space after each lane and before
// the marks; and the strip under the plot that holds the time ticks and their words.
constexpr int kRow = 20, kRowGap = 10, kTimeAxis = 40;
// How far round the dead zone the inset reaches, and how little: never
// closer than the drift threshold, so that a clean rest looks small.
constexpr double kInsetMargin = 1.4;
// Badges without a time sit in a row this far apart.
constexpr int kBadgeStep = 22;

// A linear map from seconds to x. With 0 to 10 s on a left edge of 160 and a width of 760, 5 s
// lies at x 540 and in column 380: x() counts from the chart's edge, column() from the scale's own
// left.
class TimeScale {
public:
    // An empty or reversed range becomes one second long, so that the divisions below stay
    // defined; to() then returns from plus one.
    TimeScale(double from, double to, double left, double width)
        : from_(from), span_(to > from ? to - from : 1), left_(left), width_(width) {}
    double x(double t) const { return left_ + (t - from_) / span_ * width_; }
    double width(double seconds) const { return seconds / span_ * width_; }
    // Clamped, unlike x(): the end of the range would give column 760 of 760 and is put into 759,
    // and a time before the start goes into column 0.
    int column(double t) const {
        int c = static_cast<int>((t - from_) / span_ * width_);
        int last = static_cast<int>(width_) - 1;
        return c < 0 ? 0 : c > last ? last : c;
    }
    double from() const { return from_; }
    double to() const { return from_ + span_; }
    double span() const { return span_; }

private:
    double from_, span_, left_, width_;
};

// Values to rows: the lane's whole range, or an inset's zoomed one.
struct ValueScale {
    double centre, half;  // the row of 0 and the value at kHalf from it
    // Rows grow downwards, so greater values get a smaller y, and values beyond the scale stick to
    // the frame's edge. With centre 70 and half 1000, 500 lies at 45, while 2000 would lie at -30
    // and is held at 20.
    double y(double value) const {
        double y = centre - value / half * kHalf;
        return y < centre - kHalf ? centre - kHalf : y > centre + kHalf ? centre + kHalf : y;
    }
};

// An axis between from and to, a few points a column: each column's first,
// least, greatest and last value, so that no extreme is lost.
std::string tracePoints(const std::vector<TraceBucket>& buckets, int axis, const TimeScale& ts,
                        const ValueScale& vs) {
    std::string out;
    // The axis's place in the buckets' bit masks, axesKnown and lowFirst.
    unsigned bit = 1u << axis;
    bool havePrevious = false;
    int previousLast = 0, column = -1;
    TraceBucket col;
    auto point = [&](double x, int value) { out += num(x) + "," + num(vs.y(value)) + " "; };
    // Writes the finished column: up to five points at one x, which draw a vertical stroke. Least
    // and greatest go in the order in which they occurred, so a column with first 0, low -5, high
    // 9 and last 3, low first, runs 0, -5, 9, 3.
    auto emit = [&]() {
        if (column < 0 || !(col.axesKnown & bit)) return;
        double x = ts.x(ts.from()) + column;
        // Without this point the line would slope across columns that had no reads, as if the axis
        // had moved slowly; with it the line stays level and then jumps.
        if (havePrevious) point(x, previousLast);  // held until this column
        bool lowFirst = col.lowFirst & bit;
        point(x, col.first[axis]);
        point(x, lowFirst ? col.low[axis] : col.high[axis]);
        point(x, lowFirst ? col.high[axis] : col.low[axis]);
        point(x, col.last[axis]);
        havePrevious = true;
        previousLast = col.last[axis];
    };
    for (const TraceBucket& b : buckets) {
        // A bucket that reaches over the scale's edge is kept, and column() puts it into the first
        // column. For an inset this test picks the rest's reads out of the whole trace.
        if (b.reads == 0 || !(b.axesKnown & bit) || b.to < ts.from() || b.from > ts.to()) continue;
        int c = ts.column(b.from);
        // Relies on buckets in order of time: a column is written as soon as a bucket of another
        // one turns up, and is not reopened.
        if (c != column) {
            emit();
            col = TraceBucket();
            column = c;
        }
        col = TraceBucket::merged(col, b);
    }
    // The last column has no successor to trigger it. After it the last value is carried on to the
    // scale's right end; an axis without reads in the range gives an empty string.
    emit();
    if (havePrevious) point(ts.x(ts.to()), previousLast);
    return out;
}

struct Press {
    double from, to;
};

// A press from the first read that has the button down to the first that
// has it up; within a merged bucket, from its first read to its last.
std::vector<Press> pressesOf(const std::vector<TraceBucket>& buckets, int button, double end) {
    std::vector<Press> presses;
    bool down = false;
    double from = 0;
    for (const TraceBucket& b : buckets) {
        if (b.reads == 0) continue;
        // A bucket may hold several reads: any tells whether the button was down in one of them,
        // last whether it was down in the final one. The three tests below run in this order so
        // that one bucket can both end and start a press.
        bool any = (b.buttonsDown >> button) & 1u, last = (b.buttonsLast >> button) & 1u;
        if (down && !any) {
            presses.push_back({from, b.from});
            down = false;
        }
        if (!down && any) {
            from = b.from;
            down = true;
        }
        // Pressed and let go within the bucket. If a bucket from 1.0 to 1.1 s ends with the button
        // down, and the next, to 1.2 s, has it down at first but not at its end, the press runs
        // from 1.0 to 1.2 s.
        if (down && !last) {
            presses.push_back({from, b.to});
            down = false;
        }
    }
    // A button still down after the last bucket counts as held until the end the caller gives.
    if (down) presses.push_back({from, end});
    return presses;
}

// These names end up in the page as data-row and as the ends of the mark- and shade- classes, so a
// change here needs the same change in the style sheet. No default case, so a compiler can warn of
// a kind left out.
const char* markName(Mark::Kind kind) {
    switch (kind) {
        case Mark::kUnplug:
            return "unplug";
        case Mark::kPlug:
            return "plug";
        case Mark::kStall:
            return "stall";
        case Mark::kReadFailure:
            return "read-failure";
        case Mark::kRecorderGap:
            return "recorder-gap";
    }
    return "";
}

// The finding kind a mark's row holds, so that such a finding's badge sits
// on its mark.
const char* findingKindOf(Mark::Kind kind) {
    // Spelt as the findings spell their kinds, which differs from markName: "readFailure" here,
    // "read-failure" there. Plugs and the recorder's gaps take no badges by kind.
    switch (kind) {
        case Mark::kUnplug:
            return "unplug";
        case Mark::kStall:
            return "stall";
        case Mark::kReadFailure:
            return "readFailure";
        default:
            return "";
    }
}

// The words for the reader, used beside the row and again at the start of a mark's tooltip.
const char* rowLabel(Mark::Kind kind) {
    switch (kind) {
        case Mark::kUnplug:
            return "unplugged";
        case Mark::kPlug:
            return "plugged";
        case Mark::kStall:
            return "stalls";
        case Mark::kReadFailure:
            return "reads failing";
        case Mark::kRecorderGap:
            return "recorder's gaps";
    }
    return "";
}

// A plug is a moment, so its title has no duration.
std::string markTitle(const Mark& m) {
    std::string title = std::string(rowLabel(m.kind)) + " at " + num(m.t) + " s";
    if (m.kind != Mark::kPlug) title += " for " + num(m.seconds) + " s";
    return title;
}

// One horizontal band of the chart. Rows are built with positional braces, so the order of the
// fields matters. The marks and badges are borrowed from the analysis and from the caller's
// vector, which must stay unchanged while the chart is written.
struct Row {
    enum Kind {
        kAxis,
        kButton,
        kMarks,
        kFindings
    } kind;
    int top, height;
    std::string control;  // an axis's or a button's name
    int index = 0;        // the axis or the button
    Mark::Kind mark = Mark::kUnplug;
    std::vector<const Mark*> marks;
    std::vector<const Badge*> badges;
};

void writeTicks(int top, std::ostream& out) {
    // The minus signs stand in literals of their own because a hex escape swallows every hex digit
    // that follows it: written in one piece, the digits of 32768 would become part of the escape.
    static const struct {
        int value;
        const char* text;
    } kTicks[] = {{32767, "32767 \xC2\xB7 +100 %"},
                  {0, "0 \xC2\xB7 0 %"},
                  {-32768,
                   "\xE2\x88\x92"
                   "32768 \xC2\xB7 \xE2\x88\x92"
                   "100 %"}};
    // The same scale as the lane's trace, so that ticks and readings line up.
    ValueScale vs{top + kValueTop + kHalf + 0.0, measures::kHalfRange};
    out << "<g class=\"ticks\">";
    for (const auto& tick : kTicks) {
        double y = vs.y(tick.value);
        out << "<line x1=\"" << kPlotLeft - 5 << "\" x2=\"" << kPlotLeft << "\" y1=\"" << num(y)
            << "\" y2=\"" << num(y) << "\"/><text class=\"tick\" data-value=\"" << tick.value
            << "\" x=\"" << kPlotLeft - 8 << "\" y=\"" << num(y + 4) << "\">" << tick.text
            << "</text>";
    }
    out << "</g>\n";
}

// The rest at its band's scale: the centre, the dead zone the rest needs,
// the drift threshold either side, the spread, the reads over the rest and
// their mean.
void writeInset(const ReadingTrace& trace, int axis, const measures::Rest& rest, int top,
                std::ostream& out) {
    // Percentages become readings here, since the scale works in readings. The larger of the two
    // limits sets the scale, so both fit into the frame: a dead zone of 500 and a threshold of 300
    // give a half of 700, which puts the zone's edge about 36 rows from the centre.
    double deadZone = rest.deadZonePercent() * measures::kHalfRange / 100,
           drift = measures::kDriftPercent * measures::kHalfRange / 100;
    double half = kInsetMargin * (deadZone > drift ? deadZone : drift);
    ValueScale vs{top + kValueTop + kHalf + 0.0, half};
    int right = kInsetLeft + kInsetWidth;
    const char* name = rec::kAxisNames[axis];
    // How many times finer this scale is than the lane's; the caption gives it as a whole number
    // from ten on.
    double zoom = measures::kHalfRange / half;
    // SVG paints in the order of writing, so the box and the dead zone come first and the trace
    // and the mean last, on top.
    out << "<g class=\"inset\" data-axis=\"" << name << "\" data-zoom=\"" << num(zoom)
        << "\" data-half=\"" << num(half) << "\">\n<text class=\"inset-caption\" x=\"" << kInsetLeft
        << "\" y=\"" << top + 14 << "\">" << name << " at rest, zoomed \xC3\x97"
        << (zoom < 10 ? num(zoom) : std::to_string(lround(zoom)))
        << "</text>\n<rect class=\"inset-box\" x=\"" << kInsetLeft << "\" y=\"" << top + kValueTop
        << "\" width=\"" << kInsetWidth << "\" height=\"" << 2 * kHalf
        << "\"/>\n<rect class=\"dead-zone\" data-percent=\"" << num(rest.deadZonePercent())
        << "\" x=\"" << kInsetLeft << "\" y=\"" << num(vs.y(deadZone)) << "\" width=\""
        << kInsetWidth << "\" height=\"" << num(vs.y(-deadZone) - vs.y(deadZone)) << "\"/>\n";
    for (double t : {drift, -drift}) {
        out << "<line class=\"threshold\" x1=\"" << kInsetLeft << "\" x2=\"" << right << "\" y1=\""
            << num(vs.y(t)) << "\" y2=\"" << num(vs.y(t)) << "\"/>\n";
    }
    // high is the upper row and so the smaller number. A spread less than 2 units tall is drawn 2
    // tall about its middle: rows 69.5 and 70.5 give a band from 69 to 71.
    double high = vs.y(rest.high), low = vs.y(rest.low);
    out << "<rect class=\"inset-spread\" x=\"" << kInsetLeft << "\" y=\""
        << num(low - high < 2 ? (high + low) / 2 - 1 : high) << "\" width=\"" << kInsetWidth
        << "\" height=\"" << num(low - high < 2 ? 2 : low - high)
        << "\"/>\n<line class=\"inset-centre\" data-value=\"0\" x1=\"" << kInsetLeft << "\" x2=\""
        << right << "\" y1=\"" << num(vs.y(0)) << "\" y2=\"" << num(vs.y(0)) << "\"/>\n";
    // The rest's own time span stretched over the inset's width, independent of the chart's time
    // axis.
    TimeScale ts(rest.start, rest.start + rest.seconds, kInsetLeft, kInsetWidth);
    out << "<polyline class=\"inset-trace\" points=\"" << tracePoints(trace.buckets(), axis, ts, vs)
        << "\"/>\n<line class=\"inset-rest\" data-value=\"" << num(rest.value) << "\" x1=\""
        << kInsetLeft << "\" x2=\"" << right << "\" y1=\"" << num(vs.y(rest.value)) << "\" y2=\""
        << num(vs.y(rest.value)) << "\"/>\n";
    // The words on the far side of their line from the centre's.
    double restY = vs.y(rest.value) + (rest.value >= 0 ? 13 : -4);
    // The rest's words end at the right edge and the dead zone's begin at the left, which keeps
    // them apart. The latter stand 3 above the zone's edge unless that comes too near the frame's
    // top: with the frame from 30 and the edge at 35, 32 is less than 40, so they go below it, at
    // 47.
    out << "<text class=\"inset-label\" x=\"" << right - 4 << "\" y=\"" << num(restY) << "\">rest "
        << lround(rest.value) << " \xC2\xB7 " << num(rest.offsetPercent())
        << " %</text>\n<text class=\"inset-label dead-zone-label\" x=\"" << kInsetLeft + 4
        << "\" y=\""
        << num(vs.y(deadZone) - 3 < top + kValueTop + 10 ? vs.y(deadZone) + 12 : vs.y(deadZone) - 3)
        << "\">dead zone \xC2\xB1" << num(rest.deadZonePercent()) << " %</text>\n</g>\n";
}

// Serves a mark in its own row (cls "mark") and its shade across the lanes (cls "shade"); the
// prefix picks the style. A plug becomes a line, the other kinds a rectangle as wide as they
// lasted.
void writeMark(const Mark& m, const TimeScale& ts, int top, int height, const char* cls,
               std::ostream& out) {
    double x = ts.x(m.t);
    if (m.kind == Mark::kPlug) {
        out << "<line class=\"" << cls << " " << cls << "-plug\" data-t=\"" << m.t << "\" x1=\""
            << num(x) << "\" x2=\"" << num(x) << "\" y1=\"" << top << "\" y2=\"" << top + height
            << "\"><title>" << markTitle(m) << "</title></line>\n";
        return;
    }
    // At least two units wide, so that a short stall still shows.
    double width = ts.width(m.seconds);
    out << "<rect class=\"" << cls << " " << cls << "-" << markName(m.kind) << "\" data-t=\"" << m.t
        << "\" data-seconds=\"" << m.seconds << "\" x=\"" << num(x) << "\" y=\"" << top
        << "\" width=\"" << num(width < 2 ? 2 : width) << "\" height=\"" << height << "\"><title>"
        << markTitle(m) << "</title></rect>\n";
}

void writeTimeAxis(const TimeScale& ts, int y, std::ostream& out) {
    static const double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 1800};
    double step = kSteps[0];
    for (double s : kSteps) {
        step = s;
        if (ts.span() / s <= 10) break;
    }
    out << "<g class=\"time-axis\">\n";
    // The slack keeps a tick that falls right on the end from being lost to rounding.
    double last = ts.to() + 1e-9;
    // Ticks are whole multiples of the step, counted from the first at or after the start: from
    // 3.2 s with a step of 5 the first is at 5 s. Multiplying a counter avoids the error that
    // repeated adding would pile up.
    for (long i = lround(ceil(ts.from() / step)); static_cast<double>(i) * step <= last; ++i) {
        double t = static_cast<double>(i) * step, x = ts.x(t);
        out << "<line x1=\"" << num(x) << "\" x2=\"" << num(x) << "\" y1=\"" << y << "\" y2=\""
            << y + 5 << "\"/><text data-t=\"" << t << "\" x=\"" << num(x) << "\" y=\"" << y + 19
            << "\">" << t << " s</text>\n";
    }
    out << "<text class=\"axis-title\" x=\"" << kPlotLeft - 24 << "\" y=\"" << y + 19
        << "\">time</text>\n</g>\n";
}

// Where a finding's badge goes: the row of its control, or the row of the
// marks of its kind, or (none of those, and no picture shows its control)
// the findings row.
Row* homeOf(const Badge& b, std::vector<Row>& rows) {
    // The control comes before the kind, so a finding that names a drawn axis or button goes to
    // that row even if a row of marks fits too. The result points into rows and is valid until
    // rows grows; null leaves the choice to the caller.
    for (Row& r : rows) {
        if ((r.kind == Row::kAxis || r.kind == Row::kButton) && r.control == b.finding->control)
            return &r;
    }
    for (Row& r : rows) {
        if (r.kind == Row::kMarks && b.finding->kind == findingKindOf(r.mark)) return &r;
    }
    return nullptr;
}

// The swatches carry the chart's own classes, so their colours follow the style sheet. The fixed
// items are listed whether or not this chart has them; the inset's entry depends on the flag.
void writeLegend(bool insets, std::ostream& out) {
    static const struct {
        const char* swatch;
        const char* text;
    } kItems[] = {
        {"<polyline class=\"axis-trace\" points=\"1,9 8,3 15,8 23,2\"/>", "an axis's reads"},
        {"<line class=\"centre\" x1=\"0\" x2=\"24\" y1=\"6\" y2=\"6\"/>", "centre"},
        {"<rect class=\"rest-band\" x=\"0\" y=\"2\" width=\"24\" height=\"8\"/>",
         "its rest (least to greatest)"},
        {"<rect class=\"press\" x=\"0\" y=\"2\" width=\"24\" height=\"8\"/>", "a button held"},
        {"<rect class=\"mark-unplug\" x=\"0\" y=\"0\" width=\"24\" height=\"12\"/>", "unplugged"},
        {"<line class=\"mark-plug\" x1=\"12\" x2=\"12\" y1=\"0\" y2=\"12\"/>", "plugged"},
        {"<rect class=\"mark-stall\" x=\"0\" y=\"0\" width=\"24\" height=\"12\"/>",
         "a stall (moved while nothing was read)"},
        {"<rect class=\"mark-read-failure\" x=\"0\" y=\"0\" width=\"24\" height=\"12\"/>",
         "reads failing"},
        {"<rect class=\"mark-recorder-gap\" x=\"0\" y=\"0\" width=\"24\" height=\"12\"/>",
         "the recorder's own gap"},
        {"<g class=\"badge\"><circle cx=\"12\" cy=\"6\" r=\"6\"/></g>",
         "a finding, numbered as in the list"},
    };
    out << "<ul class=\"legend\" data-of=\"timeline\">";
    for (const auto& item : kItems) {
        out << "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" width=\"24\" height=\"12\">"
            << item.swatch << "</svg>" << item.text << "</li>";
    }
    if (insets) {
        out << "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" width=\"24\" height=\"12\"><rect "
               "class=\"dead-zone\" x=\"0\" y=\"0\" width=\"24\" height=\"12\"/><line "
               "class=\"inset-rest\" x1=\"0\" x2=\"24\" y1=\"6\" y2=\"6\"/></svg>beside each "
               "lane, its rest zoomed: the mean (green), the spread, the dead zone it needs "
               "(yellow) and the drift threshold (dotted)</li>";
    }
    out << "</ul>\n";
}

}  // namespace

// An SVG of no size that just holds definitions. Ids count for the whole page, so one copy serves
// the charts of every device.
void writeMarkPatterns(std::ostream& out) {
    out << "<svg class=\"patterns\" width=\"0\" height=\"0\" aria-hidden=\"true\"><defs>"
           "<pattern id=\"hatch-unplug\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f6c9c8\"/>"
           "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#d0201b\" stroke-width=\"3\"/>"
           "</pattern><pattern id=\"hatch-failure\" width=\"6\" height=\"6\" "
           "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(-45)\"><rect width=\"6\" "
           "height=\"6\" fill=\"#ead0f0\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
           "stroke=\"#8a1aa0\" stroke-width=\"2\"/></pattern><pattern id=\"dots-gap\" "
           "width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\"><rect width=\"5\" "
           "height=\"5\" fill=\"#e4e4e4\"/><circle cx=\"2.5\" cy=\"2.5\" r=\"1.2\" "
           "fill=\"#666\"/></pattern></defs></svg>\n";
}

// The section must be the one used for the list of findings, or its links would miss the badges
// drawn here.
void writeTimeline(const Analysis& a, const DeviceAnalysis& d, int section,
                   const std::vector<Badge>& badges, std::ostream& out) {
    const JoystickAnalysis& j = d.joystick;
    std::vector<Row> rows;
    int top = kRowGap;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        // An axis that was not seen takes no space. The first lane starts at 10 and the second at
        // 150: 130 for the lane and 10 for the gap.
        if (!j.measure.axis(i).seen()) continue;
        rows.push_back({Row::kAxis, top, kLane, rec::kAxisNames[i], i, Mark::kUnplug, {}, {}});
        top += kLane + kRowGap;
    }
    for (int i = 0; i < j.measure.buttonsSeen(); ++i) {
        if (j.measure.button(i).presses() == 0) continue;
        // homeOf compares this name with a finding's control, so it has to match the way findings
        // name a button.
        rows.push_back(
            {Row::kButton, top, kRow, "button " + std::to_string(i), i, Mark::kUnplug, {}, {}});
        top += kRow;
    }
    // The shades end here, above the rows in which the marks themselves are drawn.
    int lanesBottom = top;
    // Three sources in one list: the device's connection, the joystick's own marks, and the
    // recorder's gaps, which belong to the whole recording and so appear on each joystick's chart.
    std::vector<const Mark*> marks;
    for (const Mark& m : d.connection) marks.push_back(&m);
    for (const Mark& m : j.marks) marks.push_back(&m);
    for (const Mark& m : a.recorderGaps) marks.push_back(&m);
    static const Mark::Kind kKinds[] = {Mark::kUnplug, Mark::kPlug, Mark::kStall,
                                        Mark::kReadFailure, Mark::kRecorderGap};
    top += kRowGap;
    // The order of kKinds is the order of the rows. A kind without marks is skipped before top
    // moves on, so it leaves no blank row.
    for (Mark::Kind k : kKinds) {
        Row r{Row::kMarks, top, kRow, "", 0, k, {}, {}};
        for (const Mark* m : marks) {
            if (m->kind == k) r.marks.push_back(m);
        }
        if (r.marks.empty()) continue;
        rows.push_back(r);
        top += kRow;
    }
    // Kept out of rows until every badge has its place: adding it earlier could move the rows
    // while homeOf's pointers are in use, and it is wanted only if a badge ends up in it.
    Row findingsRow{Row::kFindings, top, kRow, "", 0, Mark::kUnplug, {}, {}};
    for (const Badge& b : badges) {
        Row* home = homeOf(b, rows);
        if (home) {
            home->badges.push_back(&b);
        } else if (!picturesShow(d, b.finding->control)) {
            findingsRow.badges.push_back(&b);
        }
    }
    if (!findingsRow.badges.empty()) {
        rows.push_back(findingsRow);
        top += kRow;
    }
    int plotBottom = top;

    // Spans the whole recording rather than this device's reads, so the charts of several devices
    // can be compared by time.
    TimeScale ts(a.start, a.end, kPlotLeft, kPlotWidth);
    // The plot's background and the shades are written ahead of the rows, so that traces and
    // presses are painted over them.
    out << "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kWidth
        << " " << plotBottom + kTimeAxis << "\" preserveAspectRatio=\"xMinYMin meet\">\n<rect "
        << "class=\"plot\" x=\"" << kPlotLeft << "\" y=\"0\" width=\"" << kPlotWidth
        << "\" height=\"" << plotBottom << "\"/>\n";
    // Each mark shaded across the lanes too, to show what the reads did then.
    for (const Mark* m : marks) writeMark(*m, ts, 0, lanesBottom, "shade", out);
    bool insets = false;
    for (Row& r : rows) {
        int mid = r.top + r.height / 2;
        out << "<g class=\"row\" data-row=\""
            << (r.kind == Row::kAxis     ? "axis"
                : r.kind == Row::kButton ? "button"
                : r.kind == Row::kMarks  ? markName(r.mark)
                                         : "findings")
            << "\">\n";
        if (r.kind == Row::kAxis) {
            measures::Rest rest = j.measure.rest(r.index, a.end);
            ValueScale vs{r.top + kValueTop + kHalf + 0.0, measures::kHalfRange};
            out << "<text class=\"lane-name\" x=\"8\" y=\"" << r.top + kValueTop + kHalf + 6
                << "\">" << r.control << "</text>\n";
            writeTicks(r.top, out);
            out << "<line class=\"centre\" x1=\"" << kPlotLeft << "\" x2=\""
                << kPlotLeft + kPlotWidth << "\" y1=\"" << num(vs.y(0)) << "\" y2=\""
                << num(vs.y(0)) << "\"/>\n";
            if (rest.found) {
                // A very quiet rest would be too thin to see, so the band is at least 3 units tall
                // about its middle: a top of 69 and a height of 1 become 68 and 3.
                double y = vs.y(rest.high), h = vs.y(rest.low) - y;
                out << "<rect class=\"rest-band\" data-axis=\"" << r.control << "\" x=\""
                    << num(ts.x(rest.start)) << "\" y=\"" << num(h < 3 ? y + h / 2 - 1.5 : y)
                    << "\" width=\"" << num(ts.width(rest.seconds)) << "\" height=\""
                    << num(h < 3 ? 3 : h) << "\"/>\n";
                writeInset(j.trace, r.index, rest, r.top, out);
                insets = true;
            }
            out << "<polyline class=\"axis-trace\" data-axis=\"" << r.control << "\" points=\""
                << tracePoints(j.trace.buckets(), r.index, ts, vs) << "\"/>\n";
        } else if (r.kind == Row::kButton) {
            out << "<text class=\"label\" x=\"8\" y=\"" << mid + 4 << "\">" << r.control
                << "</text>\n";
            for (const Press& p : pressesOf(j.trace.buckets(), r.index, a.end)) {
                // A short press is widened to 2 units, as a short mark is.
                double w = ts.width(p.to - p.from);
                out << "<rect class=\"press\" x=\"" << num(ts.x(p.from)) << "\" y=\"" << r.top + 4
                    << "\" width=\"" << num(w < 2 ? 2 : w) << "\" height=\"" << kRow - 8 << "\"/>";
            }
            out << "\n";
        } else {
            // Covers the rows of marks and the findings row; the latter has no marks, so the loop
            // below draws nothing for it.
            out << "<text class=\"label\" x=\"8\" y=\"" << mid + 4 << "\">"
                << (r.kind == Row::kMarks ? rowLabel(r.mark) : "findings") << "</text>\n";
            for (const Mark* m : r.marks) writeMark(*m, ts, r.top + 3, kRow - 6, "mark", out);
        }
        // Badges with a time at it, on the row's top; the others at the
        // lane's top left, or beside the row's name.
        int k = 0;
        for (const Badge* b : r.badges) {
            // A negative time means the finding has none, the same rule as in the page's verdict.
            double t = b->finding->t;
            if (t >= 0) {
                writeBadge(*b, section, ts.x(t), r.kind == Row::kAxis ? r.top + 10 : mid, out);
            } else if (r.kind == Row::kAxis) {
                // k moves on for badges without a time and for no others, so they leave no holes:
                // on a lane they run right from 174 to 196 and on, in the other rows left from 146
                // to 124 and on.
                writeBadge(*b, section, kPlotLeft + 14 + kBadgeStep * k++, r.top + 10, out);
            } else {
                writeBadge(*b, section, kPlotLeft - 14 - kBadgeStep * k++, mid, out);
            }
        }
        out << "</g>\n";
    }
    writeTimeAxis(ts, plotBottom, out);
    out << "</svg>\n";
    // The legend is an HTML list, so it follows the closed SVG, and it has to come after the loop,
    // which finds out whether an inset was drawn.
    writeLegend(insets, out);
}
