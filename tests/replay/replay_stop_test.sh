#!/bin/sh
# replay_stop_test.sh BIN_DIR: Ctrl+C (SIGINT, as a terminal sends it) ends a
# replay wherever it stands: in a long gap, during --after, and with much
# mouse motion queued; each time the replay exits 130 long before its next
# change, with nothing left plugged. Meanwhile a second replay is refused and
# the joystick carries its recorded non-ASCII name. The bound (10 s, against
# gaps of 60 s) holds on a busy machine; the measured time is printed.
# Runs in the fixture's Wine session.
set -u
bin=$1
cd "$bin" || exit 1
scratch=$(mktemp -d)
replay=""
cleanup() {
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
printf '%s\n{"t":0.1,"event":"axis","kind":"joystick","index":0,"axis":"X","value":5}\n%s\n' \
    "$description" "$later" >"$scratch/gap.jsonl"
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
    sleep 1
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
stop gap "$scratch/gap.jsonl"
stop after "$scratch/gap.jsonl" --after 60
stop motion "$scratch/motion.jsonl"
echo "replay stop: every replay ended at Ctrl+C"
