"""The tour: every scene of the real program opened the way a player opens it, seen and closed.

One run of the program against the local server. A new quick-start account meets the
registration (scene 0) and, in the lobby, its first day bonus (1). From there the tour
follows a table of rows: each names a scene, the place it is opened from (the lobby, the
room list, the table, or another scene that stays open under it), the clicks that open
it and how it is closed (its close button or Escape). Every scene is waited for through
its log lines (opened after its fade-in, hidden after its fade-out), photographed into
<build>/e2e-out/scene_<id>_<name>.png for the review sheet (scripts/scenes_sheet.sh), and
checked closed. A friend with a message in the server's database gives the message view
and the gift popup something to show.

The tournament scenes are reached through the sit-and-go list. Last, the player leaves
the table, registers for a sit-and-go that bots fill at once, takes the seating call and
meets the tournament table's status popup (22).
"""
import collections
import os
import re
import signal
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import Xvfb  # noqa: E402
from test_friends import FRIENDS_BACK, FRIENDS_BUTTON, PROFILE_GIFT, ROW_BODY, VIEW_CLOSE  # noqa: E402
from test_friends import TAB as FRIEND_TAB  # noqa: E402
from test_lobby import DAY_BONUS_CLOSE, LobbyTest  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402
from test_profiles import (EMOTICON_BUTTON, ITEMS_CLOSE, MENU_BUTTON, OWN_PICTURE, POPUP_CLOSE,  # noqa: E402
                           RANKING_BACK, RANKING_BUTTON, SEAT_PICTURE, VIEW_ALL)
from test_profiles import ROW as RANKING_ROW  # noqa: E402
from test_rewards import COUPON_BUTTON, COUPON_CLOSE, FREE_CHIPS, MISSIONS_BACK, ROOM_LIST_BACK  # noqa: E402
from test_rewards import ROOM_LIST_MISSIONS  # noqa: E402
from test_room_list import POINT_GAME  # noqa: E402
from test_settings import GEAR  # noqa: E402
from test_shop import FIRST_ROW_PRICE, SHOP_CLOSE, TABLE_SHOP, TOP_RUBIES  # noqa: E402
from test_shop import TAB as SHOP_TAB  # noqa: E402
from test_table import FIRST_ROOM, click_on  # noqa: E402
from test_notify import OK_BUTTON  # noqa: E402
from test_history import HISTORY_BUTTON, HISTORY_CLOSE, TABLE_HISTORY  # noqa: E402
from test_tournaments import ENTRY_BUTTON, FIRST_CARD, PRIZE_BUTTON, SNG_BUTTON  # noqa: E402
from test_tournaments import RANKING_BUTTON as TOURNAMENT_RANKING  # noqa: E402

ESC = "Escape"
PORTRAIT = (965, 663)            # the first portrait of the lobby's player carousel
# Server: three bots take the other seats of a table at once, nobody starts a round; its
# tournament server on (the lobby's tournament buttons enter it).
SERVER_OPTIONS = ["--auto-start-ms", "0", "--bots-per-table", "3", "--bot-seat-ms", "300",
                  "--start-rubies", "500", "--tour-port", "0", "--tour-sng", "1000,4,3",
                  "--tour-bot-fill-ms", "1500", "--tour-seat-ms", "30000", "--log-level", "3"]
FRIEND = ("NV7100001", "Rich", 9000000)  # first on the chip board
MESSAGE = "Welcome to the table"

# A row of the tour.
#   place: "start" (comes by itself after the first login), "lobby", "table", or the id of
#          the scene that stays open under this one;
#   steps: the clicks that open it: (point, log pattern to wait for) each; the last
#          pattern is the scene's own opening line (None: "<name>::OnInit_Process ...");
#   close: the close button's point or ESC.
Row = collections.namedtuple("Row", "id name place steps close")


def opened(name):
    return r"%s::OnInit_Process \.\.\." % name


TOUR = [
    Row(0, "VXScene_regist", "start", [], "register"),
    Row(1, "VXScene_day_bonus", "start", [], DAY_BONUS_CLOSE),
    Row(2, "VXScene_setting_main", "lobby", [(GEAR, None)], ESC),
    Row(4, "VXScene_profile_me", "lobby", [(OWN_PICTURE, None)], POPUP_CLOSE),
    Row(7, "VXScene_item_me", 4, [(VIEW_ALL, None)], ITEMS_CLOSE),
    Row(6, "VXScene_mission", "lobby", [(FREE_CHIPS, None)], MISSIONS_BACK),
    Row(8, "VXScene_coupon", "lobby", [(COUPON_BUTTON, None)], COUPON_CLOSE),
    # The friend page loads the friend list: the friend's profile then offers a gift.
    Row(11, "VXScene_friend", "lobby", [(FRIENDS_BUTTON, r"VXScene_friend::FillFriends\| 1 friends")],
        FRIENDS_BACK),
    Row(12, "VXScene_sms_view", 11, [(FRIEND_TAB(2), r"VXScene_friend::OnMailList\| 1 messages"),
                                     (ROW_BODY, r"VXScene_sms_view::OnRead\| message \d+: %d bytes" % len(MESSAGE))],
        VIEW_CLOSE),
    Row(9, "VXScene_ranking", "lobby", [(RANKING_BUTTON, r"VXScene_ranking::OnBoard\| board 0")], RANKING_BACK),
    Row(5, "VXScene_profile_player", 9, [(RANKING_ROW(0), r"VXScene_profile_player::Fill\| %s:" % FRIEND[0])],
        POPUP_CLOSE),
    Row(13, "VXScene_send_gift", 5, [(PROFILE_GIFT, None)], ESC),
    Row(14, "VXScene_shop", "lobby", [(TOP_RUBIES, r"VXScene_shop::SetIndex\| page 5, 6 rows")], SHOP_CLOSE),
    Row(15, "VXScene_item_buy", 14, [(SHOP_TAB[1], r"VXScene_shop::SetIndex\| page 1, 6 rows"),
                                     (FIRST_ROW_PRICE, None)], ESC),
    Row(23, "VXScene_history", "lobby", [(HISTORY_BUTTON, None)], HISTORY_CLOSE),
    Row(16, "VXScene_game", "lobby", [(POINT_GAME, None)], ROOM_LIST_BACK),
    Row(6, "VXScene_mission", 16, [(ROOM_LIST_MISSIONS, None)], MISSIONS_BACK),
    # The carousel lists the richest players once a game server was entered.
    Row(5, "VXScene_profile_player", "lobby", [(PORTRAIT, None)], POPUP_CLOSE),
    Row(19, "VXScene_tournament", "lobby", [(SNG_BUTTON, None)], ESC),
    Row(20, "VXScene_tournament_info", 19, [(FIRST_CARD, None)], ESC),
    Row(21, "VXScene_prize_info", 20, [(PRIZE_BUTTON, None)], ESC),
    Row(10, "VXScene_tournament_ranking", 19, [(TOURNAMENT_RANKING, None)], ESC),
    Row(17, "VXScene_table_shop", "table", [(TABLE_SHOP, r"VXScene_table_shop::SetIndex\| page 0")], ESC),
    Row(18, "VXScene_table_emotion", "table", [(EMOTICON_BUTTON, None)], ESC),
    Row(3, "VXScene_setting_play", "table", [(MENU_BUTTON, None)], ESC),
    Row(4, "VXScene_profile_me", "table", [(SEAT_PICTURE[0], None)], POPUP_CLOSE),
    Row(5, "VXScene_profile_player", "table", [(SEAT_PICTURE[1], None)], POPUP_CLOSE),
    Row(23, "VXScene_history", "table", [(TABLE_HISTORY, None)], ESC),
    # Shown by itself at a tournament's table, while the first deal is awaited.
    Row(22, "VXScene_play_tournament", "tournament table", [], ESC),
]
# Rows not walked (none: every scene is reached).
PENDING = set()

BOTS_SEATED = r"GameModePlay::Update_Start_Buttons\| start enabled: 3 others"
CLICK_GAP = 0.6  # a control takes at most one click per 500 ms
SETTLE = 0.5     # after a scene's opening line: its first answer drawn


class TourTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    # --- the server's database ---------------------------------------------------
    def db(self, sql, *args):
        db = sqlite3.connect(os.path.join(self.root, "server.db"), timeout=10)
        try:
            rows = db.execute(sql, args).fetchall()
            db.commit()
            return rows
        finally:
            db.close()

    def seed_friend(self):
        """The friend, before the server reads its database."""
        pid, nick, chips = FRIEND
        self.db("INSERT INTO accounts(account_id, nickname, account_type, chips, created) VALUES(?,?,?,?,?)",
                pid, nick, 1, chips, int(time.time()))

    def befriend(self, nickname):
        """The new account and the friend are friends, and the friend wrote it a message."""
        me = self.db("SELECT id FROM accounts WHERE nickname = ? AND is_bot = 0", nickname)[0][0]
        friend = self.db("SELECT id FROM accounts WHERE account_id = ?", FRIEND[0])[0][0]
        self.db("INSERT INTO friends(account, friend, state) VALUES(?,?,1), (?,?,1)", me, friend, friend, me)
        self.db("INSERT INTO mail(sender, recipient, text, sent) VALUES(?,?,?,?)", friend, me, MESSAGE,
                int(time.time()))

    # --- the program ---------------------------------------------------------------
    def count(self, app, pattern):
        return len(re.findall(pattern, app.log_text()))

    def after(self, app, action, pattern, what, timeout=15, tries=3):
        """Runs `action` until a new log line matches `pattern` (the lobby may still be
        settling when a first click comes)."""
        seen = self.count(app, pattern)
        for _ in range(tries):
            action()
            end = time.time() + timeout / tries
            while time.time() < end:
                if self.count(app, pattern) > seen:
                    return
                time.sleep(0.1)
        app.screenshot("tour_failed")
        self.fail("%s: no line matching %r; the log ends:\n%s" % (what, pattern, app.log_text()[-2500:]))

    def press(self, app, how):
        time.sleep(CLICK_GAP)
        if how == ESC:
            app.key(ESC)
        else:
            click_on(app, how)

    def shot(self, app, row, route):
        name = "scene_%02d_%s" % (row.id, row.name.split("_", 1)[1]) if route == 0 else \
            "route_%02d_%s_%d" % (row.id, row.name.split("_", 1)[1], route)
        time.sleep(SETTLE)
        return app.screenshot(name)

    def open_row(self, app, row):
        for point, pattern in row.steps:
            self.assertIsNotNone(point, "scene %d (%s): the place of its control is not filled in" % (row.id, row.name))
            want = pattern or opened(row.name)
            self.after(app, lambda p=point: self.press(app, p), want, "scene %d (%s)" % (row.id, row.name))
        if self.count(app, opened(row.name)) == 0:
            app.wait_for_log(opened(row.name), timeout=10)

    def close_row(self, app, row):
        self.after(app, lambda: self.press(app, row.close), r"%s::FinishFadeOut\| hidden" % row.name,
                   "closing scene %d (%s)" % (row.id, row.name), tries=1)

    def walk(self, app, rows):
        """Opens, photographs and closes rows, each child over its parent scene."""
        open_rows = []
        for row in rows:
            while open_rows and open_rows[-1].id != row.place:
                self.close_row(app, open_rows.pop())
            self.assertEqual(isinstance(row.place, int), bool(open_rows), "row %s has no parent open" % (row,))
            self.open_row(app, row)
            route = self.shots_taken[row.id] = self.shots_taken.get(row.id, -1) + 1
            self.shot(app, row, route)
            open_rows.append(row)
        while open_rows:
            self.close_row(app, open_rows.pop())

    def tournament_table(self, app):
        """Out of the table, into a sit-and-go that bots fill, and to its table: the
        table's status popup shows by itself, is photographed and closed."""
        exit_button = re.search(r"GameModePlay \| control exit (\d+),(\d+) (\d+)x(\d+)", app.log_text())
        self.assertIsNotNone(exit_button, "the table traced no exit button")
        x, y, w, h = map(int, exit_button.groups())
        # The lobby comes back with the room list the player left it by open over it.
        lists = self.count(app, opened("VXScene_game"))
        self.after(app, lambda: self.press(app, (x + w // 2, y + h // 2)), r"GameModeLobby::OnInit_Process \.\.\.",
                   "back to the lobby", timeout=20, tries=1)
        end = time.time() + 15
        while self.count(app, opened("VXScene_game")) <= lists:
            self.assertLess(time.time(), end, "the room list did not come back over the lobby")
            time.sleep(0.1)
        self.close_row(app, Row(16, "VXScene_game", "lobby", [], ESC))
        self.after(app, lambda: self.press(app, SNG_BUTTON), opened("VXScene_tournament"), "the sit-and-go list")
        app.wait_for_log(r"VXScene_tournament::OnList\| 0 scheduled, [1-9]\d* sit-and-go", timeout=15)
        self.after(app, lambda: self.press(app, FIRST_CARD), r"VXScene_tournament::OnRowClick\| tournament (\d+)",
                   "a sit-and-go's details")
        tid = re.findall(r"VXScene_tournament::OnRowClick\| tournament (\d+)", app.log_text())[-1]
        app.wait_for_log(opened("VXScene_tournament_info"), timeout=10)
        self.after(app, lambda: self.press(app, ENTRY_BUTTON),
                   r"VXScene_tournament_info::OnRegistered\| tournament %s: registered" % tid, "the registration",
                   tries=1)
        app.wait_for_log(r"VXScene_tournament_info::SeatingCall\| tournament %s seats" % tid, timeout=30)
        self.after(app, lambda: self.press(app, OK_BUTTON), r"GameModePlay::OnInit_Process", "the tournament table",
                   timeout=30, tries=1)
        row = next(r for r in TOUR if r.id == 22)
        app.wait_for_log(opened(row.name), timeout=15)
        self.shots_taken[row.id] = 0
        self.shot(app, row, 0)
        self.close_row(app, row)

    @staticmethod
    def rows_of(place):
        """The rows opened from a place and the rows over them, in the table's order;
        pending rows (and the rows over them) left out."""
        out, parents = [], set()
        for row in TOUR:
            if row.id in PENDING:
                continue
            if row.place == place or (isinstance(row.place, int) and row.place in parents):
                out.append(row)
                parents.add(row.id)
        return out

    def print_memory_split(self, app):
        """Figures for tests/bench/measure_memory.py: the program's own memory report
        (SIGUSR1), the libraries' resident share, and the slowest time from a scene's
        opening to its art on screen."""
        reports = r"MemoryReport \| .*"
        before = len(re.findall(reports, app.log_text()))
        os.kill(app.proc.pid, signal.SIGUSR1)
        end = time.time() + 10
        while time.time() < end and len(re.findall(reports, app.log_text())) == before:
            time.sleep(0.05)
        found = re.findall(reports, app.log_text())
        if len(found) > before:
            print(found[before])
        libraries, lib = 0, False
        with open("/proc/%d/smaps" % app.proc.pid) as f:
            for line in f:
                head = line.split()
                if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                    lib = len(head) > 5 and re.search(r"\.so(\.|$)", head[5]) is not None
                elif lib and head[0] == "Rss:":
                    libraries += int(head[1])
        print("libraries resident: %d KiB" % libraries)
        first = {}
        for name, ms in re.findall(r"(\w+)::Draw\| art on screen (\d+) ms after its opening", app.log_text()):
            first.setdefault(name, int(ms))
        if first:
            name = max(first, key=first.get)
            print("slowest scene art: %s %d ms (first openings of %d scenes)" % (name, first[name], len(first)))

    def test_every_scene_by_the_clicks_of_a_player(self):
        self.shots_taken = {}
        nickname = "Tourist"
        by_id = {row.id: row for row in TOUR if row.place == "start"}
        with Xvfb() as x:
            with LocalServer(self.root, *SERVER_OPTIONS):
                pass  # the server makes its database
            self.seed_friend()
            with LocalServer(self.root, *SERVER_OPTIONS) as server:
                self.write_settings(server.master_port)
                with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                    started = time.time()
                    self.wait_for_title(app, "tour_title")
                    click_on(app, QUICK_CENTRE)
                    app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")

                    # A new account: its registration, then its first day bonus.
                    row = by_id[0]
                    app.wait_for_log(opened(row.name), timeout=20)
                    self.shot(app, row, 0)
                    register(app, nickname)
                    app.wait_for_log(r"VXScene_regist::FinishFadeOut\| hidden", timeout=10)
                    row = by_id[1]
                    app.wait_for_log(opened(row.name), timeout=20)
                    self.shot(app, row, 0)
                    self.close_row(app, row)
                    self.wait_for_lobby_header(app, "tour_lobby")
                    self.befriend(nickname)

                    self.walk(app, self.rows_of("lobby"))
                    # To a table: the room list and its first room.
                    self.after(app, lambda: self.press(app, POINT_GAME), opened("VXScene_game"), "the room list")
                    time.sleep(SETTLE)
                    self.after(app, lambda: self.press(app, FIRST_ROOM), r"GameModePlay::OnInit_Process",
                               "the table", timeout=30, tries=1)
                    # The three bots seated (the seat pictures lead to profiles).
                    app.wait_for_log(BOTS_SEATED, timeout=20)
                    self.walk(app, self.rows_of("table"))
                    self.tournament_table(app)
                    print("the tour took %.1f s" % (time.time() - started))
                    # A figure to keep: the program's peak resident memory, at a full table
                    # after every scene has been shown once.
                    with open("/proc/%d/status" % app.proc.pid) as f:
                        peak = re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1)
                    print("peak resident memory after every scene: %s KiB" % peak)
                    self.print_memory_split(app)

        reached = set(self.shots_taken) | {0, 1}
        every = set(range(24))
        self.assertEqual(every - PENDING - reached, set(), "scenes the tour did not reach")
        self.assertTrue(all(r.id in PENDING or r.id in reached for r in TOUR))


if __name__ == "__main__":
    unittest.main()
