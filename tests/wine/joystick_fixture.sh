#!/bin/sh
# joystick_fixture.sh start|stop BIN_DIR PID_FILE: the virtual devices fixture.
# start: a holder keeps the Wine session alive (devices live only as long as
# it does), then the bus driver is installed into the prefix; a failure
# fails the fixture and so every test that needs it.
# stop: unplugs whatever is left and ends the holders ("end", and by its
# process id the one started here).
set -u
action=$1 bin=$2 pidfile=$3
cd "$bin" || exit 1
case "$action" in
start)
    # The holder must not keep CTest's output pipes open.
    wine voveved-virtual-devices.exe hold </dev/null >/dev/null 2>&1 &
    echo $! >"$pidfile"
    # Should the holder be slow to start, install starts one of its own,
    # which keeps install's output open: a file, not CTest's pipes.
    wine voveved-virtual-devices.exe install </dev/null >"$pidfile.log" 2>&1 || {
        cat "$pidfile.log"
        echo "fixture: the virtual joystick driver could not be installed" >&2
        exit 1
    }
    ;;
stop)
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1
    if [ -s "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null
        rm -f "$pidfile"
    fi
    exit 0
    ;;
*)
    exit 2
    ;;
esac
