#!/bin/sh
# plug_race_test.sh BIN_DIR: a plug owns what it plugged. `plug A` raced by
# `unplug all` at delays from 0 to 100 ms, then `plug B`: whatever A made of
# it (listed in time, or told its joystick was unplugged by another
# command), B keeps its joystick, which DirectInput lists alone, and `set`
# reaches it. Then three plugs at once each get a joystick of their own.
# Runs in the fixture's Wine session.
set -u
bin=$1
cd "$bin" || exit 1
scratch=$(mktemp -d)
a=""
cleanup() {
    [ -n "$a" ] && kill "$a" 2>/dev/null
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
fail() {
    echo "plug race: $*" >&2
    exit 1
}
# The joysticks DirectInput lists, by name, one a line.
listed() {
    wine voveved-probe.exe --json </dev/null 2>/dev/null |
        python3 -c 'import json,sys; [print(d["name"]) for d in json.load(sys.stdin)["joysticks"]["devices"]]'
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
only_b() { [ "$(listed | tr -d '\r')" = "Race B" ]; }

for delay in 0 10 20 30 40 50 60 70 80 90 100; do
    wine voveved-virtual-devices.exe plug --name "Race A" </dev/null >"$scratch/a.out" 2>&1 &
    a=$!
    sleep "$(printf '0.%03d' "$delay")"
    devices unplug all >/dev/null || fail "$delay ms: unplug all failed"
    b=$(devices plug --name "Race B" 2>&1 | tr -d '\r') || fail "$delay ms: plug B failed: $b"
    wait "$a"
    code=$?
    a=""
    case "$code" in
    0)
        # A was listed before the unplug, which took it and left its number
        # to B; or after, and it is still plugged beside B.
        id=$(tr -d '\r' <"$scratch/a.out")
        [ "$id" = "$b" ] || devices unplug "$id" >/dev/null 2>&1
        ;;
    1) grep -q "was unplugged by another command" "$scratch/a.out" ||
        fail "$delay ms: A failed otherwise: $(cat "$scratch/a.out")" ;;
    *) fail "$delay ms: A exited $code: $(cat "$scratch/a.out")" ;;
    esac
    until_true "$delay ms: DirectInput does not list B alone: $(listed)" only_b
    [ "$(devices count | tr -d '\r')" = 1 ] || fail "$delay ms: count is not 1 but $(devices count)"
    devices set "$b" --axis X 100 >/dev/null || fail "$delay ms: B's joystick $b cannot be set"
    devices unplug all >/dev/null
    echo "plug race: $delay ms: A exit $code, B kept joystick $b"
done

for n in 1 2 3; do
    wine voveved-virtual-devices.exe plug --name "Race $n" </dev/null >"$scratch/$n.out" 2>&1 &
    eval "p$n=\$!"
done
for n in 1 2 3; do
    eval "wait \$p$n" || fail "plug $n of 3 at once failed: $(cat "$scratch/$n.out")"
done
ids=$(cat "$scratch/1.out" "$scratch/2.out" "$scratch/3.out" | tr -d '\r' | sort -u | wc -l)
[ "$ids" = 3 ] || fail "three plugs at once got $ids ids"
[ "$(devices count | tr -d '\r')" = 3 ] || fail "three plugs at once: count $(devices count)"
three() { [ "$(listed | tr -d '\r' | sort | tr '\n' ,)" = "Race 1,Race 2,Race 3," ]; }
until_true "three plugs at once: DirectInput lists $(listed)" three
echo "plug race: every plug kept its own joystick"
