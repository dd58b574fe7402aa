// Each rule of the measures just inside and just outside its threshold, in
// both directions of every axis and turn: the values each finding reports,
// not only that it is there.
#include <math.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measures/findings.h"

namespace measures {
namespace {

// These index r_.axes and, shifted, name bits of its axesKnown mask: 1u << kZ | 1u << kRz is 0x24.
constexpr int kX = 0, kY = 1, kZ = 2, kRx = 3, kRy = 4, kRz = 5, kS0 = 6;

// Feeds a joystick read by read, every axis given known.
class Pad {
public:
    explicit Pad(unsigned known = 0x3) { r_.axesKnown = known; }
    // The setters only change the pending reading and return the pad for chaining; the measure
    // sees nothing until feed(), and values not set again carry over to the next read.
    Pad& at(double t) {
        r_.t = t;
        return *this;
    }
    // A recording names an axis only once it changes.
    Pad& know(int a) {
        r_.axesKnown |= 1u << a;
        return *this;
    }
    Pad& axis(int a, int v) {
        r_.axes[a] = v;
        return *this;
    }
    Pad& button(int b, bool down) {
        r_.buttons = down ? r_.buttons | 1u << b : r_.buttons & ~(1u << b);
        return *this;
    }
    Pad& pov(int degrees) {
        r_.povs[0] = degrees;
        return *this;
    }
    void feed() { m.feed(r_); }
    // Holds every value from t0 to t1, read every step seconds.
    void hold(double t0, double t1, double step = 0.01) {
        // The margin keeps rounding in the summed t from adding a read at t1 itself: hold(0, 1.5)
        // ends with the read at 1.49, leaving 1.5 to the next hold or to finish().
        for (double t = t0; t < t1 - 1e-9; t += step) at(t).feed();
    }
    std::vector<std::string> kinds(double now) {
        std::vector<std::string> k;
        for (const Finding& f : findingsOf(m, now)) k.push_back(f.kind);
        return k;
    }
    std::string first(double now) {
        std::vector<Finding> f = findingsOf(m, now);
        return f.empty() ? "" : f[0].message;
    }

    // Public so that a test can report plugs, failures and gaps, or finish the recording, between
    // reads.
    JoystickMeasure m;

private:
    Reading r_;
};

using Kinds = std::vector<std::string>;

TEST(MeasureRules, DriftAndTheRestLimitEachWay) {
    // A second and a half at value on X, Y at the centre.
    struct Case {
        // The pairs bracket two bounds: drift begins between 655 and 656, and from 8192 on the
        // axis is too far out to count as resting, so it cannot drift either.
        int value;
        bool rest, drift;
    } cases[] = {{655, true, false},   {656, true, true},     {-655, true, false},
                 {-656, true, true},   {8191, true, true},    {-8191, true, true},
                 {8192, false, false}, {-8192, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Pad p;
        p.axis(kX, c.value).hold(0, 1.5);
        // The last read is at 1.49; finishing at 1.5 says how long its value went on holding.
        p.m.finish(1.5);
        Rest rest = p.m.rest(kX, 1.5);
        EXPECT_EQ(rest.found, c.rest);
        EXPECT_EQ(p.kinds(1.5), c.drift ? Kinds{"drift"} : Kinds{});
        if (c.drift) {
            char says[80];
            snprintf(says, sizeof says, "drift: X rests at %d, %.1f %%", c.value,
                     c.value * 100 / kHalfRange);
            // A position of 0 means the message starts with this text; whatever follows it is left
            // open.
            EXPECT_EQ(p.first(1.5).find(says), 0u) << p.first(1.5);
        }
    }
}

TEST(MeasureRules, AnAxisNamedLateRestsFromWhenItWasNamed) {
    Pad p;
    p.hold(0, 0.5);
    // The axis is at 1000 from its first known read at 0.5, so the rest is 2.0 - 0.5 = 1.5 s long.
    // Counting the unknown half second as 0 would make it longer or split it.
    p.know(kRx).axis(kRx, 1000).hold(0.5, 2.0);
    p.m.finish(2.0);
    Rest rest = p.m.rest(kRx, 2.0);
    ASSERT_TRUE(rest.found);
    EXPECT_NEAR(rest.seconds, 1.5, 1e-6);
    EXPECT_EQ(p.kinds(2.0), Kinds{"drift"});
}

TEST(MeasureRules, ARestTakesASecond) {
    for (double seconds : {0.99, 1.0}) {
        Pad p;
        // The extra millisecond lets a read fall on the end itself, so the reads span 0.99 s or
        // 1.0 s in full, one just short of a rest and one just long enough.
        p.axis(kX, 2000).hold(0, seconds + 0.001, 0.01);
        p.m.finish(seconds);
        EXPECT_EQ(p.m.rest(kX, seconds).found, seconds >= kRestSeconds) << seconds;
    }
}

TEST(MeasureRules, NoiseIsHalfTheSettledSpread) {
    // Shaking between -a and +b after a wide spring-back in the first 0.2 s.
    struct Case {
        // The spread decides, not the distance from 0: -163 to 164 and -300 to 27 both span 327
        // and are quiet, while one more, 328, is noisy in either position.
        int low, high;
        bool noisy;
    } cases[] = {{-163, 164, false}, {-164, 164, true}, {-300, 27, false}, {-301, 27, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high - c.low);
        Pad p;
        for (int k = 0; k < 150; ++k) {
            // Reads 0 to 19, up to 0.19 s, swing 900 each way and must not show in low or high;
            // the smaller shake starts at 0.20 s, before the settling ends.
            int v = k < 20 ? (k % 2 ? 900 : -900) : (k % 2 ? c.high : c.low);
            p.at(k * 0.01).axis(kX, v).feed();
        }
        p.m.finish(1.5);
        Rest rest = p.m.rest(kX, 1.5);
        ASSERT_TRUE(rest.found);
        EXPECT_EQ(rest.low, c.low);
        EXPECT_EQ(rest.high, c.high);
        EXPECT_EQ(rest.noisy(), c.noisy);
        EXPECT_NEAR(rest.noisePercent(), (c.high - c.low) / 2.0 * 100 / kHalfRange, 1e-9);
    }
}

TEST(MeasureRules, ASpikeCountsOnceSettledOrHeldAcrossTheSettling) {
    // At 0, but at 600 from one read to the next; settling ends at 0.25 s.
    struct Case {
        // A value holds from its read until the next. The spike from 0.2 to 0.26 starts while
        // settling but is still there at 0.25, so it counts; the one from 0.1 to 0.15 is over by
        // then and does not.
        double from, to;
        int high;
    } cases[] = {{0.3, 0.31, 600}, {0.2, 0.26, 600}, {0.1, 0.15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Pad p;
        p.hold(0, c.from);
        p.at(c.from).axis(kX, 600).feed();
        p.at(c.to).axis(kX, 0).feed();
        p.hold(c.to + 0.01, 1.5);
        p.m.finish(1.5);
        EXPECT_EQ(p.m.rest(kX, 1.5).high, c.high);
    }
}

TEST(MeasureRules, TheRestsValueIsWeightedByHowLongEachValueHeld) {
    // Reported only on change: 500 for 40 ms, then 800 for 10 ms, over and
    // over: 560 is no drift, the reads' plain mean would be 650.
    Pad p;
    for (int k = 0; k < 30; ++k) {
        p.at(k * 0.05).axis(kX, 500).feed();
        p.at(k * 0.05 + 0.04).axis(kX, 800).feed();
    }
    // Finishing at 1.5 gives the last 800, read at 1.49, its 10 ms, so the final round weighs like
    // the others.
    p.m.finish(1.5);
    Rest rest = p.m.rest(kX, 1.5);
    ASSERT_TRUE(rest.found);
    // The weighted mean is (500 * 40 + 800 * 10) / 50 = 560. This check is the one that tells it
    // from the plain mean, as 560 and 650 both lie below the 656 where drift starts.
    EXPECT_NEAR(rest.value, 560, 2);
    EXPECT_EQ(p.kinds(1.5), Kinds{});
}

TEST(MeasureRules, AStepIsTwiceTheSpreadAndStaysPastItsMiddle) {
    // X shakes 150 each way for 1.5 s, jumps to `to`, then shakes 150 each
    // way about `then` for 1.5 s: two rests, or one (and a noisy one).
    struct Case {
        const char* what;
        int to, then;
        bool two;
    } cases[] = {
        {"beyond twice the spread and left there", 800, 650, true},
        {"within twice the spread", 700, 600, false},
        {"back past the step's middle at once", 1200, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pad p;
        // The last k, 149, is odd, so X stands at 150 when it jumps, with a spread of 300 and so a
        // step bound of 600. Going to 800 is 650, beyond it; going to 700 is 550, within it. The
        // middle of the step to 800 is 475, and 650 shaking by 150 stays at 500 or more. The
        // middle of the step to 1200 is 675, and 400 shaking by 150 falls below it at once.
        for (int k = 0; k < 150; ++k) p.at(k * 0.01).axis(kX, k % 2 ? 150 : -150).feed();
        p.at(1.5).axis(kX, c.to).feed();
        for (int k = 1; k < 150; ++k) {
            p.at(1.5 + k * 0.01).axis(kX, c.then + (k % 2 ? 150 : -150)).feed();
        }
        p.m.finish(3.0);
        Rest rest = p.m.rest(kX, 3.0);
        ASSERT_TRUE(rest.found);
        EXPECT_NEAR(rest.seconds, c.two ? 1.5 : 3.0, 1e-6);
        // Apart, the rests spread 300 and lie near 0 and 650, so neither is noisy nor drifts.
        // Taken as one, the second case spans -150 to 750, far past the 328 that makes noise.
        EXPECT_EQ(p.kinds(3.0), c.two ? Kinds{} : Kinds{"noise"});
    }
}

TEST(MeasureRules, TheLiveViewsRestIsTheLatestTheAnalysisTheLongest) {
    // At 0 for 2 s, moved to 1800 and left for 1.2 s, then moving.
    Pad p;
    p.hold(0, 2.0);
    p.axis(kX, 1800).hold(2.0, 3.2);
    // Swinging by 40000 a read gives no new rest, so the one at 1800 stays the latest. The measure
    // is asked without finish(), as it would be while reads still come in.
    for (int k = 0; k < 30; ++k) p.at(3.2 + k * 0.01).axis(kX, k % 2 ? 20000 : -20000).feed();
    Rest longest = p.m.rest(kX, 3.5), latest = p.m.rest(kX, 3.5, RestPick::latest);
    EXPECT_NEAR(longest.seconds, 2.0, 1e-6);
    EXPECT_NEAR(longest.value, 0, 1e-6);
    EXPECT_NEAR(latest.seconds, 1.2, 1e-6);
    EXPECT_NEAR(latest.value, 1800, 1e-6);
}

TEST(MeasureRules, WhileAStepIsUnderWayTheRestIsTheOneBeforeIt) {
    Pad p;
    p.hold(0, 1.5);
    p.at(1.5).axis(kX, 1800).feed();
    // The new value has held for only 50 ms here, too short to be a rest of its own.
    p.at(1.55).feed();
    for (RestPick pick : {RestPick::longest, RestPick::latest}) {
        Rest rest = p.m.rest(kX, 1.55, pick);
        ASSERT_TRUE(rest.found);
        // A high of 0 shows that the 1800 has not leaked into the earlier rest, whose 1.5 s end
        // where the step began.
        EXPECT_EQ(rest.high, 0);
        EXPECT_NEAR(rest.seconds, 1.5, 1e-6);
    }
}

TEST(MeasureRules, ReachEachWayOnceMoved) {
    struct Case {
        // Two bounds apply to each side on its own. A side is judged only once X has gone 8192
        // that way, so -8191 passes though it is far from the edge, and a judged side falls short
        // at 31128 but not at 31130.
        int low, high;
        Kinds kinds;
    } cases[] = {
        {-31130, 31130, {}}, {-31128, 31130, {"reach"}}, {-31130, 31128, {"reach"}},
        {-8191, 31130, {}},  {-8192, 31130, {"reach"}},  {0, 8192, {"reach"}},
        {0, 8191, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        Pad p;
        p.at(0).axis(kX, c.low).feed();
        p.at(0.01).axis(kX, c.high).feed();
        // Three reads in 0.02 s are far too few for a rest, so neither drift nor noise can join
        // the kinds compared here.
        p.at(0.02).axis(kX, 0).feed();
        EXPECT_EQ(p.kinds(0.02), c.kinds);
    }
    // Not moved beyond a rest band: never judged, however far it sits.
    Pad still;
    still.at(0).axis(kX, 20000).feed();
    // The two reads differ by exactly the rest band, which is not yet movement. Had X counted as
    // moved, 20000 would be a short reach.
    still.at(0.01).axis(kX, 20000 + kRestBand).feed();
    EXPECT_EQ(still.kinds(0.01), Kinds{});
}

TEST(MeasureRules, GateSquareAndUnevenAtTheirBounds) {
    // Each sector's middle direction at radius 1, those nearest the
    // diagonals at diagonal, sector 2 at dent.
    auto gate = [](double diagonal, double dent) {
        StickMeasure s;
        for (int i = 0; i < kGateSectors; ++i) {
            // Folding by 8 repeats the pattern in each quadrant, whose middle sectors, 3 and 4,
            // lie either side of the diagonal. The dent tests i itself, so it falls in one sector
            // of the whole circle.
            int fold = i % 8;
            double r = fold == 3 || fold == 4 ? diagonal : i == 2 ? dent : 1.0;
            // Adding a half aims at the sector's middle, where rounding the axes to whole numbers
            // cannot push the point into a neighbouring sector.
            double angle = (i + 0.5) * 6.283185307179586 / kGateSectors;
            s.feed(static_cast<int>(lround(cos(angle) * r * kHalfRange)),
                   static_cast<int>(lround(sin(angle) * r * kHalfRange)));
        }
        return s;
    };
    EXPECT_EQ(gate(1.0, 1.0).shape(), GateShape::round);
    EXPECT_EQ(gate(1.151, 1.0).shape(), GateShape::square);
    EXPECT_NEAR(gate(1.151, 1.0).squareRatio(), 1.151, 1e-3);
    // Only the square is ruled out here: just under the ratio of 1.15 the shape may be another
    // one.
    EXPECT_NE(gate(1.149, 1.0).shape(), GateShape::square);
    EXPECT_EQ(gate(1.0, 0.901).shape(), GateShape::round);
    EXPECT_EQ(gate(1.0, 0.899).shape(), GateShape::uneven);
    EXPECT_NEAR(gate(1.0, 0.899).roundness(), 0.899, 1e-3);
    // One sector at 0.4 is so far in that it counts as not pushed to the edge rather than as a
    // dent in the gate.
    EXPECT_EQ(gate(1.0, 0.4).shape(), GateShape::notPushedRound);
    // Pushed one way only: the directions never reached have no radius.
    StickMeasure right;
    right.feed(32767, 0);
    EXPECT_EQ(right.leastRadius(), 0);
    EXPECT_EQ(right.roundness(), 0);
}

TEST(MeasureRules, AStickIsTwoAxesWithACentreMovedTogether) {
    // Z and Rz swing 10000 each way, each read moving Z, Rz or both (b) in
    // turn: a quarter of the reads moving both is the least.
    struct Case {
        // Each letter is one read. In zrzb one read in four moves both axes, 25 %, which is just
        // enough; in zrzrb it is one in five, 20 %, which is not.
        const char* turns;
        bool stick;
    } cases[] = {{"zrzb", true}, {"zrzrb", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        Pad p(1u << kZ | 1u << kRz);
        int z = 10000, rz = 10000;
        double t = 0;
        p.at(t).axis(kZ, z).axis(kRz, rz).feed();
        for (int n = 0; n < 25; ++n) {
            for (const char* turn = c.turns; *turn; ++turn) {
                // A b passes both tests and so flips both axes, while z and r each fail one of
                // them.
                if (*turn != 'r') z = -z;
                if (*turn != 'z') rz = -rz;
                p.at(t += 0.01).axis(kZ, z).axis(kRz, rz).feed();
            }
        }
        p.m.finish(t);
        EXPECT_EQ(p.m.isStick(kZRzStick), c.stick);
        // Z swings at each turn that names it and never rests, so here its centre can come only
        // from being half of a stick.
        EXPECT_EQ(p.m.hasCentre(kZ), c.stick);
    }
    // A wheel: X steers from its centre both ways; Y, the pedals, rests at
    // its end. No stick.
    Pad wheel;
    wheel.axis(kY, -32768).hold(0, 1.5);
    // X and Y change in the same reads here and in the next two holds. What denies the stick is
    // therefore Y's missing centre, not a lack of moving together.
    wheel.axis(kX, 30000).axis(kY, 0).hold(1.5, 1.8);
    wheel.axis(kX, -30000).axis(kY, 20000).hold(1.8, 2.1);
    wheel.axis(kX, 0).axis(kY, -32768).hold(2.1, 3.6);
    wheel.m.finish(3.6);
    EXPECT_TRUE(wheel.m.hasCentre(kX));
    EXPECT_FALSE(wheel.m.hasCentre(kY));
    EXPECT_FALSE(wheel.m.isStick(0));
}

TEST(MeasureRules, ChatterIsTenMillisecondsAtAnyRate) {
    struct Case {
        // The bound falls between 10.4 and 10.6 ms, so a press a fraction over 10 ms still
        // chatters and one of 11 ms does not.
        double press;
        int chatters;
    } cases[] = {{0.002, 1}, {0.010, 1}, {0.0104, 1}, {0.0106, 0}, {0.011, 0}, {0.025, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        Pad p;
        // A read with the button up comes first, so that the press at 2.0 is a change seen
        // happening and its length is known.
        p.at(1.0).feed();
        p.at(2.0).button(3, true).feed();
        p.at(2.0 + c.press).button(3, false).feed();
        p.at(3.0).feed();
        EXPECT_EQ(p.m.button(3).chatters(), c.chatters);
        EXPECT_EQ(p.kinds(3.0), c.chatters ? Kinds{"chatter"} : Kinds{});
    }
    // A release as short bounces too.
    Pad p;
    p.at(1.0).button(0, true).feed();
    p.at(2.0).button(0, false).feed();
    // The button is up for 4 ms between two presses; the first press lasted a full second and adds
    // nothing.
    p.at(2.004).button(0, true).feed();
    EXPECT_EQ(p.m.button(0).chatters(), 1);
    // The first read is the recording's start, not a release's.
    Pad s;
    s.at(0).feed();
    // The button was up for 5 ms since the first read, but how long before that is unknown, so
    // this is not a short release.
    s.at(0.005).button(0, true).feed();
    s.at(1.0).button(0, false).feed();
    EXPECT_EQ(s.m.button(0).chatters(), 0);
    // A press across a 3 ms unplug (a loose cable) has no length.
    Pad u;
    u.at(1.0).feed();
    u.at(2.0).button(0, true).feed();
    u.m.unplugged(2.001);
    u.m.plugged(2.004);
    u.at(2.004).button(0, false).feed();
    EXPECT_EQ(u.m.button(0).chatters(), 0);
    // -1 means that no press was measured. From 2.0 to 2.004 would be 4 ms and chatter if the
    // unplug did not break it off.
    EXPECT_EQ(u.m.button(0).shortestPress(), -1);
}

TEST(MeasureRules, StuckOnlyWhenHeldThroughoutOrBeyondTheBound) {
    struct Case {
        double pressedAt, end;
        // The two never hold together. A button down since the first read, or for more than 60 s,
        // is stuck: 1.0 to 61.0 is still only held, 1.0 to 61.01 is stuck. One pressed at the very
        // end has been held for no time and is neither.
        bool stuck, held;
    } cases[] = {{0.0, 3.0, true, false},   {0.5, 3.0, false, true}, {1.0, 61.0, false, true},
                 {1.0, 61.01, true, false}, {2.5, 3.0, false, true}, {3.0, 3.0, false, false},
                 {0.0, 0.0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pressedAt) + " to " + std::to_string(c.end));
        Pad p;
        // Reading the button up first makes the later press a real one; without this read it is
        // down from the start, the case that counts as held throughout.
        if (c.pressedAt > 0) p.at(0).feed();
        p.at(c.pressedAt).button(0, true).feed();
        EXPECT_EQ(p.m.button(0).stuck(c.end), c.stuck);
        EXPECT_EQ(p.m.button(0).heldAtEnd(c.end), c.held);
        std::vector<Finding> notes;
        // Other kinds of note may come along; only those about a held button are counted.
        for (const Finding& n : notesOf(p.m, c.end)) {
            if (n.kind == "heldAtEnd") notes.push_back(n);
        }
        ASSERT_EQ(notes.size(), c.held ? 1u : 0u);
        if (c.held) {
            char says[80];
            snprintf(says, sizeof says, "button 0 was still held when the recording ended, %.1f s",
                     c.end - c.pressedAt);
            EXPECT_EQ(notes[0].message, says);
        }
    }
}

TEST(MeasureRules, PovSkipsEitherWayAndNotTurns) {
    struct Case {
        // Turns are measured the shorter way round, so 315 to 0 is 45 and no skip, while 315 to 45
        // is 90 and is one. The bound lies between 67 and 68 degrees, and passing through -1, the
        // centre, breaks the path so that 0 to 180 is no skip.
        std::vector<int> path;
        int skips;
    } cases[] = {
        {{0, 45, 90, 135, 180, 225, 270, 315, 0}, 0},
        {{0, 315, 270, 225, 180, 135, 90, 45, 0}, 0},
        {{0, 90}, 1},
        {{90, 0}, 1},
        {{315, 45}, 1},
        {{45, 315}, 1},
        {{315, 0, 45}, 0},
        {{0, -1, 180}, 0},
        {{0, 180}, 1},
        {{22, 67}, 0},
        {{22, 113}, 1},
        {{67, 0}, 0},
        {{68, 0}, 1},
    };
    for (const Case& c : cases) {
        PovMeasure p;
        for (int d : c.path) p.feed(d);
        EXPECT_EQ(p.skips(), c.skips) << testing::PrintToString(c.path);
    }
}

// What lies across a hole besides the device's silence.
enum Across {
    kSilence,
    kRecorderGap,
    kUnplug
};

// Read every 10 ms moving X by step each read from 0 to 1 s (read turnedAt
// going back by step instead, when given), then no report for hole seconds,
// then X jumps by jump.
std::vector<AxisHole> stallsOf(int step, double hole, int jump, Across across = kSilence,
                               double pause = 0, int turnedAt = -1) {
    Pad p;
    int x = 0;
    for (int k = 0; k <= 100; ++k) {
        // Only the last read is delayed, so X's final change comes 0.01 s plus the pause after the
        // one before it.
        double t = k * 0.01 + (k == 100 ? pause : 0);
        // Y only flips between 0 and 1, far too little to be a stall of its own, so what is
        // returned concerns X.
        p.at(t).axis(kX, x += k == turnedAt ? -step : step).axis(kY, k % 2).feed();
    }
    double end = 1.0 + pause + hole;
    // The gap is reported with its end and length before the read that ends it, as are the unplug
    // and the plug below, so the measure knows of them when X jumps.
    if (across == kRecorderGap) p.m.recorderGap(end, hole);
    if (across == kUnplug) {
        p.m.unplugged(1.0 + pause + 0.01);
        p.m.plugged(end);
    }
    p.at(end).axis(kX, x + jump).feed();
    return p.m.reads().stalls();
}

TEST(MeasureRules, AStallIsAMovingAxisUnreported) {
    // 100 a read is 10,000 a second; half of it across the hole is the least.
    struct Case {
        const char* what;
        int step;
        // It must be longer than 0.25 s: at exactly that, even a jump of 5000 is no stall, while
        // 0.26 s can be one.
        double hole;
        // Two bounds apply. Over 0.5 s, half of X's speed is 2500, between 2400 and 2600. Over
        // 0.26 s it is only 1300, so there the rest band decides, between 2048 and 2049.
        int jump;
        Across across;
        // With reads every 10 ms, the last change may come up to three reads after the one before:
        // 0.01 + 0.020 is 30 ms and still counts as moving, 0.01 + 0.031 is 41 ms and does not.
        double pause;
        // Turning at read 99 or 100 puts a step back among X's last two changes, so X has no
        // steady direction to carry on across the hole.
        int turnedAt;
        bool stall;
    } cases[] = {
        {"moving on", 100, 0.5, 2600, kSilence, 0, -1, true},
        {"too slow across the hole", 100, 0.5, 2400, kSilence, 0, -1, false},
        {"no further than a rest band", 100, 0.26, 2048, kSilence, 0, -1, false},
        {"just beyond a rest band", 100, 0.26, 2049, kSilence, 0, -1, true},
        {"a hole of the bound", 100, 0.25, 5000, kSilence, 0, -1, false},
        {"back the way it came", 100, 0.5, -5000, kSilence, 0, -1, false},
        {"moving the other way", -100, 0.5, -5000, kSilence, 0, -1, true},
        {"the recorder's own gap", 100, 0.5, 5000, kRecorderGap, 0, -1, false},
        {"unplugged meanwhile", 100, 0.5, 5000, kUnplug, 0, -1, false},
        {"its last change after a pause", 100, 0.5, 5000, kSilence, 0.031, -1, false},
        {"its last change just within the read rate", 100, 0.5, 5000, kSilence, 0.019, -1, true},
        {"its last change at three reads, to the millisecond", 100, 0.5, 5000, kSilence, 0.020, -1,
         true},
        {"the change before its last went back", 100, 0.5, 5000, kSilence, 0, 99, false},
        {"its last change went back", 100, 0.5, 5000, kSilence, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AxisHole> stalls =
            stallsOf(c.step, c.hole, c.jump, c.across, c.pause, c.turnedAt);
        ASSERT_EQ(stalls.size(), c.stall ? 1u : 0u);
        if (c.stall) {
            EXPECT_EQ(stalls[0].axis, kX);
            // The jump keeps its sign and runs from the last value before the hole to the first
            // one after it.
            EXPECT_EQ(stalls[0].to - stalls[0].from, c.jump);
            EXPECT_NEAR(stalls[0].span.seconds, c.hole, 1e-9);
        }
    }
    // Read every 100 ms: a hole must be longer than three reads as well.
    for (double hole : {0.28, 0.31}) {
        SCOPED_TRACE(hole);
        Pad p;
        int x = 0;
        // X again moves 10,000 a second, so 5000 is ample for either hole. Three reads are 0.3 s
        // here: 0.28 s passes the 0.25 s bound but not this one, and 0.31 s passes both.
        for (int k = 0; k <= 20; ++k) p.at(k * 0.1).axis(kX, x += 1000).axis(kY, k % 2).feed();
        p.at(2.0 + hole).axis(kX, x + 5000).feed();
        EXPECT_EQ(p.m.reads().stalls().size(), hole > 3 * 0.1 ? 1u : 0u);
    }
}

TEST(MeasureRules, OfOverlappingStallsTheOneThatJumpedFurthestIsNamed) {
    // X and Y moving alike, unreported for 0.5 s, X jumping 5000 on.
    for (int yJump : {2600, 9000}) {
        SCOPED_TRACE(yJump);
        Pad p;
        int x = 0, y = 0;
        for (int k = 0; k <= 100; ++k) p.at(k * 0.01).axis(kX, x += 100).axis(kY, y += 100).feed();
        // Half the speed over 0.5 s is 2500, so even Y's smaller jump of 2600 is a stall by
        // itself; the two share one hole and are reported as one.
        p.at(1.5).axis(kX, x + 5000).axis(kY, y + yJump).feed();
        std::vector<AxisHole> stalls = p.m.reads().stalls();
        ASSERT_EQ(stalls.size(), 1u);
        EXPECT_EQ(stalls[0].axis, yJump > 5000 ? kY : kX);
        EXPECT_EQ(stalls[0].to - stalls[0].from, yJump > 5000 ? yJump : 5000);
    }
}

TEST(MeasureRules, ACentreFromHowTheAxisHoldsStill) {
    struct Case {
        const char* what;
        // X and Ry get a centre from where they rest, unless that is at an end, which begins
        // between 29490 and 29491. Of several rests the longest decides: 1.2 s at the edge loses
        // to 1.5 s at 0, but 1.6 s wins.
        int axis;
        std::vector<std::pair<double, int>> holds;  // from t, held at value
        // Z has to show its centre by springing back: 0, 20000, 0 does so, while 0, 20000, 3000
        // ends elsewhere and 0, 8191, 0 did not go far enough out.
        bool centre;
    } cases[] = {
        {"a stick at rest", kX, {{0, 0}}, true},
        {"a slider", kS0, {{0, 0}}, false},
        {"a trigger let go at its low end", kX, {{0, -32768}}, false},
        {"rests just short of its end", kX, {{0, 29490}}, true},
        {"rests at its end", kX, {{0, 29491}}, false},
        {"a stick held at its edge less long than at rest", kX, {{0, 32767}, {1.2, 0}}, true},
        {"held at its end longer than at rest", kX, {{0, 32767}, {1.6, 0}}, false},
        {"a throttle never moved", kZ, {{0, 3000}}, false},
        {"a rudder springing back", kZ, {{0, 0}, {1.2, 20000}, {1.5, 0}}, true},
        {"pushed no further than the bound", kZ, {{0, 0}, {1.2, 8191}, {1.5, 0}}, false},
        {"a throttle moved and left", kZ, {{0, 0}, {1.2, 20000}, {1.5, 3000}}, false},
        {"a throttle left, nudged and left again",
         kZ,
         {{0, 0}, {1.2, 20000}, {1.5, 3000}, {3.0, 6000}, {3.1, 4000}},
         false},
        {"a throttle on Rz never moved", kRz, {{0, 3000}}, false},
        {"a second stick's Ry at rest", kRy, {{0, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pad p(1u << c.axis | 1u << kY);
        // The last value is held for 1.5 s, long enough to be a rest; each earlier one lasts until
        // the next begins.
        double end = c.holds.back().first + 1.5;
        for (size_t i = 0; i < c.holds.size(); ++i) {
            double until = i + 1 < c.holds.size() ? c.holds[i + 1].first : end;
            p.axis(c.axis, c.holds[i].second).hold(c.holds[i].first, until);
        }
        p.m.finish(end);
        EXPECT_EQ(p.m.hasCentre(c.axis), c.centre);
    }
}

TEST(MeasureRules, NoCentreNoDriftNorReach) {
    Pad p(1u << kS0 | 1u << kY);
    // On X a rest at 5000 would be drift and stopping at 20000 a short reach; a slider has no
    // centre to measure either from.
    p.axis(kS0, 5000).hold(0, 1.5);
    p.axis(kS0, 20000).hold(1.5, 3.0);
    p.m.finish(3.0);
    EXPECT_EQ(p.kinds(3.0), Kinds{});
}

TEST(MeasureRules, APlugEndsFailingReadsAndAnOutageLastsToTheEnd) {
    Pad p;
    p.hold(0, 1.0);
    // Nothing reports the reads as working again, and the unplug at 1.5 does not end the failure.
    // The plug at 2.5 ends both, giving 1.5 s of failing reads that overlap 1.0 s unplugged.
    p.m.readFailed(1.0);
    p.m.unplugged(1.5);
    p.m.plugged(2.5);
    p.hold(2.5, 3.0);
    p.m.unplugged(3.0);
    p.m.finish(4.0);
    const std::vector<Outage>& o = p.m.outages();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].kind, Outage::kReadsFailing);
    EXPECT_TRUE(o[0].ended);
    EXPECT_NEAR(o[0].span.seconds, 1.5, 1e-9);
    EXPECT_TRUE(o[1].ended);
    EXPECT_NEAR(o[1].span.seconds, 1.0, 1e-9);
    // No plug follows, so finish(4.0) gives the outage its length, 4.0 - 3.0, while ended stays
    // false to say that it was still going on.
    EXPECT_FALSE(o[2].ended);
    EXPECT_NEAR(o[2].span.seconds, 1.0, 1e-9);
    EXPECT_EQ(p.kinds(4.0), (Kinds{"readFailure", "unplug", "unplug"}));
}

}  // namespace
}  // namespace measures
