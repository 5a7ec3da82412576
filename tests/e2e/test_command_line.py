"""The program's command line and its start as a terminal shows it: --help and
--version answer without a display, a window or a sound device and write no file; an
unknown option is one line and the usage, exit 2; a start without a sound device
prints nothing on the terminal (the sound system's complaints go to the log, the
missing device is said there once), unless --debug asks for the log on the terminal;
--fullscreen fills the screen and --lang picks the texts' language for the run.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import TolvanRun, Xvfb, binary_path  # noqa: E402


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tolvan-e2e-cli-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def run_program(self, *args):
        """The shipping program with no display and every folder it may write in
        pointed into this test's root."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER")}
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                    "TOLVAN_CONFIG_DIR", "TOLVAN_DATA_DIR", "TOLVAN_STATE_DIR"):
            env[var] = os.path.join(self.root, var.lower())
        return subprocess.run([binary_path()] + list(args), env=env, cwd=self.root, capture_output=True,
                              text=True, timeout=20)

    def test_help_and_version_answer_without_a_display_and_write_nothing(self):
        for args, first in ((["--help"], "Usage: tolvan [OPTION]..."), (["-h"], "Usage: tolvan [OPTION]..."),
                            (["--version"], "tolvan "), (["-V"], "tolvan "),
                            (["--fullscreen", "--help"], "Usage: tolvan [OPTION]...")):
            with self.subTest(args=args):
                r = self.run_program(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(first), r.stdout)
                self.assertEqual(r.stderr, "")
                self.assertEqual(files_under(self.root), [], "nothing is written")
        self.assertRegex(self.run_program("--version").stdout, r"^tolvan \d+\.\d+\.\d+\n$")

    def test_a_bad_command_line_is_one_line_and_the_usage_with_exit_2(self):
        for args, error in ((["--bogus"], "tolvan: unknown option '--bogus'"),
                            (["--server", "nowhere"], "tolvan: 'nowhere' is not HOST:PORT"),
                            (["--lang", "fr"], "tolvan: unknown language 'fr' (th or ko)")):
            with self.subTest(args=args):
                r = self.run_program(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertTrue(lines[0].startswith(error), r.stderr)
                self.assertEqual(lines[1], "Usage: tolvan [OPTION]...")
                self.assertEqual(files_under(self.root), [], "nothing is written")

    def start(self, x, *args, ready=r"GameModeLogin::OnInit_Process", audio=None):
        app = TolvanRun(x, test_mode=None)
        self.addCleanup(app.__exit__, None, None, None)
        if audio is None:
            app.env.pop("SDL_AUDIODRIVER", None)  # the machine's own sound system
        app.start(ready=ready, timeout=30, args=args)
        return app

    def test_a_start_without_a_sound_device_prints_nothing_on_the_terminal(self):
        with Xvfb() as x:
            app = self.start(x)
            app.wait_for_log(r"DXSoundManager::InitSound|m_pSoundManager", timeout=20)
            log = app.log_text()
            app.stop()
            self.assertEqual(app.terminal_text(), "")
            said = log.count("no sound device: the game plays silently")
            if "DirectSoundCreate" in log:
                self.assertEqual(said, 1, "the missing device is said once")
            else:
                print("this machine has a sound device: only the quiet terminal is checked")

            # --debug: the log, the sound system's lines among them, on the terminal.
            app = self.start(x, "--debug")
            app.stop()
            terminal = app.terminal_text()
            self.assertIn("GameModeLogin::OnInit_Process", terminal)
            if said:
                self.assertIn("no sound device: the game plays silently", terminal)

    def test_fullscreen_fills_the_screen_and_lang_picks_the_language_for_the_run(self):
        with Xvfb(1600, 900) as x:
            app = self.start(x, "--fullscreen", "--lang", "ko", audio="dummy")
            app.wait_for_log(r"_Init_LanguageMessage_ \.\.\. Start \(0:2\)")
            self.assertEqual(app.geometry(), (1600, 900))
            app.stop()
            app = self.start(x, "--windowed", "--lang", "th", audio="dummy")
            app.wait_for_log(r"_Init_LanguageMessage_ \.\.\. Start \(1:2\)")
            self.assertEqual(app.geometry(), (1280, 720))


if __name__ == "__main__":
    unittest.main()
