// A joystick's sticks in the live view: each a box of text cells with the
// stick's dot and the gate it reached so far, the picture of a controller
// test page, and the words on each gate and on each axis's rest (drift,
// noise), by the measures' definitions and in their findings' words.
#pragma once

#include <string>
#include <vector>

#include "live/watch_layout.h"

// The rows inside a box, largest first, that the layout tries in turn.
inline constexpr int kBoxRows[] = {11, 9, 7, 5, 3};

// The sticks shown (indices of measures::kStickAxes): X/Y and Rx/Ry when
// both their axes are shown, Z/Rz once the measure counts it a stick.
std::vector<int> shownSticks(const DeviceView& view);

// The width of count boxes with rows inside each, side by side two apart.
int stickBoxesWidth(int count, int rows);

// The shown sticks' boxes side by side, rows inside each.
std::vector<std::string> stickBoxes(const DeviceView& view, int rows);

// One part of what the view says below the boxes: a stick's gate or its rest.
struct StickWords {
    std::string stick;  // "X/Y"
    bool rest = false;  // the rest's lines, else the gate's
    std::vector<std::string> lines;
};

// For each shown stick its gate's line, then its rest's lines, wrapped to
// width. A rest is told only while it is under way: the stick moved, the
// line asks to leave it alone again.
std::vector<StickWords> stickWords(const DeviceView& view, int width);

// One stick's box: rows + 2 lines of 2 * rows + 3 cells, named in its top
// edge, the centre marked +, each direction's furthest point reached a dot
// and the stick's position (x, y, the library's values) an @.
std::vector<std::string> stickBox(const std::string& name, const measures::StickMeasure& stick,
                                  int x, int y, int rows);
