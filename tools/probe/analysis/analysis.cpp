/*
 * Turns a recording's list of changes into per-device results in one pass. analyse picks the
 * devices the filter lets through and maps recorded indices to analysis indices; Feeder then
 * replays the changes in order, building whole joystick readings out of single changes and
 * counting keyboard and mouse activity directly. After the replay, the plug and unplug marks get
 * their lengths, and each joystick's measure is finished before its findings and marks are taken
 * from it. The replay relies on changes of the same moment standing next to each other.
 */
#include "analysis/analysis.h"

#include <stdlib.h>

#include <set>

namespace {

// The state of each joystick as the changes so far leave it; a reading is
// taken once all the changes of a moment are in.
class Feeder {
public:
    // slot is kept by reference and must outlive the feeder. The per-device vectors are sized by
    // recorded devices but indexed by analysis slot, which fits because there are never more
    // analysed devices than recorded ones.
    Feeder(Analysis* analysis, const std::vector<int>& slot)
        : analysis_(analysis),
          slot_(slot),
          state_(slot.size()),
          pending_(slot.size(), false),
          keys_(slot.size()) {}

    void change(const rec::RecordedChange& c) {
        // A new time closes the moment before it. Two axes changing at 1.5 s thus give one reading
        // at 1.5 s, not two with a half-updated stick.
        if (c.t != now_) flush();
        now_ = c.t;
        if (c.what == rec::RecordedChange::kGap) {
            // A gap is recorded at its end, so its start is counted back: a gap of 2 s at t = 10
            // is marked from 8. It belongs to no single device and goes to every analysed one.
            analysis_->recorderGaps.push_back({Mark::kRecorderGap, c.t - c.seconds, c.seconds});
            for (int s : slot_) {
                if (s >= 0) device(s).joystick.measure.recorderGap(c.t, c.seconds);
            }
            return;
        }
        int s = slot_[c.device];
        // The filter left this device out.
        if (s < 0) return;
        DeviceAnalysis& d = device(s);
        switch (c.what) {
            case rec::RecordedChange::kPlugged:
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
        if (d.device->kind == rec::RecordedDevice::kJoystick) {
            joystickChange(s, c);
        } else if (d.device->kind == rec::RecordedDevice::kKeyboard) {
            if (c.what == rec::RecordedChange::kKeyDown) {
                ++d.keyboard.presses;
                keys_[s].insert(c.control);
                d.keyboard.distinctKeys = static_cast<int>(keys_[s].size());
            }
        } else {
            mouseChange(d.mouse, c);
        }
    }

    // Stamps readings with now_, so it has to run before now_ moves on, and once more after the
    // last change, which no later time would close. state_ is kept, so controls that did not
    // change carry their values into the next reading.
    void flush() {
        for (size_t s = 0; s < pending_.size(); ++s) {
            if (!pending_[s]) continue;
            pending_[s] = false;
            state_[s].t = now_;
            JoystickAnalysis& j = device(s).joystick;
            j.measure.feed(state_[s]);
            j.readings.push_back(state_[s]);
        }
    }

private:
    DeviceAnalysis& device(size_t s) { return analysis_->devices[s]; }

    void joystickChange(int s, const rec::RecordedChange& c) {
        measures::Reading& r = state_[s];
        switch (c.what) {
            case rec::RecordedChange::kAxis:
                r.axes[c.control] = c.value;
                // Marks the axis as reported, so that its initial value is not taken for a real
                // position.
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
                return;
        }
        pending_[s] = true;
    }

    static void mouseChange(MouseAnalysis& m, const rec::RecordedChange& c) {
        if (c.what == rec::RecordedChange::kMotion) {
            m.dx += c.value;
            m.dy += c.dy;
            m.distance += llabs(c.value) + llabs(c.dy);
        } else if (c.what == rec::RecordedChange::kWheel) {
            m.wheel += c.value;
        } else if (c.what == rec::RecordedChange::kButtonDown) {
            ++m.buttonPresses;
        }
    }

    Analysis* analysis_;
    const std::vector<int>& slot_;  // per recorded device: its analysis, or -1
    std::vector<measures::Reading> state_;
    std::vector<bool> pending_;
    std::vector<std::set<int>> keys_;
    double now_ = 0;
};

// Needs a finished measure. Outages of other kinds are skipped here; unplugs already have their
// marks in connection.
void addMarks(DeviceAnalysis& d) {
    JoystickAnalysis& j = d.joystick;
    for (const measures::Outage& o : j.measure.outages()) {
        if (o.kind == measures::Outage::kReadsFailing) {
            j.marks.push_back({Mark::kReadFailure, o.span.start, o.span.seconds});
        }
    }
    for (const measures::Span& s : j.measure.reads().stalls()) {
        j.marks.push_back({Mark::kStall, s.start, s.seconds});
    }
}

}  // namespace

const char* kindName(rec::RecordedDevice::Kind kind) {
    return kind == rec::RecordedDevice::kJoystick   ? "joystick"
           : kind == rec::RecordedDevice::kKeyboard ? "keyboard"
                                                    : "mouse";
}

// The result points into recording.devices, so the recording must outlive the returned Analysis
// and its device list must not change meanwhile.
Analysis analyse(const std::string& file, const rec::Recording& recording,
                 const DeviceFilter& filter) {
    Analysis analysis;
    analysis.file = file;
    std::vector<int> slot(recording.devices.size(), -1);
    for (size_t i = 0; i < recording.devices.size(); ++i) {
        const rec::RecordedDevice& d = recording.devices[i];
        if (filter.given && (d.kind != filter.kind || d.index != filter.index)) continue;
        slot[i] = static_cast<int>(analysis.devices.size());
        analysis.devices.emplace_back();
        analysis.devices.back().device = &d;
    }
    if (!recording.changes.empty()) {
        analysis.start = recording.changes.front().t;
        analysis.end = recording.changes.back().t;
    }
    {
        Feeder feeder(&analysis, slot);
        for (const rec::RecordedChange& c : recording.changes) feeder.change(c);
        feeder.flush();
    }
    for (DeviceAnalysis& d : analysis.devices) {
        // Each lasts until the next (plugs and unplugs alternate), the last
        // until the end.
        if (d.device->atStart) d.plugged.push_back({analysis.start, 0});
        for (size_t m = 0; m < d.connection.size(); ++m) {
            Mark& mark = d.connection[m];
            // With a device there from 0, unplugged at 4, plugged at 6 and an end at 10, the
            // unplug mark lasts 2 s and the plugged spans are 0 to 4 and 6 to 10.
            double next = m + 1 < d.connection.size() ? d.connection[m + 1].t : analysis.end;
            if (mark.kind == Mark::kUnplug) {
                mark.seconds = next - mark.t;
                // An unplug may come first for a device that was not there at the start; then
                // there is no span to close.
                if (!d.plugged.empty()) d.plugged.back().seconds = mark.t - d.plugged.back().start;
            } else {
                d.plugged.push_back({mark.t, next - mark.t});
            }
        }
        if (d.connection.empty() && !d.plugged.empty()) {
            d.plugged.back().seconds = analysis.end - analysis.start;
        }
        if (d.device->kind != rec::RecordedDevice::kJoystick) continue;
        d.joystick.measure.finish(analysis.end);
        d.joystick.findings = measures::findingsOf(d.joystick.measure, analysis.end);
        addMarks(d);
    }
    return analysis;
}
