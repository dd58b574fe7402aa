// Writes text to a stream on a thread of its own, so that whoever hands it
// text never waits for the file, the pipe or the console behind the stream.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

class OutputQueue {
public:
    explicit OutputQueue(std::ostream& out);
    ~OutputQueue();  // finish()
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // Queues text, later written with one write and a flush (empty text: a
    // flush alone, unless text waits already). Waits only while
    // kMaxQueued bytes wait already (a pipe nobody reads), so that memory
    // stays bounded; after a failed write the text is dropped.
    void push(std::string text);
    // Writes everything queued, then ends the thread.
    void finish();
    // Whether a write failed; nothing is written after one.
    bool failed() const { return failed_; }

    static constexpr size_t kMaxQueued = 16 << 20;

private:
    void run();

    std::ostream& out_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    size_t queued_ = 0;
    bool finishing_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};
