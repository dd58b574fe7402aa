/*
 * Builds the live view's frame as plain lines. layoutFrame has deviceLines make each device's
 * block at one stick size after another until all blocks fit, falls back to the selected device
 * alone, then joins title, cursor line and blocks and trims what is still too tall. The helpers
 * append to the vector they are given and pass their text through cut, which is what keeps lines
 * within width; stickLines wraps its own. Nothing is kept between calls.
 */
#include "live/watch_layout.h"

#include <stdio.h>

#include <algorithm>

#include "live/stick_view.h"
#include "report/failures.h"
#include "report/names.h"

namespace {

std::string cut(const std::string& line, int width) {
    return static_cast<int>(line.size()) > width ? line.substr(0, width) : line;
}

// Items after a label, two spaces apart, filling each line up to width and
// breaking only between items; continuation lines are indented.
void wrapItems(std::vector<std::string>& lines, const std::string& label,
               const std::vector<std::string>& items, int width) {
    std::string line = label;
    const std::string indent(4, ' ');
    bool lineHasItem = false;
    for (const std::string& item : items) {
        // The first item of a line is placed even when it is too long: a break before it would
        // leave a line without items and gain little room. cut shortens it instead.
        if (lineHasItem && static_cast<int>(line.size() + 2 + item.size()) > width) {
            lines.push_back(cut(line, width));
            line = indent;
            lineHasItem = false;
        }
        // Two spaces part items. Before a line's first item comes one space, or none when the line
        // is empty or ends in a space, as the indent does: "  POV" and "0:centred" give "  POV
        // 0:centred".
        line += (lineHasItem ? "  " : line.empty() || line.back() == ' ' ? "" : " ") + item;
        lineHasItem = true;
    }
    lines.push_back(cut(line, width));
}

// The value's place between -32768 and 32767, the centre marked.
std::string axisBar(int32_t value, int cells) {
    std::string bar(cells, '-');
    bar[cells / 2] = '|';
    int64_t clamped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
    // With 41 cells, -32768 lands on cell 0, 0 on 32768 * 40 / 65535 = 20, the centre mark's cell,
    // and 32767 on cell 40. The clamp keeps the index inside the bar for values beyond that range.
    // The # is written last, so it replaces the centre mark when both meet.
    bar[static_cast<size_t>((clamped + 32768) * (cells - 1) / 65535)] = '#';
    return "[" + bar + "]";
}

void buttonLines(std::vector<std::string>& lines, const JoystickValues& values, int buttons,
                 int width) {
    // Every button as a cell, [n] while down, so that a grid shows which is which.
    int perRow = std::max(1, (width - 2) / 4);
    // A button takes four cells after the indent of two, so a width of 80 gives (80 - 2) / 4 = 19
    // a row. The least is 1, as perRow is a divisor below.
    lines.push_back(cut("  buttons", width));
    std::string row = "  ";
    for (int i = 0; i < buttons; ++i) {
        char cell[8];
        bool down = values.buttons[i] != 0;
        // Both patterns give four characters for numbers up to 99, so the columns stay in line
        // whether a button is down or up.
        snprintf(cell, sizeof cell, down ? "[%2d]" : " %2d ", i);
        row += cell;
        // The last button closes its row even when the row is not full: at 19 a row, 32 buttons
        // give rows of 19 and 13.
        if ((i + 1) % perRow == 0 || i + 1 == buttons) {
            lines.push_back(cut(row, width));
            row = "  ";
        }
    }
}

void joystickLines(std::vector<std::string>& lines, const DeviceView& view, int width,
                   int boxRows) {
    const DeviceReport& info = view.device->info;
    const JoystickValues& values = view.reading.joystick;
    // An odd number of cells, so that 0 falls on the centre mark.
    int barCells = std::min(41, std::max(5, width - 14));
    // Takes one off an even number only: a width of 50 leaves 36 cells, which become 35. The 14
    // columns set aside are the indent (2), the padded name (3), the brackets (2) and the value
    // (7).
    barCells -= 1 - barCells % 2;
    for (int i = 0; i < kJoystickAxisCount; ++i) {
        if (i >= info.axes && !view.axisMoved[i]) {
            continue;
        }
        char value[16];
        snprintf(value, sizeof value, "%7ld", static_cast<long>(values.axes[i]));
        std::string name = kAxisNames[i];
        // The padding needs axis names of at most three characters; with a longer one the unsigned
        // count would wrap round.
        lines.push_back(cut("  " + name + std::string(3 - name.size(), ' ') +
                                axisBar(values.axes[i], barCells) + value,
                            width));
    }
    std::vector<std::string> povs;
    // The count the device reports is capped at the library's constant, as it is for the buttons
    // below, so that the index stays within the values read.
    for (int i = 0; i < std::min<int32_t>(info.povs, kJoystickPovCount); ++i) {
        int32_t pov = values.povs[i];
        povs.push_back(std::to_string(i) + ":" +
                       (pov < 0 ? std::string("centred") : std::to_string(pov) + "deg"));
    }
    if (!povs.empty()) {
        wrapItems(lines, "  POV", povs, width);
    }
    int buttons = std::min<int32_t>(info.buttons, kJoystickButtonCount);
    if (buttons > 0) buttonLines(lines, values, buttons, width);
    if (boxRows != kNoSticks) {
        std::vector<std::string> sticks = stickLines(view, width, boxRows);
        lines.insert(lines.end(), sticks.begin(), sticks.end());
    }
}

// Puts a plus before values above 0, so that motion shows its direction: 5 gives +5, 0 gives 0,
// and -5 has its minus from to_string.
std::string signedNumber(int64_t value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

}  // namespace

// Goes from the outermost state inwards: unplugged, not opened, failed read, values. Each early
// return keeps values that are not from a good read of this device off the screen.
std::vector<std::string> deviceLines(const DeviceView& view, int width, int boxRows) {
    const WatchedDevice& device = *view.device;
    std::vector<std::string> lines;
    lines.push_back(cut(std::string(kindName(device.kind)) + " #" +
                            std::to_string(device.info.index) + " " + quotedName(device.info.name),
                        width));
    if (!device.present) {
        lines.push_back(cut("  unplugged: shown again when it is back", width));
        return lines;
    }
    if (!device.info.opened()) {
        wrapItems(lines, "  " + callText("openDevice", device.kind, device.info.index) + " ->",
                  {describeStatus(device.info.open)}, width);
        return lines;
    }
    if (view.reading.status != kInputOk) {
        wrapItems(lines, "  " + readCall(device) + " ->", {describeStatus(view.reading.status)},
                  width);
        return lines;
    }
    switch (device.kind) {
        case kDeviceKeyboard: {
            std::vector<std::string> keys;
            for (int i = 0; i < kKeyCount; ++i) {
                if (view.reading.keys[i] != 0) {
                    keys.push_back(std::string(vovevedKeyName(i)) + "(" + std::to_string(i) + ")");
                }
            }
            if (keys.empty()) {
                keys.push_back("none");
            }
            wrapItems(lines, "  keys down:", keys, width);
            break;
        }
        case kDeviceMouse: {
            const MouseReading& mouse = view.reading.mouse;
            std::string buttons = "buttons";
            for (uint8_t button : mouse.buttons) {
                buttons += button != 0 ? " 1" : " 0";
            }
            wrapItems(lines, "  ",
                      {"motion " + signedNumber(mouse.position[0]) + "," +
                           signedNumber(mouse.position[1]),
                       "wheel " + signedNumber(mouse.position[2]), buttons,
                       "total " + std::to_string(view.totalX) + "," + std::to_string(view.totalY),
                       "wheel total " + std::to_string(view.totalWheel)},
                      width);
            break;
        }
        case kDeviceJoystick:
            joystickLines(lines, view, width, boxRows);
            break;
    }
    return lines;
}

std::vector<std::string> layoutFrame(const FrameHeader& header,
                                     const std::vector<DeviceView>& devices, size_t selected,
                                     int width, int height) {
    // The window's last row stays free: the cursor waits there, so that what
    // the probe prints after the view comes below the last frame.
    int rows = height > 1 ? height - 1 : height;
    // Every device with the largest sticks that let all fit; failing that,
    // the selected one with the largest that let it fit.
    std::vector<int> sizes(std::begin(kBoxRows), std::end(kBoxRows));
    // These two come after all box sizes, so the boxes shrink and vanish first, and the lines on
    // gates and rests go only when that is not enough.
    sizes.push_back(0);
    sizes.push_back(kNoSticks);
    std::vector<std::vector<std::string>> blocks;
    bool allFit = false;
    // One size goes for all devices at a time, and the blocks are built anew for each try.
    for (int boxRows : sizes) {
        blocks.clear();
        size_t total = 2;  // the title and the cursor
        for (const DeviceView& view : devices) {
            blocks.push_back(deviceLines(view, width, boxRows));
            total += blocks.back().size();
        }
        // Without a height limit the first try fits, so the largest boxes are used.
        allFit = rows <= 0 || total <= static_cast<size_t>(rows);
        if (allFit) break;
    }
    // At this point blocks holds every device at its smallest. The selected one is built again
    // from the largest size down, since it now has the window to itself; if no size fits, its
    // smallest block stays and is trimmed below.
    if (!allFit && selected < devices.size()) {
        for (int boxRows : sizes) {
            blocks[selected] = deviceLines(devices[selected], width, boxRows);
            if (2 + blocks[selected].size() <= static_cast<size_t>(rows)) break;
        }
    }

    char rate[32];
    snprintf(rate, sizeof rate, "%.1f fps", header.fps);
    // What matters most first: items that do not fit are left off.
    std::vector<std::string> title = {"voveved-probe live", "q quits", rate,
                                      "frame " + std::to_string(header.number)};
    std::vector<std::string> lines;
    wrapItems(lines, "", title, width);
    lines.resize(1);  // the title never takes more than one line
    std::vector<std::string> second = {header.cursor};
    if (devices.empty()) {
        second.push_back("no devices");
    } else if (!allFit) {
        second.push_back("device " + std::to_string(selected + 1) + "/" +
                         std::to_string(devices.size()));
        second.push_back("Tab/arrows switch");
    }
    wrapItems(lines, "", second, width);
    // Taken after the second line was wrapped, which can make several lines of it in a narrow
    // window; the trimming needs the true place of the device's first line.
    size_t firstDeviceLine = lines.size();
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (allFit || i == selected) {
            lines.insert(lines.end(), blocks[i].begin(), blocks[i].end());
        }
    }
    // Reached when the selected block is too tall even at its smallest, or when the second line
    // wrapped to more than the one line counted for it above.
    if (rows > 0 && lines.size() > static_cast<size_t>(rows)) {
        // Which device is shown matters more than the lines above it: they
        // make room for its first line, the last row says what is missing.
        size_t keep = rows - 1, erased = 0;
        // Example with rows 4 and 10 lines, the device starting at index 4: keep is 3, so the
        // lines at 2 and 3 are erased and the device's first line moves to index 2, the last one
        // kept. With keep below 2 there is no room for it beside the title, and nothing is erased.
        if (keep >= 2 && firstDeviceLine < lines.size() && firstDeviceLine >= keep) {
            erased = firstDeviceLine - (keep - 1);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(firstDeviceLine));
        }
        // The erased lines count as hidden too: in that example 8 - 3 + 2 = 7, which is the 10
        // lines less the 3 kept. The note then fills the fourth row.
        size_t hidden = lines.size() - keep + erased;
        lines.resize(keep);
        std::string note = "  ... " + std::to_string(hidden) + " more lines: enlarge the window";
        lines.push_back(static_cast<int>(note.size()) <= width ? note
                                                               : cut("window too small", width));
    }
    return lines;
}
