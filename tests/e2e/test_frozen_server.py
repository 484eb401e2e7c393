# SPDX-License-Identifier: MIT
"""A display server that stops answering: an X server stopped with SIGSTOP
before or during the game, and a Wayland socket that accepts and never
says a word. SIGTERM and SIGINT still end the game within a second, and a
start-up that gets no answer ends by itself with one line naming the
display; a display that answers, however slowly, is waited for."""

import os
import signal
import socket
import tempfile
import time
import unittest

import kvelt
import xserver
from slow_link import SlowLink

# The game's own limits, with room for a loaded machine.
END_WITHIN = 1.0
START_UP_LIMIT = 10.0


class FrozenServerCase(unittest.TestCase):
    def frozen_x_server(self):
        server = xserver.XServer(320, 240)
        self.addCleanup(server.stop)
        os.kill(server._process.pid, signal.SIGSTOP)
        # The server must run again before it can be stopped cleanly.
        self.addCleanup(os.kill, server._process.pid, signal.SIGCONT)
        return server

    def silent_wayland_socket(self):
        """A Wayland display name whose socket takes connections into its
        backlog and never reads them."""
        runtime = tempfile.TemporaryDirectory(prefix="kvelt-runtime-")
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(runtime.name, "kvelt-silent"))
        listener.listen(8)
        return {"WAYLAND_DISPLAY": "kvelt-silent", "XDG_RUNTIME_DIR": runtime.name}

    def start(self, server, env=None):
        game = kvelt.Game(server, env=env)
        self.addCleanup(game.stop)
        return game

    def assert_ends_on(self, game, signum):
        signalled = time.monotonic()
        game.process.send_signal(signum)
        code = game.wait_exit(timeout=5.0)
        took = time.monotonic() - signalled
        print(f"\n{signal.Signals(signum).name}: gone after {took:.2f} s, exit {code}")
        self.assertIsNotNone(code, f"kvelt still runs 5 s after {signal.Signals(signum).name}")
        self.assertLess(took, END_WITHIN, f"seconds from {signal.Signals(signum).name} to the end")
        # Ended by the loop, or by the guard raising the signal again: never
        # a failure code or another signal.
        self.assertIn(code, (0, -signum), f"exit code after {signal.Signals(signum).name}")


class SignalEndsTheGame(FrozenServerCase):
    def test_at_start_up_on_a_frozen_server(self):
        cases = [("stopped X server", lambda: (self.frozen_x_server(), None)),
                 ("silent Wayland socket", lambda: (None, self.silent_wayland_socket()))]
        for what, make in cases:
            for signum in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(server=what, signal=signum.name):
                    server, env = make()
                    game = self.start(server, env)
                    time.sleep(1.0)
                    self.assertIsNone(game.process.poll(), f"kvelt waits on the server: {game.stderr()!r}")
                    self.assert_ends_on(game, signum)

    def test_mid_game_when_the_x_server_stops(self):
        server = xserver.XServer(320, 240)
        self.addCleanup(server.stop)
        game = self.start(server)
        game.wait_window()
        os.kill(server._process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, server._process.pid, signal.SIGCONT)
        # Long enough for the ball's frames to fill what the connection
        # buffers, so that the game is stuck in a call to the server.
        time.sleep(1.0)
        self.assertIsNone(game.process.poll(), "kvelt runs on while its server is stopped")
        self.assert_ends_on(game, signal.SIGTERM)

    def test_still_ends_cleanly_with_a_live_server(self):
        server = xserver.XServer(320, 240)
        self.addCleanup(server.stop)
        game = self.start(server)
        game.wait_window()
        game.process.send_signal(signal.SIGINT)
        self.assertEqual(game.wait_exit(timeout=END_WITHIN), 0, "exit code after SIGINT, as after Escape")
        self.assertEqual(game.stderr(), "", "nothing on stderr")


class StartUpWithoutAnAnswer(FrozenServerCase):
    def test_one_line_naming_the_display_and_a_failure(self):
        cases = [("stopped X server", lambda: (self.frozen_x_server(), None)),
                 ("silent Wayland socket", lambda: (None, self.silent_wayland_socket()))]
        for what, make in cases:
            with self.subTest(server=what):
                server, env = make()
                game = self.start(server, env)
                code = game.wait_exit(timeout=START_UP_LIMIT + 3.0)
                took = time.monotonic() - game.started
                lines = game.stderr().splitlines()
                print(f"\n{what}: exit {code} after {took:.1f} s: {lines!r}")
                self.assertIsNotNone(code, f"kvelt still waits {START_UP_LIMIT + 3.0} s after starting")
                self.assertNotEqual(code, 0, "exit code")
                self.assertEqual(len(lines), 1, f"one line on stderr: {lines!r}")
                named = server.display if server is not None else env["WAYLAND_DISPLAY"]
                self.assertTrue(lines[0].startswith("kvelt: ") and f"'{named}'" in lines[0],
                                f"the line names the program and the display: {lines[0]!r}")


class StartUpOverASlowLink(unittest.TestCase):
    # Each way, as to a display on another continent: start-up then takes
    # well over the limit, all of it spent on answers that do come.
    ONE_WAY = 0.08

    def test_a_display_that_answers_slowly_is_waited_for(self):
        server = xserver.XServer(320, 240)
        self.addCleanup(server.stop)
        link = SlowLink(server.display, self.ONE_WAY)
        self.addCleanup(link.close)
        game = kvelt.Game(server, env={"DISPLAY": link.display})
        self.addCleanup(game.stop)
        game.wait_window(timeout=6 * START_UP_LIMIT)
        took = time.monotonic() - game.started
        print(f"\n{self.ONE_WAY * 1000:.0f} ms each way: window up after {took:.1f} s")
        self.assertIsNone(game.process.poll(), f"kvelt runs: {game.stderr()!r}")
        self.assertEqual(game.stderr(), "", "nothing on stderr")


if __name__ == "__main__":
    unittest.main()
