#!/bin/sh
# replay_owner_end_test.sh BIN_DIR: a replay that ends hard leaves no input
# held. The replay holds a joystick at X 20000, button 3 down, POV 90, key Q
# and mouse button 0 down, and is ended each way a program ends: kill -9 (as
# a crash ends it: Wine's server closes what the process held), its
# terminal closed (a tmux session killed), Ctrl+C, and a fault no handler
# takes (an access violation in a thread of its own, which fault_child.exe
# starts in it).
# Each time the bus unplugs its joystick (its handle closed with the
# process) and the session's holder lets go of Q and the button, within 10 s
# (a bound for a loaded machine; the holder looks every 0.1 s). Runs in the
# fixture's Wine session, whose holder is the one that lets go. What `key
# down` and `mouse down` press stays down until `up`, or until `end` ends
# the holder.
set -u
bin=$1
cd "$bin" || exit 1
scratch=$(mktemp -d)
replay="" probe=""
server="voveved-owner-$$"
tmx() { tmux -L "$server" "$@"; }
cleanup() {
    tmx kill-server >/dev/null 2>&1
    [ -n "$replay" ] && kill -9 "$replay" 2>/dev/null
    [ -n "$probe" ] && kill "$probe" 2>/dev/null
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    wine voveved-virtual-devices.exe key up Q </dev/null >/dev/null 2>&1
    wine voveved-virtual-devices.exe mouse up 0 </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
fail() {
    echo "replay owner end: $*" >&2
    cat "$scratch/out" "$scratch/events.jsonl" >&2 2>/dev/null
    exit 1
}

{
    echo '{"event":"recording","recordingVersion":2,"devices":[{"kind":"joystick","index":0,"name":"Owner Stick","counts":{"axes":2,"buttons":4,"povs":1}},{"kind":"keyboard","index":0,"name":"Keyboard"},{"kind":"mouse","index":0,"name":"Mouse"}]}'
    echo '{"t":0.1,"event":"axis","kind":"joystick","index":0,"axis":"X","value":20000}'
    echo '{"t":0.1,"event":"buttonDown","kind":"joystick","index":0,"button":3}'
    echo '{"t":0.1,"event":"pov","kind":"joystick","index":0,"pov":0,"value":90}'
    # Keys and buttons well after the plug: input sent while the probe's
    # DirectInput takes in a new joystick can miss its hooks.
    echo '{"t":2,"event":"keyDown","kind":"keyboard","index":0,"position":26,"key":"Q"}'
    echo '{"t":2,"event":"buttonDown","kind":"mouse","index":0,"button":0}'
    echo '{"t":600,"event":"axis","kind":"joystick","index":0,"axis":"X","value":0}'
} >"$scratch/held.jsonl"

# What the probe's event stream, started before the replay, saw last of Q
# and the mouse's first button: "Q button" while both are down. (A probe
# started later would not know: DirectInput's keyboard learns of keys from
# the presses it sees.)
held() {
    python3 - "$scratch/events.jsonl" <<'PY'
import json, sys
q = button = False
for line in open(sys.argv[1]):
    try:
        e = json.loads(line)
    except ValueError:
        continue  # a line the probe is still writing
    if e.get("kind") == "keyboard" and e.get("position") == 26:
        q = e["event"] == "keyDown"
    if e.get("kind") == "mouse" and e.get("button") == 0:
        button = e["event"] == "buttonDown"
print("Q" if q else "-", "button" if button else "-")
PY
}
# until WHAT COMMAND...: waits up to 10 s for COMMAND to succeed.
until_true() {
    what=$1
    shift
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
plugged() { [ "$(devices count | tr -d '\r')" = "$1" ]; }
holding() { [ "$(held)" = "Q button" ]; }
released() { [ "$(held)" = "- -" ]; }

# end WAY: starts the replay, waits until everything is held, ends it so.
end_replay() {
    way=$1
    wine voveved-probe.exe --events --json --seconds 60 </dev/null >"$scratch/events.jsonl" 2>/dev/null &
    probe=$!
    until_true "$way: the probe's event stream did not start" test -s "$scratch/events.jsonl"
    if [ "$way" = terminal ]; then
        tmx new-session -d -s replay -x 100 -y 20 \
            "wine voveved-virtual-devices.exe replay '$scratch/held.jsonl' >'$scratch/out' 2>&1"
    elif [ "$way" = fault ]; then
        # A line on the fifo makes the replay crash.
        rm -f "$scratch/go"
        mkfifo "$scratch/go"
        wine fault_child.exe voveved-virtual-devices.exe replay "$scratch/held.jsonl" \
            <"$scratch/go" >"$scratch/out" 2>&1 &
        replay=$!
        exec 3>"$scratch/go"
    else
        wine voveved-virtual-devices.exe replay "$scratch/held.jsonl" </dev/null >"$scratch/out" 2>&1 &
        replay=$!
    fi
    until_true "$way: the replay plugged nothing (its output in the next line)" plugged 1
    until_true "$way: the replay never held Q and the button" holding
    case "$way" in
    kill) kill -9 "$replay" ;;
    fault) echo go >&3 && exec 3>&- ;;
    ctrl-c) kill -INT "$replay" ;;
    terminal) tmx kill-session -t replay ;;
    esac
    if [ -n "$replay" ]; then
        until_true "$way: the replay did not end" eval '! kill -0 "$replay" 2>/dev/null'
        wait "$replay"
    fi
    replay=""
    until_true "$way: the replay's joystick is left plugged" plugged 0
    until_true "$way: the replay left input held (Q, the button)" released
    kill -INT "$probe"
    wait "$probe"
    probe=""
    echo "replay owner end: $way: nothing plugged or held"
}

for way in kill terminal ctrl-c fault; do end_replay "$way"; done
grep -q "ended with 0xC0000005" "$scratch/out" || fail "fault: the replay did not die of its fault: $(cat "$scratch/out")"

# What `key down` and `mouse down` press is the session's: the holder leaves
# it down after the command ends (for its ten looks of a second), until `up`.
wine voveved-probe.exe --events --json --seconds 60 </dev/null >"$scratch/events.jsonl" 2>/dev/null &
probe=$!
until_true "down: the probe's event stream did not start" test -s "$scratch/events.jsonl"
devices key down Q && devices mouse down 0 || fail "down: key down or mouse down failed"
until_true "down: Q and the button never showed down" holding
sleep 1
holding || fail "down: the holder let go of what key down and mouse down pressed: $(held)"
devices key up Q && devices mouse up 0 || fail "down: key up or mouse up failed"
until_true "down: Q and the button stayed down after up" released
echo "replay owner end: key down and mouse down stay down until up"
# ... or until the session's holder ends: `end` lets go of them while the
# session goes on (the probe holds it); `install` then holds it again for
# the tests after.
devices key down Q && devices mouse down 0 || fail "end: key down or mouse down failed"
until_true "end: Q and the button never showed down" holding
devices end >/dev/null || fail "end failed"
until_true "end: Q and the button stayed down after end" released
# The holder it starts must not keep this test's output open.
devices install >/dev/null 2>&1 || fail "install after end failed"
kill -INT "$probe"
wait "$probe"
probe=""
echo "replay owner end: end lets go of what key down and mouse down pressed"
echo "replay owner end: every way of ending let go of everything"
