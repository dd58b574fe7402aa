// Runs step lists against the real library, loaded fresh over a reset
// simulation, and against the model side by side, and cuts a failing list
// down to a short one that still fails.
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/steps.h"
#include "support/host_stand_in.h"

namespace model {

struct Failure {
    size_t step;  // index into the list that was run
    std::string message;
};

class Runner {
public:
    Runner();
    // Empty when the host stand-ins are there to run against.
    std::string problem() const;

    std::optional<Failure> run(const std::vector<Step>& steps);
    // The shortest failing list found within the time given; failure is
    // updated to that list's failure.
    std::vector<Step> shrink(const std::vector<Step>& steps, Failure* failure, double seconds);

    uint64_t stepsRun() const { return stepsRun_; }

private:
    std::unique_ptr<HostStandIn> hosts_[2];
    uint64_t stepsRun_ = 0;
};

// An episode: a device population, length random steps, then the teardown.
std::vector<Step> generateEpisode(uint32_t seed, int length);
uint32_t episodeSeed(uint32_t seed, uint32_t episode);

}  // namespace model
