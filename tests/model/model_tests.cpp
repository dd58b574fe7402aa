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

uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* text = getenv(name);
    return text != nullptr && *text != '\0' ? strtoull(text, nullptr, 0) : fallback;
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
               << "failed at step " << firstLength - 1 << " (" << stepsToFailure << " steps, " << std::fixed
               << std::setprecision(3) << secondsToFailure << " s into the run): " << first << "\n"
               << "shortest failing list found (" << shrunk.size() << " of " << firstLength
               << " steps), each run from a fresh library and simulation:\n"
               << report << "which fails with: " << failure->message;
    }
    printf("model runs: seed %u, episodes %u to %u, %llu steps in %.1f s\n", seed, first, episode - 1,
           static_cast<unsigned long long>(runner.stepsRun()), clock.seconds());
}

// A soak: segment after segment, each in a fresh process that inherits the
// seed, until the budget is spent.
void soak(uint32_t seed, uint64_t steps, double seconds) {
    printf("soak: seed %u\n", seed);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string command = std::string("\"") + program + "\" --gtest_filter=ModelRuns.*";
    Clock clock;
    uint64_t done = 0;
    for (uint32_t segment = 0; seconds > 0 ? clock.seconds() < seconds : done < steps; ++segment) {
        SetEnvironmentVariableA("VOVEVED_SEGMENT", std::to_string(segment).c_str());
        std::string output;
        int code = runChild(command, &output);
        SetEnvironmentVariableA("VOVEVED_SEGMENT", nullptr);
        size_t at = output.find("model runs: ");
        unsigned long long segmentSteps = 0;
        if (code != 0 || at == std::string::npos ||
            sscanf(output.c_str() + at, "model runs: seed %*u, episodes %*u to %*u, %llu", &segmentSteps) !=
                1) {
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
        runEpisodes(seed, first,
                    [first](uint32_t e, uint64_t, double) { return e < first + kSegmentEpisodes; });
    } else if (getenv("VOVEVED_SOAK_STEPS") != nullptr || getenv("VOVEVED_SOAK_SECONDS") != nullptr) {
        soak(seed, envNumber("VOVEVED_SOAK_STEPS", 0), double(envNumber("VOVEVED_SOAK_SECONDS", 0)));
    } else {
        runEpisodes(seed, 0, [](uint32_t, uint64_t steps, double) { return steps < kDefaultSteps; });
    }
}

}  // namespace
