"""The penalty-shoot mini-game against the local server, in the lobby and at a table.

The server is started with every shot a goal (--shoot-goal-percent 100) and two shoot
coupons a day. A new player reaches the lobby; the mini-game's tab at the right edge
opens its panel (screenshot); the start spends a coupon; five shots by click, each judged
by the server (its trace) and animated (the result phase, screenshot), end the attempt
after the fifth goal with the finish request; the reward the final panel shows is what
the server's database credited with its ledger row, and one coupon is gone. A tap on the
left half closes the panel. At a table the tab opens the panel too.
"""
import os
import re
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import Xvfb  # noqa: E402
from test_lobby import NORMAL_GAME, LobbyTest  # noqa: E402
from test_login import CLICK_INTERVAL, QUICK_CENTRE, LocalServer, click, register  # noqa: E402
from test_table import FIRST_ROOM  # noqa: E402

# The panel's controls (top-left places and sheet sizes of the program).
ENTRY_TAB = (1223 + 29, 420 + 71)   # shoot_btn: 59 x 143 frames at (1223, 420)
START = (825 + 117, 423 + 40)       # 235 x 81 at (825, 423)
SHOOT_LEFT = (765 + 30, 470 + 30)   # 60 x 60 at (765, 470)
SHOOT_RIGHT = (1000 + 30, 470 + 30)
CONTINUE = (679 + 117, 533 + 40)
OK = (825 + 117, 533 + 40)
PANEL_PROBE = (640, 400)            # the pitch at the panel's left edge
FIFTH_GOAL_REWARD = 100000


def is_pitch(rgb):
    r, g, b = rgb
    return g > 80 and g > r + 30 and g > b + 30


class ShootTest(LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def db(self):
        return sqlite3.connect(os.path.join(self.root, "server.db"))

    def account(self, con):
        return con.execute("SELECT id, chips FROM accounts WHERE is_bot = 0").fetchone()

    def coupons(self, con, account):
        row = con.execute("SELECT count FROM items WHERE account = ? AND slot = 4", (account,)).fetchone()
        return row[0] if row else 0

    def wait_for_panel(self, app, name, timeout=10):
        end = time.time() + timeout
        while True:
            shot = app.screenshot(name)
            if is_pitch(app.pixel(shot, *PANEL_PROBE)):
                return shot
            if time.time() > end:
                self.fail("no mini-game panel on %s" % shot)
            time.sleep(0.15)

    def test_five_goals_by_click_paid_by_the_server_and_the_panel_at_a_table(self):
        with Xvfb() as x, LocalServer(self.root, "--shoot-goal-percent", "100", "--shoot-tickets", "2",
                                      "--log-level", "3") as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.wait_for_title(app, "shoot_title")
                click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Shooter")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                self.wait_for_lobby_header(app, "shoot_lobby")
                with self.db() as con:
                    account, chips_before = self.account(con)
                    self.assertEqual(self.coupons(con, account), 2, "the day's coupons at the login")

                # The tab opens the panel (its slide takes 250 ms).
                click(app, ENTRY_TAB)
                app.wait_for_log(r"GameSubPlay::Open\| tickets 2")
                self.wait_for_panel(app, "shoot_lobby_panel")

                # The start spends a coupon on the server.
                time.sleep(CLICK_INTERVAL)
                click(app, START)
                app.wait_for_log(r"GameSubPlay::OnRoundReply\| 161 step 1: result 1, round 1, goals 0, reward 0, "
                                 r"tickets 1")
                server.wait_for_trace(r"penalty shoot start by account %d: round 1, 0 goals, 1 tickets left" % account)

                for rnd in range(1, 6):
                    app.wait_for_log(r"GameSubPlay::SwitchPhase\| 2, round %d," % rnd, timeout=15)
                    time.sleep(0.3)
                    aim = SHOOT_LEFT if rnd % 2 else SHOOT_RIGHT
                    click(app, aim)
                    side = "left" if rnd % 2 else "right"
                    app.wait_for_log(r"GameSubPlay::SendShot\| 162 sent: direction %d, round %d"
                                     % (-1 if rnd % 2 else 1, rnd))
                    server.wait_for_trace(r"penalty shot by account %d in round %d to the %s: goal"
                                          % (account, rnd, side))
                    app.wait_for_log(r"GameSubPlay::OnShotReply\| 162: result 1, goal, round %d, goals %d"
                                     % (rnd, rnd))
                    app.wait_for_log(r"GameSubPlay::SwitchPhase\| 3, round %d," % rnd)
                    if rnd == 1:
                        time.sleep(0.5)  # the ball in the net and the lettering
                        app.screenshot("shoot_goal")
                    app.wait_for_log(r"GameSubPlay::OnResultEnded\| goal in round %d" % rnd, timeout=10)
                    if rnd < 5:
                        app.wait_for_log(r"GameSubPlay::SwitchPhase\| 4, round %d," % rnd)
                        if rnd == 1:
                            time.sleep(0.3)
                            app.screenshot("shoot_between")
                        time.sleep(CLICK_INTERVAL)
                        click(app, CONTINUE)
                        app.wait_for_log(r"GameSubPlay::OnRoundReply\| 161 step 2: result 1, round %d" % (rnd + 1))

                # The fifth goal: the finish instead of a sixth round, and the reward.
                log = app.log_text()
                self.assertNotIn("SwitchPhase| 4, round 5", log)
                app.wait_for_log(r"GameSubPlay::SendRound\| 161 sent: step 4, round 5")
                app.wait_for_log(r"GameSubPlay::OnRoundReply\| 161 step 4: result 1, round 5, goals 5, "
                                 r"reward %d, tickets 1" % FIFTH_GOAL_REWARD)
                app.wait_for_log(r"GameSubPlay::SwitchPhase\| 5,")
                time.sleep(0.4)
                app.screenshot("shoot_final")
                self.assertEqual(len(re.findall(r"GameSubPlay::SendShot\| 162 sent", app.log_text())), 5)
                with self.db() as con:
                    _, chips_after = self.account(con)
                    self.assertEqual(chips_after, chips_before + FIFTH_GOAL_REWARD)
                    self.assertEqual(self.coupons(con, account), 1, "one coupon spent")
                    rows = con.execute("SELECT amount, item, item_count FROM ledger WHERE account = ? AND "
                                       "reason = 'penalty shoot' ORDER BY rowid", (account,)).fetchall()
                    self.assertEqual(rows, [(0, 4, -1), (FIFTH_GOAL_REWARD, None, 0)])

                # OK goes back to the entry screen; a tap on the left half closes the panel.
                time.sleep(CLICK_INTERVAL)
                click(app, OK)
                app.wait_for_log(r"GameSubPlay::SwitchPhase\| 0,")
                click(app, (300, 300))
                app.wait_for_log(r"GameSubPlay::Close\| phase 0")

                # At a table the tab opens the panel too.
                time.sleep(0.5)
                click(app, NORMAL_GAME)
                app.wait_for_log(r"VXScene_game::OnInit_Process", timeout=30)
                time.sleep(0.6)
                click(app, FIRST_ROOM)
                app.wait_for_log(r"GameModePlay::OnPacket\| 206 table info mode 0: \d seated, own seat \d",
                                 timeout=30)
                time.sleep(0.8)
                click(app, ENTRY_TAB)
                app.wait_for_log(r"GameSubPlay::Open\| tickets 1")
                self.wait_for_panel(app, "shoot_table_panel")
                self.assertNotIn("[ERROR]", app.log_text())


if __name__ == "__main__":
    unittest.main()
