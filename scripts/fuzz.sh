#!/bin/sh
# Builds the fuzzers natively (clang's libFuzzer with the address and
# undefined behaviour sanitizers) and runs each for a third of SECONDS: the
# recording reader's, over its corpus in tests/fuzz/corpus/recording and the
# tests' recordings, the mouse motion planner's, over
# tests/fuzz/corpus/motion, and the probe's argument reader's, over
# tests/fuzz/corpus/arguments; what they find new is kept in build-fuzz/.
# Each runs its whole time even when another found something. A crash, a
# hang or a sanitizer finding is saved to build-fuzz/findings/NAME/ (the
# input and the fuzzer's log) and fails the script once every fuzzer has
# run; add the input to the harness's corpus when the fault is fixed, so
# that the suite's corpus tests (ctest -L fuzz) keep it.
# Usage: scripts/fuzz.sh [SECONDS]   (30 by default; the docs give a long run)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
out=build-fuzz
mkdir -p "$out/nlohmann-include"
ln -sfn /usr/include/nlohmann "$out/nlohmann-include/nlohmann"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Wall -Wextra -Werror"
clang++ $flags -DVOVEVED_API= -D__cdecl= -Iinclude -Itools -Itools/virtual_devices/tool -Itests/fuzz/stubs \
    -isystem "$out/nlohmann-include" tests/fuzz/recording_fuzzer.cpp tools/recording/recording_reader.cpp \
    tools/recording/line_fields.cpp tools/recording/flat_line.cpp \
    tools/virtual_devices/tool/recorded_name.cpp -o "$out/recording_fuzzer"
clang++ $flags -Itools/virtual_devices/tool tests/fuzz/motion_fuzzer.cpp \
    tools/virtual_devices/tool/motion_steps.cpp -o "$out/motion_fuzzer"
clang++ $flags -DVOVEVED_API= -D__cdecl= -Iinclude -Itools/probe tests/fuzz/arguments_fuzzer.cpp \
    tools/probe/command/arguments.cpp -o "$out/arguments_fuzzer"
clang++ $flags -DVOVEVED_API= -D__cdecl= -Iinclude -Itools/virtual_devices/tool -Itools/virtual_devices/driver \
    tests/fuzz/devices_arguments_fuzzer.cpp tools/virtual_devices/tool/devices_arguments.cpp \
    tools/virtual_devices/tool/joystick_layout.cpp -o "$out/devices_arguments_fuzzer"
third=$(((seconds + 2) / 3))
found=""
# run NAME OPTIONS SEEDS: one fuzzer for a third of the time; what it finds new
# goes to the first corpus folder, build-fuzz/NAME-corpus, never to the tree's.
# A finding does not stop it: libFuzzer goes on after each (-fork), until its
# time is up.
run() {
    name=$1 options=$2 seeds=$3
    findings="$out/findings/$name"
    mkdir -p "$out/$name-corpus" "$findings"
    rm -f "$findings"/*
    status=0
    # shellcheck disable=SC2086 # options and seeds are lists
    "$out/${name}_fuzzer" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$third" -timeout=5 -print_final_stats=1 -artifact_prefix="$findings/" \
        $options "$out/$name-corpus" $seeds >"$out/$name.log" 2>&1 || status=$?
    if [ -n "$(ls "$findings")" ] || [ "$status" -ne 0 ]; then
        cp "$out/$name.log" "$findings/$name.log"
        grep -m 5 -E "^==[0-9]+==ERROR|runtime error|deadly signal|ALARM|Test unit written" "$out/$name.log"
        echo "fuzz: $name: a finding, saved in $findings/"
        found="$found $name"
        return
    fi
    echo "fuzz: $name: $(sed -n 's/^#\([0-9]*\):.*/\1/p' "$out/$name.log" | tail -1) runs, no finding"
}
run recording -dict=tests/fuzz/recording.dict "tests/fuzz/corpus/recording tests/replay/recordings"
run motion "" tests/fuzz/corpus/motion
# An argument list is short: short inputs keep the mutations on its options.
run arguments "-dict=tests/fuzz/arguments.dict -max_len=256" tests/fuzz/corpus/arguments
# The virtual devices' argument reader, over tests/fuzz/corpus/devices_arguments:
# its words are the harness's own, so no dictionary.
run devices_arguments "-max_len=256" tests/fuzz/corpus/devices_arguments
if [ -n "$found" ]; then
    echo "fuzz: findings in$found (see $out/findings/)"
    exit 1
fi
echo "fuzz: no finding in $seconds s"
