"""The lobby's notice popup against the local server.

A new player registers and reaches the lobby: nothing waits, no popup. A message is then
put in the player's mailbox on the server. At the next start the master's login is
followed by the notice count, and the lobby opens its popup with the count. While it is
open it takes the pointer first: a click on the lobby's shop button under it opens
nothing. Escape closes it and only it. The next start opens it again (the message is
still unread): its close button closes it, and at the start after that its messages
button opens the messages page.
"""
import os
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import Xvfb  # noqa: E402
from test_lobby import LobbyTest  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402

SHOP_BUTTON = (80, 660)          # lobby: shop (from (5, 614))
POPUP_CLOSE = (949, 235)         # notice popup: close (99 x 70 from (900, 200))
POPUP_MESSAGES = (639, 450)      # notice popup: messages (235 x 81 from (522, 410))
POPUP_OPEN = r"GameModeLobby::OpenPopup\| notice popup open: 1 unread mail, 0 gifts"
POPUP_CLOSING = r"GameModeLobby::ClosePopup\| notice popup closing"
POPUP_CLOSED = r"GameModeLobby::Update\| notice popup closed"


def click(app, point):
    app.xdo("mousemove", "--window", app.window, str(point[0]), str(point[1]), "click", "1")


class NoticePopupTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def put_mail(self, nickname):
        """A message to the player named `nickname` from a bot, unread."""
        db = sqlite3.connect(os.path.join(self.root, "server.db"), timeout=10)
        try:
            (me,) = db.execute("SELECT id FROM accounts WHERE nickname = ?", (nickname,)).fetchone()
            bot = db.execute("SELECT id FROM accounts WHERE is_bot = 1 LIMIT 1").fetchone()
            sender = bot[0] if bot else me
            db.execute("INSERT INTO mail(sender, recipient, text, sent) VALUES (?, ?, ?, ?)",
                       (sender, me, "สวัสดีครับ", int(time.time())))
            db.commit()
        finally:
            db.close()

    def test_a_waiting_message_opens_the_popup_which_takes_input_first_and_closes_by_escape_and_buttons(self):
        with Xvfb() as x, LocalServer(self.root) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.wait_for_title(app, "notice_title")
                click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Somchai")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                self.wait_for_lobby_header(app, "notice_none")
                self.assertNotIn("notice popup open", app.log_text(), "nothing waits: no popup")
            self.put_mail("Somchai")

            # The next start: the popup opens with the count and takes the pointer first.
            with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                app.wait_for_log(POPUP_OPEN, timeout=30)
                self.wait_for_popup(app, "notice_popup_open")
                click(app, SHOP_BUTTON)
                app.key("Escape")
                app.wait_for_log(POPUP_CLOSING)
                app.wait_for_log(POPUP_CLOSED)
                log = app.log_text()
                self.assertNotIn("GameModeLobby::Show_Scene ... 14", log, "the shop under the popup opened")
                self.assertNotIn("box open", log, "Escape went past the popup to the leave question")
                shot = app.screenshot("notice_popup_closed")
                self.assertFalse(self.popup_shown(app, shot), "the popup is still drawn on " + shot)

            # Unread still: it opens again; its close button closes it and opens nothing.
            with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                app.wait_for_log(POPUP_OPEN, timeout=30)
                self.wait_for_popup(app, "notice_popup_again")
                click(app, POPUP_CLOSE)
                app.wait_for_log(POPUP_CLOSED)
                self.assertNotIn("GameModeLobby::Show_Scene ... 11", app.log_text())

            # And its messages button opens the messages page of the friend scene.
            with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                app.wait_for_log(POPUP_OPEN, timeout=30)
                self.wait_for_popup(app, "notice_popup_third")
                click(app, POPUP_MESSAGES)
                app.wait_for_log(r"GameModeLobby::Show_Scene \.\.\. 11")
                app.wait_for_log(POPUP_CLOSED)
                app.wait_for_log(r"VXScene_friend::OnInit_Process", timeout=15)
                app.screenshot("notice_popup_messages")

    @staticmethod
    def popup_shown(app, shot):
        # The yellow messages button on the panel.
        r, g, b = app.pixel(shot, 560, 470)
        return r > 200 and g > 150 and b < 120

    def wait_for_popup(self, app, name, timeout=10):
        """Screenshots until the popup is drawn (faded in); returns the path."""
        end = time.time() + timeout
        while True:
            shot = app.screenshot(name)
            if self.popup_shown(app, shot):
                return shot
            if time.time() > end:
                self.fail("no notice popup on " + shot)
            time.sleep(0.2)


if __name__ == "__main__":
    unittest.main()
