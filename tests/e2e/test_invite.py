"""The invitation page of the friend scene, with contacts from a vCard file.

A new quick-start player reaches the lobby, opens the friend scene and its SMS page:
without contacts it says how to add them, next to the button that opens the desktop's
file chooser. The test clicks that button and, in the GTK chooser, types the path of a
vCard file from its own folder (Ctrl+L, the path, Return). The page then lists the
file's contacts; inviting the first one writes the phone book file and hides its row.
The program is closed and started again (the returning account logs in by itself): the
contacts are still there (the program kept a copy of the file) and the invited one is
still not offered. Screenshots of the page with and without contacts are kept.
"""
import glob
import json
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_lobby import LobbyTest  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402
from test_table import click_on  # noqa: E402
from tolvan_e2e import Xvfb  # noqa: E402

FRIENDS_BUTTON = (413, 667)         # lobby: friends (153 x 106 from (337, 614))
INVITE_TAB = (189, 485)             # friend scene: the SMS tab (275 x 80 from (52, 445))
OTHER_TAB = (189, 145)              # friend scene: the friends tab
CHOOSER_ALONE = (849, 440)          # the chooser button under the explanation (235 x 81 from (732, 375) or (732, 415))
FIRST_INVITE = (1165, 178)          # the first row's invite button (135 x 70 from (1098, 143))
THIRD_INVITE = (1165, 408)          # the third row's (rows are 115 high)

# Three contacts as phones export them: vCard 3.0 with Thai names, and a 2.1 card whose
# name is quoted-printable UTF-8 ("มาลี ศรีสุข") on two lines.
VCARD = (
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:สมชาย ใจดี\r\nN:ใจดี;สมชาย;;;\r\n"
    "TEL;TYPE=CELL:081-234-5678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E0=B8=A1=E0=B8=B2=E0=B8=A5=E0=B8=B5=20=\r\n"
    "=E0=B8=A8=E0=B8=A3=E0=B8=B5=E0=B8=AA=E0=B8=B8=E0=B8=82\r\n"
    "TEL;CELL;PREF:+66 89 765 4321\r\nTEL;HOME:02 123 4567\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anong Wattana\r\nTEL;TYPE=CELL:0861112222\r\nEND:VCARD\r\n"
)
FIRST_PHONE = "0812345678"


def is_yellow(rgb):
    return rgb[0] > 180 and rgb[1] > 130 and rgb[2] < 110


class InviteTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def click_until(self, app, point, pattern, tries=5, wait=3):
        """Clicks `point` until a new log line matches `pattern` (a connecting indicator
        may hold a click back); returns the match."""
        seen = len(re.findall(pattern, app.log_text()))
        for _ in range(tries):
            click_on(app, point)
            end = time.time() + wait
            while time.time() < end:
                found = re.findall(pattern, app.log_text())
                if len(found) > seen:
                    return found[-1]
                time.sleep(0.1)
        self.fail("%r never appeared after clicking %s; log:\n%s" % (pattern, point, app.log_text()[-3000:]))

    def shot(self, app, name):
        app.xdo("windowraise", app.window)
        time.sleep(0.6)  # the rows' fade and the last frame
        return app.screenshot(name)

    def open_invite_page(self, app):
        self.click_until(app, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")
        return self.click_until(app, INVITE_TAB, r"VXScene_friend::FillContacts\| (\d+) contacts, (\d+) offered")

    def chooser_window(self, app, timeout=20):
        """The program's visible window other than the game's: the chooser (its title is
        Thai, which xdotool's name search does not read)."""
        end = time.time() + timeout
        while True:
            try:
                found = app.xdo("search", "--onlyvisible", "--pid", str(app.proc.pid)).split()
            except subprocess.CalledProcessError:
                found = []
            others = [w for w in found if w != app.window]
            if others:
                return others[-1]
            self.assertLess(time.time(), end, "no file chooser window")
            time.sleep(0.2)

    def choose_file(self, app, path):
        self.click_until(app, CHOOSER_ALONE, r"GameContacts::RunChooser\| open")
        dialog = self.chooser_window(app)
        app.xdo("windowraise", dialog)
        app.xdo("windowfocus", "--sync", dialog)
        time.sleep(0.5)
        app.xdo("key", "ctrl+l")
        time.sleep(0.3)
        app.xdo("type", "--delay", "20", path)
        time.sleep(0.3)
        app.screenshot("invite_chooser")
        app.xdo("key", "Return")

    def phone_book(self):
        files = glob.glob(os.path.join(self.data, "*_phone_book.json"))
        self.assertEqual(len(files), 1, "one phone book file in %s" % self.data)
        with open(files[0]) as f:
            return json.load(f)

    def test_contacts_from_a_chosen_vcard_are_invited_once_and_stay_invited_after_a_restart(self):
        vcard = os.path.join(self.root, "my contacts.vcf")
        with open(vcard, "w", encoding="utf-8", newline="") as f:
            f.write(VCARD)
        with Xvfb() as x, LocalServer(self.root) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.wait_for_title(app, "invite_title")
                click_on(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Somsak")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                self.wait_for_lobby_header(app, "invite_lobby")

                self.assertEqual(self.open_invite_page(app), ("0", "0"))
                self.shot(app, "invite_page_no_contacts")

                self.choose_file(app, vcard)
                app.wait_for_log(r"GameContacts::Import\| 3 contacts stored", timeout=20)
                app.wait_for_log(r"VXScene_friend::FillContacts\| 3 contacts, 3 offered", timeout=10)
                shot = self.shot(app, "invite_page_contacts")
                self.assertTrue(is_yellow(app.pixel(shot, *THIRD_INVITE)), "three rows on " + shot)

                self.click_until(app, FIRST_INVITE, r"VXScene_friend::Invite\| contact 0 invited, phone book saved")
                entries = self.phone_book()["phone_book"]
                self.assertEqual([e["phone"] for e in entries], [FIRST_PHONE])
                self.assertLessEqual(abs(entries[0]["time"] - time.time()), 120)
                shot = self.shot(app, "invite_page_after_invite")
                self.assertFalse(is_yellow(app.pixel(shot, *THIRD_INVITE)), "the invited row is gone from " + shot)
                # The page shown again no longer offers the invited contact.
                click_on(app, OTHER_TAB)
                time.sleep(0.8)
                self.assertEqual(self.click_until(app, INVITE_TAB, r"VXScene_friend::FillContacts\| (\d+) contacts, "
                                                  r"(\d+) offered"), ("3", "2"))
                self.assertNotIn(FIRST_PHONE, app.log_text(), "no phone number reaches the log")
                self.assertNotIn("สมชาย", app.log_text(), "no contact's name reaches the log")

            # A new start: the returning account logs in by itself.
            self.assertEqual(self.settings().get("auto_login"), 1)
            with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=30)
                self.wait_for_lobby_header(app, "invite_lobby_again")
                self.assertEqual(self.open_invite_page(app), ("3", "2"))
                self.shot(app, "invite_page_after_restart")
                # The other two invited: the page says everybody was.
                for _ in range(2):
                    self.click_until(app, FIRST_INVITE, r"VXScene_friend::Invite\| contact \d+ invited, phone book saved")
                shot = self.shot(app, "invite_page_all_invited")
                self.assertFalse(is_yellow(app.pixel(shot, *FIRST_INVITE)), "no row left on " + shot)
        self.assertEqual(sorted(e["phone"] for e in self.phone_book()["phone_book"]),
                         sorted([FIRST_PHONE, "+66897654321", "0861112222"]))


if __name__ == "__main__":
    unittest.main()
