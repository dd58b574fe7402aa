// Long random sequences of every export, with faults injected into the
// simulation and devices coming and going, checked step by step against the
// model: results, every output byte, every DirectInput call, the references
// the simulation holds, and the host calls.
//
// VOVEVED_SEED picks the run (default fixed, so CI repeats itself);
// VOVEVED_SOAK_STEPS or VOVEVED_SOAK_SECONDS make it a soak; VOVEVED_EPISODE
// runs just that episode of the seed, as a failure report names it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <iomanip>
#include <random>
#include <string>

#include "model/runner.h"
#include "support/child_process.h"

namespace {

constexpr uint32_t kDefaultSeed = 20240917;
constexpr uint64_t kDefaultSteps = 500000;
constexpr int kLongestEpisode = 900;
// The simulation keeps every object it ever handed out, so a soak runs in
// child processes of this many episodes each (about half a million steps).
constexpr uint32_t kSegmentEpisodes = 1000;

// A variable set to the empty string counts as not set.
const char* envText(const char* name) {
    const char* text = getenv(name);
    return text != nullptr && *text != '\0' ? text : nullptr;
}

uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* text = envText(name);
    return text != nullptr ? strtoull(text, nullptr, 0) : fallback;
}

// How long a soak runs: steps, or seconds (0 when not that way).
struct SoakLength {
    uint64_t steps = 0;
    double seconds = 0;
};

// A length is a whole number above 0 of at most 12 digits, and only one of
// the two may be given; false, with the reason in error, otherwise.
bool readSoakLength(const char* steps, const char* seconds, SoakLength* length,
                    std::string* error) {
    if (steps != nullptr && seconds != nullptr) {
        *error = "give VOVEVED_SOAK_STEPS or VOVEVED_SOAK_SECONDS, not both";
        return false;
    }
    const char* name = steps != nullptr ? "VOVEVED_SOAK_STEPS" : "VOVEVED_SOAK_SECONDS";
    const std::string text = steps != nullptr ? steps : seconds;
    if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos ||
        strtoull(text.c_str(), nullptr, 10) == 0) {
        *error = std::string(name) + " needs a whole number above 0 (at most 12 digits), not \"" +
                 text + "\"";
        return false;
    }
    if (steps != nullptr) {
        length->steps = strtoull(text.c_str(), nullptr, 10);
    } else {
        length->seconds = double(strtoull(text.c_str(), nullptr, 10));
    }
    return true;
}

int episodeLength(uint32_t seed) {
    return 30 + int(std::mt19937(seed)() % uint32_t(kLongestEpisode - 30));
}

class Clock {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Runs episodes from first on while more() says so; on a failure, shrinks it
// and fails the test with the report.
template <typename More>
void runEpisodes(uint32_t seed, uint32_t first, More more) {
    model::Runner runner;
    ASSERT_EQ(runner.problem(), "");
    Clock clock;
    uint32_t episode = first;
    for (; more(episode, runner.stepsRun(), clock.seconds()); ++episode) {
        const uint32_t es = model::episodeSeed(seed, episode);
        const std::vector<model::Step> list = model::generateEpisode(es, episodeLength(es));
        std::optional<model::Failure> failure = runner.run(list);
        if (!failure) continue;

        const uint64_t stepsToFailure = runner.stepsRun();
        const double secondsToFailure = clock.seconds();
        const std::string first = failure->message;
        const size_t firstLength = failure->step + 1;
        std::vector<model::Step> shrunk =
            runner.shrink(list, &*failure, double(envNumber("VOVEVED_SHRINK_SECONDS", 120)));
        std::string report;
        for (size_t i = 0; i < shrunk.size(); ++i) {
            report += "  " + std::to_string(i) + ": " + model::describe(shrunk[i]) + "\n";
        }
        FAIL() << "seed " << seed << ", episode " << episode << " (rerun with VOVEVED_SEED=" << seed
               << " VOVEVED_EPISODE=" << episode << ")\n"
               << "failed at step " << firstLength - 1 << " (" << stepsToFailure << " steps, "
               << std::fixed << std::setprecision(3) << secondsToFailure
               << " s into the run): " << first << "\n"
               << "shortest failing list found (" << shrunk.size() << " of " << firstLength
               << " steps), each run from a fresh library and simulation:\n"
               << report << "which fails with: " << failure->message;
    }
    printf("model runs: seed %u, episodes %u to %u, %llu steps in %.1f s\n", seed, first,
           episode - 1, static_cast<unsigned long long>(runner.stepsRun()), clock.seconds());
}

// A soak: segment after segment, each in a fresh process that inherits the
// seed, until the budget is spent. A segment is told the steps still to run,
// so that a small count is honoured: it stops after the episode that reaches
// it.
void soak(uint32_t seed, const SoakLength& length) {
    printf("soak: seed %u\n", seed);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string command = std::string("\"") + program + "\" --gtest_filter=ModelRuns.*";
    Clock clock;
    uint64_t done = 0;
    for (uint32_t segment = 0;
         length.seconds > 0 ? clock.seconds() < length.seconds : done < length.steps; ++segment) {
        SetEnvironmentVariableA("VOVEVED_SEGMENT", std::to_string(segment).c_str());
        if (length.steps > 0) {
            SetEnvironmentVariableA("VOVEVED_SEGMENT_STEPS",
                                    std::to_string(length.steps - done).c_str());
        }
        std::string output;
        int code = runChild(command, &output);
        SetEnvironmentVariableA("VOVEVED_SEGMENT", nullptr);
        SetEnvironmentVariableA("VOVEVED_SEGMENT_STEPS", nullptr);
        size_t at = output.find("model runs: ");
        unsigned long long segmentSteps = 0;
        if (code != 0 || at == std::string::npos ||
            sscanf(output.c_str() + at, "model runs: seed %*u, episodes %*u to %*u, %llu",
                   &segmentSteps) != 1) {
            FAIL() << "segment " << segment << " (exit code " << code << "):\n" << output;
        }
        done += segmentSteps;
        printf("segment %u: %llu steps, %llu in all, %.0f s\n", segment, segmentSteps,
               static_cast<unsigned long long>(done), clock.seconds());
        fflush(stdout);
    }
}

TEST(ModelRuns, RandomSequencesAgreeWithTheModel) {
    const uint32_t seed = uint32_t(envNumber("VOVEVED_SEED", kDefaultSeed));
    if (getenv("VOVEVED_EPISODE") != nullptr) {
        const uint32_t only = uint32_t(envNumber("VOVEVED_EPISODE", 0));
        runEpisodes(seed, only, [only](uint32_t e, uint64_t, double) { return e == only; });
    } else if (getenv("VOVEVED_SEGMENT") != nullptr) {
        const uint32_t first = uint32_t(envNumber("VOVEVED_SEGMENT", 0)) * kSegmentEpisodes;
        const uint64_t budget = envNumber("VOVEVED_SEGMENT_STEPS", UINT64_MAX);
        runEpisodes(seed, first, [first, budget](uint32_t e, uint64_t steps, double) {
            return e < first + kSegmentEpisodes && steps < budget;
        });
    } else if (envText("VOVEVED_SOAK_STEPS") != nullptr ||
               envText("VOVEVED_SOAK_SECONDS") != nullptr) {
        SoakLength length;
        std::string error;
        ASSERT_TRUE(readSoakLength(envText("VOVEVED_SOAK_STEPS"), envText("VOVEVED_SOAK_SECONDS"),
                                   &length, &error))
            << error;
        soak(seed, length);
    } else {
        runEpisodes(seed, 0,
                    [](uint32_t, uint64_t steps, double) { return steps < kDefaultSteps; });
    }
}

// A soak's length as the variables give it: bad values are refused before
// anything runs, not read as 0 (which ended at once) or wrapped (-5: without
// end).
TEST(ModelSoak, LengthIsAWholeNumberAboveZeroOfOneKind) {
    const struct {
        const char* steps;
        const char* seconds;
        bool ok;
        uint64_t wantSteps;
        double wantSeconds;
    } cases[] = {
        {"1000", nullptr, true, 1000, 0},
        {nullptr, "3600", true, 0, 3600},
        {nullptr, "abc", false, 0, 0},
        {nullptr, "-5", false, 0, 0},
        {nullptr, "0", false, 0, 0},
        {"1e6", nullptr, false, 0, 0},
        {"0x10", nullptr, false, 0, 0},
        {" 5", nullptr, false, 0, 0},
        {"1234567890123", nullptr, false, 0, 0},
        {"5", "5", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.steps ? c.steps : "-") + " / " + (c.seconds ? c.seconds : "-"));
        SoakLength length;
        std::string error;
        EXPECT_EQ(readSoakLength(c.steps, c.seconds, &length, &error), c.ok) << error;
        EXPECT_EQ(length.steps, c.wantSteps);
        EXPECT_EQ(length.seconds, c.wantSeconds);
        if (!c.ok) {
            EXPECT_NE(error.find("VOVEVED_SOAK_"), std::string::npos) << error;
        }
    }
}

// A small step count runs about that many steps: one segment, stopped after
// the episode that reached the count (an episode is at most some 900 steps
// and the teardown), not a whole segment of half a million.
TEST(ModelSoak, SmallStepCountsAreHonoured) {
    testing::internal::CaptureStdout();
    soak(kDefaultSeed, SoakLength{1000, 0});
    const std::string output = testing::internal::GetCapturedStdout();
    unsigned long long steps = 0;
    const size_t at = output.find("segment 0: ");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_EQ(sscanf(output.c_str() + at, "segment 0: %llu steps", &steps), 1) << output;
    EXPECT_GE(steps, 1000u);
    EXPECT_LT(steps, 3000u) << output;
    EXPECT_EQ(output.find("segment 1:"), std::string::npos) << output;
}

}  // namespace
