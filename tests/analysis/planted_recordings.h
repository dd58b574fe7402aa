// Recordings of a joystick (with a keyboard and a mouse beside it) written
// as the probe records them, clean or with one fault planted. A cycle of
// 11 s: at rest for 1.5 s, pushed round its gate three times in 6 s while
// button 0 is pressed twice and the POV goes round, at rest again (keys
// typed and the mouse moved meanwhile); the cycle repeats to the length
// asked for.
#pragma once

#include <string>
#include <vector>

struct PlantedFault {
    const char* name;  // clean, drift, step, noise, reach80, squareGate, chatter, stuck, stall,
                       // unplug, recorderGap, readFailure, povSkip
    const char* what;
    std::vector<std::string> findings;  // the kinds the analysis must name, in its order
    const char* says;                   // what the first finding's line must hold
};

// Every recording the tests plant, clean first.
const std::vector<PlantedFault>& plantedFaults();

// Writes the recording with the fault named (or "clean") to path, read
// readsPerSecond times a second for seconds; returns false when the file
// cannot be written.
bool writePlantedRecording(const std::string& fault, const std::string& path, double seconds = 11,
                           int readsPerSecond = 100);
