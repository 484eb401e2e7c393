# SPDX-License-Identifier: MIT
"""The processes the end-to-end tests start: X servers, compositors, window
managers and the game. Each dies with the test runner, even one killed by a
CTest timeout, and is stopped with a grace period before it is killed.
"""

import ctypes
import os
import shutil
import signal
import subprocess

# Generous on purpose: the tests must also pass on a loaded two-core machine.
SERVER_START_TIMEOUT = 15.0
WINDOW_TIMEOUT = 15.0
EXIT_TIMEOUT = 5.0
TOOL_TIMEOUT = 15.0

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def die_with_parent():
    """For preexec_fn: runs in the child before exec, so that if the test
    runner is killed (a CTest timeout) the child goes with it instead of
    lingering."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def require_tools(*names):
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        raise RuntimeError("missing programs for the end-to-end tests: " + ", ".join(missing))


def stop(process):
    """SIGTERM, then SIGKILL after EXIT_TIMEOUT; nothing if it has ended."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def processes_with(entry):
    """Processes whose environment holds `entry` ("NAME=value"), as (pid,
    command line): what a test started and may have left behind."""
    wanted = entry.encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    with open(f"/proc/{pid}/cmdline", "rb") as c:
                        found.append((int(pid), c.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            continue  # gone, or not ours to read
    return found
