/*
 * Redraws the progress line about four times a second from the two atomics that at() stores, until
 * the destructor ends the thread and draws it once more.
 */
#include "replay_progress.h"

#include <stdio.h>

#include <chrono>

namespace vjoy {

ReplayProgress::ReplayProgress(double total, size_t changes)
    : total_(total), changes_(changes), thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return end_; }))
              show();
      }) {}

ReplayProgress::~ReplayProgress() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        end_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // The thread has been joined, so this last draw cannot mix with one of its own.
    show();
    fputs("\n", stdout);
    fflush(stdout);
}

void ReplayProgress::show() const {
    double t = t_.load(std::memory_order_relaxed);
    if (t > total_) t = total_;
    fprintf(stdout, "\rreplay %7.1f / %.1f s  %zu / %zu changes   ", t, total_,
            done_.load(std::memory_order_relaxed), changes_);
    fflush(stdout);
}

}  // namespace vjoy
