#!/bin/sh
# lost_output_test.sh BIN_DIR DOCS_DIR: each command that prints, with its
# output on a full device, ends non-zero and says that writing failed; the
# same command with its output kept ends as it always does. Runs in the
# fixture's Wine session.
set -u
bin=$1
docs=$2
cd "$bin" || exit 1
scratch=$(mktemp -d)
cleanup() {
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "lost output: $*" >&2
    exit 1
}
cp "$docs/sample-recording.jsonl" "$scratch/a.jsonl"
# The same recording with its first axis change moved: the two differ.
python3 - "$scratch/a.jsonl" "$scratch/b.jsonl" <<'PY' || fail "cannot write the differing recording"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
for i, line in enumerate(lines):
    record = json.loads(line)
    if record.get("event") == "axis":
        record["value"] = 1 if record["value"] != 1 else 2
        lines[i] = json.dumps(record)
        break
else:
    sys.exit(1)
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
a=$(winepath -w "$scratch/a.jsonl")
b=$(winepath -w "$scratch/b.jsonl")
# check PROGRAM KEPT LOST ARGS...: the exit codes with the output kept and lost.
check() {
    program=$1 kept=$2 lost=$3
    shift 3
    wine "$program" "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
    status=$?
    [ "$status" -eq "$kept" ] || fail "$* ended $status with its output kept, not $kept: $(cat "$scratch/err")"
    [ -s "$scratch/out" ] || fail "$* printed nothing"
    wine "$program" "$@" </dev/null >/dev/full 2>"$scratch/err"
    status=$?
    [ "$status" -eq "$lost" ] || fail "$* ended $status with its output lost, not $lost"
    grep -q "writing the output failed" "$scratch/err" || fail "$* did not say its output was lost: $(cat "$scratch/err")"
    [ "$(grep -c . "$scratch/err")" -eq 1 ] || fail "$* said more than once: $(cat "$scratch/err")"
    echo "lost output: $* ended $status and said so"
}
check voveved-virtual-devices.exe 0 1 --help
check voveved-virtual-devices.exe 0 1 count
check voveved-virtual-devices.exe 0 1 plug --name "Lost output"
check voveved-virtual-devices.exe 0 1 compare "$a" "$a"
check voveved-virtual-devices.exe 1 1 compare "$a" "$b"
check voveved-probe.exe 0 1 --version
check voveved-probe.exe 0 1
check voveved-probe.exe 0 1 analyse "$a"
check voveved-probe.exe 0 1 analyse "$a" --json
# A recording that cannot be written says only that, as a file that cannot
# be opened does.
wine voveved-probe.exe --record /dev/full --seconds 1 </dev/null >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 2 ] || fail "--record onto a full device ended $status, not 2"
[ "$(cat "$scratch/err")" = "voveved-probe: writing /dev/full failed" ] ||
    fail "--record onto a full device said: $(cat "$scratch/err")"
! grep -q "recorded to" "$scratch/out" || fail "--record onto a full device said it recorded: $(cat "$scratch/out")"
echo "lost output: --record onto a full device ended 2 and said so"
# A replay's timing file that cannot be opened ends the replay before it
# plugs (exit 2, where an hour's wait would hold a replay that plugged
# first); one that cannot be written ends 1, saying only that.
timeout 60 wine voveved-virtual-devices.exe replay "$a" --after 3600 --timing "$(winepath -w "$scratch")\\none\\t.jsonl" \
    </dev/null >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -ne 124 ] || fail "replay --timing into no folder still waited to play after a minute"
[ "$status" -eq 2 ] || fail "replay --timing into no folder ended $status, not 2: $(cat "$scratch/err")"
grep -q "cannot write" "$scratch/err" || fail "replay --timing into no folder said: $(cat "$scratch/err")"
wine voveved-virtual-devices.exe replay "$a" --fast --timing /dev/full </dev/null >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "replay --timing onto a full device ended $status, not 1: $(cat "$scratch/err")"
[ "$(tr -d '\r' <"$scratch/err")" = "voveved-virtual-devices: writing /dev/full failed" ] ||
    fail "replay --timing onto a full device said: $(cat "$scratch/err")"
echo "lost output: replay --timing ended 2 unopened and 1 unwritten, and said so"
echo "lost output: every command said so"
