#!/usr/bin/python3
"""Loads each page analyse wrote into headless Chromium and checks it.

Usage: check_pages.py CHROMIUM PAGES_DIR NAME...
For each NAME, PAGES_DIR holds NAME.jsonl (the recording), NAME.json (what
analyse --json said of it) and NAME.html (the page). The DOM Chromium built
must match the recording: one trace per axis it moved, the gate's points
where the recording reached furthest in each direction, a mark for each
unplug, plug and gap at its time, and the findings of the JSON. The
screenshot must not be blank and must show the drawing where the DOM places
it: the plot's box at its size, the traces across it, an unplug's mark at
its time, the gate in the stick's box.
"""
import html.parser
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

PLOT_LEFT, PLOT_WIDTH, SECTORS = 70, 900, 32
WINDOW = (1100, 2400)
BACKGROUND = (244, 246, 250)


class Dom(html.parser.HTMLParser):
    """Every element as (tag, attributes, index of its device section)."""

    def __init__(self):
        super().__init__()
        self.elements, self.section = [], -1

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section":
            self.section += 1
        attrs["classes"] = attrs.get("class", "").split()
        self.elements.append((tag, attrs, self.section))

    handle_startendtag = handle_starttag

    def having(self, cls, section=None):
        return [a for t, a, s in self.elements if cls in a["classes"] and section in (None, s)]


def chromium(binary, args, page):
    # A profile of its own, so that runs side by side never share one, and
    # its crash reports there too rather than in the user's home.
    with tempfile.TemporaryDirectory() as profile:
        command = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--user-data-dir=" + profile] + args + [
                       "file://" + os.path.abspath(page)]
        env = dict(os.environ, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
        done = subprocess.run(command, capture_output=True, timeout=300, env=env)
    if done.returncode != 0:
        raise RuntimeError("chromium failed: %s" % done.stderr.decode(errors="replace")[-500:])
    return done.stdout


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6), "PNG of depth %d, colour type %d" % (depth, colour)
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def recording_facts(path):
    """Per joystick (kind, index) in order: axes moved, the gate's furthest
    point per sector, unplugs' and plugs' times; and the gaps, start and end."""
    sticks, gaps, times, state, pending = {}, [], [], {}, set()

    def flush():
        for key in pending:
            s = state[key]
            if "X" in s and "Y" in s:
                x, y = s["X"], s["Y"]
                r = math.hypot(x, y) / 32767.5
                if r > 0:
                    where = math.atan2(y, x) % (2 * math.pi) / (2 * math.pi) * SECTORS
                    # A read on a border between sectors may count for either:
                    # only those inside one set the least it must reach.
                    inner = abs(where - round(where)) > 1e-9
                    sector = int(where) % SECTORS
                    sticks[key]["gate"].setdefault(sector, (0, 0, 0))
                    if inner and r > sticks[key]["gate"][sector][0]:
                        sticks[key]["gate"][sector] = (r, x, y)
                sticks[key]["reads"].add((x, y))
        pending.clear()

    last_t = None
    with open(path) as f:
        for number, line in enumerate(f):
            event = json.loads(line)
            if number == 0:
                for d in event["devices"]:
                    if d["kind"] == "joystick":
                        key = (d["kind"], d["index"])
                        sticks[key] = {"axes": set(), "gate": {}, "reads": set(), "unplugs": [],
                                       "plugs": []}
                        state[key] = {}
                continue
            if "t" not in event:
                continue
            if event["event"] in ("start", "end"):
                times.append(event["t"])  # the span the page draws
                continue
            if event["t"] != last_t:
                flush()
                last_t = event["t"]
            times.append(event["t"])
            if event["event"] == "gap":
                gaps.append(event["t"] - event["seconds"])
                continue
            key = (event["kind"], event["index"])
            if key not in sticks:
                continue
            if event["event"] == "axis":
                sticks[key]["axes"].add(event["axis"])
                state[key][event["axis"]] = event["value"]
                pending.add(key)
            elif event["event"] in ("unplugged", "plugged"):
                sticks[key]["unplugs" if event["event"] == "unplugged" else "plugs"].append(event["t"])
    flush()
    return sticks, gaps, times[0], times[-1]


def check(binary, pages, name):
    faults = []
    page = os.path.join(pages, name + ".html")
    sticks, gaps, start, end = recording_facts(os.path.join(pages, name + ".jsonl"))
    with open(os.path.join(pages, name + ".json")) as f:
        analysis = json.load(f)
    dom = Dom()
    dom.feed(chromium(binary, ["--dump-dom"], page).decode())
    scale = lambda t: PLOT_LEFT + (t - start) / ((end - start) or 1) * PLOT_WIDTH
    joysticks = [d for d in analysis["devices"] if d["kind"] == "joystick"]
    if len(dom.having("timeline")) != len(joysticks):
        faults.append("%d time charts for %d joysticks" % (len(dom.having("timeline")), len(joysticks)))
    sections = [(a.get("data-kind"), int(a.get("data-index"))) for t, a, s in dom.elements if t == "section"]
    for key, facts in sticks.items():
        s = sections.index(key)
        traces = sorted(a["data-axis"] for a in dom.having("axis-trace", s))
        if traces != sorted(facts["axes"]):
            faults.append("%s %d: traces %s, the recording moves %s" % (key + (traces, sorted(facts["axes"]))))
        points = {int(a["data-sector"]): (int(a["data-x"]), int(a["data-y"])) for a in dom.having("gate-point", s)}
        gate = facts["gate"]
        if dom.having("stick-trace", s) and (
                sorted(points) != sorted(gate) or
                any(p not in facts["reads"] or math.hypot(*p) / 32767.5 < gate[i][0] - 1e-6
                    for i, p in points.items())):
            faults.append("%s %d: the gate's points differ from the recording's furthest reads" % key)
        for cls, times in (("mark-unplug", facts["unplugs"]), ("mark-plug", facts["plugs"]),
                           ("mark-recorder-gap", gaps)):
            marks = dom.having(cls, s)
            xs = [float(a.get("x", a.get("x1"))) for a in marks]
            want = [scale(t) for t in times]
            if len(xs) != len(want) or any(abs(x - w) > 0.11 for x, w in zip(xs, want)):
                faults.append("%s %d: %s at %s, the recording's at %s" % (key + (cls, xs, want)))
        device = joysticks[[k for k in sticks].index(key)]
        stalls = [scale(st["t"]) for st in device["reads"]["stalls"]]
        xs = [float(a["x"]) for a in dom.having("mark-stall", s)]
        if len(xs) != len(stalls) or any(abs(x - w) > 0.11 for x, w in zip(xs, stalls)):
            faults.append("%s %d: stall marks at %s, the analysis's at %s" % (key + (xs, stalls)))
        kinds = [a["data-kind"] for a in dom.having("finding", s)]
        if kinds != [f["kind"] for f in device["findings"]]:
            faults.append("%s %d: findings %s on the page, %s in the JSON" % (key + (kinds, [f["kind"] for f in device["findings"]])))
        if not kinds and not dom.having("clean", s):
            faults.append("%s %d: no findings but not called clean" % key)
    faults += check_screenshot(binary, page, dom, sticks, sections, scale)
    return faults


def check_screenshot(binary, page, dom, sticks, sections, scale):
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        shot = os.path.join(scratch, "page.png")
        chromium(binary, ["--screenshot=" + shot, "--window-size=%d,%d" % WINDOW], page)
        width, height, rows = read_png(shot)
    inked = sum(1 for row in rows for p in row if sum(p) < 600)
    if inked < width * height // 100:
        return ["the screenshot is blank (%d inked pixels)" % inked]
    # The first chart's plot box: the background's extent on its widest row.
    # Thin lines cross it; marks cover parts of it.
    box_rows = [y for y in range(height) if sum(1 for p in rows[y] if p == BACKGROUND) > PLOT_WIDTH // 8]
    if not box_rows:
        return ["no plot box in the screenshot"]
    top = box_rows[0]
    bottom = top
    while bottom + 1 < height and bottom + 1 in box_rows:
        bottom += 1
    row = rows[top + 2]
    xs = [x for x in range(width) if row[x] == BACKGROUND]
    left, right = xs[0], xs[-1]
    plot = dom.having("plot")[0]
    if abs(right - left + 1 - PLOT_WIDTH) > 3 or abs(bottom - top + 1 - float(plot["height"])) > 3:
        faults.append("the plot box is %dx%d on screen, the page says %dx%s" % (right - left + 1, bottom - top + 1, PLOT_WIDTH, plot["height"]))
    blue = [x for y in range(top, bottom) for x in range(left, right + 1)
            if rows[y][x][2] - rows[y][x][0] > 50]
    if not blue or max(blue) - min(blue) < 0.9 * PLOT_WIDTH:
        faults.append("the traces do not run across the plot box")
    first = next(iter(sticks.values()), None) if sticks else None
    if first and first["unplugs"]:
        x = left + round(scale(first["unplugs"][0]) - PLOT_LEFT) + 2
        y = top + 2
        r, g, b = rows[y][x]
        if not (r > g + 40 and r > b + 40):
            faults.append("no unplug mark at x %d of the screenshot (%s)" % (x, (r, g, b)))
    if dom.having("gate-point"):
        red = sum(1 for y in range(bottom, height) for p in rows[y] if p[0] > 190 and p[1] < 120 and p[2] < 120)
        if red < 50:
            faults.append("no gate drawn below the time chart (%d red pixels)" % red)
    return faults


def main():
    binary, pages, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    failing = 0
    for name in names:
        faults = check(binary, pages, name)
        for fault in faults:
            print("%s: %s" % (name, fault))
        failing += bool(faults)
    print("%d pages checked in Chromium, %d failing" % (len(names), failing))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
