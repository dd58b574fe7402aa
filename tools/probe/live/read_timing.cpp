/*
 * Raises the current thread's priority and the timer rate, then undoes both, so one thread must
 * create and destroy it.
 */
#include "live/read_timing.h"

#include <windows.h>
// Must follow windows.h.
#include <timeapi.h>

ReadTiming::ReadTiming()
    : priority_(GetThreadPriority(GetCurrentThread())),
      timerSet_(timeBeginPeriod(1) == TIMERR_NOERROR) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

ReadTiming::~ReadTiming() {
    SetThreadPriority(GetCurrentThread(), priority_);
    if (timerSet_) timeEndPeriod(1);
}
