"""The round history: two rounds played by clicks, found in the lobby's history and replayed.

A new quick-start account plays seat 0 of a table with three bots on a fixed deal, two
rounds: in its first turn it goes out by clicks (a pile take into a set, a run, an
attach, the last card thrown); a later own turn in which the pile is no longer the
deal's draws and throws, or ends the last turn. Then it leaves the table and opens the
history from the lobby's button: both rounds are listed, newest first, each with the
chips the server's database settled for the account. The first round is replayed from
its deal to its end with the Right arrow key (and one step back with Left), and the
hands its last step shows are the result panel's of that round.
"""
import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import output_dir, query_server_db  # noqa: E402
from test_login import click  # noqa: E402
from test_moves import ATTACH, DOWN, PILE_TOP, TARGET_1, THROW, fixed_deal, hand_card, options  # noqa: E402
from test_rounds import END, MISSION, OUT_HAND, OUT_PILE, STOCK, RoundsTest  # noqa: E402
from test_table import EXIT, START  # noqa: E402

HISTORY_BUTTON = (98, 572)       # the lobby's history plate 180 x 60 from (8, 542)
TABLE_HISTORY = (380, 34)        # the table's history plate 180 x 60 from (290, 4)
HISTORY_CLOSE = (1079, 80)       # the history's close button 99 x 70 from (1030, 45)
HISTORY_ROW = lambda i: (640, 130 + 64 * i + 32)  # noqa: E731  row i of the list, 64 high from y 130
SHOTS = "/work/wt/h2-shots"

HAND_218 = r"GameModePlay::OnPacket\| 218 seat (\d): settlement (-?\d+), hand ([\d ]*)"


def after(text, marker, nth=1):
    """`text` from its `nth` occurrence of `marker` on (empty when there are fewer)."""
    at = -1
    for _ in range(nth):
        at = text.find(marker, at + 1)
        if at < 0:
            return ""
    return text[at:]


class HistoryTest(RoundsTest):
    test_the_own_seat_goes_out_by_clicks_and_the_result_shows_the_settled_chips = None
    test_knock_dark_staged_and_confirmed_leaves_700_ms_apart_and_cancel_sends_nothing = None
    test_the_last_turn_after_the_stock_ran_out_ends_the_round_with_the_end_button = None
    test_the_card_change_swaps_two_hand_cards_for_the_stocks_top_and_play_goes_on = None

    def count(self, app, pattern):
        return len(re.findall(pattern, app.log_text()))

    def start_next_round(self, app, rounds_before):
        """Back at the waiting table after a result: start pressed until the next deal."""
        deadline = time.time() + 60
        while self.count(app, r"217 game start") <= rounds_before:
            click(app, START[0])
            if time.time() > deadline:
                self.fail("round %d did not start" % (rounds_before + 1))
            time.sleep(0.7)

    def play_own_turns(self, app, round_no):
        """Plays the own turns of round `round_no` until its result: a draw and a throw of
        the first hand card, or the end button in the last turn (the stock out)."""
        own_turn = re.compile(r"215 turn of seat 0 \(own seat 0\), limit \d+ s, stock (\d+)")
        played = 0
        deadline = time.time() + 240
        while True:
            log = after(app.log_text(), "217 game start", round_no)
            if "218 result" in log:
                return
            turns = own_turn.findall(log)
            if len(turns) > played:
                played = len(turns)
                time.sleep(1.0)
                if int(turns[-1]) == 0:
                    click(app, END)
                else:
                    drawn = self.count(app, r"216 draw by seat 0,")
                    click(app, STOCK)
                    self.wait_for_count(app, r"216 draw by seat 0,", drawn + 1, timeout=15)
                    time.sleep(0.8)
                    click(app, hand_card(0))
                    time.sleep(0.3)
                    click(app, THROW)
            if time.time() > deadline:
                self.fail("round %d did not end" % round_no)
            time.sleep(0.3)

    def go_out_again(self, app, hand):
        """The clicks of go_out_in_the_first_turn in a later round on the same deal, each
        move waited for by its count in the log."""
        downs = self.count(app, r"216 down by seat 0,")
        attaches = self.count(app, r"216 attach by seat 0,")
        self.pick(app, hand, (16, 29))
        click(app, PILE_TOP)
        time.sleep(0.3)
        click(app, DOWN)
        self.wait_for_count(app, r"216 down by seat 0,", downs + 1, timeout=10)
        time.sleep(0.8)
        hand = [c for c in hand if c not in (16, 29)]
        self.pick(app, hand, (20, 21, 22))
        click(app, DOWN)
        self.wait_for_count(app, r"216 down by seat 0,", downs + 2, timeout=10)
        time.sleep(0.8)
        hand = [c for c in hand if c not in (20, 21, 22)]
        self.pick(app, hand, (3,))
        click(app, ATTACH)
        time.sleep(0.4)
        click(app, TARGET_1)
        self.wait_for_count(app, r"216 attach by seat 0,", attaches + 1, timeout=10)
        time.sleep(0.8)
        self.pick(app, [50], (50,))
        click(app, THROW)

    def test_two_rounds_are_listed_with_the_databases_chips_and_the_first_replays_to_its_result(self):
        pack = fixed_deal(OUT_HAND, OUT_PILE)
        served = options(pack, "--mission-card", str(MISSION), "--stock-cards", "6")
        with self.at_own_turn(served, "history") as (app, server, own, hand, table):
            self.assertEqual(own, 0)
            # Round 1: out in the first turn.
            line, chips = self.go_out_in_the_first_turn(app, server, table, hand)
            account = int(chips.group(1))
            app.wait_for_log(r"GameModePlay\| round history: round at table %s ended, \d+ moves, own chips %s saved"
                             % (table, int(chips.group(3))), timeout=10)
            first_hands = {int(s): sorted(int(c) for c in h.split())
                           for s, _, h in re.findall(HAND_218, after(app.log_text(), "217 game start"))[:4]}
            self.assertIn(0, first_hands)

            # Round 2: once the table waits again.
            app.wait_for_log(r"GameModePlay::OnPacket\| 220 result closed", timeout=60)
            app.wait_for_log(r"GameModePlay::Update_Start_Buttons\| start enabled: 3 others, all ready", timeout=30)
            self.start_next_round(app, 1)
            second = after(app.log_text(), "217 game start", 2)
            self.assertTrue(second)
            log2 = app.wait_for_log(r"(?s)217 game start.*217 game start.*(215 turn of seat 0 \(own seat 0\)|"
                                    r"218 result)", timeout=120)
            if "215 turn of seat 0" in log2.group(1) and not re.search(
                    r"216 \w+ by seat", after(app.log_text(), "217 game start", 2)):
                # The same deal and the first turn again: out by the same clicks.
                time.sleep(1.0)
                self.go_out_again(app, hand)
            else:
                self.play_own_turns(app, 2)
            self.wait_for_count(app, r"GameModePlay::OnPacket\| 218 result", 2, timeout=240)
            self.wait_for_count(app, r"GameModePlay\| round history: round at table %s ended, \d+ moves, own chips "
                                     r"-?\d+ saved" % table, 2, timeout=20)

            # The database's chips of both rounds, oldest first.
            deltas = [r[0] for r in query_server_db(
                self.root, "SELECT s.delta FROM round_seats s JOIN rounds r ON r.id = s.round "
                           "WHERE r.table_no = ? AND s.account = ? ORDER BY r.id", int(table), account)]
            self.assertEqual(len(deltas), 2, "two rounds settled for the account")

            # Out to the lobby and into the history.
            app.wait_for_log(r"GameModePlay::OnPacket\| 220 result closed(?s:.*)220 result closed", timeout=60)
            time.sleep(1.0)
            app.screenshot("history_table_waiting")
            lobby_before = self.count(app, r"GameModeLobby::OnInit_Process \.\.\.")
            lists_before = self.count(app, r"VXScene_game::OnInit_Process \.\.\.")
            click(app, EXIT[0])
            self.wait_for_count(app, r"GameModeLobby::OnInit_Process \.\.\.", lobby_before + 1, timeout=30)
            # The lobby comes back with the room list over it: closed first.
            self.wait_for_count(app, r"VXScene_game::OnInit_Process \.\.\.", lists_before + 1, timeout=20)
            hidden = self.count(app, r"VXScene_game::FinishFadeOut\| hidden")
            time.sleep(0.6)
            app.key("Escape")
            self.wait_for_count(app, r"VXScene_game::FinishFadeOut\| hidden", hidden + 1, timeout=10)
            time.sleep(0.6)
            app.screenshot("history_lobby_button")
            click(app, HISTORY_BUTTON)
            app.wait_for_log(r"VXScene_history::ShowList\| 2 rounds", timeout=15)
            app.wait_for_log(r"VXScene_history::OnInit_Process", timeout=10)
            time.sleep(0.6)
            shot_list = app.screenshot("history_list")
            listed = re.findall(r"VXScene_history\| round (\d+): time \d+, table (\d+), stake \d+, tournament 0, "
                                r"own chips (-?\d+), (ended|cut)", app.log_text())
            self.assertEqual([(int(i), int(t), int(c), e) for i, t, c, e in listed[-2:]],
                             [(0, int(table), deltas[1], "ended"), (1, int(table), deltas[0], "ended")],
                             "newest first, each with the database's chips")

            # The first round replayed by the arrow keys from its deal to its end.
            click(app, HISTORY_ROW(1))
            steps = int(app.wait_for_log(r"VXScene_history::OpenReplay\| round 1: (\d+) steps", timeout=10).group(1))
            self.assertGreater(steps, 4)
            app.wait_for_log(r"VXScene_history::GoTo\| round 1 step 0/%d: deal" % steps, timeout=5)
            for step in range(1, steps + 1):
                app.key("Right")
                app.wait_for_log(r"VXScene_history::GoTo\| round 1 step %d/%d" % (step, steps), timeout=5)
                if step == 3:
                    time.sleep(0.5)
                    shot_mid = app.screenshot("history_replay_step3")
            app.key("Left")
            app.wait_for_log(r"VXScene_history::GoTo\| round 1 step %d/%d(?s:.*)round 1 step %d/%d"
                             % (steps, steps, steps - 1, steps), timeout=5)
            app.key("Right")
            app.wait_for_log(r"(?s)round 1 step %d/%d.*round 1 step %d/%d" % (steps - 1, steps, steps, steps),
                             timeout=5)
            time.sleep(0.5)
            shot_end = app.screenshot("history_replay_end")
            moves = re.findall(r"VXScene_history::GoTo\| round 1 step \d+/\d+: (\w[\w ]*) by seat (\d)",
                               app.log_text())
            self.assertIn(("take", "0"), moves, "the pile take of the first turn")
            self.assertIn(("attach", "0"), moves)
            self.assertTrue(("knock", "0") in moves or ("knock dark", "0") in moves, "the last card thrown knocks")
            ends = re.findall(r"VXScene_history::GoTo\| round 1 end: seat (\d) hand ([\d ]*)\n", app.log_text())
            replayed = {int(s): sorted(int(c) for c in h.split()) for s, h in ends[-len(first_hands):]}
            self.assertEqual(replayed, first_hands, "the replay ends on the result panel's hands")

            os.makedirs(SHOTS, exist_ok=True)
            for shot in (shot_list, shot_mid, shot_end):
                shutil.copy(shot, SHOTS)
            self.assertTrue(os.path.isdir(output_dir()))


if __name__ == "__main__":
    unittest.main()
