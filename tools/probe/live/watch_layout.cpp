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

// Items after a label, gap apart, filling each line up to width and
// breaking only between items; continuation lines are indented.
void wrapItems(std::vector<std::string>& lines, const std::string& label,
               const std::vector<std::string>& items, int width, const std::string& gap = "  ") {
    std::string line = label;
    const std::string indent(4, ' ');
    bool lineHasItem = false;
    for (const std::string& item : items) {
        if (lineHasItem && static_cast<int>(line.size() + gap.size() + item.size()) > width) {
            lines.push_back(cut(line, width));
            line = indent;
            lineHasItem = false;
        }
        line += (lineHasItem ? gap : line.empty() || line.back() == ' ' ? "" : " ") + item;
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

// An axis's line but its bar: "  X  [", "]" and the value.
constexpr int kAxisLineFrame = 14;
// The fewest cells a bar keeps beside the boxes, each about a tenth of half
// the range: fewer would tell little more than the side of the centre.
constexpr int kBesideBarCells = 21;

// The axes, POVs and buttons, each line's part named in what; narrow, the
// POVs and buttons as narrow as the axes' lines, so that what stands beside
// them stays close.
std::vector<std::string> valueLines(const DeviceView& view, int width, bool narrow,
                                    std::vector<const char*>& what) {
    std::vector<std::string> lines;
    const DeviceReport& info = view.device->info;
    const JoystickValues& values = view.reading.joystick;
    // An odd number of cells, so that 0 falls on the centre mark.
    int barCells = std::min(41, std::max(5, width - kAxisLineFrame));
    barCells -= 1 - barCells % 2;
    if (narrow) width = std::min(width, kAxisLineFrame + barCells);
    for (int i = 0; i < kJoystickAxisCount; ++i) {
        if (i >= info.axes && !view.axisMoved[i]) {
            continue;
        }
        char value[16];
        snprintf(value, sizeof value, "%7ld", static_cast<long>(values.axes[i]));
        std::string name = kAxisNames[i];
        lines.push_back(cut("  " + name + std::string(3 - name.size(), ' ') +
                                axisBar(values.axes[i], barCells) + value,
                            width));
    }
    std::vector<std::string> povs;
    for (int i = 0; i < std::min<int32_t>(info.povs, kJoystickPovCount); ++i) {
        int32_t pov = values.povs[i];
        povs.push_back(std::to_string(i) + ":" +
                       (pov < 0 ? std::string("centred") : std::to_string(pov) + "deg"));
    }
    what.assign(lines.size(), "axes");
    if (!povs.empty()) {
        wrapItems(lines, "  POV", povs, width);
    }
    what.resize(lines.size(), "POVs");
    int buttons = std::min<int32_t>(info.buttons, kJoystickButtonCount);
    if (buttons > 0) buttonLines(lines, values, buttons, width);
    what.resize(lines.size(), "buttons");
    return lines;
}

// A device's lines, the part each shows, and what of its sticks they leave
// out.
struct Block {
    std::vector<std::string> lines;
    std::vector<const char*> what;
    size_t words = 0;      // the sticks' parts of words it has
    bool dropped = false;  // any of them or the boxes left out
    int boxRows = 0;       // the rows inside its boxes; 0: none drawn
    bool boxesFitWidth = false;
};

void joystickLines(Block& block, const DeviceView& view, int width, const SticksShown& shown) {
    std::vector<std::string>& lines = block.lines;
    std::vector<const char*> what;
    int sticks = static_cast<int>(shownSticks(view).size());
    if (sticks == 0) {
        std::vector<std::string> values = valueLines(view, width, false, what);
        lines.insert(lines.end(), values.begin(), values.end());
        block.what.insert(block.what.end(), what.begin(), what.end());
        return;
    }
    int rows = 0;
    bool beside = false;
    for (int r : kBoxRows) {
        int boxes = stickBoxesWidth(sticks, r);
        block.boxesFitWidth = block.boxesFitWidth || 2 + boxes <= width;
        if (r > shown.boxRows || rows > 0) continue;
        beside = shown.beside && width - 2 - boxes >= kAxisLineFrame + kBesideBarCells;
        if (beside || 2 + boxes <= width) rows = r;
    }
    if (beside) {
        // The values' column as wide as its widest line, the boxes two after.
        std::vector<std::string> values =
            valueLines(view, width - 2 - stickBoxesWidth(sticks, rows), true, what);
        std::vector<std::string> boxes = stickBoxes(view, rows);
        size_t column = 0;
        for (const std::string& line : values) column = std::max(column, line.size());
        for (size_t i = 0; i < std::max(values.size(), boxes.size()); ++i) {
            std::string line = i < values.size() ? values[i] : "";
            if (i < boxes.size()) line += std::string(column + 2 - line.size(), ' ') + boxes[i];
            lines.push_back(line);
            block.what.push_back(i < values.size() ? what[i] : "the stick boxes");
        }
    } else {
        std::vector<std::string> values = valueLines(view, width, false, what);
        lines.insert(lines.end(), values.begin(), values.end());
        block.what.insert(block.what.end(), what.begin(), what.end());
        if (rows > 0) {
            for (const std::string& line : stickBoxes(view, rows)) lines.push_back("  " + line);
        }
        block.what.resize(lines.size(), "the stick boxes");
    }
    std::vector<StickWords> words = stickWords(view, width);
    block.words = words.size();
    block.boxRows = rows;
    std::vector<std::string> missing;
    if (rows == 0) missing.push_back("the stick boxes");
    for (size_t i = 0; i < words.size(); ++i) {
        if (i < shown.words) {
            lines.insert(lines.end(), words[i].lines.begin(), words[i].lines.end());
        } else if (words[i].rest && i > shown.words) {
            missing.back() = words[i].stick + "'s gate and rest";  // its gate is left out too
        } else {
            missing.push_back(words[i].stick + (words[i].rest ? "'s rest" : "'s gate"));
        }
    }
    block.dropped = !missing.empty();
    if (block.dropped) {
        // Broken between words: a narrow window keeps every name.
        std::string note;
        for (const std::string& part : missing) note += (note.empty() ? "" : ", ") + part;
        note += missing.size() > 1 ? "; a larger window shows them" : "; a larger window shows it";
        std::vector<std::string> noteWords;
        for (size_t at = 0, end = 0; at < note.size(); at = end + 1) {
            end = std::min(note.find(' ', at), note.size());
            noteWords.push_back(note.substr(at, end - at));
        }
        wrapItems(lines, "  not shown:", noteWords, width, " ");
    }
    block.what.resize(lines.size(), "gates and rests");
}

// Puts a plus before values above 0, so that motion shows its direction: 5 gives +5, 0 gives 0,
// and -5 has its minus from to_string.
std::string signedNumber(int64_t value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

Block blockOf(const DeviceView& view, int width, const SticksShown& sticks) {
    const WatchedDevice& device = *view.device;
    Block block;
    std::vector<std::string>& lines = block.lines;
    lines.push_back(cut(std::string(kindName(device.kind)) + " #" +
                            std::to_string(device.info.index) + " " + quotedName(device.info.name),
                        width));
    block.what.push_back("its name");
    if (!device.present) {
        lines.push_back(cut("  unplugged: shown again when it is back", width));
        return block;
    }
    if (!device.kept) {
        lines.push_back(cut("  plugged, not kept: more are plugged than the library keeps", width));
        return block;
    }
    if (!device.info.opened()) {
        wrapItems(lines, "  " + callText("openDevice", device.kind, device.info.index) + " ->",
                  {describeStatus(device.info.open)}, width);
        return block;
    }
    if (view.reading.status != kInputOk) {
        wrapItems(lines, "  " + readCall(device) + " ->", {describeStatus(view.reading.status)},
                  width);
        return block;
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
            joystickLines(block, view, width, sticks);
            break;
    }
    block.what.resize(lines.size(), "its state");
    return block;
}

// The sticks' sizes the layout tries, the most shown first. Beside the
// values the boxes only save rows: a frame without a height (a pipe's)
// keeps the values' lines plain.
std::vector<SticksShown> sticksSizes(bool besideToo) {
    std::vector<SticksShown> sizes;
    for (int rows : kBoxRows) {
        if (besideToo) sizes.push_back({rows, true, kAllWords});
        sizes.push_back({rows, false, kAllWords});
    }
    sizes.push_back({0, false, kAllWords});
    return sizes;
}

// The most of one device that fits rows: its sticks' boxes, when any fit
// the width, then as many of their words as fit with them, then the largest
// boxes.
Block fittedBlock(const DeviceView& view, int width, size_t rows) {
    Block best = blockOf(view, width, {0, false, 0});
    size_t bestWords = 0;
    for (SticksShown shown : sticksSizes(true)) {
        Block whole = blockOf(view, width, shown);
        for (size_t words = whole.words + 1; words-- > 0;) {
            shown.words = words;
            Block block = words == whole.words ? whole : blockOf(view, width, shown);
            if (block.lines.size() > rows) continue;
            if ((block.boxRows > 0 && best.boxRows == 0) ||
                ((block.boxRows > 0) == (best.boxRows > 0) && words > bestWords)) {
                best = block;
                bestWords = words;
            }
            break;
        }
    }
    return best;
}

// The title and the line below it: the cursor and, when one device is
// shown of several, which and how to switch.
std::vector<std::string> headLines(const FrameHeader& header,
                                   const std::vector<DeviceView>& devices, size_t selected,
                                   bool allShown, int width) {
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
    } else if (!allShown && devices.size() > 1) {
        second.push_back("device " + std::to_string(selected + 1) + "/" +
                         std::to_string(devices.size()));
        second.push_back("Tab/arrows switch");
    }
    wrapItems(lines, "", second, width);
    return lines;
}

}  // namespace

std::vector<std::string> deviceLines(const DeviceView& view, int width, const SticksShown& sticks) {
    return blockOf(view, width, sticks).lines;
}

std::vector<std::string> layoutFrame(const FrameHeader& header,
                                     const std::vector<DeviceView>& devices, size_t selected,
                                     int width, int height) {
    // The window's last row stays free: the cursor waits there, so that what
    // the probe prints after the view comes below the last frame.
    int rows = height > 1 ? height - 1 : height;
    // Every device with all of it shown, its sticks' boxes as large as let
    // all fit (left out only when the width takes none); failing that, the
    // selected one, as much of it as fits below the note on switching.
    std::vector<std::string> lines = headLines(header, devices, selected, true, width);
    std::vector<Block> blocks(devices.size());
    bool allFit = false;
    for (const SticksShown& shown : sticksSizes(rows > 0)) {
        size_t total = lines.size();
        bool whole = true;
        for (size_t i = 0; i < devices.size(); ++i) {
            blocks[i] = blockOf(devices[i], width, shown);
            total += blocks[i].lines.size();
            whole =
                whole && (!blocks[i].dropped || (shown.boxRows == 0 && !blocks[i].boxesFitWidth));
        }
        allFit = whole && (rows <= 0 || total <= static_cast<size_t>(rows));
        if (allFit) break;
    }
    if (!allFit) {
        lines = headLines(header, devices, selected, false, width);
        if (selected < devices.size()) {
            size_t room = static_cast<size_t>(rows) > lines.size() ? rows - lines.size() : 0;
            blocks[selected] = fittedBlock(devices[selected], width, room);
        }
    }
    size_t firstDeviceLine = lines.size();
    std::vector<const char*> what(lines.size(), nullptr);  // the part each line shows
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (allFit || i == selected) {
            lines.insert(lines.end(), blocks[i].lines.begin(), blocks[i].lines.end());
            what.insert(what.end(), blocks[i].what.begin(), blocks[i].what.end());
        }
    }
    if (rows > 0 && lines.size() > static_cast<size_t>(rows)) {
        // Which device is shown matters more than the lines above it: they
        // make room for its first line, the last row says what is missing.
        size_t keep = rows - 1, erased = 0;
        if (keep >= 2 && firstDeviceLine < lines.size() && firstDeviceLine >= keep) {
            erased = firstDeviceLine - (keep - 1);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(firstDeviceLine));
            what.erase(what.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                       what.begin() + static_cast<std::ptrdiff_t>(firstDeviceLine));
        }
        size_t hidden = lines.size() - keep + erased;
        // The parts cut short, as many of their names as the row takes.
        std::vector<std::string> parts;
        for (size_t i = keep; i < what.size(); ++i) {
            if (what[i] != nullptr && (parts.empty() || parts.back() != what[i])) {
                parts.emplace_back(what[i]);
            }
        }
        lines.resize(keep);
        std::string counted = "  ... " + std::to_string(hidden) + " more lines";
        std::string note = cut("window too small", width);
        for (size_t named = parts.size() + 1; named-- > 0;) {
            std::string list;
            for (size_t i = 0; i < named; ++i) list += (i == 0 ? " (" : ", ") + parts[i];
            if (named > 0) list += named < parts.size() ? ", ...)" : ")";
            std::string candidate = counted + list + ": enlarge the window";
            if (static_cast<int>(candidate.size()) <= width) {
                note = candidate;
                break;
            }
        }
        lines.push_back(note);
    }
    return lines;
}
