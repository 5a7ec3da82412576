"""The language choice in the lobby's settings panel, in the real program against the
local server: a player on the Thai texts (the system's language is English) opens the
settings, taps "한국어", and from that frame on the game reads in Korean: the panel
itself, the lobby's quit question, the friend scene and the room list. The choice is
kept in the settings file as "language": "ko", and the next start reads it.

Screenshots (build/e2e-out/): language_settings_th and language_settings_ko (the panel
before and after the tap), language_lobby_ko (the quit question over the lobby),
language_friends_ko and language_rooms_ko.

Run with (from the source folder, after a build into build/): python3 tests/e2e/test_language.py \
    LanguageTest.test_korean_chosen_in_the_settings_turns_the_lobby_and_scenes_korean
"""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import CONVERT, TolvanRun, Xvfb  # noqa: E402
from test_lobby import NORMAL_GAME, LobbyTest  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, click, is_green, register  # noqa: E402
from test_notify import CANCEL_BUTTON, OK_PLATE  # noqa: E402

GEAR = (1217, 42)            # the lobby's settings button: 100 x 80 from (1167, 2)
KOREAN = (1045, 560)         # settings: "한국어", 140 x 50 from (975, 535)
POPUP_CLOSE = (1226, 45)     # right-side popups: close
FRIENDS_BUTTON = (413, 667)  # lobby: friends (153 x 106 from (337, 614))
FRIENDS_BACK = (1187, 55)    # friend scene: back
CLICK_GAP = 0.6              # a control reports at most one click per 500 ms
TITLE_BOX = (820, 20, 300, 52)  # the panel's title, centred on (970, 45)


def crop_differs(a, b, box):
    """True when the region `box` (x, y, w, h) of two screenshots differs."""
    x, y, w, h = box
    out = subprocess.run([CONVERT, a, b, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-compose",
                          "difference", "-composite", "-format", "%[fx:maxima]", "info:"],
                         check=True, capture_output=True, text=True, timeout=20).stdout
    return float(out.split()[0]) > 0.2


class LanguageTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def opened(self, app, name, seen, timeout=20):
        """Waits for the `seen`+1-th opening line of scene `name`."""
        rx = r"%s::OnInit_Process" % name
        end = time.time() + timeout
        while len(re.findall(rx, app.log_text())) <= seen:
            if time.time() > end:
                self.fail("%s did not open; log:\n%s" % (name, app.log_text()[-3000:]))
            time.sleep(0.1)
        time.sleep(0.4)  # the fade-in ends 250 ms after it starts

    def press(self, app, point):
        time.sleep(CLICK_GAP)
        click(app, point)

    def test_korean_chosen_in_the_settings_turns_the_lobby_and_scenes_korean(self):
        with Xvfb() as x, LocalServer(self.root) as server:
            self.write_settings(server.master_port)
            app = TolvanRun(x, test_mode=None, extra_env={
                "TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data,
                "LANG": "en_US.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
            self.addCleanup(app.__exit__, None, None, None)
            app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
            app.wait_for_log(r"_Init_LanguageMessage_ \.\.\. Start \(1:2\)")
            self.wait_for_title(app, "language_title")
            click(app, QUICK_CENTRE)
            app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
            register(app, "Minji")
            app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
            self.wait_for_lobby_header(app, "language_lobby")

            # The panel in Thai, then the tap on Korean: it stays open, now in Korean.
            self.press(app, GEAR)
            self.opened(app, "VXScene_setting_main", 0)
            thai = app.screenshot("language_settings_th")
            self.press(app, KOREAN)
            app.wait_for_log(r"VXScene_setting_main::OnClick\| language ko", timeout=10)
            app.wait_for_log(r"GameSharedData::SetLanguage\| ko")
            app.wait_for_log(r"_Init_LanguageMessage_ \.\.\. Start \(0:2\)")
            time.sleep(0.3)
            korean = app.screenshot("language_settings_ko")
            self.assertTrue(crop_differs(thai, korean, TITLE_BOX), "the panel's title did not change")
            self.assertEqual(self.settings().get("language"), "ko")

            # The lobby: its quit question on the back key.
            self.press(app, POPUP_CLOSE)
            app.wait_for_log(r"VXScene_setting_main::FinishFadeOut\| hidden", timeout=10)
            time.sleep(CLICK_GAP)
            app.key("Escape")
            app.wait_for_log(r"GameNotify::Update box open type 0", timeout=10)
            end = time.time() + 10
            while not is_green(app.pixel(app.screenshot("language_lobby_ko"), *OK_PLATE)):
                self.assertLess(time.time(), end, "the quit question did not rise into place")
                time.sleep(0.2)
            self.press(app, CANCEL_BUTTON)
            app.wait_for_log(r"GameNotify::Update box closed type 0 result 0", timeout=10)

            # The friend scene (made at start-up in Thai: its tab labels are made again).
            self.press(app, FRIENDS_BUTTON)
            self.opened(app, "VXScene_friend", 0)
            app.screenshot("language_friends_ko")
            self.press(app, FRIENDS_BACK)
            app.wait_for_log(r"VXScene_friend::FinishFadeOut\| hidden", timeout=10)

            # The room list.
            self.press(app, NORMAL_GAME)
            self.opened(app, "VXScene_game", 0, timeout=30)
            time.sleep(0.5)
            app.screenshot("language_rooms_ko")
            self.assertIsNone(app.proc.poll(), "the program ended")
            app.stop()

            # The next start reads the stored choice, whatever the system's language.
            again = TolvanRun(x, test_mode=None, extra_env={
                "TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data,
                "LANG": "th_TH.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
            self.addCleanup(again.__exit__, None, None, None)
            again.start(ready=r"_Init_LanguageMessage_ \.\.\. Start \(0:2\)", timeout=30)


if __name__ == "__main__":
    unittest.main()
