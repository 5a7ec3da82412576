"""The rewards of a new player against the local server: the day bonus, a coupon and the
missions, with real clicks and keys.

One server day, then the next (the same database, the server started again with
--clock-offset-days 1):
- a new quick-start account registers; its first login credited the day-1 bonus, and
  its box opens once the lobby is reached: the lobby's money row leaves the reward out
  while the box is open and shows the database's balance once it is closed;
- the lobby's coupon button: TOLVAN credits 10,000 chips (database, ledger and money
  row agree), the same code again is refused as used, a made-up 7-character code is
  refused on the spot with nothing sent, a made-up 6-character one by the server;
- a round played and won to the end, back in the lobby (a login that grants nothing):
  the missions scene from the free-chips button shows the round in the progress of
  "play", "win" and "wins in a row";
- the program started again the same day logs in by itself and shows no box;
- the next server day the login shows day 2, the day before ticked.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_lobby import DAY_BONUS_CLOSE, NORMAL_GAME  # noqa: E402
from test_login import CLICK_INTERVAL, LocalServer, click, register  # noqa: E402
from test_moves import fixed_deal, options  # noqa: E402
from test_rounds import MISSION, OUT_HAND, OUT_PILE, RoundsTest  # noqa: E402
from test_table import EXIT, FIRST_ROOM, START  # noqa: E402
from tolvan_e2e import Xvfb, query_server_db  # noqa: E402

COUPON_BUTTON = (577, 667)   # the lobby's coupon button, 153 x 106 from (501, 614)
FREE_CHIPS = (743, 667)      # the lobby's free-chips button, 153 x 106 from (667, 614)
COUPON_FIELD = (640, 333)    # the code field, (455, 296) to (826, 371)
COUPON_CONFIRM = (640, 540)  # the confirm plate, 235 x 81 from (522, 500)
COUPON_CLOSE = (930, 178)    # the popup's close button, 99 x 70 from (881, 143)
OUTSIDE_BOX = (60, 360)      # outside any message box: a tap there closes the box
MISSIONS_BACK = (1187, 55)   # the missions scene's back button, 70 x 70 from (1152, 20)
ROOM_LIST_MISSIONS = (124, 688)  # the room list's missions button, 220 x 58 from (14, 659)
ROOM_LIST_BACK = (1202, 37)  # the room list's back button, 70 x 70 from (1167, 2)

DAY_CHIPS = {1: 1000, 2: 2000}  # the server's calendar (RULES.md)
COUPON_CHIPS = 10000


class RewardsTest(RoundsTest):
    test_the_own_seat_goes_out_by_clicks_and_the_result_shows_the_settled_chips = None
    test_knock_dark_staged_and_confirmed_leaves_700_ms_apart_and_cancel_sends_nothing = None
    test_the_last_turn_after_the_stock_ran_out_ends_the_round_with_the_end_button = None
    test_the_card_change_swaps_two_hand_cards_for_the_stocks_top_and_play_goes_on = None

    # --- the database -------------------------------------------------------------
    def query(self, sql, *args):
        return query_server_db(self.root, sql, *args)

    def balance(self, nickname):
        return self.query("SELECT chips, rubies FROM accounts WHERE nickname = ?", nickname)[0]

    def ledger(self, nickname):
        return self.query("SELECT l.reason, l.amount FROM ledger l JOIN accounts a ON a.id = l.account "
                          "WHERE a.nickname = ?", nickname)

    # --- the program ----------------------------------------------------------------
    def money_row(self, app, since=0, timeout=10):
        """The lobby's money row as last drawn after log offset `since`: (chips, rubies)."""
        end = time.time() + timeout
        while True:
            rows = re.findall(r"GameModeLobby::DrawHeader\| money row: (\d+) chips, (\d+) rubies",
                              app.log_text()[since:])
            if rows:
                return int(rows[-1][0]), int(rows[-1][1])
            if time.time() > end:
                self.fail("no money row drawn")
            time.sleep(0.1)

    def wait_money_row(self, app, chips, timeout=10):
        end = time.time() + timeout
        while self.money_row(app)[0] != chips:
            if time.time() > end:
                self.fail("the money row shows %s, not %d chips" % (self.money_row(app), chips))
            time.sleep(0.1)

    def count(self, app, text):
        return app.log_text().count(text)

    def close_box(self, app, closed_before):
        """Closes the open message box with a tap outside it."""
        time.sleep(0.5)  # past its opening transition
        click(app, OUTSIDE_BOX)
        self.wait_for_count(app, r"GameNotify::Update box closed type", closed_before + 1, timeout=10)
        time.sleep(0.3)

    def type_coupon(self, app, code, erase=0):
        click(app, COUPON_FIELD)
        app.xdo("windowfocus", "--sync", app.window)
        for _ in range(erase):
            app.xdo("key", "BackSpace")
        app.xdo("type", "--delay", "60", code)
        time.sleep(CLICK_INTERVAL)
        click(app, COUPON_CONFIRM)

    def day_bonus_box(self, app, day, nickname, shot):
        """The box of a login that credited day `day`: open over the lobby with the money
        row leaving the reward out, then closed with the balance whole. Returns the
        balance."""
        app.wait_for_log(r"VXScene_day_bonus::Set_Bonus\| day %d: 0 rubies, %d chips" % (day, DAY_CHIPS[day]),
                         timeout=20)
        app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=20)
        app.wait_for_log(r"VXScene_day_bonus::OnShown\| day %d of 7, reward pending" % day, timeout=10)
        app.wait_for_log(r"VXScene_day_bonus::OnInit_Process", timeout=10)
        chips, rubies = self.balance(nickname)
        self.assertIn(("day bonus %d" % day, DAY_CHIPS[day]), self.ledger(nickname),
                      "the login credited the bonus in the ledger")
        self.assertEqual(self.money_row(app), (chips - DAY_CHIPS[day], rubies),
                         "while the box is open the lobby leaves the reward out")
        time.sleep(0.5)
        app.screenshot(shot)
        closed = len(app.log_text())
        click(app, DAY_BONUS_CLOSE)
        hidden = app.wait_for_log(
            r"VXScene_day_bonus::OnHidden\| reward shown: 0 rubies, %d chips; balances (\d+) rubies, (\d+) chips"
            % DAY_CHIPS[day], timeout=10)
        self.assertEqual((int(hidden.group(2)), int(hidden.group(1))), (chips, rubies),
                         "the client's balances are the database's: the reward was not added again")
        time.sleep(0.5)
        app.screenshot(shot + "_flight")
        self.assertEqual(self.money_row(app, closed), (chips, rubies), "the money row shows the database's balance")
        self.assertEqual(self.balance(nickname), (chips, rubies), "closing the box moved no money")
        return chips

    def coupons(self, app, server, nickname):
        chips, rubies = self.balance(nickname)
        boxes = self.count(app, "GameNotify::Update box closed type")
        click(app, COUPON_BUTTON)
        app.wait_for_log(r"GameModeLobby::Show_Scene \.\.\. 8", timeout=10)
        app.wait_for_log(r"VXScene_coupon::OnInit_Process", timeout=10)
        self.type_coupon(app, "tolvan")  # case does not matter
        app.wait_for_log(r"VXScene_coupon::OnRedeemed\| 0 rubies, %d chips" % COUPON_CHIPS, timeout=15)
        self.assertEqual(self.balance(nickname), (chips + COUPON_CHIPS, rubies))
        self.assertIn(("coupon TOLVAN", COUPON_CHIPS), self.ledger(nickname))
        self.wait_money_row(app, chips + COUPON_CHIPS)
        app.wait_for_log(r"GameNotify::Update box open type 2", timeout=10)
        time.sleep(0.5)
        app.screenshot("rewards_coupon_granted")
        self.close_box(app, boxes)

        # The same code again: used (94), the balance unchanged.
        opened = self.count(app, "VXScene_coupon::OnInit_Process")
        click(app, COUPON_BUTTON)
        self.wait_for_count(app, r"VXScene_coupon::OnInit_Process", opened + 1, timeout=10)
        self.type_coupon(app, "TOLVAN")
        app.wait_for_log(r"VXScene_coupon::OnRedeemed\| refused: -2", timeout=15)
        time.sleep(0.5)
        app.screenshot("rewards_coupon_used")
        self.close_box(app, boxes + 1)
        self.assertEqual(self.balance(nickname), (chips + COUPON_CHIPS, rubies))

        # Made up, 7 characters: refused here (93), nothing sent.
        requests = server.trace().count("coupon ")
        self.type_coupon(app, "QWERTYU", erase=6)
        app.wait_for_log(r"VXScene_coupon::Redeem\| not sent: language message 93", timeout=10)
        time.sleep(0.5)
        app.screenshot("rewards_coupon_invalid")
        self.close_box(app, boxes + 2)
        time.sleep(0.5)
        self.assertEqual(server.trace().count("coupon "), requests, "a 7-character code is never sent")

        # Made up, 6 characters: the server knows no such coupon (93 too).
        self.type_coupon(app, "QWERTY", erase=7)
        app.wait_for_log(r"VXScene_coupon::OnRedeemed\| refused: -1", timeout=15)
        self.close_box(app, boxes + 3)
        click(app, COUPON_CLOSE)
        time.sleep(0.6)  # its fade-out
        self.assertEqual(self.balance(nickname), (chips + COUPON_CHIPS, rubies))
        self.assertEqual(self.ledger(nickname).count(("coupon TOLVAN", COUPON_CHIPS)), 1)

    def play_and_win(self, app, server):
        """From the lobby to a table, a round won by going out, and back to the lobby."""
        click(app, NORMAL_GAME)
        app.wait_for_log(r"VXScene_game::OnInit_Process", timeout=30)
        time.sleep(0.6)
        click(app, FIRST_ROOM)
        info = app.wait_for_log(
            r"GameModePlay::OnPacket\| 206 table info mode 0: (\d) seated, own seat (\d), host (-?\d+)", timeout=30)
        own = int(info.group(2))
        self.assertEqual(own, 0)
        app.wait_for_log(r"GameModePlay::Update_Start_Buttons\| start enabled: 3 others, all ready", timeout=20)
        deadline = time.time() + 30
        while "217 game start" not in app.log_text():
            click(app, START[0])
            self.assertLess(time.time(), deadline, "the round did not start")
            time.sleep(0.7)
        start = app.wait_for_log(r"GameModePlay::OnPacket\| 217 game start: own seat (\d), .*, hand ([\d ]*)",
                                 timeout=15)
        app.wait_for_log(r"GameModePlay::OnPacket\| 215 turn of seat 0 \(own seat 0\)", timeout=60)
        time.sleep(1.0)  # the deal's animation
        hand = [int(c) for c in start.group(2).split()]
        self.assertEqual(sorted(hand), sorted(OUT_HAND))
        table = re.search(r"table entry: account \S+ at table (\d+)", self.server_log(server)).group(1)

        # Out in the first turn, as the rounds test plays it.
        line, _ = self.go_out_in_the_first_turn(app, server, table, hand)
        self.assertEqual(int(line.group(1)), 0, "the own seat won")
        end_kind = int(line.group(2))

        # Back to waiting, then out to the lobby.
        deadline = time.time() + 40
        while not re.search(r"220 result closed.*\n(?:.*\n)*.*206 table info mode 0: \d seated, own seat 0, "
                            r"host -?\d+, state [01]", app.log_text()):
            self.assertLess(time.time(), deadline, "the table did not return to waiting")
            time.sleep(0.2)
        time.sleep(0.5)
        lobby_before = self.count(app, "GameModeLobby::OnInit_Process ...")
        click(app, EXIT[0])
        app.wait_for_log(r"GameModePlay::OnPacket\| 205 room left", timeout=15)
        self.wait_for_count(app, r"GameModeLobby::OnInit_Process \.\.\.", lobby_before + 1, timeout=20)
        return end_kind

    def missions(self, app, button, shot, expected):
        """The missions scene opened with `button`: six rows in their order with the
        `expected` progress of each type ((progress, goal)); closed again."""
        filled = self.count(app, "VXScene_mission::Fill|")
        opened = self.count(app, "VXScene_mission::OnInit_Process")
        click(app, button)
        self.wait_for_count(app, r"VXScene_mission::OnInit_Process", opened + 1, timeout=10)
        rows = re.findall(r"VXScene_mission::Fill\| mission (\d): (\d+)/(\d+)", app.log_text())[filled:]
        self.assertEqual([int(t) for t, _, _ in rows[:6]], [0, 1, 3, 5, 2, 4], "six missions in their order")
        self.assertEqual({int(t): (int(p), int(g)) for t, p, g in rows[:6]}, expected)
        time.sleep(0.5)
        app.screenshot(shot)
        click(app, MISSIONS_BACK)
        time.sleep(0.6)  # its fade-out

    def test_day_bonus_coupons_and_missions_of_a_new_player_over_two_server_days(self):
        nickname = "Rewards"
        round_options = options(fixed_deal(OUT_HAND, OUT_PILE), "--mission-card", str(MISSION))
        with Xvfb() as x:
            with LocalServer(self.root, *round_options) as server:
                self.write_settings(server.master_port)
                with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                    self.wait_for_title(app, "rewards_title")
                    click(app, (640, 403))
                    app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                    # Credited at this login, shown after the registration.
                    app.wait_for_log(r"VXScene_day_bonus::Set_Bonus\| day 1: 0 rubies, 1000 chips", timeout=10)
                    register(app, nickname)
                    self.day_bonus_box(app, 1, nickname, "rewards_day_bonus_day1")
                    self.wait_for_lobby_header(app, "rewards_lobby")

                    self.coupons(app, server, nickname)
                    goals = {0: 10, 1: 5, 3: 3, 5: 3, 2: 3, 4: 3}
                    self.missions(app, FREE_CHIPS, "rewards_missions_new",
                                  {t: (0, g) for t, g in goals.items()})

                    granted = self.count(app, "VXScene_day_bonus::Set_Bonus|")
                    rooms = self.count(app, "VXScene_game::OnInit_Process")
                    end_kind = self.play_and_win(app, server)
                    self.assertEqual(self.count(app, "VXScene_day_bonus::Set_Bonus|"), granted,
                                     "the logins back to the lobby grant nothing")
                    # Back from the table the room list is shown: its own missions button.
                    # Going out in the first turn lays every meld in that turn: a dark
                    # knock (end kind 1, or 3 with colour) for the server.
                    dark = 1 if end_kind in (1, 3) else 0
                    self.wait_for_count(app, r"VXScene_game::OnInit_Process", rooms + 2, timeout=15)
                    time.sleep(0.6)
                    self.missions(app, ROOM_LIST_MISSIONS, "rewards_missions",
                                  {0: (1, 10), 1: (1, 5), 3: (dark, 3), 5: (1, 3), 2: (0, 3), 4: (0, 3)})
                    click(app, ROOM_LIST_BACK)
                    self.wait_for_lobby_header(app, "rewards_lobby_again")
                    chips, rubies = self.balance(nickname)
                    self.wait_money_row(app, chips)

                # The same server day: the program logs in by itself, and no box.
                self.write_settings(server.master_port, auto_login=1, account_type=1)
                with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                    app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=30)
                    time.sleep(2.0)
                    log = app.log_text()
                    self.assertNotIn("VXScene_day_bonus::Set_Bonus", log)
                    self.assertNotIn("VXScene_day_bonus::OnShown", log)
                    self.assertEqual(self.money_row(app), (chips, rubies))
                self.assertEqual([r for r, _ in self.ledger(nickname) if r.startswith("day bonus")], ["day bonus 1"])

            # The next server day, on the same database.
            with LocalServer(self.root, "--clock-offset-days", "1") as server:
                self.write_settings(server.master_port, auto_login=1, account_type=1)
                with self.running(x, r"GameModeLogin::OnInit_Process") as app:
                    after = self.day_bonus_box(app, 2, nickname, "rewards_day_bonus_day2")
                    self.assertEqual(after, chips + DAY_CHIPS[2])
            self.assertEqual([r for r, _ in self.ledger(nickname) if r.startswith("day bonus")],
                             ["day bonus 1", "day bonus 2"])


if __name__ == "__main__":
    unittest.main()
