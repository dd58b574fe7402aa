#!/bin/sh
# leftovers_test.sh BUILD_DIR: the scripts that start Wine programs in the
# background end each of them by its own id. In a Wine prefix of the test's
# own (so that its session is the scripts' alone): the bench's replay timing
# in its short mode, read through a pipe as a caller would, and the demo in a
# terminal (tmux) ended by Ctrl+C in its view and at two points before it;
# after each, no process of that prefix may be left, the Wine session
# included, within a bound that holds on a busy machine. Also the demo's
# refusals of a recording it cannot show, each with its message.
set -u
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
prefix="$build/leftovers-prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32
server="voveved-leftovers-$$"
tmx() { tmux -L "$server" "$@"; }
scratch=$(mktemp -d)
trap 'tmx kill-server >/dev/null 2>&1; rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The processes of the prefix: every Wine process and the server carry it.
left() {
    for environ in /proc/[0-9]*/environ; do
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$prefix"; then
            pid=${environ#/proc/}
            pid=${pid%/environ}
            echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
        fi
    done
}
# A Wine session ends seconds after its last program: 60 s is the bound.
nothing_left() {
    tries=0
    while [ -n "$(left)" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 120 ] || fail "after $1, still running in the prefix: $(left)"
        sleep 0.5
    done
    echo "$1: nothing left in the prefix"
}

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEDLLOVERRIDES="mscoree,mshtml=" timeout 600 wineboot -u </dev/null >/dev/null 2>&1 ||
        fail "the test's Wine prefix could not be made"
fi
nothing_left "making the prefix"
# A prefix boots the bus driver it holds, and this one is kept across builds:
# it gets this build's, as the build's own prefix does.
drivers="$prefix/drive_c/windows/system32/drivers"
[ ! -f "$drivers/vovejoy.sys" ] || cp "$build/bin/vovejoy.sys" "$drivers/" ||
    fail "the prefix's bus driver could not be replaced"

# The bench's replay timing, a 3 s recording, its output read through a pipe.
# The reader is bounded too: a process left behind may hold the pipe open.
timeout 300 sh "$repo/bench/replay_timing.sh" "$build/bin" 3 2>&1 | timeout 330 cat >"$scratch/timing.out" ||
    fail "the replay timing's output pipe stayed open after it ended: $(left)"
grep -q '^replay of a 3 s recording, timing error' "$scratch/timing.out" ||
    fail "the replay timing did not finish: $(cat "$scratch/timing.out")"
nothing_left "bench/replay_timing.sh"

screen() { tmx capture-pane -p -t demo; }
# The demo in a terminal; the pane keeps its exit code on the screen.
start_demo() {
    tmx new-session -d -s demo -x 100 -y 40 \
        "trap : INT; VOVEVED_BUILD='$build' VOVEVED_WINEPREFIX='$prefix' sh '$repo/scripts/demo-joystick.sh'; echo \"exit=\$?\"; sleep 600"
}
demo_exit() {
    tries=0
    # The shell echoes ^C on the line the exit code is written to.
    until screen | grep -q 'exit=[0-9]'; do
        tries=$((tries + 1))
        [ "$tries" -lt 600 ] || fail "$1: the demo did not end: $(screen)"
        sleep 0.1
    done
    screen | grep -q 'exit=0$' || fail "$1: the demo's exit code is not 0: $(screen)"
    tmx kill-session -t demo
}

start_demo
tries=0
until screen | grep -q 'joystick #0 "Voveved Demo Joystick"'; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "the demo's view never showed its joystick: $(screen)"
    sleep 0.1
done
tmx send-keys -t demo C-c
demo_exit "Ctrl+C in the demo's view"
nothing_left "Ctrl+C in the demo's view"

# Before the view: while it builds, and as soon as its holder runs (it
# installs and plugs next).
holder_up() { left | grep -q 'voveved-virtual-devices.exe hold'; }
for moment in building holder; do
    start_demo
    if [ "$moment" = building ]; then
        sleep 0.3
    else
        tries=0
        until holder_up; do
            tries=$((tries + 1))
            [ "$tries" -lt 600 ] || fail "the demo's holder never started: $(screen)"
            sleep 0.05
        done
    fi
    tmx send-keys -t demo C-c
    demo_exit "Ctrl+C in the demo, $moment"
    nothing_left "Ctrl+C in the demo, $moment"
done

# A recording the demo cannot show is refused with a message, exit code 2.
refused() {
    VOVEVED_BUILD="$build" VOVEVED_WINEPREFIX="$prefix" sh "$repo/scripts/demo-joystick.sh" --replay "$1" \
        </dev/null >"$scratch/refusal.out" 2>&1
    status=$?
    [ "$status" -eq 2 ] && grep -q "$2" "$scratch/refusal.out" ||
        fail "demo --replay $1: exit $status, not 2 with \"$2\": $(cat "$scratch/refusal.out")"
}
refused "$scratch/missing.jsonl" "no recording .*missing.jsonl"
printf '%s\n' \
    '{"event":"recording", "recordingVersion":1, "schemaVersion":1, "version":"1.1.0", "devices":[{"kind":"keyboard", "index":0, "name":"Wine Keyboard"}]}' \
    >"$scratch/keys.jsonl"
refused "$scratch/keys.jsonl" "holds no joystick"
echo "leftovers: every script ended what it started"
