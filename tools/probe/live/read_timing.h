// What keeps a live loop's reads on time on a busy machine: while alive, the
// calling thread runs at a raised priority and the system timer ticks every
// millisecond, so that a sleep until the next read ends when asked.
#pragma once

class ReadTiming {
public:
    ReadTiming();
    ~ReadTiming();
    ReadTiming(const ReadTiming&) = delete;
    ReadTiming& operator=(const ReadTiming&) = delete;

private:
    int priority_;
    bool timerSet_;
};
