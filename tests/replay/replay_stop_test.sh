#!/bin/sh
# replay_stop_test.sh BIN_DIR: Ctrl+C (SIGINT, as a terminal sends it) ends
# a replay wherever it stands: in a gap to the format's latest time at the
# slowest speed (waited without spinning: under 0.4 s of CPU in 2 s), during
# --after, and with much mouse motion queued; each time the replay exits 130
# long before its next change, with nothing left plugged. Meanwhile a second
# replay is refused and the joystick carries its recorded non-ASCII name.
# Last, Ctrl+C typed in a terminal (tmux): the progress line shows where the
# replay stopped, not the end, and a short replay's the end. The bound (10
# s, against gaps of 60 s and more) holds on a busy machine; the measured
# time is printed. Runs in the fixture's Wine session.
set -u
bin=$1
cd "$bin" || exit 1
scratch=$(mktemp -d)
replay=""
server="voveved-replay-$$"
tmx() { tmux -L "$server" "$@"; }
cleanup() {
    tmx kill-server >/dev/null 2>&1
    [ -n "$replay" ] && kill "$replay" 2>/dev/null
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
fail() {
    echo "replay stop: $*" >&2
    exit 1
}
now_ms() { date +%s%3N; }

description='{"event":"recording","recordingVersion":2,"devices":[{"kind":"joystick","index":0,"name":"Manette \u00C9","counts":{"axes":2,"buttons":2,"povs":0}},{"kind":"mouse","index":0,"name":"Mouse"}]}'
later='{"t":60,"event":"axis","kind":"joystick","index":0,"axis":"X","value":9}'
first='{"t":0.1,"event":"axis","kind":"joystick","index":0,"axis":"X","value":5}'
printf '%s\n%s\n%s\n' "$description" "$first" "$later" >"$scratch/after.jsonl"
printf '%s\n%s\n%s\n' "$description" "$first" \
    '{"t":1000000,"event":"axis","kind":"joystick","index":0,"axis":"X","value":9}' >"$scratch/gap.jsonl"
{
    echo "$description"
    for i in $(seq 1 20); do echo "{\"t\":0.1,\"event\":\"motion\",\"kind\":\"mouse\",\"index\":0,\"dx\":100000,\"dy\":-100000}"; done
    echo "$later"
} >"$scratch/motion.jsonl"

# stop CASE FILE [OPTIONS]: starts the replay, waits for its joystick, sends
# SIGINT and checks how it ended.
stop() {
    name=$1 file=$2
    shift 2
    wine voveved-virtual-devices.exe replay "$file" "$@" </dev/null >"$scratch/out" 2>&1 &
    replay=$!
    for _ in $(seq 1 200); do
        [ "$(devices count | tr -d '\r')" = 1 ] && break
        sleep 0.1
    done
    [ "$(devices count | tr -d '\r')" = 1 ] || fail "$name: the replay plugged nothing: $(cat "$scratch/out")"
    ticks() { awk '{print $14 + $15}' "/proc/$replay/stat"; }
    before=$(ticks)
    sleep 2
    spent=$(($(ticks) - before))
    # Sending motion is work; a gap and --after are waits.
    [ "$name" = motion ] || [ "$spent" -lt 40 ] ||
        fail "$name: the replay spent $spent CPU ticks in 2 s of waiting"
    if [ "$name" = gap ]; then
        wine voveved-probe.exe --json </dev/null >"$scratch/listing.json" 2>&1
        grep -q '"Manette \\u00C9"' "$scratch/listing.json" ||
            fail "the joystick is not named as recorded: $(grep -i manette "$scratch/listing.json")"
        devices replay "$file" >"$scratch/second" 2>&1 && fail "a second replay ran beside the first"
        grep -q "another replay is running" "$scratch/second" || fail "second replay: $(cat "$scratch/second")"
    fi
    start=$(now_ms)
    kill -INT "$replay"
    wait "$replay"
    code=$?
    took=$(($(now_ms) - start))
    replay=""
    [ "$code" = 130 ] || fail "$name: exit $code after SIGINT: $(cat "$scratch/out")"
    [ "$took" -lt 10000 ] || fail "$name: the replay took $took ms to stop"
    [ "$(devices count | tr -d '\r')" = 0 ] || fail "$name: a joystick is left plugged"
    echo "replay stop: $name: exit 130 after $took ms, nothing plugged"
}
stop gap "$scratch/gap.jsonl" --speed 0.01
stop after "$scratch/after.jsonl" --after 60
stop motion "$scratch/motion.jsonl"

# In a terminal, stopped by the Ctrl+C typed there; the pane's shell
# outlives it to say how it ended.
tmx new-session -d -s replay -x 100 -y 10 \
    "trap : INT; cd '$bin'; exec 3<&0; wine voveved-virtual-devices.exe replay '$scratch/after.jsonl' <&3 & p=\$!; wait \$p; s=\$?; while kill -0 \$p 2>/dev/null; do wait \$p; s=\$?; done; echo \"exit=\$s\"; sleep 60"
screen() { tmx capture-pane -p -t replay; }
for _ in $(seq 1 200); do
    screen | grep -q "1 / 2 changes" && break
    sleep 0.1
done
screen | grep -q "1 / 2 changes" || fail "terminal: no progress line: $(screen)"
tmx send-keys -t replay C-c
for _ in $(seq 1 100); do
    screen | grep -q "exit=" && break
    sleep 0.1
done
screen | grep -q "exit=130" || fail "terminal: Ctrl+C did not end the replay with 130: $(screen)"
progress=$(screen | grep "changes" | tail -n 1)
case "$progress" in
*"60.0 / 60.0 s"* | *"2 / 2 changes"* | *" 0 / 2 changes"*) fail "terminal: the progress line claims the end: $progress" ;;
esac
echo "replay stop: terminal: $(echo "$progress" | tr -s ' ')"
[ "$(devices count | tr -d '\r')" = 0 ] || fail "terminal: a joystick is left plugged"
tmx kill-session -t replay

# A replay over before its progress line was first due still ends with it,
# showing the end.
printf '%s\n%s\n%s\n' "$description" "$first" \
    '{"t":0.2,"event":"axis","kind":"joystick","index":0,"axis":"X","value":9}' >"$scratch/short.jsonl"
tmx new-session -d -s short -x 100 -y 10 \
    "cd '$bin'; wine voveved-virtual-devices.exe replay '$scratch/short.jsonl'; echo \"exit=\$?\"; sleep 60"
for _ in $(seq 1 200); do
    tmx capture-pane -p -t short | grep -q "exit=" && break
    sleep 0.1
done
tmx capture-pane -p -t short | grep -q "0.2 / 0.2 s  2 / 2 changes" ||
    fail "short: the progress line does not show the end: $(tmx capture-pane -p -t short)"
echo "replay stop: every replay ended at Ctrl+C"
