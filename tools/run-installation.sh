#!/usr/bin/env bash
# Starts the whole installation on this machine: the vision station `vorn`
# (first camera, or the built-in test pattern when there is none), the
# viewer `mocapview` and `vorn-listen`, which prints what the station sends.
# Without a display all three run under Xvfb for RUN_SECONDS (default 10)
# and screenshots of both windows are saved in <build>/screenshots/.
#   tools/run-installation.sh [build-folder]
set -u
BUILD=$(cd "${1:-build}" && pwd)
VORN=${VORN_PROGRAM:-$BUILD/bin/vorn}
LISTEN=$BUILD/bin/vorn-listen
MOCAPVIEW=$BUILD/bin/mocapview
RUN_SECONDS=${RUN_SECONDS:-10}

if [ -z "${DISPLAY:-}" ] && [ -z "${ZEVALON_UNDER_XVFB:-}" ]; then
    echo "run: no display; running under Xvfb for $RUN_SECONDS seconds"
    ZEVALON_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x900x24 -noreset" "$0" "$BUILD"
fi
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
# The station and the listener meet in a socket folder of this run only.
RUNDIR=$(mktemp -d /tmp/zevalon-run-XXXXXX)
export VORN_MAILSLOT_DIR=$RUNDIR/mailslot
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$RUNDIR"
}
trap cleanup EXIT INT TERM

"$LISTEN" &
pids+=($!)
for _ in $(seq 1 100); do [ -S "$VORN_MAILSLOT_DIR/zuzezo" ] && break; sleep 0.1; done

if ls /dev/video[0-9]* >/dev/null 2>&1; then
    "$VORN" &
else
    echo "run: no camera found; vorn runs on the test pattern"
    "$VORN" --source test &
fi
vorn_pid=$!
pids+=($vorn_pid)

viewer_pid=
if [ -x "$MOCAPVIEW" ]; then
    (cd "$BUILD/data" && exec "$MOCAPVIEW") &
    viewer_pid=$!
    pids+=($viewer_pid)
else
    echo "run: $MOCAPVIEW is not built yet; starting the station only"
fi

if [ -n "${ZEVALON_UNDER_XVFB:-}" ]; then
    sleep "$RUN_SECONDS"
    shots=$BUILD/screenshots
    mkdir -p "$shots"
    # Without a window manager both windows open at (0, 0): set them apart.
    if [ -n "$viewer_pid" ]; then
        w=$(xdotool search --onlyvisible --name "test window" 2>/dev/null | head -1)
        [ -n "$w" ] && xdotool windowmove "$w" 700 0 && sleep 0.5 &&
            import -window "$w" "$shots/mocapview.png" && echo "run: saved $shots/mocapview.png"
    fi
    w=$(xdotool search --onlyvisible --name "vorn" 2>/dev/null | head -1)
    [ -n "$w" ] && import -window "$w" "$shots/vorn.png" && echo "run: saved $shots/vorn.png"
    exit 0
fi
# With a display: run until the station or the viewer is closed.
if [ -n "$viewer_pid" ]; then wait -n "$vorn_pid" "$viewer_pid"; else wait "$vorn_pid"; fi
