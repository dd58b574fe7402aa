// A joystick's sticks in the live view: each a box of text cells with the
// stick's dot and the gate it reached so far, the picture of a controller
// test page, and below the boxes a line on each gate and on each axis's rest
// (drift, noise), by the measures' definitions and in their findings' words.
#pragma once

#include <string>
#include <vector>

#include "live/watch_layout.h"

// The rows inside a box, largest first, that the layout tries in turn.
inline constexpr int kBoxRows[] = {11, 9, 7, 5};

// The sticks shown (indices of measures::kStickAxes): X/Y and Rx/Ry when
// both their axes are shown, Z/Rz once the measure counts it a stick.
std::vector<int> shownSticks(const DeviceView& view);

// The sticks' lines at width: their boxes side by side, each with boxRows
// rows inside or, when that many do not fit width, the largest of kBoxRows
// below it that does (no boxes when none does, or boxRows is 0), then the
// lines on gates and rests, wrapped to width.
std::vector<std::string> stickLines(const DeviceView& view, int width, int boxRows);

// One stick's box: rows + 2 lines of 2 * rows + 3 cells, named in its top
// edge, the centre marked +, each direction's furthest point reached a dot
// and the stick's position (x, y, the library's values) an @.
std::vector<std::string> stickBox(const std::string& name, const measures::StickMeasure& stick,
                                  int x, int y, int rows);
