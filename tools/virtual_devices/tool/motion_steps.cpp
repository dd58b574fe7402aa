#include "motion_steps.h"

#include <stdlib.h>

namespace vjoy {

int Acceleration::factor(int step) const {
    int size = abs(step);
    return level >= 2 && size > threshold2 ? 4 : level >= 1 && size > threshold1 ? 2 : 1;
}

int Acceleration::plain() const {
    if (level <= 0) return 100;
    int plain = level >= 2 && threshold2 < threshold1 ? threshold2 : threshold1;
    return plain > 1 ? plain : 1;
}

namespace {

// The step to send along one axis to move as much of left as one step can
// within room: the largest that the acceleration brings to no more.
int step(const Acceleration& a, int left, int room) {
    int want = abs(left) < room ? abs(left) : room;
    int s = want;
    if (a.level >= 2 && want / 4 > a.threshold2)
        s = want / 4;
    else if (a.level >= 1 && want / 2 > a.threshold1)
        s = a.level < 2 || want / 2 <= a.threshold2 ? want / 2 : a.threshold2;
    if (s * a.factor(s) > want) s = a.plain();
    return left < 0 ? -s : s;
}

}  // namespace

std::vector<MotionStep> motionSteps(int dx, int dy, Acceleration a, int width, int height) {
    if (a.threshold1 < 1) a.threshold1 = 1;
    if (a.threshold2 < 1) a.threshold2 = 1;
    std::vector<MotionStep> steps;
    for (int* axis : {&dx, &dy}) {
        int room = (axis == &dx ? width : height) / 2 - 1;
        if (room < a.plain()) room = a.plain();
        while (abs(*axis) > a.plain()) {
            int s = step(a, *axis, room);
            int moved = s * a.factor(s);
            steps.push_back(axis == &dx ? MotionStep{s, 0, moved, 0} : MotionStep{0, s, 0, moved});
            *axis -= moved;
        }
    }
    if (dx != 0 || dy != 0) steps.push_back({dx, dy, dx, dy});
    return steps;
}

}  // namespace vjoy
