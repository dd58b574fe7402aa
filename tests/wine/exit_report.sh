#!/bin/sh
# exit_report.sh PROGRAM [ARG...]: runs a test program under Wine and, when it
# ends with anything but 0, says how, which the program's own output cannot
# when it crashed (no debugger is named for the prefix, so Wine ends it
# silently) or was ended from outside: its exit code (a crash gives the low
# byte of its exception code, 5 for an access violation, 253 for a stack
# overflow; above 128 a signal), and which of the prefix's wineserver, Wine's
# device processes and the session's holder still run.
set -u
wine "$@"
status=$?
[ "$status" -eq 0 ] && exit 0
running() {
    for environ in /proc/[0-9]*/environ; do
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            pid=${environ#/proc/}
            pid=${pid%/environ}
            tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "$1" && return 0
        fi
    done
    return 1
}
echo "exit_report: $1 ended with exit code $status"
for process in wineserver winedevice.exe "voveved-virtual-devices.exe hold"; do
    if running "$process"; then
        echo "exit_report: $process runs"
    else
        echo "exit_report: no $process runs in $WINEPREFIX"
    fi
done
exit "$status"
