#!/bin/sh
# analyse_hour.sh BIN_DIR: an hour of a joystick read 1,000 times a second
# (voveved-analyse-hour-bench write: some 19 M lines, 1.7 GB) analysed as
# voveved-probe analyse reads it, in a process of its own, against Python's
# per-line json.loads of the same file. Targets: at least 5x faster than
# Python, and a peak memory under 64 MB. The file is removed on the way out.
# Exit code 0 when both targets are met, 1 otherwise.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$bin" || exit 1
file=analyse-hour-bench.jsonl
trap 'rm -f "$file"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
echo "voveved-analyse-hour-bench: an hour at 1 kHz"
wine voveved-analyse-hour-bench.exe write "$file" || exit 1
bytes=$(wc -c <"$file")
lines=$(wc -l <"$file")
echo "  the file: $bytes bytes, $lines lines"
wine voveved-analyse-hour-bench.exe parse "$file" | tr -d '\r' || exit 1
analysed=$(wine voveved-analyse-hour-bench.exe analyse "$file" | tr -d '\r') || {
    echo "$analysed"
    exit 1
}
echo "  $(echo "$analysed" | sed -n 1p)"
seconds=$(echo "$analysed" | sed -n 's/^analyse-seconds \([0-9.]*\) .*/\1/p')
peak=$(echo "$analysed" | sed -n 's/.* peak-bytes \([0-9]*\)$/\1/p')
python=$(python3 "$here/json_loads_lines.py" "$file" | sed -n 's/^python-seconds \([0-9.]*\) .*/\1/p')
echo "  Python's per-line json.loads of the same file: $python s"
python3 - "$seconds" "$peak" "$python" <<'PY'
import sys
seconds, peak, python = float(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
fast = python / seconds >= 5
small = peak < 64 * 1024 * 1024
print("  analyse %.2f s, Python %.2f s: %.1fx faster; peak memory %.1f MB"
      % (seconds, python, python / seconds, peak / 1e6))
print("target analyse at least 5x faster than Python's json.loads per line: %s"
      % ("met" if fast else "MISSED"))
print("target peak memory under 64 MB: %s" % ("met" if small else "MISSED"))
sys.exit(0 if fast and small else 1)
PY
