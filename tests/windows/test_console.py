# SPDX-License-Identifier: MIT
"""kvelt.exe is a window program, which Windows starts without a console:
what the command line prints reaches the Command Prompt that started it,
a redirection still gets it, and a start-up error that would reach no one
is shown in a message box."""

import os
import re
import subprocess
import tempfile
import time

import processes
import screenshot
import wine

BOX_TIMEOUT = 20.0
# A video driver SDL does not have: the game cannot start and says so.
NO_VIDEO = {"SDL_VIDEODRIVER": "nonesuch"}


class InAConsole(wine.WineTestCase):

    def test_arguments_are_answered_in_the_console(self):
        folder = self.game_folder()
        version = re.search(r"kvelt-(\d+\.\d+\.\d+)-windows", os.path.basename(wine.zip_path()))[1]
        for arguments, code, first_line in [("--help", 0, "Usage: kvelt [--help | --version]"),
                                            ("-h", 0, "Usage: kvelt [--help | --version]"),
                                            ("--version", 0, f"kvelt {version}"),
                                            ("--serve-faster", 2, "kvelt: unknown option '--serve-faster'")]:
            with self.subTest(arguments=arguments):
                shown, exit_code = self.in_console(folder, wine.test_tool("start_detached.exe"), "kvelt.exe", arguments)
                print(f"\nkvelt.exe {arguments}: exit {exit_code}, {len(shown.splitlines())} lines on the console")
                self.assertEqual(exit_code, code, f"exit code; the console showed {shown!r}")
                self.assertIn(first_line, shown.splitlines(), "the console shows the answer")
                if code == 0 and arguments != "--version":
                    self.assertIn("  Escape           quit", shown.splitlines(), "the whole usage, to its keys")
                if code == 2:
                    self.assertIn("Usage: kvelt [--help | --version]", shown.splitlines(), "and the usage line")

    def test_a_redirected_answer_goes_to_its_file_not_the_console(self):
        folder = self.game_folder()
        # cmd hands a redirected stream to a window program, on Windows as
        # under Wine.
        shown, exit_code = self.in_console(folder, "cmd", "/c", "kvelt.exe --version > version.txt")
        self.assertEqual(exit_code, 0)
        with open(os.path.join(folder, "version.txt"), "rb") as f:
            written = f.read()
        self.assertRegex(written, rb"^kvelt \d+\.\d+\.\d+\r?\nSDL \d+\.\d+\.\d+, built against \d+\.\d+\.\d+\r?\n$",
                         "the file holds the version and the SDL's")
        self.assertNotIn("kvelt", shown, "and the console nothing of it")

    def test_start_up_error_reaches_a_redirected_stderr_without_a_box(self):
        folder = self.game_folder()
        line, exit_code = self.start_up_error_on_stderr(folder)
        self.assertEqual(exit_code, 1, "exit code of a game that cannot start")
        self.assertRegex(line, r"^kvelt: .*nonesuch", "one line naming what failed")

    def test_start_up_error_from_a_command_prompt_goes_to_its_console(self):
        folder = self.game_folder()
        expected, _ = self.start_up_error_on_stderr(folder)
        shown, exit_code = self.in_console(folder, wine.test_tool("start_detached.exe"), "kvelt.exe", env=NO_VIDEO)
        self.assertEqual(exit_code, 1, f"exit code, without waiting for a box; the console showed {shown!r}")
        self.assertEqual(shown.splitlines(), [expected], "the console shows the line stderr gets")

    def test_start_up_error_is_shown_in_a_message_box_until_closed(self):
        folder = self.game_folder()
        expected, _ = self.start_up_error_on_stderr(folder)
        # `start` starts the game as Explorer does on a double-click: with
        # no standard handles and no console to attach to.
        game = subprocess.Popen(["wine", "start", "/wait", "kvelt.exe"], cwd=folder,
                                env=dict(self.wine.env, **NO_VIDEO), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=processes.die_with_parent)
        self.addCleanup(processes.stop, game)
        texts = self.wait_box(game)
        self.assertEqual(texts[0], "Kvelt", "the box's title")
        self.assertIn(expected, texts, f"the box shows the line stderr gets; it shows {texts}")
        screenshot.keep(self.server.screenshot(), "wine-start-up-error-box")
        time.sleep(1.0)
        self.assertIsNone(game.poll(), "the game waits while the box is open")

        box = [w for w, name, *_ in self.server.windows() if name == "Kvelt"]
        self.assertEqual(len(box), 1, "one window titled Kvelt")
        self.server.run_tool("xdotool", "windowfocus", "--sync", str(box[0]))
        self.server.run_tool("xdotool", "key", "Return")
        try:
            code = game.wait(processes.EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("the game still runs after its box was closed")
        self.assertEqual(code, 1, "exit code once the box is closed")

    def start_up_error_on_stderr(self, folder):
        """The line a game that cannot start writes to stderr when stderr
        is a file, and its exit code; it shows no box, or it would not end."""
        with tempfile.TemporaryFile() as err:
            result = subprocess.run(["wine", "kvelt.exe"], cwd=folder, env=dict(self.wine.env, **NO_VIDEO),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                    timeout=BOX_TIMEOUT)
            err.seek(0)
            lines = err.read().decode(errors="replace").splitlines()
        self.assertEqual(len(lines), 1, f"one line on stderr: {lines}")
        return lines[0].strip(), result.returncode

    def wait_box(self, game):
        """The texts of the open window titled Kvelt, as window_text.exe
        reads them: its title first, then its controls'."""
        deadline = time.monotonic() + BOX_TIMEOUT
        while time.monotonic() < deadline:
            if game.poll() is not None:
                self.fail(f"the game ended with {game.returncode} without waiting for a box to be closed")
            code, out = self.wine.run(wine.test_tool("window_text.exe"), "Kvelt")
            if code == 0:
                return [line.strip() for line in out.decode(errors="replace").splitlines()]
            time.sleep(0.2)
        self.fail(f"no window titled Kvelt within {BOX_TIMEOUT} s")
