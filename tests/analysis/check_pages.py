#!/usr/bin/python3
"""Loads each page analyse wrote into headless Chromium and checks it.

Usage: check_pages.py CHROMIUM PAGES_DIR NAME...
For each NAME, PAGES_DIR holds NAME.jsonl (the recording), NAME.json (what
analyse --json said of it) and NAME.html (the page). The DOM Chromium built
must match the recording: one trace per axis it moved, each lane with its
value ticks, the gate's points where the recording reached furthest in each
direction, a mark for each unplug, plug and gap at its time, an inset for
each rest, the findings of the JSON each linked to a badge titled with it,
a verdict naming each, the legends. The recording the page carries must
read back as the file. At 800, 1280 and 1920 px wide nothing may be wider
than the window, the chart's text must stay legible and a drift must show
at least 20 px from its inset's centre line; each screenshot (kept as
NAME-WIDTH.png) must show the drawing where the DOM places it.
"""
import html.parser
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SECTORS = 32
WIDTHS = (800, 1280, 1920)
HEIGHT = 2400
BACKGROUND = (244, 246, 250)
BEGIN = '<script type="application/x-ndjson" id="recording">'
END = "</script>"
# How the verdict words each kind the planted recordings give.
VERDICT_WORDS = {"drift": "drift", "noise": "noise", "reach": "reach", "squareGate": "square gate",
                 "unevenGate": "uneven gate", "chatter": "chatter", "stuck": "stuck",
                 "povSkip": "POV skip", "stall": "stall", "readFailure": "failing reads",
                 "unplug": "unplug"}
# Appended to a copy of the page: where each drawn part landed, as a person's
# browser lays it out, written into the DOM for --dump-dom.
MEASURE = """<script>
(function () {
  var box = function (e) { var r = e.getBoundingClientRect();
    return {cls: e.getAttribute("class") || e.tagName, left: r.left, right: r.right,
            top: r.top, bottom: r.bottom, width: r.width, height: r.height}; };
  var all = function (q) { return Array.prototype.map.call(document.querySelectorAll(q), box); };
  var insets = Array.prototype.map.call(document.querySelectorAll(".inset"), function (g) {
    return {axis: g.getAttribute("data-axis"), box: box(g.querySelector(".inset-box")),
            centre: box(g.querySelector(".inset-centre")), rest: box(g.querySelector(".inset-rest"))}; });
  // Text a picture cuts: outside the SVG that holds it.
  var cut = [];
  Array.prototype.forEach.call(document.querySelectorAll("svg:not(.swatch):not(.patterns)"), function (svg) {
    var s = svg.getBoundingClientRect();
    Array.prototype.forEach.call(svg.querySelectorAll("text"), function (t) {
      var r = t.getBoundingClientRect();
      if (r.left < s.left - 1 || r.right > s.right + 1 || r.top < s.top - 1 || r.bottom > s.bottom + 1)
        cut.push(t.textContent);
    });
  });
  // Boxes whose content runs past them, to be scrolled sideways.
  var scrolled = Array.prototype.filter.call(document.querySelectorAll("body *"), function (e) {
    return !(e instanceof SVGElement) && e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0;
  }).map(function (e) { return e.tagName + "." + e.className; });
  var out = document.createElement("pre");
  out.id = "measured";
  out.textContent = JSON.stringify({
    innerWidth: window.innerWidth, scrollWidth: document.documentElement.scrollWidth,
    drawn: all("svg.timeline, .row, .mark, .badge, .inset, .axis-trace, figure, ul.legend, pre.details, .verdict, .findings"),
    ticks: all("svg.timeline text.tick"), plots: all(".plot"), insets: insets, cut: cut,
    scrolled: scrolled});
  document.body.appendChild(out);
})();
</script>"""


class Dom(html.parser.HTMLParser):
    """Every element as (tag, attributes, index of its device section); an
    element's text (a title's, the verdict's, a script's) under "text"."""

    def __init__(self):
        super().__init__()
        self.elements, self.section, self.open = [], -1, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section":
            self.section += 1
        attrs["classes"] = attrs.get("class", "").split()
        attrs["text"] = ""
        # A legend's swatch draws a mark of each kind: not one of the page's.
        attrs["swatch"] = "swatch" in attrs["classes"] or any(a["swatch"] for a in self.open)
        self.elements.append((tag, attrs, self.section))
        self.open.append(attrs)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.open.pop()

    def handle_endtag(self, tag):
        if self.open:
            self.open.pop()

    def handle_data(self, data):
        for attrs in self.open:
            attrs["text"] += data

    def having(self, cls, section=None):
        return [a for t, a, s in self.elements
                if cls in a["classes"] and section in (None, s) and not a["swatch"]]

    def by_id(self, ident):
        return next((a for t, a, s in self.elements if a.get("id") == ident), None)

    def tags(self, tag):
        return [a for t, a, s in self.elements if t == tag]


def chromium(binary, args, page):
    # A profile of its own, so that runs side by side never share one, and
    # its crash reports there too rather than in the user's home.
    with tempfile.TemporaryDirectory() as profile:
        command = [binary, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                   "--user-data-dir=" + profile] + (["--no-sandbox"] if os.geteuid() == 0 else []) + args + [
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
                                       "plugs": [], "presses": {}}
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
            elif event["event"] == "buttonDown":
                sticks[key]["presses"].setdefault(event["button"], []).append([event["t"], None])
            elif event["event"] == "buttonUp":
                sticks[key]["presses"][event["button"]][-1][1] = event["t"]
            elif event["event"] in ("unplugged", "plugged"):
                sticks[key]["unplugs" if event["event"] == "unplugged" else "plugs"].append(event["t"])
    flush()
    for facts in sticks.values():
        for presses in facts["presses"].values():
            for p in presses:
                p[1] = times[-1] if p[1] is None else p[1]
    return sticks, gaps, times[0], times[-1]


def carried_recording(page):
    """The recording between the page's begin and end lines, as read back."""
    with open(page, "rb") as f:
        lines = f.read().split(b"\n")
    begin = lines.index(BEGIN.encode())
    end = lines.index(END.encode(), begin + 1)
    return b"".join(line + b"\n" for line in lines[begin + 1:end]).replace(b"<\\/", b"</")


def check(binary, pages, name):
    faults = []
    page = os.path.join(pages, name + ".html")
    recording = os.path.join(pages, name + ".jsonl")
    sticks, gaps, start, end = recording_facts(recording)
    with open(os.path.join(pages, name + ".json")) as f:
        analysis = json.load(f)
    with open(recording, "rb") as f:
        original = f.read()
    if not original.endswith(b"\n"):
        original += b"\n"
    if carried_recording(page) != original:
        faults.append("the recording the page carries differs from %s.jsonl" % name)
    dom = Dom()
    dom.feed(chromium(binary, ["--dump-dom"], page).decode())
    scripts = [a for a in dom.tags("script") if a.get("id") == "recording"]
    if len(scripts) != 1 or scripts[0]["text"][1:].replace("<\\/", "</").encode() != original:
        faults.append("the browser does not hold the recording whole in one inert block")
    plot = dom.having("plot")
    if not plot:
        return faults + ["no plot"]
    left, width = float(plot[0]["x"]), float(plot[0]["width"])
    scale = lambda t: left + (t - start) / ((end - start) or 1) * width
    joysticks = [d for d in analysis["devices"] if d["kind"] == "joystick"]
    if len(dom.having("timeline")) != len(joysticks):
        faults.append("%d time charts for %d joysticks" % (len(dom.having("timeline")), len(joysticks)))
    faults += check_verdict(dom, analysis, joysticks, start, end)
    sections = [(a.get("data-kind"), int(a.get("data-index"))) for t, a, s in dom.elements if t == "section"]
    for key, facts in sticks.items():
        s = sections.index(key)
        device = joysticks[[k for k in sticks].index(key)]
        traces = sorted(a["data-axis"] for a in dom.having("axis-trace", s))
        if traces != sorted(facts["axes"]):
            faults.append("%s %d: traces %s, the recording moves %s" % (key + (traces, sorted(facts["axes"]))))
        ticks = sorted(int(a["data-value"]) for a in dom.having("tick", s) if "data-value" in a)
        if ticks != sorted([-32768, 0, 32767] * len(traces)):
            faults.append("%s %d: value ticks %s for %d lanes" % (key + (ticks, len(traces))))
        seconds = [a["text"] for a in dom.having("time-axis", s)]
        times = [a for t, a, sec in dom.elements if sec == s and t == "text" and "data-t" in a]
        if len(times) < 2 or any(not a["text"].endswith(" s") for a in times):
            faults.append("%s %d: the time axis is not in seconds: %s" % (key + ([a["text"] for a in times],)))
        rests = sorted(a["axis"] for a in device["axes"] if a.get("rest"))
        insets = sorted(a["data-axis"] for a in dom.having("inset", s))
        if insets != rests:
            faults.append("%s %d: insets for %s, rests of %s" % (key + (insets, rests)))
        for a in device["axes"]:
            inset = [i for i in dom.having("inset", s) if i["data-axis"] == a["axis"]]
            if a.get("rest") and inset:
                want = 32767.5 / (1.4 * max(a["rest"]["deadZonePercent"], 2.0) * 32767.5 / 100)
                if abs(float(inset[0]["data-zoom"]) - want) > 0.06 * want:
                    faults.append("%s %d: %s's inset zoomed %s, its dead zone asks %.1f" % (key + (a["axis"], inset[0]["data-zoom"], want)))
        faults += check_legends(dom, s, key, bool(dom.having("stick-trace", s)))
        points = {int(a["data-sector"]): (int(a["data-x"]), int(a["data-y"])) for a in dom.having("gate-point", s)}
        gate = facts["gate"]
        if dom.having("stick-trace", s) and (
                sorted(points) != sorted(gate) or
                any(p not in facts["reads"] or math.hypot(*p) / 32767.5 < gate[i][0] - 1e-6
                    for i, p in points.items())):
            faults.append("%s %d: the gate's points differ from the recording's furthest reads" % key)
        # +Y up, as in the chart: the furthest read up is drawn highest.
        gate_points = dom.having("gate-point", s)
        if len(gate_points) > 1:
            top = max(gate_points, key=lambda a: int(a["data-y"]))
            if float(top["cy"]) > min(float(a["cy"]) for a in gate_points) + 1e-6:
                faults.append("%s %d: +Y is drawn down in the stick's box" % key)
        # Each button's bars from its presses to its releases (at least two
        # units wide, to show at any width).
        for button, presses in sorted(facts["presses"].items()):
            label = [i for i, (t, a, sec) in enumerate(dom.elements) if sec == s and t == "text" and a["text"] == "button %d" % button and not a["swatch"]]
            bars = []
            if label:
                for t, a, sec in dom.elements[label[0] + 1:]:
                    if "press" not in a["classes"]:
                        if bars or t == "text":
                            break
                        continue
                    bars.append((float(a["x"]), float(a["x"]) + float(a["width"])))
            # A long recording's reads are traced in spans of time: at least
            # 1024 of them across the plot, each a press may start or end in.
            want, tolerance = [(scale(p[0]), scale(p[1])) for p in presses], 0.11 + width / 1024
            if len(bars) != len(want) or any(abs(b[0] - w[0]) > tolerance or
                                             abs(b[1] - w[1]) > max(tolerance, 2 - (w[1] - w[0]) + 0.11)
                                             for b, w in zip(bars, want)):
                faults.append("%s %d: button %d drawn held %s, the recording %s" % (key + (button, bars, want)))
        for cls, times in (("mark-unplug", facts["unplugs"]), ("mark-plug", facts["plugs"]),
                           ("mark-recorder-gap", gaps)):
            marks = dom.having(cls, s)
            xs = [float(a.get("x", a.get("x1"))) for a in marks]
            want = [scale(t) for t in times]
            if len(xs) != len(want) or any(abs(x - w) > 0.11 for x, w in zip(xs, want)):
                faults.append("%s %d: %s at %s, the recording's at %s" % (key + (cls, xs, want)))
        stalls = [scale(st["t"]) for st in device["reads"]["stalls"]]
        xs = [float(a["x"]) for a in dom.having("mark-stall", s)]
        if len(xs) != len(stalls) or any(abs(x - w) > 0.11 for x, w in zip(xs, stalls)):
            faults.append("%s %d: stall marks at %s, the analysis's at %s" % (key + (xs, stalls)))
        findings = dom.having("finding", s)
        kinds = [a["data-kind"] for a in findings]
        if kinds != [f["kind"] for f in device["findings"]]:
            faults.append("%s %d: findings %s on the page, %s in the JSON" % (key + (kinds, [f["kind"] for f in device["findings"]])))
        if not kinds and not dom.having("clean", s):
            faults.append("%s %d: no findings but not called clean" % key)
        faults += check_badges(dom, s, key, device, scale)
        povs = [p for p in device["povs"]]
        drawn = sorted(int(a["data-pov"]) for t, a, sec in dom.elements if sec == s and "data-pov" in a)
        if drawn != [p["pov"] for p in povs if any(p["seen"])]:
            faults.append("%s %d: compasses for POVs %s, of which moved %s" % (key + (drawn, [p["pov"] for p in povs if any(p["seen"])])))
        still = " ".join(a["text"] for a in dom.having("still-povs", s))
        for p in povs:
            if not any(p["seen"]) and "POV %d" % p["pov"] not in still:
                faults.append("%s %d: POV %d never moved and is not listed" % (key + (p["pov"],)))
    for window in WIDTHS:
        faults += ["at %d px: %s" % (window, f) for f in check_window(binary, pages, name, page, window, dom, sticks, scale, left, width)]
    return faults


def check_verdict(dom, analysis, joysticks, start, end):
    verdict = dom.having("verdict")
    if len(verdict) != 1:
        return ["%d verdicts" % len(verdict)]
    text = verdict[0]["text"]
    findings = [f for d in joysticks for f in d["findings"]]
    if not findings:
        want = "Nothing wrong found in %.1f s." % (end - start)
        return [] if text == want else ["the verdict says %r, not %r" % (text, want)]
    faults = []
    count = "%d problem%s: " % (len(findings), "" if len(findings) == 1 else "s")
    if not text.startswith(count):
        faults.append("the verdict %r does not count %d problems" % (text, len(findings)))
    for f in findings:
        words = VERDICT_WORDS.get(f["kind"], f["kind"])
        phrase = words + (" on " + f["control"] if f["control"] else "") + (" at %.1f s" % f["t"] if f["t"] is not None else "")
        if phrase not in text:
            faults.append("the verdict %r does not name %r" % (text, phrase))
    return faults


def check_legends(dom, s, key, stick):
    """A legend right under each time chart, and one beside each stick's box."""
    faults = []
    elements = [(t, a) for t, a, sec in dom.elements if sec == s]
    charts = [i for i, (t, a) in enumerate(elements) if "timeline" in a["classes"]]
    for i in charts:
        following = next((a for t, a in elements[i + 1:] if t not in ("rect", "line", "text", "g", "polyline", "path", "circle", "title", "svg")), None)
        if not following or following.get("data-of") != "timeline" or len([1 for t, a in elements if a.get("data-of") == "timeline"]) != 1:
            faults.append("%s %d: no legend right under the time chart" % key)
    if stick and len([a for t, a in elements if a.get("data-of") == "stick"]) != len(dom.having("stick", s)):
        faults.append("%s %d: a stick's box without its legend" % key)
    return faults


def check_badges(dom, s, key, device, scale):
    """Each finding links to a badge on its picture, titled with the finding,
    at the finding's time when it has one."""
    faults = []
    for n, (li, f) in enumerate(zip(dom.having("finding", s), device["findings"]), 1):
        links = [a for t, a, sec in dom.elements if t == "a" and sec == s and a["text"].endswith(f["message"])]
        target = dom.by_id(links[0]["href"][1:]) if links and links[0].get("href", "").startswith("#") else None
        if target is None or "badge" not in target["classes"]:
            faults.append("%s %d: finding %d links to no badge" % (key + (n,)))
            continue
        if target["text"].strip() != f["message"] + str(n):
            faults.append("%s %d: finding %d's badge says %r" % (key + (n, target["text"])))
        circle = next((a for t, a, sec in dom.elements if t == "circle" and sec == s and a is not target
                       and dom.elements.index((t, a, sec)) == [x[1] for x in dom.elements].index(target) + 2), None)
        # A stick's or a POV's badge sits in its picture's corner; any other
        # with a time, on the chart at that time.
        on_chart = "/" not in f["control"] and not f["control"].startswith("POV ")
        if f["t"] is not None and on_chart and circle and abs(float(circle["cx"]) - scale(f["t"])) > 0.11:
            faults.append("%s %d: finding %d's badge at x %s, its time at %.1f" % (key + (n, circle["cx"], scale(f["t"]))))
    return faults


def check_window(binary, pages, name, page, window, dom, sticks, scale, left, width):
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        measured = os.path.join(scratch, "measured.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(measured, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", MEASURE + "</body>"))
        laid = Dom()
        laid.feed(chromium(binary, ["--dump-dom", "--window-size=%d,%d" % (window, HEIGHT)], measured).decode())
        m = json.loads(laid.by_id("measured")["text"])
        shot = os.path.join(scratch, "page.png")
        chromium(binary, ["--screenshot=" + shot, "--window-size=%d,%d" % (window, HEIGHT)], page)
        shutil.copy(shot, os.path.join(pages, "%s-%d.png" % (name, window)))
        w, h, rows = read_png(shot)
    if m["scrollWidth"] > m["innerWidth"]:
        faults.append("the page scrolls sideways (%d px for %d)" % (m["scrollWidth"], m["innerWidth"]))
    for e in m["drawn"]:
        if e["left"] < -0.5 or e["right"] > m["innerWidth"] + 0.5:
            faults.append("%s from %.0f to %.0f px, outside the window" % (e["cls"], e["left"], e["right"]))
            break
    if m["scrolled"]:
        faults.append("scrolled sideways inside: %s" % m["scrolled"][:5])
    if m["cut"]:
        faults.append("text cut by its picture's edge: %s" % m["cut"][:5])
    small = [t for t in m["ticks"] if t["height"] < 9]
    if small:
        faults.append("tick labels %.1f px tall, too small to read" % small[0]["height"])
    for inset in m["insets"]:
        axis = inset["axis"]
        drift = any(f["kind"] == "drift" and f["control"] == axis for d in json.load(open(os.path.join(pages, name + ".json")))["devices"] for f in d.get("findings", []))
        apart = abs(inset["rest"]["top"] + inset["rest"]["height"] / 2 - inset["centre"]["top"] - inset["centre"]["height"] / 2)
        if drift and apart < 20:
            faults.append("%s's drift %.1f px from its inset's centre line" % (axis, apart))
    faults += check_screenshot(w, h, rows, m, dom, sticks, scale, left, width)
    return faults


def check_screenshot(width, height, rows, m, dom, sticks, scale, units_left, units_width):
    faults = []
    inked = sum(1 for row in rows for p in row if sum(p) < 600)
    if inked < width * height // 100:
        return ["the screenshot is blank (%d inked pixels)" % inked]
    # The first chart's plot box: the background's extent on its widest row.
    # Thin lines cross it; marks cover parts of it.
    plot = m["plots"][0]
    box_rows = [y for y in range(height) if sum(1 for p in rows[y] if p == BACKGROUND) > plot["width"] // 8]
    if not box_rows:
        return ["no plot box in the screenshot"]
    top = box_rows[0]
    bottom = max(y for y in box_rows if y <= top + plot["height"] + 5)
    row = rows[top + 2]
    xs = [x for x in range(width) if row[x] == BACKGROUND]
    left, right = xs[0], xs[-1]
    if abs(right - left + 1 - plot["width"]) > 3 or abs(bottom - top + 1 - plot["height"]) > 3 or abs(left - plot["left"]) > 3:
        faults.append("the plot box is %dx%d at %d on screen, the layout %dx%d at %d" % (right - left + 1, bottom - top + 1, left, plot["width"], plot["height"], plot["left"]))
    blue = [x for y in range(top, bottom) for x in range(left, right + 1)
            if rows[y][x][2] - rows[y][x][0] > 50]
    if not blue or max(blue) - min(blue) < 0.9 * (right - left):
        faults.append("the traces do not run across the plot box")
    px = lambda units: left + (units - units_left) / units_width * (right - left + 1)
    first = next(iter(sticks.values()), None) if sticks else None
    if first and first["unplugs"]:
        x = round(px(scale(first["unplugs"][0]))) + 3
        reds = [rows[y][x] for y in range(top, bottom) if rows[y][x][0] > rows[y][x][1] + 40 and rows[y][x][0] > rows[y][x][2] + 40]
        if len(reds) < 5:
            faults.append("no unplug mark at x %d of the screenshot" % x)
    for inset in m["insets"]:
        y = round(inset["rest"]["top"] + inset["rest"]["height"] / 2)
        x0, x1 = round(inset["box"]["left"]) + 2, min(round(inset["box"]["right"]) - 2, width)
        if not 1 <= y < height - 1 or x1 <= x0:
            faults.append("%s's inset outside the screenshot" % inset["axis"])
            continue
        green = [x for x in range(x0, x1) for yy in (y - 1, y, y + 1)
                 if rows[yy][x][1] > rows[yy][x][0] + 30 and rows[yy][x][1] > rows[yy][x][2] + 30]
        if len(green) < (x1 - x0) // 2:
            faults.append("%s's rest line not drawn across its inset at y %d" % (inset["axis"], y))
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
