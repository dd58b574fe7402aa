#!/bin/sh
# pattern_interrupt_test.sh BIN_DIR: the demo's pattern ended by Ctrl+C in a
# terminal (tmux), or killed with kill -9 (the bus puts the joystick at rest
# when its handle closes), leaves its joystick at rest: read afterwards, the
# probe's event stream, which writes what differs from rest, writes no
# control. Runs in the fixture's Wine session.
set -u
bin=$1
cd "$bin" || exit 1
server="voveved-pattern-$$"
tmx() { tmux -L "$server" "$@"; }
id=""
cleanup() {
    tmx kill-server >/dev/null 2>&1
    [ -z "$id" ] || wine voveved-virtual-devices.exe unplug "$id" </dev/null >/dev/null 2>&1
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
id=$(wine voveved-virtual-devices.exe plug --name "Voveved Pattern Stick" --buttons 8 --hats 1 </dev/null) ||
    fail "plug failed"
id=$(printf '%s' "$id" | tr -d '\r')
tmx new-session -d -s pattern -x 120 -y 10 \
    "wine voveved-virtual-devices.exe pattern $id 600; echo \"exit=\$?\"; sleep 60"
# The controls the probe's event stream shows away from rest in a second.
moved() {
    wine voveved-probe.exe --events --json --device joystick:0 --seconds 1 </dev/null |
        grep '"event":"\(axis\|pov\|buttonDown\)"'
}
# Under way when it has moved the stick: the events show a control.
under_way() {
    tries=0
    until moved >/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 20 ] || fail "the pattern never moved the joystick"
    done
}
under_way
tmx send-keys -t pattern C-c
tries=0
until tmx capture-pane -p -t pattern | grep -q '^exit='; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "Ctrl+C did not end the pattern: $(tmx capture-pane -p -t pattern)"
    sleep 0.1
done
tmx capture-pane -p -t pattern | grep -q '^exit=130$' ||
    fail "the pattern's exit after Ctrl+C: $(tmx capture-pane -p -t pattern)"
left=$(moved)
[ -z "$left" ] || fail "after Ctrl+C the joystick is not at rest: $left"
echo "pattern: at rest after Ctrl+C"

wine voveved-virtual-devices.exe pattern "$id" 600 </dev/null >/dev/null 2>&1 &
pattern=$!
under_way
kill -9 "$pattern"
wait "$pattern"
# Wine's server closes the killed process's handles: within some seconds on a
# busy machine.
tries=0
while left=$(moved); do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || fail "after kill -9 the joystick is not at rest: $left"
done
echo "pattern: at rest after kill -9"
echo "pattern: at rest after its interrupt"
