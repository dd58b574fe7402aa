// The replay's progress line on a terminal, written by a thread of its own:
// a console write can take tens of milliseconds under Wine, which must not
// delay the moment due next. The replay only stores where it stands.
#pragma once

#include <stddef.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vjoy {

class ReplayProgress {
public:
    // total: the recording's length in seconds; changes: how many it holds.
    ReplayProgress(double total, size_t changes);
    // Shows where the replay stood last, and ends the line.
    ~ReplayProgress();
    ReplayProgress(const ReplayProgress&) = delete;
    ReplayProgress& operator=(const ReplayProgress&) = delete;

    // The recorded time the replay has reached and the changes it has sent.
    void at(double t, size_t done) {
        t_.store(t, std::memory_order_relaxed);
        done_.store(done, std::memory_order_relaxed);
    }

private:
    void show() const;

    double total_;
    size_t changes_;
    std::atomic<double> t_{0};
    std::atomic<size_t> done_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool end_ = false;
    std::thread thread_;
};

}  // namespace vjoy
