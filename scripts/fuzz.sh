#!/bin/sh
# Builds the recording reader's fuzzer natively (clang's libFuzzer with the
# address and undefined behaviour sanitizers) and runs it over the corpus
# in tests/fuzz/corpus and the tests' recordings; what it finds new is kept
# in build-fuzz/corpus. A crash or sanitizer finding fails, with the input
# that caused it written to build-fuzz/.
# Usage: scripts/fuzz.sh [SECONDS]   (30 by default; the docs give a long run)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
out=build-fuzz
mkdir -p "$out/corpus" "$out/nlohmann-include"
ln -sfn /usr/include/nlohmann "$out/nlohmann-include/nlohmann"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Wall -Wextra -Werror -DVOVEVED_API= -D__cdecl= \
    -Iinclude -Itools -Itools/virtual_devices/tool -Itests/fuzz/stubs -isystem "$out/nlohmann-include" \
    tests/fuzz/recording_fuzzer.cpp tools/recording/recording_reader.cpp \
    tools/virtual_devices/tool/recorded_name.cpp -o "$out/recording_fuzzer"
"$out/recording_fuzzer" -max_total_time="$seconds" -print_final_stats=1 -dict=tests/fuzz/recording.dict \
    -artifact_prefix="$out/" "$out/corpus" tests/fuzz/corpus tests/replay/recordings 2>"$out/fuzz.log" || {
    tail -40 "$out/fuzz.log"
    echo "fuzz: a finding, see $out/fuzz.log"
    exit 1
}
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$out/fuzz.log"
echo "fuzz: no finding in $seconds s"
