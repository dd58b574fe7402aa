/*
 * Writes a whole analysis as one JSON object, top to bottom, through a single JsonWriter that the
 * helpers share by reference. What holds for the whole recording comes first, then one object per
 * device; a joystick's object is filled by joystick(), which calls the helpers for findings, axes,
 * sticks, buttons and reads. Each helper that takes a name or has a fixed one writes that key and
 * then its value, so it must be called while an object is open, and it closes whatever it opened.
 */
#include "analysis/json_report.h"

#include <math.h>

#include "report/json_output.h"
#include "report/json_writer.h"

namespace {

// Anything closer to zero than 0.0005 goes out as plain 0: -0.0003 and 0.0003 both do, while
// 0.0007 is passed on as it is.
void number(JsonWriter& json, const char* name, double value) {
    json.key(name);
    json.value(fabs(value) < 0.0005 ? 0.0 : value);  // never "-0.000"
}

// A negative value here means that there was nothing to measure: -1 becomes null, while 0 stays a
// real 0.
void numberOrNull(JsonWriter& json, const char* name, double value) {
    json.key(name);
    if (value < 0) {
        json.null();
    } else {
        json.value(value);
    }
}

// Picks one kind out of a list that may mix several, keeping the list's order. The array is
// written even when no mark matches, so a script finds the key with an empty list rather than no
// key.
void spans(JsonWriter& json, const char* name, const std::vector<Mark>& marks, Mark::Kind kind) {
    json.key(name);
    json.beginArray();
    for (const Mark& m : marks) {
        if (m.kind != kind) continue;
        json.beginObject();
        number(json, "t", m.t);
        number(json, "seconds", m.seconds);
        json.endObject();
    }
    json.endArray();
}

// The limits that go with the results, so that a script can read a figure beside its threshold
// without knowing the program's constants. Those sent through number() share its cut near zero: a
// limit below 0.0005 would be written as 0.
void thresholds(JsonWriter& json) {
    using namespace measures;
    json.key("thresholds");
    json.beginObject();
    number(json, "restSeconds", kRestSeconds);
    json.field("restBand", kRestBand);
    number(json, "restLimitPercent", kRestLimitPercent);
    number(json, "driftPercent", kDriftPercent);
    number(json, "noisePercent", kNoisePercent);
    number(json, "pushedPercent", kPushedPercent);
    number(json, "reachPercent", kReachPercent);
    json.field("gateSectors", kGateSectors);
    number(json, "gatePushed", kGatePushed);
    number(json, "squareRatio", kSquareRatio);
    number(json, "roundness", kRoundness);
    number(json, "chatterSeconds", kChatterSeconds);
    number(json, "timeResolution", kTimeResolution);
    number(json, "stuckSeconds", kStuckSeconds);
    number(json, "stallSeconds", kStallSeconds);
    number(json, "stallIntervals", kStallIntervals);
    number(json, "stallSpeedShare", kStallSpeedShare);
    number(json, "endPercent", kEndPercent);
    number(json, "settleSeconds", kSettleSeconds);
    json.endObject();
}

void rest(JsonWriter& json, const measures::Rest& r) {
    json.key("rest");
    // Without a rest the key stays, with null in place of the object, and none of the other fields
    // of r is read.
    if (!r.found) {
        json.null();
        return;
    }
    json.beginObject();
    number(json, "value", r.value);
    json.field("low", r.low);
    json.field("high", r.high);
    number(json, "start", r.start);
    number(json, "seconds", r.seconds);
    number(json, "offsetPercent", r.offsetPercent());
    number(json, "noisePercent", r.noisePercent());
    number(json, "deadZonePercent", r.deadZonePercent());
    json.endObject();
}

// An axis that was never seen is left out, so a place in this array is not an axis number; the
// "axis" name tells which one it is. The end is passed on because m.rest() needs it.
void axes(JsonWriter& json, const measures::JoystickMeasure& m, double end) {
    json.key("axes");
    json.beginArray();
    for (int i = 0; i < rec::kAxisCount; ++i) {
        const measures::AxisMeasure& a = m.axis(i);
        if (!a.seen()) continue;
        json.beginObject();
        json.field("axis", rec::kAxisNames[i]);
        json.field("min", a.min());
        json.field("max", a.max());
        number(json, "reachedPercent", a.reachedPercent());
        number(json, "reachPercent", a.reachPercent());
        json.key("centre");
        // The rest below is written for axes without a centre too. This flag lets a reader tell a
        // trigger held still somewhere from a stick that came back to its middle.
        json.value(m.hasCentre(i));
        rest(json, m.rest(i, end));
        json.endObject();
    }
    json.endArray();
}

void sticks(JsonWriter& json, const measures::JoystickMeasure& m, double end) {
    json.key("sticks");
    json.beginArray();
    for (int k = 0; k < measures::kStickCount; ++k) {
        if (!m.isStick(k)) continue;
        const measures::StickMeasure& s = m.stick(k);
        json.beginObject();
        json.field("axes", measures::stickName(k).c_str());
        json.field("shape", gateShapeName(s.shape()));
        json.field("sectorsReached", s.sectorsReached());
        number(json, "leastRadius", s.leastRadius());
        number(json, "greatestRadius", s.greatestRadius());
        number(json, "roundness", s.roundness());
        number(json, "squareRatio", s.squareRatio());
        // A stick needs the wider of its axes' dead zones: 3.2 and 5.1 give 5.1. An axis with no
        // rest found adds nothing, and when neither has one the figure stays 0.
        double deadZone = 0;
        for (int a : measures::kStickAxes[k]) {
            measures::Rest r = m.rest(a, end);
            if (r.found && r.deadZonePercent() > deadZone) deadZone = r.deadZonePercent();
        }
        number(json, "deadZonePercent", deadZone);
        json.key("gate");
        json.beginArray();
        for (int i = 0; i < measures::kGateSectors; ++i) {
            const measures::GatePoint& p = s.sector(i);
            // Directions never reached are skipped, so the array can be shorter than kGateSectors
            // and each entry has to carry its own sector number.
            if (!p.reached) continue;
            json.beginObject();
            json.field("sector", i);
            number(json, "radius", p.radius);
            json.point("at", p.x, p.y);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

// Buttons and POVs are listed by different rules: a button only once it was pressed, a POV
// whenever the device has it, even if it never left its centre. The number of POVs therefore comes
// from the device and not from the measure.
void buttonsAndPovs(JsonWriter& json, const measures::JoystickMeasure& m, int povs, double end) {
    json.key("buttons");
    json.beginArray();
    for (int i = 0; i < m.buttonsSeen(); ++i) {
        const measures::ButtonMeasure& b = m.button(i);
        if (b.presses() == 0) continue;
        json.beginObject();
        json.field("button", i);
        json.field("presses", b.presses());
        // Both times can be missing although the button was pressed; they come as negative values
        // and turn into null.
        numberOrNull(json, "shortestPress", b.shortestPress());
        numberOrNull(json, "shortestRelease", b.shortestRelease());
        json.field("chatters", b.chatters());
        json.key("stuck");
        json.value(b.stuck(end));
        json.key("heldAtEnd");
        json.value(b.heldAtEnd(end));
        json.endObject();
    }
    json.endArray();
    json.key("povs");
    json.beginArray();
    for (int i = 0; i < povs; ++i) {
        const measures::PovMeasure& p = m.pov(i);
        json.beginObject();
        json.field("pov", i);
        // Gathered into an array of fixed size so that numbers() can write all directions in one
        // call. The place in the array is the direction, in the order the text report names them:
        // 0 is N, 2 is E.
        int seen[measures::kPovDirections];
        for (int d = 0; d < measures::kPovDirections; ++d) seen[d] = p.seen(d);
        json.key("seen");
        json.numbers(seen);
        json.field("centred", p.centred());
        json.field("skips", p.skips());
        json.endObject();
    }
    json.endArray();
}

// Serves both the findings and the notes, which share one type and differ only in the key. A
// negative t, for a finding tied to no moment, becomes null.
void findings(JsonWriter& json, const char* key, const std::vector<measures::Finding>& list) {
    json.key(key);
    json.beginArray();
    for (const measures::Finding& f : list) {
        json.beginObject();
        json.field("kind", f.kind.c_str());
        json.field("control", f.control.c_str());
        numberOrNull(json, "t", f.t);
        json.field("message", f.message.c_str());
        json.endObject();
    }
    json.endArray();
}

// Adds its keys straight to the device's object, which the caller has opened and will close; it
// opens no object of its own around them.
void joystick(JsonWriter& json, const Analysis& a, const DeviceAnalysis& d) {
    const JoystickAnalysis& j = d.joystick;
    findings(json, "findings", j.findings);
    findings(json, "notes", j.notes);
    axes(json, j.measure, a.end);
    sticks(json, j.measure, a.end);
    buttonsAndPovs(json, j.measure, d.device.povs, a.end);
    const measures::ReadMeasure& reads = j.measure.reads();
    json.key("reads");
    json.beginObject();
    json.field("count", reads.reads());
    number(json, "medianInterval", reads.medianInterval());
    json.key("worstInterval");
    json.beginObject();
    number(json, "t", reads.worstInterval().start);
    number(json, "seconds", reads.worstInterval().seconds);
    json.endObject();
    // Stalls and failing reads sit in the same list of marks and are told apart by kind alone.
    spans(json, "stalls", j.marks, Mark::kStall);
    spans(json, "failing", j.marks, Mark::kReadFailure);
    json.endObject();
}

}  // namespace

// The stream gets the document piece by piece as the writer goes along, so the order of the calls
// here is the order of the keys in the output.
void writeAnalysisJson(const Analysis& a, std::ostream& out) {
    JsonWriter json(out);
    json.beginObject();
    writeJsonHeader(json);
    json.key("file");
    // The path and the devices' names go through bytes() with their length, unlike the strings
    // passed to field() with c_str(), which end at the first zero byte.
    json.bytes(a.file.data(), a.file.size());
    number(json, "start", a.start);
    number(json, "end", a.end);
    json.field("recordingVersion", a.version);
    json.key("timed");
    // True only when the recording timed both its start and its end. With either one missing,
    // start and end were taken from the changes instead.
    json.value(a.timedStart && a.timedEnd);
    thresholds(json);
    // Gaps of the recorder concern every device alike, so they stand once at the top and not under
    // each device.
    spans(json, "recorderGaps", a.recorderGaps, Mark::kRecorderGap);
    json.key("devices");
    json.beginArray();
    for (const DeviceAnalysis& d : a.devices) {
        json.beginObject();
        json.field("kind", kindName(d.device.kind));
        json.field("index", d.device.index);
        json.key("name");
        json.bytes(d.device.name.data(), d.device.name.size());
        json.key("plugged");
        json.beginArray();
        // These are plain Spans without a kind, so spans() cannot take them; the loop writes the
        // same "t" and "seconds" pair by hand.
        for (const measures::Span& span : d.plugged) {
            json.beginObject();
            number(json, "t", span.start);
            number(json, "seconds", span.seconds);
            json.endObject();
        }
        json.endArray();
        spans(json, "unplugged", d.connection, Mark::kUnplug);
        if (d.device.kind == rec::RecordedDevice::kJoystick) {
            joystick(json, a, d);
        } else if (d.device.kind == rec::RecordedDevice::kKeyboard) {
            json.field("keyPresses", d.keyboard.presses);
            json.field("distinctKeys", d.keyboard.distinctKeys);
        } else {
            // Whatever is neither joystick nor keyboard is written as a mouse, so a new kind of
            // device would need its own branch before this one.
            json.point("motion", d.mouse.dx, d.mouse.dy);
            json.field("distance", d.mouse.distance);
            json.field("wheel", d.mouse.wheel);
            json.field("buttonPresses", d.mouse.buttonPresses);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    out << "\n";
}
