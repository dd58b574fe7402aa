#!/bin/sh
# Builds the fuzzers natively (clang's libFuzzer with the address and
# undefined behaviour sanitizers) and runs each for a third of SECONDS: the
# recording reader's, over its corpus in tests/fuzz/corpus/recording and the
# tests' recordings, the mouse motion planner's, and the probe's argument
# reader's, over tests/fuzz/corpus/arguments; what they find new is kept in
# build-fuzz/. A crash, a hang or a sanitizer finding fails, with the input
# that caused it written to build-fuzz/.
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
    tools/virtual_devices/tool/recorded_name.cpp -o "$out/recording_fuzzer"
clang++ $flags -Itools/virtual_devices/tool tests/fuzz/motion_fuzzer.cpp \
    tools/virtual_devices/tool/motion_steps.cpp -o "$out/motion_fuzzer"
clang++ $flags -DVOVEVED_API= -D__cdecl= -Iinclude -Itools/probe tests/fuzz/arguments_fuzzer.cpp \
    tools/probe/command/arguments.cpp -o "$out/arguments_fuzzer"
third=$(((seconds + 2) / 3))
# run NAME OPTIONS SEEDS: one fuzzer for a third of the time; what it finds new
# goes to the first corpus folder, build-fuzz/NAME-corpus, never to the tree's.
run() {
    name=$1 options=$2 seeds=$3
    mkdir -p "$out/$name-corpus"
    # shellcheck disable=SC2086 # options and seeds are lists
    "$out/${name}_fuzzer" -max_total_time="$third" -timeout=5 -print_final_stats=1 -artifact_prefix="$out/" \
        $options "$out/$name-corpus" $seeds >"$out/$name.log" 2>&1 || {
        tail -40 "$out/$name.log"
        echo "fuzz: $name: a finding, see $out/$name.log"
        exit 1
    }
    echo "fuzz: $name: $(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log") runs, no finding"
}
run recording -dict=tests/fuzz/recording.dict "tests/fuzz/corpus/recording tests/replay/recordings"
run motion "" ""
# An argument list is short: short inputs keep the mutations on its options.
run arguments "-dict=tests/fuzz/arguments.dict -max_len=256" tests/fuzz/corpus/arguments
echo "fuzz: no finding in $seconds s"
