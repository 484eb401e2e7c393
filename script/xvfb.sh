# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Shared by script/screenshot, tests/package/check-package and bench/inside/run:
# starts an X server of its own on a display number no other server holds.
# (The end-to-end tests start theirs the same way from Python, in
# tests/e2e/xserver.py.) Source it, then
#   start_xvfb [WIDTHxHEIGHT]   # 1920x1080 by default; exports DISPLAY
# and stop the server with: kill "$XVFB_PID"
start_xvfb() {
    local size=${1:-1920x1080}
    local number_file
    number_file=$(mktemp)
    # The server picks a free number itself and writes it once it is ready.
    # Its output goes nowhere, so that it holds no pipe of the caller's open.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    local waited=0
    until [ -s "$number_file" ]; do
        if [ "$waited" -ge 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            rm -f "$number_file"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    DISPLAY=:$(cat "$number_file")
    export DISPLAY
    rm -f "$number_file"
}
