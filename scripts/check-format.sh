#!/bin/sh
# Checks that the C and C++ sources are formatted as .clang-format says.
# Usage: scripts/check-format.sh [--fix]   (--fix formats them in place)
set -eu
cd "$(dirname "$0")/.."
# The docs' examples are left out: the quick start quotes them as they are
# laid out for reading, and the formatter splits their exported
# declarations' attributes from their names.
files=$(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^docs/')
case "${1:-}" in
    --fix) clang-format -i $files; exit 0 ;;
    "") ;;
    *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac
changed=0
for f in $files; do
    lines=$(clang-format "$f" | diff "$f" - | grep -c '^>' || true)
    if [ "$lines" -ne 0 ]; then
        echo "$f: $lines lines to reformat"
        changed=$((changed + lines))
    fi
done
if [ "$changed" -ne 0 ]; then
    echo "check-format: $changed lines differ from .clang-format (scripts/check-format.sh --fix)"
    exit 1
fi
echo "check-format: every source formatted"
