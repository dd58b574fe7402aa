// The steps of a randomised run: calls of the library's exports, changes to
// the simulated devices, faults, and the host's and the cursor's answers.
// A step holds plain numbers only, so any sub-list of an episode still
// replays: devices are named by the order they were added and wrap around.
#pragma once

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "model/model.h"

namespace model {

enum class Op : uint8_t {
    Setup,
    JoyInfo,    // a index, c null mask, seed fill
    KeyInfo,    // a index, c null mask, seed fill
    MouseInfo,  // a index, c null mask, seed fill
    Open,       // a type, b index
    Close,      // a type, b index
    CloseAll,
    HostCleanup,   // seed: the data pointer
    ReadKeyboard,  // a index, c null mask, seed fill
    ReadMouse,     // a mode, b index, c null mask, seed fill
    ReadJoystick,  // a index, c null mask, seed fill
    Cursor,        // c null mask, seed fill
    MouseState,
    AddDevice,      // a kind, b axes, c buttons, d povs, seed name and axis objects
    RemoveDevice,   // a device
    SetState,       // a device, seed state
    LoseInput,      // a device
    SetPollResult,  // a device, d result
    FailCall,       // a method, b target (SIM_ANY, SIM_DIRECTINPUT or a device), c nth, d result
    ClearFaults,
    IgnoreEnumStop,  // a on
    HostResult,      // d result
    HandOver,        // a stand-in
    SetCursor,       // a available, b x, c y
    HostReentry,     // a mode, b HostAction, c type, d index: what the hosts do inside each call of
                     // that mode
};

struct Step {
    Op op;
    int32_t a = 0, b = 0, c = 0, d = 0;
    uint32_t seed = 0;
};

// Caller buffers of one call, each with guard bytes on both sides.
struct Blocks {
    static constexpr size_t kGuard = 16;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<bool> null;
    template <typename T>
    T* at(size_t i) {
        return null[i] ? nullptr : reinterpret_cast<T*>(blocks[i].data() + kGuard);
    }
};
// The buffers a step passes, filled as its seed says; both sides get equal ones.
Blocks makeBlocks(const Step& step);

// What an AddDevice step attaches.
struct NewDevice {
    std::string name;
    bool customAxes;
    std::vector<DWORD> axisTypes;
};
NewDevice newDevice(const Step& step);
// The state record a SetState step sets for a device of the kind.
std::vector<uint8_t> stateBytes(const Step& step, int kind);

// The device a step names, among count devices; -1 if there are none.
inline int resolveDevice(int32_t ordinal, int count) {
    return count == 0 ? -1 : int(uint32_t(ordinal) % uint32_t(count));
}

// Draws the next step, steered by what the model says is there.
Step generateStep(std::mt19937& rng, const LibraryModel& model);
// Devices attached before an episode's first call.
std::vector<Step> generatePopulation(std::mt19937& rng);
// Puts everything back: what each episode ends with.
std::vector<Step> teardownSteps();

std::string describe(const Step& step);
std::string hresultName(HRESULT hr);
std::string methodName(int method);

}  // namespace model
