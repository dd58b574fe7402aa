#!/bin/sh
# The live view in a real terminal: tmux runs voveved-probe.exe --watch under
# Wine at several sizes and reads the screen back. The frame must be redrawn
# in place (the title stays on the first row, nothing scrolls into history)
# at about 30 frames a second, no line may wrap, and q, Esc, Ctrl+C and
# SIGTERM must each end it with the terminal usable (cursor shown). A virtual
# joystick held off centre shows as a dot beside its box's centre and its
# drift once it has rested; unplugged while watched it shows as unplugged
# and, plugged back, is read again; one plugged later is shown too, Tab
# switching between the two. At 80x24, 100x30 and 120x40 a stick resting
# off centre, then moved round, then let go keeps its box with no blank row
# between the parts drawn, and its rest's words only while it rests. Ctrl+C
# ends the event stream with its closing lines on lines of their own, and a
# recording as a user ends it, with a file that replays.
# Usage: watch_tty_test.sh BIN_DIR
set -eu
bin=$1
server="voveved-tty-$$"
tmx() { tmux -L "$server" "$@"; }
trap 'tmx kill-server >/dev/null 2>&1 || true' EXIT

screen() { tmx capture-pane -p -t view; }
fail() {
    echo "FAIL ($size): $*"
    screen || true
    exit 1
}
# Waits up to 20 s for the screen to hold text.
wait_for() {
    tries=0
    until screen | grep -q -- "$1"; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || fail "no \"$1\" on the screen"
        sleep 0.1
    done
}
frame_number() { screen | sed -n '1s/.* frame \([0-9]*\).*/\1/p'; }

# The probe runs in the background of the pane's shell, so that its process id
# is known; it keeps the terminal as stdin (a background job gets /dev/null).
# Ctrl+C reaches the shell too (as SIGINT), which must outlive it.
check_size() {
    width=$1 height=$2 ending=$3
    size="${width}x${height}, $ending"
    tmx new-session -d -s view -x "$width" -y "$height" \
        "trap : INT; cd '$bin'; exec 3<&0; wine voveved-probe.exe --watch <&3 & p=\$!; echo \$p >'$bin/tty-probe.pid'; wait \$p; s=\$?; while kill -0 \$p 2>/dev/null; do wait \$p; s=\$?; done; echo \"exit=\$s\"; sleep 60"
    wait_for '^voveved-probe live'
    wait_for 'keyboard #0 "Wine Keyboard"'
    first=$(frame_number)
    sleep 2
    screen | head -n 1 | grep -q '^voveved-probe live' || fail "the title left the first row"
    [ "$(tmx display -p -t view '#{history_size}')" = 0 ] || fail "frames scrolled"
    # The rate the title shows, and where the frame number fits, the count.
    shown=$(screen | sed -n '1s/.*  \([0-9]*\)\.[0-9] fps.*/\1/p')
    [ -n "$shown" ] && [ "$shown" -ge 25 ] && [ "$shown" -le 35 ] || fail "the title shows \"$shown\" fps"
    second=$(frame_number)
    if [ -n "$first" ] && [ -n "$second" ]; then
        rate=$(((second - first) / 2))
        [ "$rate" -ge 25 ] && [ "$rate" -le 35 ] || fail "$rate frames a second"
    fi
    echo "$size: $shown frames a second"
    # Joined, a wrapped line would be longer than the window.
    long=$(tmx capture-pane -p -J -t view | awk -v w="$width" 'length($0) > w' | head -n 1)
    [ -z "$long" ] || fail "a line wraps: $long"
    screen | grep -q 'motion' || fail "no mouse line"

    case $ending in
        # Both keys in one read: each counts.
        q) tmx send-keys -t view Tab q ;;
        Escape) tmx send-keys -t view Escape ;;
        Ctrl+C) tmx send-keys -t view C-c ;;
        SIGTERM) kill -TERM "$(cat "$bin/tty-probe.pid")" ;;
    esac
    wait_for '^exit='
    if [ "$ending" = SIGTERM ]; then
        # Wine ends the process outright; there is nothing to give back.
        screen | grep -q '^exit=143' || fail "not ended by the signal"
    else
        screen | grep -q '^exit=0' || fail "exit code"
        screen | grep -q '^closeAllDevice() -> 0 kInputOk' || fail "devices not closed"
        screen | grep -q '^result: every call worked' || fail "no result line"
    fi
    [ "$(tmx display -p -t view '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
    tmx kill-session -t view
    rm -f "$bin/tty-probe.pid"
    echo "$size: ok"
}

# A session that outlives the others keeps the server up between sizes.
tmx new-session -d -s keep "sleep 600"
check_size 120 40 q
check_size 80 24 Escape
check_size 40 15 Ctrl+C
check_size 40 20 SIGTERM

# Devices that come and go, on the virtual joystick bus.
size="120x40, replug"
joystick() { (cd "$bin" && wine voveved-virtual-devices.exe "$@" </dev/null); }
joystick unplug all
first=$(joystick plug --name "Tty Stick" | tr -d '\r')
tmx new-session -d -s view -x 120 -y 40 \
    "cd '$bin'; wine voveved-probe.exe --watch; echo \"exit=\$?\"; sleep 60"
wait_for 'joystick #0 "Tty Stick"'
wait_for '^  X  \['
# Pushed and let go off centre, the stick rests there: its dot beside the
# box's centre, its drift named with the threshold once it has rested a
# second. (A step smaller than the rest band would belong to the rest.)
joystick set "$first" --axis X 20000 >/dev/null
wait_for '^  X  \[.*\]  20000\( \|$\)'
joystick set "$first" --axis X 1800 >/dev/null
wait_for '^    drift: X rests at 1800, 5\.5 % of half its range off centre, beyond 2 %$'
screen | grep -q '  +-X/Y-*+  +-Rx/Ry-*+$' || fail "no stick boxes"
screen | grep -q '  |[ .]*+@[ .]*|  |[ .]*@[ .]*|$' || fail "the dot is not right of the centre"
screen | grep -q '^    Y rests at 0, 0\.0 % of half its range' || fail "no rest of Y"
screen | grep -q '^  X/Y: move the stick round its edge' || fail "no gate hint"
echo "$size: the stick's drift shown"
joystick unplug "$first"
wait_for '^  unplugged: shown again when it is back'
screen | grep -q 'keyboard #0 "Wine Keyboard"' || fail "the keyboard left the view"
joystick plug --name "Tty Stick" >/dev/null
joystick plug --name "Second Stick" >/dev/null
# Two joysticks with their sticks do not fit together: one device at a time,
# Tab to the next, each joystick once. DirectInput's order, and with it the indices, need not
# follow the plugging.
wait_for 'device 1/4  Tab/arrows switch'
rm -f "$bin/tty-sticks.txt"
for shown in 1 2 3 4; do
    wait_for "device $shown/4"
    screen | grep -q 'unplugged' && fail "the joystick plugged back is not read"
    screen | grep -q 'getJoystickState' && fail "a failed read shows"
    screen | sed -n 's/^joystick #[01] "\(.*\)"$/\1/p' >>"$bin/tty-sticks.txt"
    tmx send-keys -t view Tab
done
[ "$(sort "$bin/tty-sticks.txt" | tr '\n' ' ')" = "Second Stick Tty Stick " ] ||
    fail "Tab does not show both joysticks: $(cat "$bin/tty-sticks.txt")"
rm -f "$bin/tty-sticks.txt"
tmx send-keys -t view q
wait_for '^exit='
screen | grep -q '^exit=0' || fail "exit code"
screen | grep -q '^closeObject(0, 1) -> 0 kInputOk' || fail "both joysticks not closed"
joystick unplug all
tmx kill-session -t view
echo "$size: ok"

# The sticks at the sizes terminals come in, watching every device and one
# joystick: a stick left off centre rests there, then moved round it does
# not, and let go at the centre it rests again. The box stays on the screen,
# no row is blank between the parts drawn, and the rest's words are on only
# while the stick rests.
# Fails unless the frame has a stick box with rows inside and no blank row
# above its last line.
check_sticks_frame() {
    # Z/Rz, moved with the others, may have a box of its own after them.
    screen | grep -q '+-X/Y-*+  +-Rx/Ry-*+' || fail "no stick boxes: $1"
    [ "$(screen | grep -c '|[ .+@]*|  |[ .+@]*|')" -ge 3 ] || fail "no rows inside the boxes: $1"
    screen | awk 'NF { if (blank) bad = 1; seen = 1 } !NF && seen { blank = 1 } END { exit bad }' ||
        fail "a blank row between the parts drawn: $1"
}
# switching: whether the resting stick's frame is too much for the window
# with every device, so that one is shown at a time.
check_sticks() {
    width=$1 height=$2 device=$3 switching=$4
    size="${width}x${height}, sticks, ${device:-every device}"
    # Fewer buttons than the default, as a gamepad has.
    id=$(joystick plug --name "Round Stick" --buttons 12 | tr -d '\r')
    tmx new-session -d -s view -x "$width" -y "$height" \
        "cd '$bin'; wine voveved-probe.exe --watch $device; echo \"exit=\$?\"; sleep 60"
    wait_for 'joystick #0 "Round Stick"'
    joystick set "$id" --axis X 1800 >/dev/null
    wait_for '^    drift: X rests at 1800, 5\.5 % of half its range off centre, beyond 2 %$'
    check_sticks_frame "resting off centre"
    long=$(tmx capture-pane -p -J -t view | awk -v w="$width" 'length($0) > w' | head -n 1)
    [ -z "$long" ] || fail "a line wraps: $long"
    if [ "$switching" = no ]; then
        screen | grep -q 'keyboard #0 "Wine Keyboard"' || fail "not every device shown"
        screen | grep -q 'Tab/arrows switch' && fail "a note on switching with every device shown"
    elif [ -z "$device" ]; then
        # Not everything fits: Tab shows the next device, p the one before.
        screen | grep -q 'device 1/3  Tab/arrows switch' || fail "no note on switching"
        tmx send-keys -t view Tab
        wait_for 'keyboard #0 "Wine Keyboard"'
        screen | grep -q 'joystick #0' && fail "Tab did not switch"
        tmx send-keys -t view p
        wait_for 'joystick #0 "Round Stick"'
    fi
    # Moved round: the rest's words go, and stay gone while it moves.
    joystick pattern "$id" 5 >/dev/null &
    moving=$!
    tries=0
    while screen | grep -q 'rests at'; do
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || fail "the rest's words stay while the stick moves"
        sleep 0.1
    done
    wait_for '^  X/Y: leave the stick alone for 1 s to measure its rest'
    while kill -0 "$moving" 2>/dev/null; do
        ! screen | grep -q 'rests at' || fail "the rest's words came back while the stick moves"
        check_sticks_frame "moving"
        sleep 0.2
    done
    wait "$moving" || fail "the pattern failed"
    # Let go at the centre: it rests there.
    wait_for '^    X rests at 0, 0\.0 % of half its range'
    check_sticks_frame "let go"
    tmx send-keys -t view q
    wait_for '^exit='
    screen | grep -q '^exit=0' || fail "exit code"
    tmx kill-session -t view
    joystick unplug all
    echo "$size: ok"
}
check_sticks 80 24 "" yes
check_sticks 80 24 "--device joystick:0" -
check_sticks 100 30 "" no
check_sticks 120 40 "" no

# The event stream ended by Ctrl+C: the terminal echoes ^C, and the closing
# lines start on a line of their own.
size="120x40, events Ctrl+C"
tmx new-session -d -s view -x 120 -y 40 \
    "trap : INT; cd '$bin'; wine voveved-probe.exe --events --device keyboard:0; echo \"exit=\$?\"; sleep 60"
wait_for 'events from'
wait_for 'keyboard #0 "Wine Keyboard": openDevice(1, 0) -> 0 kInputOk'
tmx send-keys -t view C-c
wait_for '^exit='
screen | grep -q '^closeObject(1, 0) -> 0 kInputOk' || fail "the closing lines do not start a line"
tmx kill-session -t view
echo "$size: ok"

# A recording ended by Ctrl+C, as a bug report's user ends one: the terminal
# gets its closing line on a line of its own, the file no empty line, and the
# replay takes the file.
size="120x40, record Ctrl+C"
recording="$bin/tty-recording.jsonl"
rm -f "$recording"
id=$(joystick plug --name "Record Stick" | tr -d '\r')
tmx new-session -d -s view -x 120 -y 40 \
    "trap : INT; cd '$bin'; wine voveved-probe.exe --record tty-recording.jsonl --device joystick:0; echo \"exit=\$?\"; sleep 60"
wait_for 'recording 1 device to tty-recording.jsonl (Ctrl+C ends)'
joystick set "$id" --axis X 12000 --button 2 down
tries=0
until grep -q '"value":12000' "$recording" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "the change never reached the file"
    sleep 0.1
done
tmx send-keys -t view C-c
wait_for '^exit='
screen | grep -q '^exit=0' || fail "exit code"
screen | grep -q '^voveved-probe: recorded to tty-recording.jsonl$' || fail "the closing line does not start a line"
! grep -q '^$' "$recording" || fail "an empty line in the recording: $(cat "$recording")"
tail -n 1 "$recording" | grep -q '"event":"end"' || fail "the recording does not end with its end line"
tmx kill-session -t view
joystick unplug all
joystick replay "$recording" --fast >/dev/null || fail "the recording does not replay: $(joystick replay "$recording" --fast 2>&1)"
rm -f "$recording"
echo "$size: ok"
