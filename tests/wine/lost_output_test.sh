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
# check KEPT LOST ARGS...: the exit codes with the output kept and lost.
check() {
    kept=$1 lost=$2
    shift 2
    wine voveved-virtual-devices.exe "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
    status=$?
    [ "$status" -eq "$kept" ] || fail "$* ended $status with its output kept, not $kept: $(cat "$scratch/err")"
    [ -s "$scratch/out" ] || fail "$* printed nothing"
    wine voveved-virtual-devices.exe "$@" </dev/null >/dev/full 2>"$scratch/err"
    status=$?
    [ "$status" -eq "$lost" ] || fail "$* ended $status with its output lost, not $lost"
    grep -q "writing the output failed" "$scratch/err" || fail "$* did not say its output was lost: $(cat "$scratch/err")"
    [ "$(grep -c . "$scratch/err")" -eq 1 ] || fail "$* said more than once: $(cat "$scratch/err")"
    echo "lost output: $* ended $status and said so"
}
check 0 1 --help
check 0 1 count
check 0 1 plug --name "Lost output"
check 0 1 compare "$a" "$a"
check 1 1 compare "$a" "$b"
echo "lost output: every command said so"
