"""The game as the Debian package installs it: the installed launcher (tolvan-play)
starts the installed local server and the installed program, which finds its data in
the package's folder, logs a new player in by quick start and reaches the lobby; when
the game quits, the server it started stops too. Nothing of the build folder is used.

Run after `apt-get install ./tolvan_*.deb` (scripts/test-package.sh does it);
TOLVAN_INSTALLED_BINDIR names the folder of the installed programs (/usr/games).
The settings name a master where nothing answers: the launcher's --server must win for
the run and must not be saved.
"""
import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tolvan_e2e import TolvanRun, Xvfb  # noqa: E402
from test_lobby import LobbyTest  # noqa: E402
from test_run_script import free_ports, play_to_the_lobby_and_quit  # noqa: E402

BINDIR = os.environ.get("TOLVAN_INSTALLED_BINDIR", "/usr/games")


class InstalledRun(TolvanRun):
    """The run's private folders, for the launcher to start the installed program in,
    with the fixture's helpers (xdo, wait_for_log, screenshot, pixel); no copy of a
    program is made."""

    def __init__(self, xvfb, root, config, data):  # noqa: the fixture's copying is not wanted
        self.xvfb = xvfb
        self.root = root
        self.state = os.path.join(root, "state")
        self.runtime = os.path.join(root, "run")
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": xvfb.display,
            "TOLVAN_STATE_DIR": self.state,
            "TOLVAN_CONFIG_DIR": config,
            "TOLVAN_DATA_DIR": data,
            "XDG_RUNTIME_DIR": self.runtime,
            "SDL_AUDIODRIVER": "dummy",
        })
        self.env.pop("SDL_VIDEODRIVER", None)
        self.proc = None
        self.window = None


class InstalledPackageTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def test_installed_launcher_plays_from_the_installed_files_and_stops_its_server(self):
        launcher = os.path.join(BINDIR, "tolvan-play")
        if not os.access(launcher, os.X_OK):
            self.fail("no installed launcher at %s" % launcher)
        master, game, tour, http = free_ports(4)
        # A master where nothing answers (the discard port), which this run must not use.
        self.write_settings(9)
        with Xvfb() as x:
            app = InstalledRun(x, self.root, self.config, self.data)
            env = dict(app.env)
            env.update({"TOLVAN_MASTER_PORT": str(master), "TOLVAN_GAME_PORT": str(game),
                        "TOLVAN_TOUR_PORT": str(tour), "TOLVAN_HTTP_PORT": str(http),
                        "TOLVAN_SERVER_DB": os.path.join(self.root, "server.db")})
            err_path = os.path.join(self.root, "play.err")
            with open(err_path, "w") as err:
                run = subprocess.Popen([launcher], env=env, cwd=self.root, stdout=subprocess.DEVNULL, stderr=err)
            try:
                app.window = app.find_window("^Tolvan$", timeout=60)
                app.wait_for_log(r"GameModeLogin::OnInit_Process", timeout=30)
                data_dir = os.path.realpath(os.path.join(BINDIR, "..", "share", "tolvan"))
                app.wait_for_log(r"main \| start, program folder %s," % re.escape(data_dir))
                app.wait_for_log(r"CGameSession::Connect 127\.0\.0\.1:%d" % master, timeout=20)
                with open(err_path) as f:
                    text = f.read()
                m = re.search(r"local server started \(pid (\d+)\): tolvan-server: master 127\.0\.0\.1:%d, "
                              % master, text)
                self.assertTrue(m, text)
                server_pid = int(m.group(1))
                self.assertEqual(os.path.realpath("/proc/%d/exe" % server_pid),
                                 os.path.realpath(os.path.join(BINDIR, "tolvan-server")))
                game_exe = os.path.realpath("/proc/%d/exe" % int(app.xdo("getwindowpid", app.window).strip()))
                self.assertEqual(game_exe, os.path.realpath(os.path.join(BINDIR, "tolvan")))
                play_to_the_lobby_and_quit(self, app, run, err_path, server_pid, "Packaged", "deb")
                self.assertNotIn("[ERROR]", app.log_text())
                # The launcher's master was this run's only.
                with open(os.path.join(self.config, "settings.json")) as f:
                    self.assertEqual(json.load(f)["master_port"], 9)
            finally:
                if run.poll() is None:
                    run.terminate()
                    run.wait(timeout=30)


if __name__ == "__main__":
    unittest.main()
