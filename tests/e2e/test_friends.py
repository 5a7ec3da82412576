"""Friends, messages and gifts between two programs that met at a table.

Two programs (their own folders, one X server, one local server) sit at one table. The
first taps the second's picture and, from the second's profile, asks the second to be a
friend. Both leave for the lobby. The second sees the request on the friends button,
opens the request page and accepts; each friend page then lists the other. The first
writes the second a message with the platform's text dialog and the second reads its
whole text in the message view; the first gives the second a million chips, which move
in the server's database when sent, and the second receives them (its top bar shows the
new balance). The second deletes the message: the row goes at once, and the page's next
reload, a minute after the last one, no longer has it.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_login import LocalServer  # noqa: E402
from test_table import click_on  # noqa: E402
from test_two_players import SERVER_OPTIONS, TwoPlayersTest  # noqa: E402
from tolvan_e2e import Xvfb  # noqa: E402

START_CHIPS = 5000000
SEAT_PICTURE = [(210, 619), (215, 91), (639, 91), (1063, 91)]  # table layout 0, by relative seat
EXIT = (970, 645)                       # the table's exit plate (235 x 81 from (853, 605))
ADD_FRIEND = (1132, 200)                # other profile: add friend (from (1082, 175))
ROOMS_BACK = (1203, 35)                 # room list: back
FRIENDS_BACK = (1187, 55)               # friend scene: back
POPUP_CLOSE = (1226, 45)                # right-side popups: close
FRIENDS_BUTTON = (413, 667)             # lobby: friends (153 x 106 from (337, 614))
TAB = lambda page: (189, [145, 230, 315, 400, 485, 655][page])  # noqa: E731  friend scene tabs (80 high)
ROW_Y = 178                             # the first row's buttons (list from y 120, 23 below the row's top)
ROW_MESSAGE, ROW_LAST_BUTTON = (875, ROW_Y), (1165, ROW_Y)
ROW_ACCEPT = (1020, ROW_Y)
ROW_BODY = (700, ROW_Y)
VIEW_CLOSE = (1079, 80)                 # message view: close (from (1030, 45))
RANKING_BUTTON = (880, 665)             # lobby: ranking
RANKING_ROW = lambda i: (850, 230 + 114 * i)  # noqa: E731
PROFILE_GIFT = (1132, 200)              # other profile of a friend: send gift (from (1082, 175))
GIFT_ADD_MILLION = (530, 425)           # gift popup: +1,000,000 (from (490, 400))
GIFT_SEND = (497, 600)                  # gift popup: send (235 x 81 from (380, 560))
TEXT = "Hello from A"


class FriendsTest(TwoPlayersTest):
    test_second_program_joins_the_first_players_table_and_both_play_the_round = None

    def after(self, app, point, pattern, timeout=15):
        """Clicks `point` and waits for a new line matching `pattern`; returns the match."""
        seen = len(re.findall(pattern, app.log_text()))
        click_on(app, point)
        end = time.time() + timeout
        while True:
            found = re.findall(pattern, app.log_text())
            if len(found) > seen:
                return found[-1]
            if time.time() > end:
                app.screenshot("friends_failed")
                tail = "\n".join([line for line in app.log_text().splitlines()
                                   if "VXScene_friend" in line or "WARNING" in line or "188" in line][-30:])
                self.fail("%r never appeared after clicking %s; the log ends:\n%s" % (pattern, point, tail))
            time.sleep(0.1)

    def tab(self, app, page, pattern, timeout=15):
        """Selects a page and waits for `pattern`; the tab is pressed again while an
        exchange's connecting indicator holds input back."""
        end = time.time() + timeout
        while True:
            try:
                return self.after(app, TAB(page), pattern, timeout=4)
            except AssertionError:
                if time.time() > end:
                    raise

    def shot(self, app, name):
        app.xdo("windowraise", app.window)
        time.sleep(0.5)
        return app.screenshot(name)

    def to_lobby(self, app):
        before = app.log_text().count("GameModeLobby::OnInit_Process ...")
        click_on(app, EXIT)
        end = time.time() + 20
        while app.log_text().count("GameModeLobby::OnInit_Process ...") <= before:
            self.assertLess(time.time(), end, "the program did not return to the lobby")
            time.sleep(0.2)
        time.sleep(1.0)
        # The room list comes back over the lobby: its back button closes it.
        click_on(app, ROOMS_BACK)
        time.sleep(1.0)

    def write_message(self, app, text):
        dialog = app.find_window("^Message$")
        app.xdo("windowraise", dialog)
        app.xdo("windowfocus", "--sync", dialog)
        time.sleep(0.3)
        app.xdo("type", "--delay", "60", text)
        app.xdo("key", "Return")

    def test_friend_request_message_gift_and_delete_between_two_players(self):
        with Xvfb() as x, LocalServer(self.root, *SERVER_OPTIONS, "--start-chips", str(START_CHIPS)) as server:
            self.write_settings(server.master_port)
            with self.running_in(x, r"VX_PROTOCOL_HELLO::version", os.path.join(self.root, "first")) as a:
                table, seat_a, account_a, _ = self.to_table(a, server, "first")
                with self.running_in(x, r"VX_PROTOCOL_HELLO::version", os.path.join(self.root, "second")) as b:
                    table_b, seat_b, account_b, _ = self.to_table(b, server, "second")
                    self.assertEqual(table_b, table)
                    a.wait_for_log(r"207 player mode 0 on seat %d \(own seat %d\)" % (seat_b, seat_a), timeout=15)
                    ida, idb = int(account_a), int(account_b)
                    time.sleep(1.0)

                    # At the table: A asks B from B's profile.
                    self.open_with(a, SEAT_PICTURE[(seat_b - seat_a) % 4], r"VXScene_profile_player::OnInit_Process")
                    time.sleep(0.6)
                    click_on(a, ADD_FRIEND)
                    self.wait_db("SELECT account, friend, state FROM friends", (), [(ida, idb, 0)])
                    self.shot(a, "friends_a_asked")
                    click_on(a, POPUP_CLOSE)
                    time.sleep(0.8)

                    # Both leave for the lobby; B has the request on its friends button.
                    self.to_lobby(a)
                    self.to_lobby(b)
                    self.shot(b, "friends_b_lobby_badge")

                    self.open_with(b, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")
                    self.tab(b, 1, r"VXScene_friend::FillFriends\| \d+ friends, 1 requests")
                    self.shot(b, "friends_b_requests")
                    self.after(b, ROW_ACCEPT, r"VXScene_friend::AnswerRequest\| 190 accept")
                    self.wait_db("SELECT account, friend, state FROM friends ORDER BY account", (),
                                 [(ida, idb, 1), (idb, ida, 1)])
                    self.tab(b, 0, r"VXScene_friend::FillFriends\| 1 friends")
                    self.shot(b, "friends_b_friends")

                    self.open_with(a, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")
                    a.wait_for_log(r"VXScene_friend::FillFriends\| 1 friends", timeout=15)
                    self.shot(a, "friends_a_friends")

                    # A writes B; B reads the whole text in the message view.
                    click_on(a, ROW_MESSAGE)
                    self.write_message(a, TEXT)
                    self.wait_db("SELECT sender, recipient, text FROM mail", (), [(ida, idb, TEXT)])
                    self.tab(b, 2, r"VXScene_friend::OnMailList\| 1 messages")
                    self.shot(b, "friends_b_messages")
                    self.after(b, ROW_BODY, r"VXScene_sms_view::OnRead\| message \d+: %d bytes of text" % len(TEXT))
                    self.shot(b, "friends_b_message_view")
                    click_on(b, VIEW_CLOSE)
                    time.sleep(0.8)
                    # The messages tab again within the minute: the list is not asked for again.
                    asked = b.log_text().count("VXScene_friend::RequestPage| 184")
                    served = len(re.findall(r"mail list: \d+ messages", server.trace()))
                    self.assertGreater(served, 0, "the server traces each 184 it answers")
                    click_on(b, TAB(0))
                    time.sleep(0.5)
                    click_on(b, TAB(2))
                    time.sleep(1.0)
                    self.assertEqual(b.log_text().count("VXScene_friend::RequestPage| 184"), asked)
                    self.assertEqual(len(re.findall(r"mail list: \d+ messages", server.trace())), served,
                                     "no second 184 reached the server within the minute")

                    # A gives B a million chips: they move when sent, with the fee.
                    # A quick-start player's friend rows offer no gift: A gives from B's
                    # profile, opened from the ranking's chip board.
                    click_on(a, FRIENDS_BACK)
                    time.sleep(1.0)
                    b_id = self.db("SELECT account_id FROM accounts WHERE id = ?", idb)[0][0]
                    self.open_with(a, RANKING_BUTTON, r"VXScene_ranking::OnInit_Process")
                    a.wait_for_log(r"VXScene_ranking::OnBoard\| board 0", timeout=15)
                    time.sleep(0.8)
                    for row in range(4):
                        seen = a.log_text().count("VXScene_profile_player::Fill| %s:" % b_id)
                        click_on(a, RANKING_ROW(row))
                        time.sleep(1.5)
                        if a.log_text().count("VXScene_profile_player::Fill| %s:" % b_id) > seen:
                            break
                        click_on(a, POPUP_CLOSE)
                        time.sleep(0.8)
                    else:
                        self.fail("B is not on the first rows of the chip board")
                    self.open_with(a, PROFILE_GIFT, r"VXScene_send_gift::OnInit_Process")
                    time.sleep(0.5)
                    click_on(a, GIFT_ADD_MILLION)
                    time.sleep(0.3)
                    self.shot(a, "friends_a_send_gift")
                    chips = "SELECT id, chips FROM accounts WHERE id IN (?, ?) ORDER BY id"
                    before = dict(self.db(chips, ida, idb))
                    self.after(a, GIFT_SEND, r"VXScene_send_gift::SendGift\| 158 1000000 chips")
                    self.wait_db(chips, (ida, idb), sorted([(ida, before[ida] - 1100000), (idb, before[idb] + 1000000)]))
                    self.tab(b, 3, r"VXScene_friend::OnGiftList\| 1 gifts")
                    self.shot(b, "friends_b_gifts")
                    self.after(b, ROW_LAST_BUTTON,
                               r"VXScene_friend::OnGiftReceived\| gift \d+ received, chips now %d" % (before[idb] + 1000000))
                    self.wait_db("SELECT state FROM gifts", (), [(2,)])
                    self.shot(b, "friends_b_gift_received")
                    # Out of the friend scene: the lobby's top bar has the chips.
                    click_on(b, FRIENDS_BACK)
                    time.sleep(3.5)  # the receipt's banner over the top bar closes after 3 s
                    self.shot(b, "friends_b_top_bar")
                    self.open_with(b, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")

                    # B deletes the message: gone at once, and from the next reload.
                    click_on(b, TAB(2))
                    time.sleep(0.8)
                    self.after(b, ROW_LAST_BUTTON, r"VXScene_friend::DeleteMail\| 187 message")
                    self.wait_db("SELECT recipient_deleted FROM mail", (), [(1,)])
                    self.shot(b, "friends_b_message_deleted")
                    last = time.time()
                    while True:
                        self.assertLess(time.time(), last + 90, "the message page never reloaded")
                        time.sleep(5)
                        click_on(b, TAB(0))
                        time.sleep(0.5)
                        click_on(b, TAB(2))
                        time.sleep(1.0)
                        if re.search(r"VXScene_friend::OnMailList\| 0 messages", b.log_text()):
                            break
                    self.assertNotIn("OnMailList| 1 messages", b.log_text().split("DeleteMail| 187")[-1])


if __name__ == "__main__":
    unittest.main()
