// A test program that dies of an unhandled page fault in the middle of its
// run. CTest must record it as failed however Wine ends the process: the
// suite registers it with WILL_FAIL, so a crash taken for a pass fails it.
#include <gtest/gtest.h>

namespace {

TEST(Crash, PageFaultInsideATest) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    SUCCEED();
}

}  // namespace
