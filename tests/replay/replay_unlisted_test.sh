#!/bin/sh
# replay_unlisted_test.sh BIN_DIR: the replay plays its first change only
# once DirectInput lists the joystick it plugged. Under the simulated
# DirectInput, which lists none of the bus's joysticks, it gives up after its
# wait (exit 1, saying so) with no moment played and nothing left plugged.
# Runs in the fixture's Wine session.
set -u
bin=$1
cd "$bin" || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "replay unlisted: $*" >&2
    exit 1
}
printf '%s\n%s\n' \
    '{"event":"recording","recordingVersion":2,"devices":[{"kind":"joystick","index":0,"name":"Unlisted Stick","counts":{"axes":2,"buttons":2,"povs":0}}]}' \
    '{"t":0,"event":"axis","kind":"joystick","index":0,"axis":"X","value":5}' >"$scratch/recording.jsonl"
# Its wait ends after 5 s; the bound leaves room for a busy machine.
WINEDLLOVERRIDES="dinput=n;mscoree,mshtml=" timeout 60 wine voveved-virtual-devices.exe replay \
    "$scratch/recording.jsonl" --timing "$scratch/timing.jsonl" </dev/null >"$scratch/out" 2>&1
code=$?
[ "$code" = 124 ] && fail "the replay still ran after 60 s"
[ "$code" = 1 ] || fail "the replay exited $code, not 1: $(cat "$scratch/out")"
grep -q "plugged but DirectInput does not list them" "$scratch/out" ||
    fail "the replay did not say why: $(cat "$scratch/out")"
[ -s "$scratch/timing.jsonl" ] && fail "the replay played before the listing: $(cat "$scratch/timing.jsonl")"
[ "$(wine voveved-virtual-devices.exe count </dev/null | tr -d '\r')" = 0 ] ||
    fail "the replay left a joystick plugged"
echo "replay unlisted: nothing played before the listing"
