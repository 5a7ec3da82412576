"""The program with its art as one package file: a folder holding the program, raw.pak
made by the packing tool from the build's raw/, snd/ and web_content/, and no raw/
folder. The program opens the package at start-up, shows the title screen and the lobby
with their pictures and texts (the font comes from the package too), and sits down at a
table of the local server.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import Xvfb  # noqa: E402
from test_lobby import NORMAL_GAME, LobbyTest  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, click, register  # noqa: E402
from test_table import FIRST_ROOM  # noqa: E402


class PackageTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def test_packed_art_without_a_raw_folder_reaches_the_lobby_and_a_seat(self):
        art = os.path.join(os.environ["TOLVAN_BUILD_DIR"], "raw")
        with Xvfb() as x, LocalServer(self.root, "--log-level", "3") as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version", resources="package") as app:
                self.assertFalse(os.path.exists(os.path.join(app.install, "raw")))
                self.assertTrue(os.path.isfile(app.package))
                folder = os.path.realpath(app.install)
                app.wait_for_log(r"main \| start, program folder %s," % re.escape(folder))
                app.wait_for_log(r"ResourcePackage::Open\| %s/raw\.pak, [1-9]\d* entries" % re.escape(folder))

                self.wait_for_title(app, "package_title")
                click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Packed")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                # The header's badge (a picture) and its name and chips (the font).
                self.check_lobby_header(self.wait_for_lobby_header(app, "package_lobby"))

                click(app, NORMAL_GAME)
                app.wait_for_log(r"VXScene_game::OnInit_Process", timeout=30)
                time.sleep(0.6)
                click(app, FIRST_ROOM)
                app.wait_for_log(r"VXScene_game::HandleReply\| table -?\d+ entered", timeout=20)
                app.wait_for_log(r"GameModePlay::OnPacket\| 206 table info mode 0: \d seated, own seat \d",
                                 timeout=30)
                server.wait_for_trace(r"table entry: account \d+ at table \d+ seat \d")
                time.sleep(0.5)
                app.screenshot("package_table")

                log = app.log_text()
                self.assertNotIn("[ERROR]", log)
                self.assertNotIn("is not a usable package", log)
                # Every picture the build has as a loose file came out of the package.
                missing = re.findall(r"GetDataFromName\(\./raw/([^)]*)\) == null", log)
                shipped = [m for m in missing if os.path.exists(os.path.join(art, m))]
                self.assertEqual(shipped, [], "pictures of raw/ not read from the package")


if __name__ == "__main__":
    unittest.main()
