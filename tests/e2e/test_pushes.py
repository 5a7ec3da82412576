"""Rewards the local server pushes without a request, shown by the real program.

A new quick-start player logs in to a server that runs with an operator's grant
(--grant) and the online reward (--online-reward-ms): right after the login reply the
server pays the grant and says so with a reward message (174), and a while later it
sends the service prompt (153), which the program answers on its own (175 with
sub-command 15); the answer pays the online reward. Then the operator adds a grant while
the player is in the lobby (the grant file and SIGHUP), paid at once and pushed as the
service reply 11. Each payment shows two banners,
the chips and the rubies with their amounts, which the test photographs while they are
down; the amounts are also in the log line of each banner, and the money moved is in
the database with its ledger rows and in the lobby's money row.
"""
import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_lobby  # noqa: E402  (the module, so that its own test class is not run here)
from test_login import QUICK_CENTRE, LocalServer, click, register  # noqa: E402
from tolvan_e2e import Xvfb, query_server_db  # noqa: E402

START_CHIPS = 100000
GRANT = ("welcome", 25000, 3)      # name, chips, rubies
ONLINE = (4000, 2)                 # chips, rubies
ONLINE_AFTER_MS = 15000            # after the registration: its banners come over the lobby
LATER = ("evening", 1500, 4)       # added while running


def banner_line(amount, unit):
    """The log line of a reward banner: language message 97 (chips) or 96 (rubies)."""
    return r"GameNotify::Update banner open kind 0: ได้รับ %s %s" % (re.escape(amount), unit)


class ServerPushesTest(test_lobby.LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def query(self, sql, *args):
        return query_server_db(self.root, sql, *args)

    def banner_shot(self, app, amount, unit, name):
        """Waits for the banner with `amount` to open and photographs it once it is down:
        a cream bar at the top centre with dark text on it."""
        opened = app.wait_for_log(banner_line(amount, unit), timeout=40)
        # Down 250 ms after opening (later when frames are slow): until then, and never
        # after it closed.
        while True:
            time.sleep(0.2)
            shot = app.screenshot(name)
            bar = app.pixel(shot, 640, 8)
            if min(bar) > 150 and bar[0] > bar[2]:
                break
            self.assertNotIn("GameNotify::Update banner closed", app.log_text()[opened.end():],
                             "no cream bar at the top while the banner of %s %s was open: %s (%s)"
                             % (amount, unit, bar, shot))
        time.sleep(0.3)
        shot = app.screenshot(name)
        text = test_lobby.region(shot, 170, 20, 420, 40)  # the text starts at x 175, centred on y 39
        dark = sum(1 for row in text for p in row if max(p) < 110)
        self.assertGreater(dark, 40, "no text on the banner of %s %s (%s)" % (amount, unit, shot))
        return shot

    def money_row(self, app):
        rows = re.findall(r"GameModeLobby::DrawHeader\| money row: (\d+) chips, (\d+) rubies", app.log_text())
        return (int(rows[-1][0]), int(rows[-1][1])) if rows else None

    def test_grants_and_the_online_reward_show_their_banners_and_the_prompt_is_answered(self):
        name, grant_chips, grant_rubies = GRANT
        online_chips, online_rubies = ONLINE
        later_name, later_chips, later_rubies = LATER
        grant_file = os.path.join(self.root, "grants.txt")
        with open(grant_file, "w") as f:
            f.write("# given once the player is in the lobby\n")
        with Xvfb() as x, LocalServer(self.root, "--log-level", "3", "--no-day-bonus",
                                      "--grant", "%s:%d:%d" % GRANT, "--grant-file", grant_file,
                                      "--online-reward-ms", str(ONLINE_AFTER_MS),
                                      "--online-reward", "%d:%d" % ONLINE) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.wait_for_title(app, "pushes_title")
                click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                paid = server.wait_for_trace(r"grant %s paid to account (\d+): %d chips, %d rubies"
                                             % (name, grant_chips, grant_rubies))
                account = int(paid.group(1))
                # The grant's two banners, chips first, over the title screen.
                self.banner_shot(app, "25,000", "ชิป", "pushes_grant_chips")
                self.banner_shot(app, "3", "รูบี้", "pushes_grant_rubies")

                # The prompt comes while the player waits in the lobby; the program answers
                # it by itself.
                register(app, "Pushes")
                server.wait_for_trace(r"service prompt \(153\) to account %d: the online reward is offered"
                                      % account, timeout=30)
                server.wait_for_trace(r"account %d answered the service prompt \(175/15\): online reward paid: "
                                      r"%d chips, %d rubies" % (account, online_chips, online_rubies), timeout=15)
                self.wait_for_lobby_header(app, "pushes_lobby")
                self.banner_shot(app, "4,000", "ชิป", "pushes_online_chips")
                self.banner_shot(app, "2", "รูบี้", "pushes_online_rubies")

                # A grant added now reaches the player in the lobby as the service reply 11.
                with open(grant_file, "a") as f:
                    f.write("%s:%d:%d\n" % LATER)
                server.proc.send_signal(signal.SIGHUP)
                server.wait_for_trace(r"grant %s paid to account %d online: %d chips, %d rubies"
                                      % (later_name, account, later_chips, later_rubies))
                server.wait_for_trace(r"tolvan-server: grants added: 1 paid to players online")
                self.banner_shot(app, "1,500", "ชิป", "pushes_later_chips")
                self.banner_shot(app, "4", "รูบี้", "pushes_later_rubies")

                # The money: in the database with its ledger rows, and in the money row.
                chips = START_CHIPS + grant_chips + online_chips + later_chips
                rubies = grant_rubies + online_rubies + later_rubies
                self.assertEqual(self.query("SELECT chips, rubies FROM accounts WHERE id = ?", account),
                                 [(chips, rubies)])
                self.assertEqual(sorted(self.query("SELECT reason, amount, rubies FROM ledger WHERE account = ? "
                                                   "AND (reason LIKE 'grant %' OR reason = 'online reward')", account)),
                                 [("grant " + later_name, later_chips, later_rubies),
                                  ("grant " + name, grant_chips, grant_rubies),
                                  ("online reward", online_chips, online_rubies)])
                end = time.time() + 10
                while self.money_row(app) != (chips, rubies):
                    self.assertLess(time.time(), end, "the money row shows %s" % (self.money_row(app),))
                    time.sleep(0.2)
                # One prompt, one answer: nothing was paid twice.
                self.assertEqual(len(re.findall(r"service prompt \(153\) to account %d" % account, server.trace())), 1)
                self.assertEqual(len(re.findall(r"answered the service prompt", server.trace())), 1)


if __name__ == "__main__":
    unittest.main()
