# SPDX-License-Identifier: MIT
"""The private servers a run of the outside harness plays on."""

import os
import select
import shutil
import subprocess
import tempfile
import time

from proc import die_with_parent, stop
from screen import HEIGHT, WIDTH


class Servers:
    """A private Xvfb and, where PipeWire is installed, a private sound
    server with a null sink: PipeWire, WirePlumber and pipewire-pulse on a
    D-Bus session of their own."""

    def __init__(self, sound_server, no_device=False):
        self.work = tempfile.mkdtemp(prefix="kvelt-outside-")
        os.chmod(self.work, 0o700)
        self.processes = []
        self.sound_pids = []
        self.env = dict(os.environ)
        self._start_x()
        if no_device:
            runtime = os.path.join(self.work, "runtime")
            os.mkdir(runtime, 0o700)
            for name in ("SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "AUDIODEV"):
                self.env.pop(name, None)
            self.env["XDG_RUNTIME_DIR"] = runtime
        elif sound_server and all(shutil.which(p) for p in ("pipewire", "wireplumber", "pipewire-pulse",
                                                          "dbus-daemon", "pactl")):
            self._start_sound()
        else:
            # The disk driver paces its callback like a sound card and throws
            # the samples away.
            self.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.devnull)

    def _spawn(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env or self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=die_with_parent, **kw)
        self.processes.append(p)
        return p

    def _start_x(self):
        read_end, write_end = os.pipe()
        self.x = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                              "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_end], [], [], 1)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_sound(self):
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(self.env, XDG_RUNTIME_DIR=runtime, HOME=self.work,
                   XDG_CONFIG_HOME=os.path.join(self.work, "config"), XDG_STATE_HOME=os.path.join(self.work, "state"))
        bus = os.path.join(runtime, "bus")
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={bus}"], env=env)
        env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        deadline = time.monotonic() + 10
        while not os.path.exists(bus) and time.monotonic() < deadline:
            time.sleep(0.02)
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            self.sound_pids.append(self._spawn([program], env=env).pid)
        pulse = os.path.join(runtime, "pulse", "native")
        while not os.path.exists(pulse) and time.monotonic() < deadline:
            time.sleep(0.05)
        for args in (["load-module", "module-null-sink", "sink_name=bench"], ["set-default-sink", "bench"]):
            subprocess.run(["pactl", *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=10, check=True)
        # Each program picks its SDL audio driver as it would on a desktop.
        self.env.update(XDG_RUNTIME_DIR=runtime, PULSE_SERVER=f"unix:{pulse}")

    def close(self):
        for p in reversed(self.processes):
            stop(p)
        shutil.rmtree(self.work, ignore_errors=True)
