"""The shop of the real program against the local server: rubies, chip packs, items,
the card top-up through the payment gateway's HTTPS stand-in, and the table shop.

A new quick-start account starts with 500 rubies (--start-rubies). The top bar's ruby
button opens the shop on the first card channel (the ruby tab). The chips tab lists the
server's chip packs; the first one (10 rubies for 100,000 chips) is bought through the
purchase popup, and the server's database shows the rubies and chips moved by those
figures while the lobby's top bar shows the new chips. The items tab's first item (item
5, 24,000 chips for 30 uses) is bought and appears in the account's items. A test card
whose PIN holds "&" and "+" is typed into the top-up form: the gateway (verified
against the server's CA, handed to the program in TOLVAN_GATEWAY_CA) credits its 95
rubies, and the balance shown follows the server's account push; the same card again
is refused with reason 101 and its message. Then at a table the shop button opens the
table shop, and the same item is bought there.

A second test pays against a gateway that never answers: the program reaches the
gateway named in the server's verify record through the HTTPS proxy of its environment
(https_proxy, as libcurl reads it), here a listener of the test that accepts and stays
silent. The window keeps drawing during the whole wait (the spinner moves between two
screenshots, and the log counts the frames drawn) until the time-out's box. The PIN
field shows the same asterisks for two different PINs of one length, never the digits.
"""
import os
import re
import socket
import sqlite3
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_lobby  # noqa: E402
from test_lobby import region  # noqa: E402
from test_login import CLICK_INTERVAL, QUICK_CENTRE, LocalServer, register  # noqa: E402
from tolvan_e2e import TolvanRun, Xvfb  # noqa: E402

TOP_RUBIES = (880, 30)          # the lobby's "+" beside the rubies (858, 8, 44 x 44)
TAB = [(142 + 196 * i, 52) for i in range(5)]  # the shop's tabs, 180 x 60 from (52 + 196 i, 22)
FIRST_ROW_PRICE = (1110, 167)   # the price button of a page's first row (list from 463, 113)
BUY = (507, 520)                # the purchase popup's buy button (390, 480, 235 x 81)
CODE_FIELD = (840, 170)         # the PIN field of a one-field channel (654, 133 - 1025, 208)
TOPUP = (1121, 166)             # "TOPUP" (1051, 141, 140 x 50)
SHOP_CLOSE = (1201, 55)         # the shop's close button (1152, 20, 99 x 70)
TABLE_SHOP = (70, 525)          # the table's shop button (25, 480, 90 x 90)
TABLE_FIRST_ROW_PRICE = (509, 237)  # the table shop's first row (list from 10, 190)
ROOM_1000 = (266 * 2 + 32 + 126, 440)  # the 1,000 room's plate in the room list
CARD_PIN = "1111&2222+3333"     # truemoney test card: 90 baht, 95 rubies


PIN_FIELD_TEXT = (664, 143, 351, 55)  # inside the one-field PIN field, clear of its border
NEUTRAL = (240, 110)                   # the shop's left panel: a tap there only drops the focus


class SilentListener:
    """Accepts TCP connections and never says a word, until closed."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.accepted = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted.append(conn)

    def close(self):
        self.sock.close()
        for c in self.accepted:
            c.close()


class ShopTest(test_lobby.LobbyTest):
    test_quick_start_reaches_the_lobby_and_the_normal_game_server = None

    def click(self, app, point):
        time.sleep(CLICK_INTERVAL)
        app.xdo("mousemove", "--window", app.window, str(point[0]), str(point[1]), "click", "1")

    def account(self, server_root):
        db = sqlite3.connect(os.path.join(server_root, "server.db"))
        try:
            row = db.execute("SELECT id, rubies, chips FROM accounts WHERE is_bot = 0 AND nickname = ?",
                             ("Somchai",)).fetchone()
            items = dict(db.execute("SELECT slot, count FROM items WHERE account = ?", (row[0],)).fetchall())
            return row[1], row[2], items
        finally:
            db.close()

    def wait_for_account(self, root, check, what, timeout=10):
        end = time.time() + timeout
        while True:
            state = self.account(root)
            if check(*state):
                return state
            if time.time() > end:
                self.fail("the database never showed %s: %s" % (what, state))
            time.sleep(0.1)

    def count(self, app, pattern):
        return len(re.findall(pattern, app.log_text()))

    def buy_first_row(self, app, price_point, before):
        """Taps the first row's price, waits for the popup, taps buy; `before` is the
        number of 175 requests sent so far."""
        self.click(app, price_point)
        app.wait_for_log(r"VXScene_item_buy::OnInit_Process", timeout=10)
        self.click(app, BUY)
        # Sent once, and the server's answer closes the popup.
        for pattern, what in ((r"VXScene_item_buy::Buy\| 175/", "no purchase sent"),
                              (r"VXScene_item_buy::OnHidden\| closed", "the popup stayed open")):
            end = time.time() + 10
            while self.count(app, pattern) <= before:
                if time.time() > end:
                    self.fail(what)
                time.sleep(0.05)
        self.assertEqual(self.count(app, r"VXScene_item_buy::Buy\| 175/"), before + 1)

    def test_shop_purchases_topup_and_table_shop(self):
        with Xvfb() as x, LocalServer(self.root, "--start-rubies", "500", "--log-level", "3",
                                      "--ca-out", os.path.join(self.root, "ca.pem")) as server:
            self.write_settings(server.master_port)
            app = TolvanRun(x, test_mode=None,
                            extra_env={"TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data,
                                       "TOLVAN_GATEWAY_CA": os.path.join(self.root, "ca.pem")})
            try:
                app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
                self.wait_for_title(app, "shop_title")
                self.click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Somchai")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                lobby = self.wait_for_lobby_header(app, "shop_lobby")
                chips_before = region(lobby, 520, 14, 126, 40)
                rubies_before = region(lobby, 770, 14, 88, 40)
                # 500 rubies; the chips of a new account and its first day bonus.
                rubies0, chips0, _ = self.account(self.root)
                self.assertEqual(rubies0, 500)

                # The ruby count opens the ruby page: the first channel's six prices.
                self.click(app, TOP_RUBIES)
                app.wait_for_log(r"VXScene_shop::SetIndex\| page 5, 6 rows", timeout=10)
                app.wait_for_log(r"VXScene_shop::OnInit_Process", timeout=10)
                time.sleep(0.5)
                app.screenshot("shop_ruby_page")

                # A chip pack for rubies.
                self.click(app, TAB[1])
                app.wait_for_log(r"VXScene_shop::SetIndex\| page 1, 6 rows", timeout=10)
                time.sleep(0.5)
                app.screenshot("shop_chip_page")
                self.buy_first_row(app, FIRST_ROW_PRICE, 0)
                app.screenshot("shop_after_chip_pack")
                self.wait_for_account(self.root, lambda r, c, i: (r, c) == (rubies0 - 10, chips0 + 100000),
                                      "10 rubies down, 100,000 chips up")

                # An item through the popup: item 5, 24,000 chips for 30 uses.
                self.click(app, TAB[2])
                app.wait_for_log(r"VXScene_shop::SetIndex\| page 2, 5 rows", timeout=10)
                time.sleep(0.5)
                app.screenshot("shop_item_page")
                self.buy_first_row(app, FIRST_ROW_PRICE, 1)
                self.wait_for_account(self.root, lambda r, c, i: c == chips0 + 100000 - 24000 and i.get(5) == 30,
                                      "item 5 bought")

                # The top-up: a test card typed into the form.
                self.click(app, TAB[0])
                app.wait_for_log(r"VXScene_shop::SetIndex\| page 5, 6 rows\n(.|\n)*page 5, 6 rows", timeout=10)
                self.click(app, CODE_FIELD)
                app.xdo("windowfocus", "--sync", app.window)
                app.xdo("type", "--delay", "60", CARD_PIN)
                app.screenshot("shop_topup_form")
                self.click(app, TOPUP)
                app.wait_for_log(r"VXScene_shop::TopUp\| channel truemoney: gateway reason code 0", timeout=40)
                self.wait_for_account(self.root, lambda r, c, i: r == rubies0 - 10 + 95, "95 rubies credited")
                time.sleep(1.0)
                app.screenshot("shop_after_topup")
                # The same card again: refused, with its message.
                self.click(app, CODE_FIELD)
                app.xdo("type", "--delay", "60", CARD_PIN)
                self.click(app, TOPUP)
                app.wait_for_log(r"gateway reason code 101", timeout=40)
                app.wait_for_log(r"GameNotify::Update box open", timeout=10)
                time.sleep(0.6)
                app.screenshot("shop_card_used")
                self.assertEqual(self.account(self.root)[0], rubies0 - 10 + 95)
                log = app.log_text()
                for secret in (CARD_PIN, "1111&2222", "2222+3333"):
                    self.assertNotIn(secret, log)
                self.assertNotIn(CARD_PIN, server.trace())
                app.key("Escape")
                app.wait_for_log(r"GameNotify::Update box closed", timeout=10)

                # Back in the lobby: the top bar shows the new chips.
                self.click(app, SHOP_CLOSE)
                time.sleep(1.0)
                lobby_after = app.screenshot("shop_lobby_after")
                self.assertNotEqual(region(lobby_after, 520, 14, 126, 40), chips_before, lobby_after)
                self.assertNotEqual(region(lobby_after, 770, 14, 88, 40), rubies_before, lobby_after)

                # At a table: the table shop and an item bought there.
                self.click(app, test_lobby.NORMAL_GAME)
                app.wait_for_log(r"GameModeLobby::Show_Scene \.\.\. 16", timeout=30)
                time.sleep(1.0)
                self.click(app, ROOM_1000)
                app.wait_for_log(r"GameModePlay::OnInit_Process \.\.\.", timeout=20)
                time.sleep(1.0)
                self.click(app, TABLE_SHOP)
                app.wait_for_log(r"VXScene_table_shop::SetIndex\| page 0, 5 rows", timeout=10)
                time.sleep(0.6)
                app.screenshot("shop_table_shop")
                self.buy_first_row(app, TABLE_FIRST_ROW_PRICE, 2)
                self.wait_for_account(self.root, lambda r, c, i: i.get(5) == 60, "item 5 bought at the table")
                app.screenshot("shop_table_after")
            finally:
                app.__exit__(None, None, None)

    def test_topup_against_a_silent_gateway_keeps_the_window_drawing(self):
        silent = SilentListener()
        with Xvfb() as x, LocalServer(self.root, "--log-level", "3") as server:
            self.write_settings(server.master_port)
            app = TolvanRun(x, test_mode=None,
                            extra_env={"TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data,
                                       "https_proxy": "http://127.0.0.1:%d" % silent.port,
                                       "HTTPS_PROXY": "http://127.0.0.1:%d" % silent.port,
                                       "no_proxy": "", "NO_PROXY": ""})
            try:
                app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
                self.wait_for_title(app, "silent_title")
                self.click(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Somchai")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                self.wait_for_lobby_header(app, "silent_lobby")
                self.click(app, TOP_RUBIES)
                app.wait_for_log(r"VXScene_shop::OnInit_Process", timeout=10)
                time.sleep(0.5)
                app.xdo("windowfocus", "--sync", app.window)

                # The PIN field: two PINs of one length look the same, and not empty.
                empty = region(app.screenshot("silent_pin_empty"), *PIN_FIELD_TEXT)
                shown = []
                for pin in ("11112222333344", "98765432109876"):
                    self.click(app, CODE_FIELD)
                    for _ in range(20):
                        app.key("BackSpace")
                    app.xdo("type", "--delay", "60", pin)
                    self.click(app, NEUTRAL)
                    time.sleep(0.5)
                    shown.append(region(app.screenshot("silent_pin_%s" % pin[:2]), *PIN_FIELD_TEXT))
                self.assertNotEqual(shown[0], empty, "the PIN field shows nothing typed")
                self.assertEqual(shown[0], shown[1], "the PIN field shows the digits typed")

                self.click(app, TOPUP)
                app.wait_for_log(r"VXScene_shop::TopUp\| channel truemoney: asking for the verify record")
                # The gateway is silent: the window still draws, the spinner turns.
                time.sleep(3.0)
                first = app.screenshot("silent_waiting_1")
                time.sleep(0.35)
                second = app.screenshot("silent_waiting_2")
                spinner = (600, 320, 80, 80)
                self.assertNotEqual(region(first, *spinner), region(second, *spinner),
                                    "the window stopped drawing while the gateway was silent")
                self.assertTrue(silent.accepted, "the program never reached the gateway")
                m = app.wait_for_log(r"VXScene_shop::TopUp\| channel truemoney: gateway reason code (-?\d+) "
                                     r"after (\d+) ms, (\d+) frames drawn meanwhile", timeout=45)
                code, waited, frames = int(m.group(1)), int(m.group(2)), int(m.group(3))
                sys.stderr.write("silent gateway: reason %d after %d ms, %d frames drawn\n" % (code, waited, frames))
                self.assertEqual(code, -1)
                self.assertGreaterEqual(waited, 9000)
                # Five frames a second at the least (out of focus the window draws ten).
                self.assertGreaterEqual(frames, waited // 200, "frames %d in %d ms" % (frames, waited))
                app.wait_for_log(r"GameNotify::Update box open", timeout=10)
                time.sleep(0.6)
                app.screenshot("silent_timeout_box")
                log = app.log_text()
                for pin in ("11112222333344", "98765432109876"):
                    self.assertNotIn(pin, log)
                    self.assertNotIn(pin, server.trace())
                app.key("Escape")
                app.wait_for_log(r"GameNotify::Update box closed", timeout=10)
            finally:
                app.__exit__(None, None, None)
                silent.close()


if __name__ == "__main__":
    unittest.main()
