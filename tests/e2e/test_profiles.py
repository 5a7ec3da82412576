"""Leader boards, profiles, items and the table's emotions, clicked through by two programs.

The server's database is given six players before the programs start (chips, experience,
runs of wins, rounds and likes), so the four boards have rows to show. The first program
opens the ranking from the lobby and looks at each board, opens a row's profile and its
own; the second joins the first's table. At the table the first sends an emoticon and a
chat line that the second's table shows, chooses another character (the second's seat
shows it), likes the second player (once: the second like is refused by the server's rule),
throws a table item at the second (the first pays for it), and changes the table's
appearance in the play settings while the table runs.
"""
import os
import re
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_lobby import NORMAL_GAME  # noqa: E402
from test_login import LocalServer, register  # noqa: E402
from test_table import FIRST_ROOM, click_on  # noqa: E402
from test_two_players import SERVER_OPTIONS, TwoPlayersTest  # noqa: E402
from tolvan_e2e import Xvfb  # noqa: E402

# Lobby
RANKING_BUTTON = (880, 665)       # ranking_t.png, 80 x 92 from (840, 619)
OWN_PICTURE = (75, 70)            # the lobby's own picture (28, 20) to (130, 122)
# Ranking scene: the board buttons (275 x 80 from x 52) and the rows (114 high from y 173)
BOARDS = [(189, 160), (189, 280), (189, 520), (189, 640)]
ROW = lambda i: (850, 230 + 114 * i)  # noqa: E731
RANKING_BACK = (1187, 55)
# Right-side popups
POPUP_CLOSE = (1226, 45)
VIEW_ALL = (890, 665)             # own profile: "view all" (140 x 50 from (820, 640))
LIKE = (1170, 125)                # other profile: like (120 x 60 from (1110, 95))
FIRST_ITEM = (740, 480)           # other profile at a table: item 0 (80 x 80 from (700, 440))
ITEMS_CLOSE = (1039, 75)          # items scene: close (99 x 70 from (990, 40))
CHARACTER = lambda c: (294 + 139 * (c % 6), 510 + 100 * (c // 6))  # noqa: E731  items scene grid
# Table (layout 0): seat pictures by relative seat, the emoticon and the menu buttons
SEAT_PICTURE = [(210, 619), (215, 91), (639, 91), (1063, 91)]
EMOTICON_BUTTON = (70, 650)
MENU_BUTTON = (1238, 40)
FIRST_EMOTION = (150, 180)
CHAT_FIELD = (240, 640)
CHAT_SEND = (505, 640)
BOTTOM_RIGHT_LOOK = (1099, 545)   # play settings: layout 1, colour 1

PLAYERS = [  # account id, nickname, chips, exp, level, streak, games, wins
    ("NV7000001", "Rich", 9000000, 100, 1, 1, 30, 10),
    ("NV7000002", "Wise", 200000, 90000, 20, 2, 80, 30),
    ("NV7000003", "Lucky", 150000, 500, 3, 9, 12, 9),
    ("NV7000004", "Liked", 120000, 300, 2, 0, 5, 1),
    ("NV7000005", "Fifth", 110000, 200, 1, 4, 7, 2),
    ("NV7000006", "Sixth", 105000, 100, 0, 3, 3, 0),
]
# giver -> taker (indices into PLAYERS): "Liked" has three likes, "Rich" one
LIKES = [(0, 3), (1, 3), (2, 3), (4, 0)]


class ProfilesTest(TwoPlayersTest):
    test_second_program_joins_the_first_players_table_and_both_play_the_round = None

    def seed(self):
        """Six players and their likes in the server's own database (the server made the
        schema on its first start)."""
        db = sqlite3.connect(os.path.join(self.root, "server.db"))
        now = int(time.time())
        ids = []
        for pid, nick, chips, exp, level, streak, games, wins in PLAYERS:
            cur = db.execute("INSERT INTO accounts(account_id, nickname, account_type, chips, exp, level, streak, "
                             "games, wins, created) VALUES(?,?,?,?,?,?,?,?,?,?)",
                             (pid, nick, 1, chips, exp, level, streak, games, wins, now))
            ids.append(cur.lastrowid)
        day = now // 86400
        for g, t in LIKES:
            db.execute("INSERT INTO likes(giver, taker, day) VALUES(?,?,?)", (ids[g], ids[t], day))
        db.commit()
        db.close()

    def db(self, sql, *args):
        db = sqlite3.connect(os.path.join(self.root, "server.db"))
        try:
            return db.execute(sql, args).fetchone()
        finally:
            db.close()

    def wait_count(self, app, pattern, count, timeout=15):
        end = time.time() + timeout
        while len(re.findall(pattern, app.log_text())) < count:
            self.assertLess(time.time(), end, "fewer than %d lines matching %r" % (count, pattern))
            time.sleep(0.1)

    def lobby_checks(self, app):
        # The ranking, its four boards from the database.
        self.open_with(app, RANKING_BUTTON, r"VXScene_ranking::OnInit_Process")
        app.wait_for_log(r"VXScene_ranking::OnBoard\| board 0: 7 rows, My Ranking \d+", timeout=15)
        time.sleep(0.8)
        app.screenshot("profiles_ranking_chips")
        for slot, (category, rows) in enumerate(((1, 7), (3, 7), (4, 2)), start=1):
            click_on(app, BOARDS[slot])
            app.wait_for_log(r"VXScene_ranking::OnBoard\| board %d: %d rows" % (category, rows), timeout=15)
        time.sleep(0.5)
        app.screenshot("profiles_ranking_likes")
        # The likes board's first row: "Liked", with three likes in its profile.
        click_on(app, ROW(0))
        app.wait_for_log(r"VXScene_profile_player::Fill\| NV7000004: games 5, wins 1, likes 3", timeout=15)
        time.sleep(0.6)
        app.screenshot("profiles_row_profile")
        click_on(app, POPUP_CLOSE)
        time.sleep(0.6)
        click_on(app, RANKING_BACK)
        time.sleep(0.8)
        # The own picture: the own profile with the account's own statistics.
        self.open_with(app, OWN_PICTURE, r"VXScene_profile_me::OnInit_Process")
        app.wait_for_log(r"VXScene_profile_me::Refresh\| games 0, wins 0, likes 0", timeout=10)
        time.sleep(0.6)
        app.screenshot("profiles_own_profile")
        click_on(app, POPUP_CLOSE)
        time.sleep(0.6)

    def test_boards_profiles_emotions_likes_items_and_the_table_look(self):
        with Xvfb() as x:
            with LocalServer(self.root, *SERVER_OPTIONS):
                pass
            self.seed()
            with LocalServer(self.root, *SERVER_OPTIONS) as server:
                self.write_settings(server.master_port)
                with self.running_in(x, r"VX_PROTOCOL_HELLO::version", os.path.join(self.root, "first")) as first:
                    self.wait_for_title(first, "profiles_first_title")
                    click_on(first, (640, 403))
                    first.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                    register(first, "First")
                    first.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                    self.wait_for_lobby_header(first, "profiles_first_lobby")
                    self.lobby_checks(first)
                    table, seat_a, account_a, _ = self.to_table_from_lobby(first, server)
                    with self.running_in(x, r"VX_PROTOCOL_HELLO::version",
                                         os.path.join(self.root, "second")) as second:
                        table_b, seat_b, account_b, _ = self.to_table(second, server, "second")
                        self.assertEqual(table_b, table)
                        first.wait_for_log(r"207 player mode 0 on seat %d \(own seat %d\)" % (seat_b, seat_a),
                                           timeout=15)
                        self.table_checks(first, second, server, seat_a, seat_b, account_a, account_b)

    def to_table_from_lobby(self, app, server):
        click_on(app, NORMAL_GAME)
        app.wait_for_log(r"VXScene_game::OnInit_Process", timeout=30)
        time.sleep(0.6)
        click_on(app, FIRST_ROOM)
        table = app.wait_for_log(r"VXScene_game::HandleReply\| table (\d+) entered", timeout=30).group(1)
        info = app.wait_for_log(r"GameModePlay::OnPacket\| 206 table info mode 0: \d seated, own seat (\d)",
                                timeout=20)
        seat = int(info.group(1))
        entry = server.wait_for_trace(r"table entry: account (\d+) at table %s seat %d[^\n]*" % (table, seat))
        return table, seat, entry.group(1), entry.group(0)

    def table_checks(self, first, second, server, seat_a, seat_b, account_a, account_b):
        rel_b = (seat_b - seat_a) % 4
        rel_a_at_b = (seat_a - seat_b) % 4
        time.sleep(1.0)
        # An emoticon and a chat line from the first reach the second's table.
        self.open_with(first, EMOTICON_BUTTON, r"VXScene_table_emotion::OnInit_Process")
        time.sleep(0.3)
        click_on(first, FIRST_EMOTION)
        first.wait_for_log(r"VXScene_table_emotion::SendEmotion\| set 0 emotion 0")
        second.wait_for_log(r"209 emoticon of seat %d: set 0, emotion 0" % seat_a, timeout=10)
        time.sleep(0.8)
        self.open_with(first, EMOTICON_BUTTON, r"VXScene_table_emotion::OnInit_Process")
        click_on(first, CHAT_FIELD)
        first.xdo("windowfocus", "--sync", first.window)
        first.xdo("type", "--delay", "60", "Hello table")
        time.sleep(0.3)
        first.screenshot("profiles_emotion_popup")
        click_on(first, CHAT_SEND)
        first.wait_for_log(r"VXScene_table_emotion::SendChat\| 11 bytes")
        second.wait_for_log(r"208 chat of seat %d, 11 bytes" % seat_a, timeout=10)
        time.sleep(0.5)
        second.xdo("windowraise", second.window)
        time.sleep(0.4)
        second.screenshot("profiles_second_sees_chat")

        # Another character: the server shows it to the tablemate.
        self.open_with(first, SEAT_PICTURE[0], r"VXScene_profile_me::OnInit_Process")
        self.open_with(first, VIEW_ALL, r"VXScene_item_me::OnInit_Process")
        time.sleep(0.6)
        first.screenshot("profiles_items")
        click_on(first, CHARACTER(0))
        first.wait_for_log(r"VXScene_item_me::Choose\| character 0", timeout=10)
        second.wait_for_log(r"207 player mode 0 on seat %d \(own seat %d\), character 0" % (seat_a, seat_b),
                            timeout=10)
        self.assertEqual(self.db("SELECT character FROM accounts WHERE id = ?", int(account_a))[0], 0)
        click_on(first, ITEMS_CLOSE)
        time.sleep(0.8)
        click_on(first, POPUP_CLOSE)
        time.sleep(0.8)

        # A like for the second player, counted once a day.
        likes = lambda: self.db("SELECT COUNT(*) FROM likes WHERE taker = ?", int(account_b))[0]  # noqa: E731
        self.assertEqual(likes(), 0)
        self.open_with(first, SEAT_PICTURE[rel_b], r"VXScene_profile_player::OnInit_Process")
        first.screenshot("profiles_table_profile")
        click_on(first, LIKE)
        first.wait_for_log(r"VXScene_profile_player::OnLiked\| counted", timeout=10)
        self.assertEqual(likes(), 1)
        time.sleep(0.6)
        click_on(first, LIKE)
        first.wait_for_log(r"VXScene_profile_player::OnLiked\| refused", timeout=10)
        self.assertEqual(likes(), 1, "the second like of the day is refused")

        # A table item thrown at the second: the first pays the item's price.
        chips_before = self.db("SELECT chips FROM accounts WHERE id = ?", int(account_a))[0]
        click_on(first, FIRST_ITEM)
        first.wait_for_log(r"VXScene_profile_player::UseItem\| 210 item 0 at seat %d" % seat_b, timeout=10)
        second.wait_for_log(r"210 item 0 from seat %d at seat %d" % (seat_a, seat_b), timeout=10)
        chips_after = self.db("SELECT chips FROM accounts WHERE id = ?", int(account_a))[0]
        self.assertEqual(chips_before - chips_after, 100)
        time.sleep(0.8)

        # The table's look, changed while it runs.
        first.xdo("windowraise", first.window)
        time.sleep(0.3)
        first.screenshot("profiles_table_before")
        self.open_with(first, MENU_BUTTON, r"VXScene_setting_play::OnInit_Process")
        click_on(first, BOTTOM_RIGHT_LOOK)
        first.wait_for_log(r"GameModePlay::Apply_Table_Look\| layout 1 colour 1", timeout=10)
        click_on(first, (300, 360))  # outside the panel: it closes
        time.sleep(1.0)
        first.screenshot("profiles_table_after")


if __name__ == "__main__":
    unittest.main()
