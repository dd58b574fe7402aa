// libFuzzer over the mouse motion planner: for any motion, acceleration and
// screen, the steps end, move exactly the motion asked for, each as the
// acceleration makes of what is sent, and none further than half the
// screen (or the plain step on a smaller one). Built natively
// (scripts/fuzz.sh).
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include "motion_steps.h"

namespace {

void check(bool holds) {
    if (!holds) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    vjoy::Acceleration a;
    int dx = in.ConsumeIntegralInRange(-100000, 100000);
    int dy = in.ConsumeIntegralInRange(-100000, 100000);
    a.threshold1 = in.ConsumeIntegralInRange(-5, 100);
    a.threshold2 = in.ConsumeIntegralInRange(-5, 200);
    a.level = in.ConsumeIntegralInRange(-1, 3);
    int width = in.ConsumeIntegralInRange(1, 8000), height = in.ConsumeIntegralInRange(1, 8000);
    std::vector<vjoy::MotionStep> steps = vjoy::motionSteps(dx, dy, a, width, height);
    vjoy::Acceleration used = a;
    if (used.threshold1 < 1) used.threshold1 = 1;
    if (used.threshold2 < 1) used.threshold2 = 1;
    long long x = 0, y = 0;
    int farX = width / 2 - 1 > used.plain() ? width / 2 - 1 : used.plain();
    int farY = height / 2 - 1 > used.plain() ? height / 2 - 1 : used.plain();
    for (const vjoy::MotionStep& s : steps) {
        check(s.movedX == s.sentX * used.factor(s.sentX));
        check(s.movedY == s.sentY * used.factor(s.sentY));
        check(abs(s.movedX) <= farX && abs(s.movedY) <= farY);
        check(s.sentX != 0 || s.sentY != 0);
        x += s.movedX;
        y += s.movedY;
    }
    check(x == dx && y == dy);
    return 0;
}
