#include "live/output_queue.h"

#include <utility>

OutputQueue::OutputQueue(std::ostream& out) : out_(out), thread_(&OutputQueue::run, this) {}

OutputQueue::~OutputQueue() {
    finish();
}

void OutputQueue::push(std::string text) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Nothing to write still flushes, once nothing waits: an output that
    // fails on its own (a stream closed under it) then ends the loop at once.
    if (text.empty() && !queue_.empty()) return;
    changed_.wait(lock, [this] { return queued_ < kMaxQueued || failed_; });
    if (failed_) return;
    queued_ += text.size();
    queue_.push_back(std::move(text));
    changed_.notify_all();
}

void OutputQueue::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void OutputQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        if (queue_.empty()) return;  // finishing, and everything written
        std::string text = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // One write per text: a console costs per write, not per byte.
        bool written =
            !failed_ &&
            (text.empty() || out_.write(text.data(), static_cast<std::streamsize>(text.size()))) &&
            out_.flush();
        lock.lock();
        queued_ -= text.size();
        if (!written) {
            failed_ = true;
            queue_.clear();
            queued_ = 0;
        }
        changed_.notify_all();
    }
}
