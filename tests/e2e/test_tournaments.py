"""Tournaments against the local server's tournament role, with real clicks.

- A sit-and-go: the lobby's sit-and-go button lists the events (screenshot); the player
  registers for one (the fee leaves the balance in the database), bots fill it after a
  short delay, the seating call's confirmation takes the player to the table, the
  player's turns are played by clicks until the event ends, the place and the prize
  reach the player (the database's prize row and the balance the lobby shows agree),
  and the finished event shows in the tournament ranking.
- A scheduled event: register and cancel; the fee comes back (database and the list's
  balance).
- The sit-and-go list shows the progress of the tournament missions (screenshot); its
  table's status popup says the player sits at the final table (language message 214)
  under the round, with the tournament table's banner of the web side on it
  (screenshot). A scheduled event on two tables says instead how many places go
  through (language message 190).
"""
import json
import os
import re
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_banners  # noqa: E402  (the module, so that its own test class is not run here)
import test_lobby  # noqa: E402
from test_login import CLICK_INTERVAL, LocalServer, click, register  # noqa: E402
from test_notify import OK_BUTTON  # noqa: E402
from test_table import HAND_CARD_0, STOCK, THROW, END, TableTest  # noqa: E402
from tolvan_e2e import Xvfb, query_server_db  # noqa: E402

SNG_BUTTON = (538, 437)      # the lobby's sit-and-go tile (412, 338, 252 x 199)
MTT_BUTTON = (283, 437)      # the lobby's tournament tile (157, 338, 252 x 199)
FIRST_CARD = (213, 436)      # the first tournament card: 370 wide from x 28, y 282 to 590
ENTRY_BUTTON = (969, 640)    # register / cancel / enter plate, 235 x 81 from (852, 600)
INFO_CLOSE = (1219, 43)      # the details popup's close button, 99 x 70 from (1170, 8)
PRIZE_BUTTON = (790, 530)    # the details popup's prize button, 180 x 60 from (700, 500)
PRIZE_CLOSE = (939, 175)     # the prize table's close button, 99 x 70 from (890, 140)
RANKING_BUTTON = (689, 673)  # the list's tournament ranking button, 90 x 90 from (644, 628)
LIST_CLOSE = (1216, 37)      # the list's close button, 99 x 70 from (1167, 2)
OUTSIDE_BOX = (60, 360)      # outside any message box: a tap there closes the box

FEE = 1000
# The first deal comes 6 s after the start: the player, called at the start, sits down
# before it and sees the table's status popup.
SNG_OPTIONS = ["--tour-port", "0", "--tour-sng", "%d,4,0" % FEE, "--tour-bot-fill-ms", "1500", "--tour-seat-ms", "6000",
               "--tour-stack", "1000", "--tour-stake", "1000", "--tour-level-rounds", "1",
               "--turn-seconds", "8", "--bot-think-ms", "100", "--log-level", "3"]
# One quick scheduled event 45 s after the launch, filled with bots to eight entrants: two
# tables, seated 8 s before their first deal.
MTT_TWO_TABLES = ["--tour-port", "0", "--tour-mtt", "1,%d,16,45,0,8" % FEE, "--tour-seat-ms", "8000",
                  "--tour-stack", "1000", "--tour-stake", "1000", "--turn-seconds", "8", "--bot-think-ms", "100",
                  "--log-level", "3"]
# One scheduled event, ten minutes away: open for registration throughout the test.
MTT_OPTIONS = ["--tour-port", "0", "--tour-mtt", "1,%d,16,600,0,0" % FEE, "--log-level", "3"]


class TournamentTest(TableTest):
    test_a_round_from_the_room_list_to_the_result_and_back_to_the_lobby = None

    def query(self, sql, *args):
        return query_server_db(self.root, sql, *args)

    def chips(self, nickname):
        return self.query("SELECT chips FROM accounts WHERE nickname = ?", nickname)[0][0]

    def ledger(self, nickname):
        return self.query("SELECT l.reason, l.amount FROM ledger l JOIN accounts a ON a.id = l.account "
                          "WHERE a.nickname = ?", nickname)

    def to_lobby(self, app, name):
        self.wait_for_title(app, name + "_title")
        click(app, (640, 403))
        app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
        register(app, name.capitalize())
        app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
        self.wait_for_lobby_header(app, name + "_lobby")
        # The day bonus of the first login is credited once its box is closed.
        end = time.time() + 15
        while not any(reason.startswith("day bonus") for reason, _ in self.ledger(name.capitalize())):
            self.assertLess(time.time(), end, "no day bonus in the ledger")
            time.sleep(0.1)

    def open_list(self, app, button, tab_log):
        click(app, button)
        app.wait_for_log(r"VXScene_tournament::OnInit_Process", timeout=30)
        return app.wait_for_log(tab_log, timeout=15)

    def close_boxes(self, app, timeout=20):
        """Closes the message boxes that are open, one tap outside each."""
        end = time.time() + timeout
        while True:
            log = app.log_text()
            opened = len(re.findall(r"GameNotify::Update box open type", log))
            closed = len(re.findall(r"GameNotify::Update box closed type", log))
            if closed >= opened:
                return
            self.assertLess(time.time(), end, "a message box stays open")
            click(app, OUTSIDE_BOX)
            self.wait_for_count(app, r"GameNotify::Update box closed type", closed + 1, timeout=10)
            time.sleep(0.6)

    def seen(self, app, pattern, count, timeout):
        """True once `pattern` matches `count` log lines within `timeout` seconds."""
        end = time.time() + timeout
        while len(re.findall(pattern, app.log_text())) < count:
            if time.time() > end:
                return False
            time.sleep(0.1)
        return True

    def play_until_placed(self, app, server, tid, timeout=200):
        """Plays the own turns at the tournament table by clicks (a draw from the stock
        and a throw of the first hand card, or the end once the stock is empty) until
        the database holds the player's place. Returns the own seat. A click the table
        does not take yet (its turn animation still running on a loaded machine) is
        repeated while the turn lasts, so the server plays a turn only when the program
        really let it pass."""
        turn_rx = re.compile(r"GameModePlay::OnPacket\| 215 turn of seat (\d) \(own seat (-?\d)\)[^\n]*?, stock (\d+)")
        since, own_seat = 0, None
        deadline = time.time() + timeout
        while not self.query("SELECT 1 FROM tour_ranks r JOIN accounts a ON a.id = r.account "
                             "WHERE a.nickname = ? AND r.tournament = ?", "Sng", tid):
            self.assertLess(time.time(), deadline, "the event did not end; server:\n" + server.trace()[-3000:])
            log = app.log_text()
            turns = list(turn_rx.finditer(log, since))
            if turns and turns[-1].group(1) == turns[-1].group(2):
                seat = own_seat = int(turns[-1].group(1))
                since = turns[-1].end()
                self.play_own_turn(app, seat, since, int(turns[-1].group(3)))
            time.sleep(0.2)
        self.assertIsNotNone(own_seat, "the player had no turn; program:\n%s\nserver:\n%s" % (
            "\n".join(l for l in app.log_text().splitlines() if "GameModePlay" in l)[-4000:],
            server.trace()[-3000:]))
        return own_seat

    def play_own_turn(self, app, seat, since, stock, turn_seconds=8):
        """One own turn by clicks: the end button once the stock is empty, else a draw
        from the stock and a throw of the first hand card. Each step is clicked again
        until its move is in the log or the turn is over (the next turn's line, or the
        turn's time)."""
        over_at = time.time() + turn_seconds - 0.5
        next_turn = re.compile(r"GameModePlay::OnPacket\| 21[58] ")

        def turn_over():
            return time.time() > over_at or next_turn.search(app.log_text(), since) is not None

        def click_until(steps, pattern, wait):
            count = len(re.findall(pattern, app.log_text()))
            while not turn_over():
                for button in steps:
                    click(app, button)
                    time.sleep(CLICK_INTERVAL)
                if self.seen(app, pattern, count + 1, wait):
                    return True
            return False

        time.sleep(0.3)
        if stock == 0:
            click_until([END], r"216 (?:throw|end) by seat %d," % seat, 1.0)
            return
        if click_until([STOCK], r"216 draw by seat %d," % seat, 1.0):
            time.sleep(0.8)  # the card's flight to the hand
            # A second pass clicks the card again: if the first click did select it but
            # the throw was not taken, it is deselected, and the third pass selects it.
            click_until([HAND_CARD_0, THROW], r"216 (?:throw|end) by seat %d," % seat, 1.5)

    def open_first_card(self, app):
        time.sleep(CLICK_INTERVAL)
        click(app, FIRST_CARD)
        m = app.wait_for_log(r"VXScene_tournament::OnRowClick\| tournament (\d+)", timeout=10)
        app.wait_for_log(r"VXScene_tournament_info::OnInit_Process", timeout=10)
        time.sleep(0.4)
        return int(m.group(1))

    def test_a_sit_and_go_from_the_list_to_the_prize_and_the_ranking(self):
        with Xvfb() as x, LocalServer(self.root, *SNG_OPTIONS) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.to_lobby(app, "sng")
                before = self.chips("Sng")
                self.open_list(app, SNG_BUTTON, r"VXScene_tournament::OnList\| 0 scheduled, [1-9]\d* sit-and-go")
                time.sleep(0.6)
                shot = app.screenshot("sng_list")
                # The first card's plate is drawn where the list starts.
                self.assertNotEqual(app.pixel(shot, 200, 300), app.pixel(shot, 200, 640))
                tid = self.open_first_card(app)
                app.screenshot("sng_info")
                click(app, ENTRY_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnRegistered\| tournament %d: registered, chips (\d+)"
                                 % tid, timeout=20)
                self.assertEqual(self.chips("Sng"), before - FEE, "the fee left the balance")
                self.assertIn(("tournament fee %d" % tid, -FEE), self.ledger("Sng"))
                # Bots fill it; the seating call asks whether to enter now.
                app.wait_for_log(r"VXScene_tournament_info::SeatingCall\| tournament %d seats" % tid, timeout=30)
                time.sleep(0.8)
                app.screenshot("sng_call")
                click(app, OK_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnEntered\| tournament %d: table" % tid, timeout=20)
                app.wait_for_log(r"GameModePlay::OnInit_Process", timeout=20)
                app.wait_for_log(r"VXScene_play_tournament::OnInit_Process", timeout=10)
                time.sleep(0.3)
                app.screenshot("sng_table")
                # Play the own turns by clicks until the player is placed (a turn not
                # finished in time the server plays).
                own_seat = self.play_until_placed(app, server, tid)
                self.assertRegex(server.trace(), r"seat %d move: throw \d+\n" % own_seat,
                                 "a throw of the player's own, by clicks")
                place = self.query("SELECT r.rank, r.prize FROM tour_ranks r JOIN accounts a "
                                   "ON a.id = r.account WHERE a.nickname = ? AND r.tournament = ?", "Sng", tid)
                self.assertEqual(len(place), 1, "one place for the player")
                rank, prize = place[0]
                # Back in the lobby, which opens the list of the tournament server again, under
                # the notice of the place.
                self.wait_for_count(app, r"GameModeLobby::OnInit_Process \.\.\.", 2, timeout=60)
                self.wait_for_count(app, r"VXScene_tournament::OnInit_Process", 2, timeout=30)
                after = self.chips("Sng")
                self.assertEqual(after, before - FEE + prize, "the prize reached the balance")
                if prize > 0:
                    self.assertIn(("tournament prize %d rank %d" % (tid, rank), prize), self.ledger("Sng"))
                time.sleep(1.0)
                app.screenshot("sng_placed")
                self.close_boxes(app)
                shown = re.findall(r"VXScene_tournament::DrawScene\| balance (\d+)", app.log_text())
                self.assertEqual(int(shown[-1]), after, "the list shows the balance the database holds")
                # The finished event in the tournament ranking, with the player's place.
                server.wait_for_trace(r"tournament %d finished" % tid, timeout=90)
                click(app, RANKING_BUTTON)
                app.wait_for_log(r"VXScene_tournament_ranking::OnFinished\| [1-9]\d* finished", timeout=20)
                app.wait_for_log(r"VXScene_tournament_ranking::Select\| 171 sent for tournament %d" % tid,
                                 timeout=10)
                app.wait_for_log(r"VXScene_tournament_ranking::OnRanking\| 4 places, My Ranking %d" % rank,
                                 timeout=10)
                time.sleep(0.6)
                app.screenshot("sng_ranking")

    def banner_places(self, server):
        """name -> (top-left, size, probes, entry) of the web side's banners."""
        with urllib.request.urlopen(server.web_base + "/web_content/profile.htm", timeout=10) as r:
            content = json.loads(r.read().decode("utf-8"))["content"]
        out = {}
        for e in content:
            png = os.path.join(test_banners.banner_pictures(), e["name"] + ".png")
            size, probes = test_banners.opaque_probes(png)
            out[e["name"]] = ((e["pos_x"], 720 - e["pos_y"]), size, probes, e)
        return out

    def drawn(self, shot, place):
        (x, y), (w, h), probes, _ = place
        rows = test_lobby.region(shot, x, y, w, h)
        return all(test_banners.near(rows[dy][dx], rgb) for dx, dy, rgb in probes)

    def test_the_sit_and_go_list_shows_its_missions_and_the_table_popup_the_final(self):
        with Xvfb() as x, LocalServer(self.root, "--http-port", "0", *SNG_OPTIONS) as server:
            places = self.banner_places(server)
            self.write_settings(server.master_port, web_base=server.web_base)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                # (The lobby's header shows once the welcome announcement is closed.)
                self.to_lobby(app, "final")
                # The list of sit-and-go events, with the tournament missions' bars: a new
                # player has played none of their games yet.
                self.open_list(app, SNG_BUTTON, r"VXScene_tournament::OnList\| 0 scheduled, [1-9]\d* sit-and-go")
                app.wait_for_log(r"VXScene_tournament::DrawScene\| missions type 2 0 / 3, type 4 0 / 3", timeout=10)
                time.sleep(0.6)
                shot = app.screenshot("sng_list_missions")
                # The bars' wells right of the tabs: the dark blue well under each count.
                for top in (160, 220):
                    self.assertTrue(test_lobby.near(app.pixel(shot, 600, top + 34), (5, 120, 194), 40),
                                    "no mission bar at y %d (%s)" % (top, shot))
                self.assertTrue(self.drawn(shot, places["rooms_deco"]), "the lists' banner (%s)" % shot)
                self.assertFalse(self.drawn(shot, places["tm_table_deco"]), "the table's banner in the list")
                # Registered, filled by bots, called to the table.
                tid = self.open_first_card(app)
                click(app, ENTRY_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnRegistered\| tournament %d: registered" % tid,
                                 timeout=20)
                app.wait_for_log(r"VXScene_tournament_info::OnRegistered\| tournament %d: table entry prepared"
                                 % tid, timeout=5)
                app.wait_for_log(r"VXScene_tournament_info::SeatingCall\| tournament %d seats" % tid, timeout=30)
                time.sleep(0.8)
                click(app, OK_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnEntered\| tournament %d: table" % tid, timeout=20)
                app.wait_for_log(r"VXScene_play_tournament::OnInit_Process", timeout=20)
                # Four players at one table: the round, the one table and the final, from the
                # progress pushed as the player was seated.
                texts = r"VXScene_play_tournament::BuildTexts\| SNG%07d: ([^\n]*)" % tid
                try:
                    app.wait_for_log(r"VXScene_play_tournament::BuildTexts\| SNG%07d: รอบที่ 1, กำลังแข่ง 1 โต๊ะ, "
                                     r"ผ่านเข้ารอบชิงชนะเลิศ" % tid, timeout=10)
                except AssertionError:
                    self.fail("the popup's texts: %s" % re.findall(texts, app.log_text()))
                time.sleep(0.3)
                shot = app.screenshot("sng_table_final")
                self.assertTrue(self.drawn(shot, places["tm_table_deco"]), "the table's banner (%s)" % shot)
                # The final's words in gold under the round, inside the popup's well.
                gold = [px for row in test_lobby.region(shot, 520, 440, 240, 32)
                        for px in row if px[0] > 200 and px[1] > 160 and px[2] < 140]
                self.assertGreater(len(gold), 40, "no gold text under the round (%s)" % shot)

    def test_a_scheduled_event_on_two_tables_says_how_many_places_go_through(self):
        with Xvfb() as x, LocalServer(self.root, *MTT_TWO_TABLES) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.to_lobby(app, "twotables")
                self.open_list(app, MTT_BUTTON, r"VXScene_tournament::OnList\| [1-9]\d* scheduled")
                tid = self.open_first_card(app)
                click(app, ENTRY_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnRegistered\| tournament %d: registered" % tid,
                                 timeout=20)
                self.assertNotIn("table entry prepared", app.log_text(), "a scheduled event prepares no entry")
                app.wait_for_log(r"VXScene_tournament_info::SeatingCall\| tournament %d seats" % tid, timeout=60)
                time.sleep(0.8)
                click(app, OK_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnEntered\| tournament %d: table" % tid, timeout=20)
                app.wait_for_log(r"VXScene_play_tournament::OnInit_Process", timeout=20)
                texts = r"VXScene_play_tournament::BuildTexts\| MTT%07d: ([^\n]*)" % tid
                try:
                    app.wait_for_log(r"VXScene_play_tournament::BuildTexts\| MTT%07d: รอบที่ 1, กำลังแข่ง 2 โต๊ะ, "
                                     r"เข้ารอบ 4" % tid, timeout=10)
                except AssertionError:
                    self.fail("the popup's texts: %s" % re.findall(texts, app.log_text()))
                time.sleep(0.3)
                shot = app.screenshot("mtt_table_advance")
                gold = [px for row in test_lobby.region(shot, 520, 440, 240, 30)
                        for px in row if px[0] > 200 and px[1] > 160 and px[2] < 140]
                self.assertGreater(len(gold), 20, "no gold text under the round (%s)" % shot)

    def test_a_scheduled_event_registered_and_cancelled_gives_the_fee_back(self):
        with Xvfb() as x, LocalServer(self.root, *MTT_OPTIONS) as server:
            self.write_settings(server.master_port)
            with self.running(x, r"VX_PROTOCOL_HELLO::version") as app:
                self.to_lobby(app, "mtt")
                before = self.chips("Mtt")
                self.open_list(app, MTT_BUTTON, r"VXScene_tournament::OnList\| 1 scheduled, 0 sit-and-go")
                tid = self.open_first_card(app)
                # Its prize table: 4 ranks paid by a scheduled event of kind 1.
                click(app, PRIZE_BUTTON)
                app.wait_for_log(r"VXScene_prize_info::SetRecord\| tournament %d: 4 rows" % tid, timeout=10)
                app.wait_for_log(r"VXScene_prize_info::OnInit_Process", timeout=10)
                app.screenshot("mtt_prizes")
                click(app, PRIZE_CLOSE)
                app.wait_for_log(r"VXScene_prize_info::Hidden", timeout=10)
                time.sleep(CLICK_INTERVAL)
                click(app, ENTRY_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnRegistered\| tournament %d: registered, chips %d"
                                 % (tid, before - FEE), timeout=20)
                self.assertEqual(self.chips("Mtt"), before - FEE)
                time.sleep(0.6)
                app.screenshot("mtt_registered")
                time.sleep(CLICK_INTERVAL)
                click(app, ENTRY_BUTTON)
                app.wait_for_log(r"VXScene_tournament_info::OnCancelled\| tournament %d: cancelled, chips %d"
                                 % (tid, before), timeout=20)
                time.sleep(1.0)
                self.assertEqual(self.chips("Mtt"), before, "the fee came back")
                ledger = self.ledger("Mtt")
                self.assertIn(("tournament fee %d" % tid, -FEE), ledger)
                self.assertIn(("tournament refund %d" % tid, FEE), ledger)
                self.assertEqual(app.log_text().count("200 sent for tournament %d" % tid), 1)
                self.assertEqual(app.log_text().count("201 sent for tournament %d" % tid), 1)
                click(app, INFO_CLOSE)
                time.sleep(0.8)
                app.screenshot("mtt_cancelled")
                shown = re.findall(r"VXScene_tournament::DrawScene\| balance (\d+)", app.log_text())
                self.assertTrue(shown, "the list drew a balance")
                self.assertEqual(int(shown[-1]), before, "the list's balance shows the refund")


if __name__ == "__main__":
    unittest.main()
