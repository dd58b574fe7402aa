// The event stream's parts on their own: the lines a mouse's readings give,
// taken at chosen times, and the queue that writes them.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/library.h"
#include "live/events.h"
#include "live/output_queue.h"
#include "live/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// An event stream, as text, of one mouse read every 10 ms.
class MouseStream {
public:
    MouseStream() {
        WatchedDevice mouse{};
        mouse.kind = kDeviceMouse;
        strcpy(mouse.info.name.bytes, "Rodent");
        session_.devices.push_back(mouse);
        writer_.reset(new EventWriter(lib_, session_, false, output_, milliseconds(10), 0));
        start_ = Clock::now();
    }
    // A reading at ms after the stream started, of the motion given.
    void read(int ms, int dx, int dy) {
        Reading reading;
        reading.at = start_ + milliseconds(ms);
        reading.mouse.position[0] = dx;
        reading.mouse.position[1] = dy;
        writer_->reading(session_, 0, reading);
    }
    // The lines after the start line, each without its time.
    std::vector<std::string> lines() {
        writer_->flush();
        output_.finish();
        std::vector<std::string> lines;
        std::istringstream in(out_.str());
        std::string line;
        for (int i = 0; i < 2; ++i) std::getline(in, line);  // the start line and its device's
        while (std::getline(in, line)) lines.push_back(line.substr(11));
        return lines;
    }

private:
    ProbeLibrary lib_;
    LiveSession session_;
    std::ostringstream out_;
    OutputQueue output_{out_};
    std::unique_ptr<EventWriter> writer_;
    Clock::time_point start_;
};

TEST(EventStream, MotionAlongOneAxisIsAChangeToo) {
    MouseStream stream;
    int motions[][2] = {{4, -2}, {0, 5}, {0, 0}, {-7, 0}, {0, -1}};
    for (int i = 0; i < 5; ++i) stream.read(10 * i, motions[i][0], motions[i][1]);
    std::vector<std::string> expected = {"mouse #0 motion dx 4 dy -2", "mouse #0 motion dx 0 dy 5",
                                         "mouse #0 motion dx -7 dy 0",
                                         "mouse #0 motion dx 0 dy -1"};
    EXPECT_EQ(stream.lines(), expected);
}

TEST(EventStream, AGapLineComesOnlyAfterMoreThanTwoReadPeriods) {
    MouseStream stream;
    // Reads 10, 15, 20 and 35 ms apart: only the last gap is one.
    for (int ms : {0, 10, 25, 45, 80}) stream.read(ms, 0, 0);
    std::vector<std::string> expected = {"gap seconds 0.035"};
    EXPECT_EQ(stream.lines(), expected);
}

// Text written leaves the queue's count: far more than its bound goes
// through a reader that keeps up. Should pushing stall for good, the test
// fails and leaves the stalled pusher to the process's end.
TEST(OutputQueueTest, MoreThanItsBoundGoesThroughAReaderThatKeepsUp) {
    const size_t chunk = 1 << 20, chunks = OutputQueue::kMaxQueued / chunk + 8;
    auto out = std::make_shared<std::ostringstream>();
    auto queue = std::make_shared<OutputQueue>(*out);
    auto pushed = std::make_shared<std::atomic<size_t>>(0);
    // Polled, not a future: the clang build's runtime lacks what futures need.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread pusher([=] {
        for (size_t i = 0; i < chunks; ++i, ++*pushed) queue->push(std::string(chunk, 'x'));
        *done = true;
    });
    auto start = std::chrono::steady_clock::now();
    while (!*done && std::chrono::steady_clock::now() - start < std::chrono::seconds(50))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done) {
        pusher.detach();  // its copies keep the queue and the stream alive
        FAIL() << "after 50 s only " << *pushed << " of " << chunks
               << " MiB were queued: the queue waits for room the written text never gave back";
    }
    pusher.join();
    queue->finish();
    EXPECT_FALSE(queue->failed());
    EXPECT_EQ(out->str().size(), chunk * chunks);
}

}  // namespace
