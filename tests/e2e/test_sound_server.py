# SPDX-License-Identifier: MIT
"""The game on a private PipeWire server that dies and comes back: the game
plays through SDL's pipewire driver without being told to, plays on silent
while the server is gone, and is heard again soon after it returns.

The server runs as a desktop session runs it (pipewire, wireplumber and
pipewire-pulse on a D-Bus session bus of their own), with a null sink whose
monitor parec records. Everything runs in a runtime folder and a home of
its own, and every process started here is gone when the test ends. The
session manager is kept off logind, so the server also comes up in a
container or chroot without systemd's run-time folders.
"""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

import capture
import field
import kvelt
import processes
from test_sound_thread import copy_in, launch

SERVER_TIMEOUT = 15.0
SINK = "kvelt_null"


class SoundServer:
    """pipewire, wireplumber and pipewire-pulse on a private bus."""

    def __init__(self, folder, start=True):
        processes.require_tools("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec", "pw-dump")
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        bus = os.path.join(self.runtime, "bus")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": folder,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "XDG_STATE_HOME": os.path.join(folder, "state"),
            "XDG_DATA_HOME": os.path.join(folder, "data"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus,
        }
        self._configure_session_manager()
        self.processes = []
        self.bus = self._start("dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus)
        self._wait(lambda: os.path.exists(bus), "the session bus")
        self.server = []
        if start:
            self.start()

    def _configure_session_manager(self):
        """WirePlumber watches logind's seats for its Bluetooth monitor and
        exits when /run/systemd has none; the null sink needs neither.
        Version 0.4 reads Lua fragments (this one sorts after the stock
        50-bluez-config.lua that turns the monitor on and before the
        90-enable-all.lua that starts it), 0.5 SPA-JSON ones; both from the
        private XDG_CONFIG_HOME, and each ignores the other's."""
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "wireplumber")
        for folder, name, text in (
                ("bluetooth.lua.d", "60-no-bluetooth.lua", "bluez_monitor.enabled = false\n"),
                ("wireplumber.conf.d", "90-no-logind.conf",
                 "wireplumber.profiles = {\n  main = {\n    monitor.bluez = disabled\n"
                 "    support.logind = disabled\n  }\n}\n")):
            os.makedirs(os.path.join(config, folder), exist_ok=True)
            with open(os.path.join(config, folder, name), "w") as f:
                f.write(text)

    def _start(self, *args):
        log = open(os.path.join(self.folder, os.path.basename(args[0]) + ".log"), "ab")
        try:
            process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       preexec_fn=processes.die_with_parent)
        finally:
            log.close()
        self.processes.append(process)
        return process

    def _wait(self, ready, what):
        deadline = time.monotonic() + SERVER_TIMEOUT
        while not ready():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} did not come up within {SERVER_TIMEOUT} s; logs:\n" + self.logs())
            time.sleep(0.05)

    def logs(self):
        text = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), "rb") as f:
                    text.append(f"{name}: " + f.read()[-2000:].decode(errors="replace"))
        return "\n".join(text)

    def pactl(self, *args):
        return subprocess.run(("pactl",) + args, env=self.env, capture_output=True, timeout=10)

    def start(self):
        """Starts the three daemons and the null sink; returns when the sink
        is the default one."""
        self.server = [self._start("pipewire")]
        self._wait(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), "pipewire's socket")
        # pipewire-pulse makes its folder only after finding it missing, and
        # gives up where something made it in between: pactl, asking below
        # whether the server is up, makes the same folder as a client.
        os.makedirs(os.path.join(self.runtime, "pulse"), mode=0o700, exist_ok=True)
        self.server += [self._start("wireplumber"), self._start("pipewire-pulse")]
        self._wait(lambda: self.pactl("info").returncode == 0, "pipewire-pulse")
        loaded = self.pactl("load-module", "module-null-sink", f"sink_name={SINK}")
        if loaded.returncode != 0:
            raise AssertionError(f"no null sink: {loaded.stderr!r}")
        self.pactl("set-default-sink", SINK)
        self._wait(lambda: SINK in self.pactl("get-default-sink").stdout.decode(), "the null sink as default")

    def kill(self):
        """Kills the three daemons by their pids, the server first."""
        for process in self.server:
            process.send_signal(signal.SIGKILL)
            process.wait()

    def record(self, path):
        """parec on the null sink's monitor, raw float stereo at 48 kHz."""
        return self._start("parec", "-d", SINK + ".monitor", "--raw", "--format=float32le", "--rate=48000",
                           "--channels=2", "--latency-msec=10", "--file-format=raw", path)

    def apis_of(self, application):
        """How each client of that name talks to the server: "native" or
        the API a protocol module names (pipewire-pulse's clients)."""
        dump = subprocess.run(["pw-dump"], env=self.env, capture_output=True, timeout=10, check=True)
        apis = []
        for item in json.loads(dump.stdout):
            props = (item.get("info") or {}).get("props") or {}
            if item.get("type", "").endswith(":Client") and props.get("application.name") == application:
                apis.append(props.get("client.api", "native"))
        return apis

    def stop(self):
        for process in reversed(self.processes):
            processes.stop(process)

    def leftovers(self):
        """Processes still running with this server's runtime folder."""
        return [command for _, command in processes.processes_with("XDG_RUNTIME_DIR=" + self.runtime)]


def heard_after(path, seconds):
    """Seconds into the recording of its first sound at or after `seconds`."""
    return capture.Capture(path).first_sound(start=seconds)


class ServerRestart(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_heard_again_soon_after_the_server_returns(self):
        scratch = tempfile.TemporaryDirectory(prefix="kvelt-pipewire-")
        self.addCleanup(scratch.cleanup)
        server = SoundServer(scratch.name)
        self.addCleanup(lambda: self.assertEqual(server.leftovers(), [], "processes left of the sound server"))
        self.addCleanup(server.stop)

        first = os.path.join(scratch.name, "before.raw")
        recorder = server.record(first)
        game_folder = os.path.join(scratch.name, "game")
        os.mkdir(game_folder)
        fd = os.open(game_folder, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, fd)
        copy_in(fd, kvelt.SOUND_FILES)
        # No driver named: the game picks SDL's pipewire driver itself.
        env = {k: v for k, v in server.env.items()}
        game = launch(self.server, fd, env, os.path.join(scratch.name, "stderr.txt"))
        self.addCleanup(processes.stop, game)
        time.sleep(1.5)
        self.assertIsNone(game.poll(), "kvelt runs")
        self.assertEqual(server.apis_of("kvelt"), ["native"], "the game talks to PipeWire itself, not through "
                                                              "its PulseAudio server")
        self.assertIsNotNone(heard_after(first, 0.0), "the start-up serve heard through the server")

        # The ball at its quickest meets a field line several times a
        # second, each time with a pop call.
        f = field.Field(*self.SCREEN)
        x, y, _w, h = f.slider_box("Slider3")
        self.server.mousemove(x + 1, y + h // 2)
        self.server.mousedown()
        self.server.mouseup()
        self.server.mousemove(0, 0)

        server.kill()
        processes.stop(recorder)
        time.sleep(2.0)
        self.assertIsNone(game.poll(), "kvelt plays on without its sound server")
        server.start()
        back = time.monotonic()
        second = os.path.join(scratch.name, "after.raw")
        recorder = server.record(second)
        time.sleep(3.0)
        recorded = os.stat(second).st_size / capture.FRAME_BYTES / capture.RATE
        heard = heard_after(second, 0.0)
        print(f"\nafter the server's return: {recorded:.2f} s recorded, first sound at "
              f"{'none' if heard is None else f'{heard:.2f} s'} (recording began "
              f"{time.monotonic() - back - recorded:.2f} s after the return)")
        self.assertIsNotNone(heard, "a pop heard again after the server came back")
        self.assertLess(time.monotonic() - back - recorded + heard, 2.0, "seconds from the return to a pop")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait(processes.EXIT_TIMEOUT), 0, "exit code after Escape")


if __name__ == "__main__":
    unittest.main()
