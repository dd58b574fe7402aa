#!/bin/sh
# prefix_churn.sh BIN_DIR [IDS [ROUNDS]]: a joystick's open+close in a
# prefix that has seen a churn of virtual joysticks against one that has not.
# Makes two new prefixes with the bus installed, churns one (16 joysticks
# plugged at once and unplugged, for each of IDS product ids, 6 by default:
# some 90 device instances, as the tests' churn leaves), then times open+close in
# each by turns, ROUNDS times (5), 20 cycles a turn; gives each side's median
# of the turns' medians, their ratio, and the lines of each system.reg that
# name HID. Exit code 0 when the churned prefix is within 1.5 times the
# fresh one's, library and bare alike, 1 otherwise.
set -eu
bin=$(cd "$1" && pwd)
ids=${2:-6}
rounds=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/voveved-prefix-churn.XXXXXX")
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="
cd "$bin"
cleanup() {
    trap - EXIT INT TERM HUP
    for p in fresh churned; do
        [ -d "$work/$p" ] || continue
        WINEPREFIX="$work/$p" wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1 || true
        WINEPREFIX="$work/$p" wineserver -k 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The two prefixes made side by side; install starts each one's holder,
# which keeps install's standard error: a file.
for p in fresh churned; do
    WINEPREFIX="$work/$p" wine voveved-virtual-devices.exe install </dev/null \
        >"$work/$p.install" 2>&1 &
done
wait
for p in fresh churned; do
    WINEPREFIX="$work/$p" wine voveved-virtual-devices.exe count </dev/null >/dev/null 2>&1 || {
        echo "prefix churn: the bus did not start in the $p prefix"
        cat "$work/$p.install"
        exit 1
    }
done
WINEPREFIX="$work/churned" wine voveved-prefix-bench.exe churn "$ids" </dev/null

: >"$work/times"
for r in $(seq "$rounds"); do
    for p in fresh churned; do
        line=$(WINEPREFIX="$work/$p" wine voveved-prefix-bench.exe open-close 20 </dev/null | tr -d '\r')
        echo "  round $r, $p: $line"
        echo "$line" | sed -n "s/.*library \([0-9.]*\) ms, bare \([0-9.]*\) ms.*/$p \1 \2/p" >>"$work/times"
    done
done

# The median of the turns' medians, of one side and column (2 library, 3 bare).
median() {
    awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$work/times" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}
status=0
for column in 2 3; do
    what=$([ "$column" = 2 ] && echo library || echo bare)
    fresh=$(median fresh "$column")
    churned=$(median churned "$column")
    ratio=$(awk -v a="$churned" -v b="$fresh" 'BEGIN { printf "%.2f", a / b }')
    met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "met" : "MISSED" }')
    [ "$met" = met ] || status=1
    echo "open+close joystick, $what: fresh $fresh ms, churned $churned ms, ratio $ratio: target <= 1.5 $met"
done

for p in fresh churned; do
    WINEPREFIX="$work/$p" wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$work/$p" wineserver -w 2>/dev/null || true
    echo "the $p prefix's system.reg: $(grep -ci hid "$work/$p/system.reg") lines name HID"
done
exit "$status"
