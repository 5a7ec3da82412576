"""A block list between two programs that meet at a table.

Two programs (their own folders, one X server, one local server) sit at one table. A taps
B's picture and asks B to be friends from B's profile; B asks A back from A's profile,
which makes them friends. A then blocks B from B's profile after the confirmation: the
server keeps the block and the button says Unblock. B's chat line at the table never
reaches A's table (B's emoticon after it is hidden at A's table). B's message and B's
gift of a million chips to A, each from A's profile at the table (a friend's profile
offers the gift where a stranger's offers the friend request), are refused with the
undeliverable answer (B is told), and nothing reaches A: no mail row, no gift row, no
new friend row, both players' chips and the ledger unchanged, no notice at A. A goes to
the lobby and takes B off its friends; B, in the lobby, finds A gone from its friends,
and A's profile (from the chip board) offers the friend request again: it is refused
and B is told, with no friend row and no notice at A. A then opens the friend scene's
page of blocked players, finds B there and unblocks B: the page says nobody is
blocked. B writes A again from A's profile, and the message arrives.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_friends import (ADD_FRIEND, EXIT, FRIENDS_BACK, FRIENDS_BUTTON, GIFT_ADD_MILLION, GIFT_SEND,  # noqa: E402
                          POPUP_CLOSE, PROFILE_GIFT, RANKING_BUTTON, RANKING_ROW, TAB, ROOMS_BACK,
                          ROW_LAST_BUTTON, START_CHIPS)
from test_login import LocalServer  # noqa: E402
from test_notify import OK_BUTTON  # noqa: E402
from test_profiles import CHAT_FIELD, CHAT_SEND, EMOTICON_BUTTON, FIRST_EMOTION, SEAT_PICTURE  # noqa: E402
from test_table import click_on  # noqa: E402
from test_two_players import SERVER_OPTIONS, TwoPlayersTest  # noqa: E402
from tolvan_e2e import Xvfb  # noqa: E402

BLOCK = (1082 + 70, 262 + 37)      # other profile: block / unblock (140 x 75 from (1082, 262))
MESSAGE = (887 + 70, 175 + 37)     # other profile: message (from (887, 175))
BLOCKED_TAB = TAB(5)               # friend scene: the blocked players' tab
QUESTION_POINT = (820, 420)        # inside the question box, over the profile popup
GIFT_CLOSE = (1079, 80)            # gift popup: close (from (1030, 45))
CHAT = "Hello A"
LATER = "Hello again"
COMMAND_FAILED = "คำสั่งล้มเหลว"  # language message 142, the undeliverable answer


class BlockListTest(TwoPlayersTest):
    test_second_program_joins_the_first_players_table_and_both_play_the_round = None

    def after(self, app, point, pattern, timeout=15):
        """Clicks `point` until a new line matching `pattern` appears (a click that came
        while a scene was still opening is repeated); returns the match."""
        seen = len(re.findall(pattern, app.log_text()))
        end = time.time() + timeout
        while True:
            click_on(app, point)
            step = time.time() + 3
            while time.time() < step:
                found = re.findall(pattern, app.log_text())
                if len(found) > seen:
                    return found[-1]
                time.sleep(0.1)
            if time.time() > end:
                app.screenshot("block_failed")
                self.fail("%r never appeared after clicking %s" % (pattern, point))

    def shot(self, app, name):
        app.xdo("windowraise", app.window)
        return app.screenshot(name)

    def settled_shot(self, app, name, point, before, timeout=10):
        """A screenshot once the pixel at `point` has changed from `before` and stopped
        changing (a box that has risen into place)."""
        end = time.time() + timeout
        last = before
        while True:
            shot = self.shot(app, name)
            now = app.pixel(shot, *point)
            if now != before and now == last:
                return shot
            last = now
            self.assertLess(time.time(), end, "%s: nothing settled at %s" % (name, point))
            time.sleep(0.1)

    def close_popup(self, app, scene, close=POPUP_CLOSE):
        hidden = r"%s::FinishFadeOut\| hidden" % scene
        seen = len(re.findall(hidden, app.log_text()))
        end = time.time() + 15
        click_at = 0
        while len(re.findall(hidden, app.log_text())) <= seen:
            # A banner over the top of the surface takes a tap there: tapped again.
            if time.time() > click_at:
                click_on(app, close)
                click_at = time.time() + 2
            if time.time() > end:
                app.screenshot("block_failed")
                self.fail("%s did not close; the log ends:\n%s" % (scene, "\n".join(app.log_text().splitlines()[-40:])))
            time.sleep(0.1)

    def write_message(self, app, text):
        dialog = app.find_window("^Message$")
        app.xdo("windowraise", dialog)
        app.xdo("windowfocus", "--sync", dialog)
        app.xdo("type", "--delay", "60", text)
        app.xdo("key", "Return")

    def count(self, app, pattern):
        return len(re.findall(pattern, app.log_text()))

    def wait_count(self, app, pattern, count, what, timeout=20):
        end = time.time() + timeout
        while self.count(app, pattern) < count:
            self.assertLess(time.time(), end, what)
            time.sleep(0.1)

    def to_lobby(self, app):
        """Leaves the table; the room list comes back over the lobby and is closed."""
        lobby, rooms = r"GameModeLobby::OnInit_Process \.\.\.", r"VXScene_game::OnInit_Process"
        hidden = r"VXScene_game::FinishFadeOut\| hidden"
        lobbies, lists, closed = self.count(app, lobby), self.count(app, rooms), self.count(app, hidden)
        click_on(app, EXIT)
        self.wait_count(app, lobby, lobbies + 1, "the program did not return to the lobby")
        self.wait_count(app, rooms, lists + 1, "the room list did not come back")
        end = time.time() + 15
        while self.count(app, hidden) <= closed:
            self.assertLess(time.time(), end, "the room list did not close")
            click_on(app, ROOMS_BACK)
            step = time.time() + 3
            while self.count(app, hidden) <= closed and time.time() < step:
                time.sleep(0.1)

    def test_a_blocked_player_reaches_the_blocker_with_nothing_until_unblocked(self):
        with Xvfb() as x, LocalServer(self.root, *SERVER_OPTIONS, "--start-chips", str(START_CHIPS)) as server:
            self.write_settings(server.master_port)
            with self.running_in(x, r"VX_PROTOCOL_HELLO::version", os.path.join(self.root, "first")) as a:
                table, seat_a, account_a, _ = self.to_table(a, server, "first")
                with self.running_in(x, r"VX_PROTOCOL_HELLO::version", os.path.join(self.root, "second")) as b:
                    table_b, seat_b, account_b, _ = self.to_table(b, server, "second")
                    self.assertEqual(table_b, table)
                    a.wait_for_log(r"207 player mode 0 on seat %d \(own seat %d\)" % (seat_b, seat_a), timeout=15)
                    ida, idb = int(account_a), int(account_b)
                    a_id = self.db("SELECT account_id FROM accounts WHERE id = ?", ida)[0][0]
                    b_id = self.db("SELECT account_id FROM accounts WHERE id = ?", idb)[0][0]
                    # Both programs fetched their (empty) lists after the login.
                    for app in (a, b):
                        app.wait_for_log(r"232 block list: 0 accounts", timeout=15)

                    # A asks B to be friends from B's profile; B asks A back from A's
                    # profile, and the server makes them friends.
                    self.open_with(a, SEAT_PICTURE[(seat_b - seat_a) % 4], r"VXScene_profile_player::OnInit_Process")
                    asked = r"account %d friend request to %s: asked" % (ida, b_id)
                    end = time.time() + 15
                    while not re.search(asked, server.trace()):
                        # A click while the popup still rises is repeated (a second one,
                        # once the request left, meets a disabled button).
                        self.assertLess(time.time(), end, "A's friend request did not reach the server")
                        click_on(a, ADD_FRIEND)
                        step = time.time() + 3
                        while time.time() < step and not re.search(asked, server.trace()):
                            time.sleep(0.1)
                    self.wait_db("SELECT account, friend, state FROM friends", (), [(ida, idb, 0)])
                    self.open_with(b, SEAT_PICTURE[(seat_a - seat_b) % 4], r"VXScene_profile_player::OnInit_Process")
                    answered = r"account %d friend request to %s: friends" % (idb, a_id)
                    end = time.time() + 15
                    while not re.search(answered, server.trace()):
                        self.assertLess(time.time(), end, "B's answering request did not reach the server")
                        click_on(b, ADD_FRIEND)
                        step = time.time() + 3
                        while time.time() < step and not re.search(answered, server.trace()):
                            time.sleep(0.1)
                    friends = [(ida, idb, 1), (idb, ida, 1)]
                    self.wait_db("SELECT account, friend, state FROM friends ORDER BY account", (), friends)
                    self.shot(b, "block_b_friends")
                    self.close_popup(b, "VXScene_profile_player")

                    # A blocks B from B's profile, after the question.
                    self.shot(a, "block_profile_before")
                    before = a.pixel(self.shot(a, "block_profile_shown"), *QUESTION_POINT)
                    self.after(a, BLOCK, r"GameNotify::Update box open")
                    self.settled_shot(a, "block_question", QUESTION_POINT, before)
                    self.after(a, OK_BUTTON, r"VXScene_profile_player::SendBlockChange\| 230 block " + b_id)
                    a.wait_for_log(r"block_change::Tell\| 230 block %s: result 1" % b_id)
                    self.wait_db("SELECT blocker, blocked FROM blocks", (), [(ida, idb)])
                    a.wait_for_log(r"GameLogic::ProcessPacket\| 230 result 1: 1 blocked")
                    a.wait_for_log(r"GameNotify::Update banner open kind 0: บล็อก Second")
                    self.shot(a, "block_profile_banner")
                    a.wait_for_log(r"GameNotify::Update banner closed kind 0")
                    self.shot(a, "block_profile_blocked")
                    self.close_popup(a, "VXScene_profile_player")

                    chips_a = self.db("SELECT chips FROM accounts WHERE id = ?", ida)
                    a_log_before = len(a.log_text())

                    # B's chat line goes round the table but not to A; B's emoticon after
                    # it reaches A's table and is hidden there.
                    self.open_with(b, EMOTICON_BUTTON, r"VXScene_table_emotion::OnInit_Process")
                    click_on(b, CHAT_FIELD)
                    b.xdo("windowfocus", "--sync", b.window)
                    b.xdo("type", "--delay", "60", CHAT)
                    self.after(b, CHAT_SEND, r"VXScene_table_emotion::SendChat\| %d bytes" % len(CHAT))
                    b.wait_for_log(r"208 chat of seat %d, %d bytes" % (seat_b, len(CHAT)), timeout=10)
                    self.open_with(b, EMOTICON_BUTTON, r"VXScene_table_emotion::OnInit_Process")
                    self.after(b, FIRST_EMOTION, r"VXScene_table_emotion::SendEmotion\| set 0 emotion 0")
                    a.wait_for_log(r"209 emoticon of seat %d hidden: blocked" % seat_b, timeout=10)
                    self.assertNotRegex(a.log_text(), r"208 chat of seat %d" % seat_b)
                    self.assertNotRegex(a.log_text(), r"209 emoticon of seat %d: set" % seat_b)
                    self.shot(a, "block_table_a")

                    # From A's profile, B writes A and gives A a million chips: both
                    # refused. The friend's profile offers the gift in the friend request's
                    # place.
                    self.open_with(b, SEAT_PICTURE[(seat_a - seat_b) % 4], r"VXScene_profile_player::OnInit_Process")
                    told = r"GameNotify::Update banner open kind 0: " + re.escape(COMMAND_FAILED)
                    told_before = len(re.findall(told, b.log_text()))
                    click_on(b, MESSAGE)
                    self.write_message(b, "first try")
                    server.wait_for_trace(r"account %d mail refused: the addressee blocks the sender" % idb)
                    chips = "SELECT id, chips FROM accounts WHERE id IN (?, ?) ORDER BY id"
                    chips_before = self.db(chips, ida, idb)
                    ledger = "SELECT rowid, account, amount, reason FROM ledger ORDER BY rowid"
                    ledger_before = self.db(ledger)
                    self.open_with(b, PROFILE_GIFT, r"VXScene_send_gift::OnInit_Process")
                    time.sleep(0.5)
                    click_on(b, GIFT_ADD_MILLION)
                    time.sleep(0.3)
                    self.after(b, GIFT_SEND, r"VXScene_send_gift::SendGift\| 158 1000000 chips to " + a_id)
                    server.wait_for_trace(r"account %d gift refused: the recipient blocks the sender" % idb)
                    self.shot(b, "block_b_refused")
                    # B is told both times, as for an addressee that does not exist.
                    end = time.time() + 15
                    while len(re.findall(told, b.log_text())) < told_before + 2:
                        self.assertLess(time.time(), end, "B was not told of both refusals:\n" + "\n".join(
                            line for line in b.log_text().splitlines() if "banner" in line or "gift" in line))
                        time.sleep(0.2)
                    # Nothing moved: no message, no gift, no new friend row, both players'
                    # chips and the ledger as they were.
                    self.assertEqual(self.db("SELECT account, friend, state FROM friends ORDER BY account"), friends)
                    self.assertEqual(self.db("SELECT COUNT(*) FROM mail"), [(0,)])
                    self.assertEqual(self.db("SELECT COUNT(*) FROM gifts"), [(0,)])
                    self.assertEqual(self.db(chips, ida, idb), chips_before)
                    self.assertEqual(self.db("SELECT chips FROM accounts WHERE id = ?", ida), chips_a)
                    self.assertEqual(self.db(ledger), ledger_before)
                    since = a.log_text()[a_log_before:]
                    for notice in ("new message", "friend request", "208 chat", "banner open kind 1"):
                        self.assertNotIn(notice, since)
                    self.close_popup(b, "VXScene_send_gift", GIFT_CLOSE)
                    self.close_popup(b, "VXScene_profile_player")

                    # A, in the lobby, takes B off its friends (both rows go).
                    self.to_lobby(a)
                    self.open_with(a, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")
                    a.wait_for_log(r"VXScene_friend::FillFriends\| 1 friends", timeout=15)
                    self.after(a, ROW_LAST_BUTTON, r"VXScene_friend::DeleteFriend\| 191 " + b_id)
                    self.wait_db("SELECT COUNT(*) FROM friends", (), [(0,)])
                    a_log_before = len(a.log_text())

                    # B, in the lobby, finds A gone from its friends, and A's profile (the
                    # chip board's rows) offers the friend request again: refused.
                    self.to_lobby(b)
                    self.open_with(b, FRIENDS_BUTTON, r"VXScene_friend::OnInit_Process")
                    b.wait_for_log(r"VXScene_friend::FillFriends\| 0 friends", timeout=15)
                    self.close_popup(b, "VXScene_friend", FRIENDS_BACK)
                    self.open_with(b, RANKING_BUTTON, r"VXScene_ranking::OnInit_Process")
                    b.wait_for_log(r"VXScene_ranking::OnBoard\| board 0", timeout=15)
                    for row in range(4):
                        filled = "VXScene_profile_player::Fill| %s:" % a_id
                        seen = b.log_text().count(filled)
                        self.open_with(b, RANKING_ROW(row), r"VXScene_profile_player::OnInit_Process")
                        end = time.time() + 5
                        while b.log_text().count(filled) <= seen and time.time() < end:
                            time.sleep(0.1)
                        if b.log_text().count(filled) > seen:
                            break
                        self.close_popup(b, "VXScene_profile_player")
                    else:
                        self.fail("A is not on the first rows of the chip board")
                    told_before = len(re.findall(told, b.log_text()))
                    refused = r"account %d friend request to %s: refused, the addressee blocks the sender" % (idb, a_id)
                    end = time.time() + 15
                    while not re.search(refused, server.trace()):
                        self.assertLess(time.time(), end, "B's friend request did not reach the server")
                        click_on(b, ADD_FRIEND)
                        step = time.time() + 3
                        while time.time() < step and not re.search(refused, server.trace()):
                            time.sleep(0.1)
                    end = time.time() + 15
                    while len(re.findall(told, b.log_text())) <= told_before:
                        self.assertLess(time.time(), end, "B was not told of the refused friend request")
                        time.sleep(0.2)
                    self.assertEqual(self.db("SELECT COUNT(*) FROM friends"), [(0,)])
                    since = a.log_text()[a_log_before:]
                    for notice in ("friend request", "banner open kind 3"):
                        self.assertNotIn(notice, since)

                    # A unblocks B from the blocked players' page.
                    self.after(a, BLOCKED_TAB, r"VXScene_friend::FillBlocked\| 1 blocked")
                    self.shot(a, "block_page")
                    self.after(a, ROW_LAST_BUTTON, r"VXScene_friend::Unblock\| 231 " + b_id)
                    a.wait_for_log(r"block_change::Tell\| 231 unblock %s: result 1" % b_id)
                    a.wait_for_log(r"VXScene_friend::FillBlocked\| 0 blocked")
                    self.wait_db("SELECT COUNT(*) FROM blocks", (), [(0,)])
                    self.shot(a, "block_page_empty")

                    # B writes A again from A's profile: the message arrives.
                    click_on(b, MESSAGE)
                    self.write_message(b, LATER)
                    self.wait_db("SELECT sender, recipient, text FROM mail", (), [(idb, ida, LATER)])
                    server.wait_for_trace(r"account %d mail \d+ to account %d" % (idb, ida))

if __name__ == "__main__":
    unittest.main()
