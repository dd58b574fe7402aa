/*
 * Turns a recording into an Analysis. readRecording calls a Feeder for the devices, the start,
 * each change and the end; the Feeder keeps every joystick's current state and feeds a full
 * reading to its measure once time moves on. When reading has succeeded, analyseFile works out the
 * plugged and unplugged spans, finishes each joystick's measure and takes findings, notes and
 * marks from it. That order matters, since the spans need the final end time and the findings need
 * every reading fed.
 */
#include "analysis/analysis.h"

#include <stdlib.h>

#include <set>

namespace {

// The state of each joystick as the changes so far leave it; a reading is
// taken once all the changes of a moment are in.
class Feeder : public rec::RecordingSink {
public:
    Feeder(Analysis* analysis, const DeviceFilter& filter, bool keepReadings)
        : analysis_(analysis), filter_(filter), keepReadings_(keepReadings) {}

    void described(const std::vector<rec::RecordedDevice>& devices, int version) override {
        analysis_->version = version;
        for (const rec::RecordedDevice& d : devices) add(d);
    }

    void started(double t) override {
        // Without a time on the start line, change() takes the start from the first change
        // instead.
        if (t == rec::kNoTime) return;
        analysis_->start = now_ = t;
        analysis_->timedStart = true;
    }

    void ended(double t) override {
        // Flushed first, so the last readings carry the time of their own changes, not that of the
        // end line.
        flush();
        if (t != rec::kNoTime) {
            analysis_->end = t;
            analysis_->timedEnd = true;
        }
    }

    void change(const rec::RecordedChange& c,
                const std::vector<rec::RecordedDevice>& devices) override {
        if (!seenChange_ && !analysis_->timedStart) analysis_->start = c.t;
        seenChange_ = true;
        // Until an end line gives a time, the end follows the latest change, which is what a
        // recording cut short keeps.
        if (!analysis_->timedEnd) analysis_->end = c.t;
        // Must come before now_ moves, as flush() stamps readings with it. An axis and a button
        // changing at 2.0, then an axis at 2.5, give one reading at 2.0 with both changes in it.
        if (c.t != now_) flush();
        now_ = c.t;
        if (c.what == rec::RecordedChange::kGap) {
            // A gap is told at its end, so its start is worked back: 2 seconds told at 10 is
            // marked from 8. It concerns every analysed device, hence the return before c.device
            // is looked at.
            analysis_->recorderGaps.push_back({Mark::kRecorderGap, c.t - c.seconds, c.seconds});
            for (int s : slot_) {
                if (s >= 0) device(s).joystick.measure.recorderGap(c.t, c.seconds);
            }
            return;
        }
        while (slot_.size() < devices.size()) add(devices[slot_.size()]);
        int s = slot_[c.device];
        if (s < 0) return;
        // Taken only after the adds above, because growing the devices vector can move its
        // elements and leave this reference dangling.
        DeviceAnalysis& d = device(s);
        switch (c.what) {
            case rec::RecordedChange::kPlugged:
                // The description may have changed since the device was last seen, so the newer
                // one replaces it.
                d.device = devices[c.device];
                d.connection.push_back({Mark::kPlug, c.t, 0});
                d.joystick.measure.plugged(c.t);
                return;
            case rec::RecordedChange::kUnplugged:
                d.connection.push_back({Mark::kUnplug, c.t, 0});
                d.joystick.measure.unplugged(c.t);
                return;
            case rec::RecordedChange::kReadFailed:
                d.joystick.measure.readFailed(c.t);
                return;
            case rec::RecordedChange::kReadOk:
                d.joystick.measure.readOk(c.t);
                return;
            default:
                break;
        }
        if (d.device.kind == rec::RecordedDevice::kJoystick) {
            joystickChange(s, c);
        } else if (d.device.kind == rec::RecordedDevice::kKeyboard) {
            if (c.what == rec::RecordedChange::kKeyDown) {
                ++d.keyboard.presses;
                // The set holds each key once: keys 30, 30 and 31 going down make 3 presses but 2
                // distinct keys. Only the counts reach the analysis; the keys themselves go with
                // the Feeder.
                keys_[s].insert(c.control);
                d.keyboard.distinctKeys = static_cast<int>(keys_[s].size());
            }
        } else {
            mouseChange(d.mouse, c);
        }
    }

    // The moment's reading of each joystick a change of it came in; also
    // at the end of a recording cut before its end line.
    void flush() {
        for (size_t s = 0; s < pending_.size(); ++s) {
            if (!pending_[s]) continue;
            // Clearing this makes a second flush do nothing. The state itself stays, so the next
            // reading carries over every control that did not change.
            pending_[s] = false;
            state_[s].t = now_;
            JoystickAnalysis& j = device(s).joystick;
            j.measure.feed(state_[s]);
            if (keepReadings_) j.trace.add(state_[s]);
        }
    }

private:
    // Gives every recorded device a slot, even one the filter drops, so that slot_ can be indexed
    // by the recording's own device number. With three devices and a filter matching the last,
    // slot_ is -1, -1, 0. The other vectors grow together, one element per analysed device.
    void add(const rec::RecordedDevice& d) {
        if (filter_.given && (d.kind != filter_.kind || d.index != filter_.index)) {
            slot_.push_back(-1);
            return;
        }
        slot_.push_back(static_cast<int>(analysis_->devices.size()));
        analysis_->devices.emplace_back();
        analysis_->devices.back().device = d;
        state_.emplace_back();
        pending_.push_back(false);
        keys_.emplace_back();
    }

    DeviceAnalysis& device(size_t s) { return analysis_->devices[s]; }

    void joystickChange(int s, const rec::RecordedChange& c) {
        measures::Reading& r = state_[s];
        switch (c.what) {
            case rec::RecordedChange::kAxis:
                r.axes[c.control] = c.value;
                // Marks the axis as having reported, which a value of 0 alone could not show. The
                // shift needs a control number below 32, as it does for the buttons.
                r.axesKnown |= 1u << c.control;
                break;
            case rec::RecordedChange::kPov:
                r.povs[c.control] = c.value;
                break;
            case rec::RecordedChange::kButtonDown:
                r.buttons |= 1u << c.control;
                break;
            case rec::RecordedChange::kButtonUp:
                r.buttons &= ~(1u << c.control);
                break;
            default:
                // Leaves pending_ alone, so a change that touches no control causes no reading.
                return;
        }
        pending_[s] = true;
    }

    static void mouseChange(MouseAnalysis& m, const rec::RecordedChange& c) {
        if (c.what == rec::RecordedChange::kMotion) {
            m.dx += c.value;
            m.dy += c.dy;
            // Adds up absolute values so that movement back and forth does not cancel: 5 right
            // then 5 left gives dx 0 but distance 10.
            m.distance += llabs(c.value) + llabs(c.dy);
        } else if (c.what == rec::RecordedChange::kWheel) {
            m.wheel += c.value;
        } else if (c.what == rec::RecordedChange::kButtonDown) {
            ++m.buttonPresses;
        }
    }

    Analysis* analysis_;
    DeviceFilter filter_;
    bool keepReadings_;
    std::vector<int> slot_;  // per recorded device: its analysis, or -1
    bool seenChange_ = false;
    // Indexed like analysis_->devices, as are pending_ and keys_.
    std::vector<measures::Reading> state_;
    std::vector<bool> pending_;
    std::vector<std::set<int>> keys_;
    // The time of the changes now being gathered.
    double now_ = 0;
};

// Only outages of failing reads are marked here; unplugs already have their marks in connection.
void addMarks(DeviceAnalysis& d) {
    JoystickAnalysis& j = d.joystick;
    for (const measures::Outage& o : j.measure.outages()) {
        if (o.kind == measures::Outage::kReadsFailing) {
            j.marks.push_back({Mark::kReadFailure, o.span.start, o.span.seconds});
        }
    }
    for (const measures::AxisHole& s : j.measure.reads().stalls()) {
        j.marks.push_back({Mark::kStall, s.span.start, s.span.seconds});
    }
}

}  // namespace

const char* kindName(rec::RecordedDevice::Kind kind) {
    return kind == rec::RecordedDevice::kJoystick   ? "joystick"
           : kind == rec::RecordedDevice::kKeyboard ? "keyboard"
                                                    : "mouse";
}

bool analyseFile(const std::string& path, const DeviceFilter& filter, bool keepReadings,
                 Analysis* out, std::string* error) {
    // Filled locally and moved to out at the very end, so a recording that fails to read leaves
    // out untouched.
    Analysis analysis;
    analysis.file = path;
    {
        Feeder feeder(&analysis, filter, keepReadings);
        if (!rec::readRecording(path, &feeder, error)) return false;
        feeder.flush();
    }
    for (DeviceAnalysis& d : analysis.devices) {
        // Each lasts until the next (plugs and unplugs alternate), the last
        // until the end.
        if (d.device.atStart) d.plugged.push_back({analysis.start, 0});
        // With start 0, end 60, an unplug at 20 and a plug at 25, a device there at the start gets
        // plugged spans of 20 from 0 and 35 from 25, and its unplug mark lasts 5.
        for (size_t m = 0; m < d.connection.size(); ++m) {
            Mark& mark = d.connection[m];
            double next = m + 1 < d.connection.size() ? d.connection[m + 1].t : analysis.end;
            if (mark.kind == Mark::kUnplug) {
                mark.seconds = next - mark.t;
                // Closes the span opened by the start or the last plug; there is none if the first
                // thing known of the device is an unplug.
                if (!d.plugged.empty()) d.plugged.back().seconds = mark.t - d.plugged.back().start;
            } else {
                d.plugged.push_back({mark.t, next - mark.t});
            }
        }
        // Never unplugged or plugged, so the span opened at the start, still 0 long, covers the
        // whole recording.
        if (d.connection.empty() && !d.plugged.empty()) {
            d.plugged.back().seconds = analysis.end - analysis.start;
        }
        if (d.device.kind != rec::RecordedDevice::kJoystick) continue;
        // Comes before the findings, notes and marks, which all read the measure.
        d.joystick.measure.finish(analysis.end);
        d.joystick.findings = measures::findingsOf(d.joystick.measure, analysis.end);
        d.joystick.notes = measures::notesOf(d.joystick.measure, analysis.end);
        addMarks(d);
    }
    *out = std::move(analysis);
    return true;
}
