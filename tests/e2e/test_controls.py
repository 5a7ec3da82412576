"""No dead control: every button of the lobby, the room list and the table, clicked once in
a fresh program against the local server, does something a player sees.

The program writes one trace line per control when it makes a screen
("<owner> | control <name> <x>,<y> <w>x<h>", " hidden" at the end for a control not shown
then); the test walks those lines, so a control added to a layout is clicked without
the test being told. After each click some reaction line must follow (REACTIONS: a
scene, a page, a box, a mode change, a sound with its line), and the program is brought
back to the place the walk started from before the next click. A control that needs a
state this run does not reach is named in UNREACHABLE with the reason; a hidden control
must be one of those. PENDING would hold controls whose scene is not in the program yet.
"""
import os
import re
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import TolvanRun, Xvfb  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402
from test_room_list import POINT_GAME  # noqa: E402
from test_table import FIRST_ROOM, click_on  # noqa: E402
from test_tour import BOTS_SEATED, CLICK_GAP, SERVER_OPTIONS, TourTest  # noqa: E402

# What a click may lead to; each pattern is a log line the program writes.
REACTIONS = [
    r"VXScene_\w+::OnInit_Process",                        # a scene opened
    r"VXScene_\w+::FinishFadeOut\| hidden",                # a scene closed by its button
    r"GameNotify::Update box open",                        # a message box
    r"GameNotify::\w+\| banner",                           # a banner
    r"Game_Interface_Execute\| a page handed to the browser",
    r"VXScene_game::SelectTab\| tab \d",                   # a page of the room list
    r"VXScene_game::StartEntry\|",                         # a room taken: on to its table
    r"GameModePlay::Card_Order\| sort mode",               # the hand sorted (with its sound)
    r"GameModePlay::OnEvent\| (start|ready): 214 sent",    # the round asked for
    r"GameModePlay::OnEvent\| exit",                       # the table left
    r"GameModePlay::Change_Room leave",                    # another table
]
REACTION = re.compile("|".join("(?:%s)" % p for p in REACTIONS))

# Controls this run cannot use, by owner and name, with the reason.
UNREACHABLE = {
    ("GameModePlay", "ready"): "shown to a player who sits down at another's table; the tour's player opens "
                               "its own table and is its host (test_two_players clicks it)",
    ("GameModePlay", "card_order1"): "the second sort button shows only after the first sort in a round",
    ("GameModePlay", "change"): "the card change is offered only in a round, to a player holding its card "
                                "(test_rounds clicks it)",
    **{("GameModePlay", name): "a move of the own turn in a round, offered only when the hand allows it "
                               "(test_moves and test_rounds click it)"
       for name in ("down_first", "down_more", "attach", "throw", "throw_last", "knock_dark", "confirm",
                    "cancel", "end")},
    **{("GameModePlay", name): "the attach choice shows only when a card fits several sets in the own turn "
                               "(test_moves clicks it)"
       for name in ("attach_target0", "attach_target1", "attach_target2", "close_choice")},
}

# Controls whose scene the program does not have yet (none now).
PENDING = {}

CONTROL = re.compile(r"(\w+) \| control (\S+) (-?\d+),(-?\d+) (\d+)x(\d+)( hidden)?")


def controls(text, owner):
    """The controls of the last trace block of `owner` in `text`: (name, centre, hidden)."""
    found = []
    for m in CONTROL.finditer(text):
        if m.group(1) != owner:
            continue
        name = m.group(2)
        if any(f[0] == name for f in found):
            found = []  # a new block (the screen was made again)
        x, y, w, h = (int(v) for v in m.group(3, 4, 5, 6))
        found.append((name, (x + w // 2, y + h // 2), bool(m.group(7))))
    return found


class ControlsTest(TourTest):
    test_every_scene_by_the_clicks_of_a_player = None

    def react(self, app, owner, name, point, timeout=15):
        """Clicks a control and waits for a reaction line; returns the log offset of the click."""
        since = len(app.log_text())
        time.sleep(CLICK_GAP)
        click_on(app, point)
        end = time.time() + timeout
        while True:
            after = app.log_text()[since:]
            m = REACTION.search(after)
            if m:
                self.clicked.append((owner, name, m.group(0)))
                return since
            if time.time() > end:
                app.screenshot("controls_dead_%s_%s" % (owner, name))
                self.fail("%s's control %s at %s did nothing a player sees; the log after the click:\n%s"
                          % (owner, name, point, after[-2000:]))
            time.sleep(0.1)

    def settle(self, app, owner, name, since):
        """Back to the place the click was made from: a box it opened and every scene it
        opened closed again (Escape, one at a time)."""
        time.sleep(1.0)  # what the click started runs on (a scene's fade-in)
        tail = app.log_text()[since:]
        if tail.count("GameNotify::Update box open") > tail.count("GameNotify::Update box closed"):
            closed = self.count(app, r"GameNotify::Update box closed")
            app.key("Escape")
            end = time.time() + 10
            while self.count(app, r"GameNotify::Update box closed") <= closed:
                self.assertLess(time.time(), end, "the box after %s's %s did not close" % (owner, name))
                time.sleep(0.1)
        tail = app.log_text()[since:]
        opened = re.findall(r"(VXScene_\w+)::OnInit_Process \.\.\.", tail)
        hidden = re.findall(r"(VXScene_\w+)::FinishFadeOut\| hidden", tail)
        for scene in reversed(opened):
            if scene in hidden:
                hidden.remove(scene)
                continue
            before = self.count(app, r"%s::FinishFadeOut\| hidden" % scene)
            time.sleep(CLICK_GAP)
            app.key("Escape")
            end = time.time() + 10
            while self.count(app, r"%s::FinishFadeOut\| hidden" % scene) <= before:
                self.assertLess(time.time(), end, "%s (opened by %s's %s) did not close" % (scene, owner, name))
                time.sleep(0.1)

    def walk_controls(self, app, owner, order=None, last=()):
        """Clicks every shown control of `owner` (the names in `last` at the end, in that
        order) and checks the hidden ones are accounted for; returns the controls left
        for the caller (those in `last`) as name -> centre."""
        found = controls(app.log_text(), owner)
        self.assertTrue(found, "no control trace of %s" % owner)
        kept = {}
        for name, point, hidden in found:
            if (owner, name) in UNREACHABLE or (owner, name) in PENDING:
                continue
            self.assertFalse(hidden, "%s's control %s is hidden and not listed as unreachable" % (owner, name))
            if name in last:
                kept[name] = point
                continue
            yield name, point
        self.kept = kept

    def test_every_control_of_the_lobby_the_room_list_and_the_table_reacts(self):
        self.clicked = []
        # The help pages open in the desktop's browser: a stand-in that opens nothing.
        bin_dir = os.path.join(self.root, "bin")
        os.makedirs(bin_dir)
        stand_in = os.path.join(bin_dir, "xdg-open")
        with open(stand_in, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(stand_in, os.stat(stand_in).st_mode | stat.S_IXUSR)
        with Xvfb() as x, LocalServer(self.root, *SERVER_OPTIONS) as server:
            self.write_settings(server.master_port)
            app = TolvanRun(x, test_mode=None, extra_env={
                "TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data,
                "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")})
            try:
                app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
                self.wait_for_title(app, "controls_title")
                click_on(app, QUICK_CENTRE)
                app.wait_for_log(r"GameModeLogin::OnLoginReply result 0")
                register(app, "Clicker")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=15)
                self.wait_for_lobby_header(app, "controls_lobby")

                # The lobby: each control, then back to the bare lobby.
                for name, point in self.walk_controls(app, "GameModeLobby"):
                    self.settle(app, "GameModeLobby", name, self.react(app, "GameModeLobby", name, point))

                # The room list, opened on the point game's tab; its back button closes
                # it (opened again), a tap on the list enters a table (last).
                def room_list():
                    seen = self.count(app, r"VXScene_game::OnInit_Process \.\.\.")
                    time.sleep(CLICK_GAP)
                    click_on(app, POINT_GAME)
                    end = time.time() + 30
                    while self.count(app, r"VXScene_game::OnInit_Process \.\.\.") <= seen:
                        self.assertLess(time.time(), end, "the room list did not open")
                        time.sleep(0.1)
                room_list()
                for name, point in self.walk_controls(app, "VXScene_game", last=("list1",)):
                    since = self.react(app, "VXScene_game", name, point)
                    if name.startswith("close"):
                        room_list()
                        continue
                    self.settle(app, "VXScene_game", name, since)
                rooms = self.kept["list1"]
                self.react(app, "VXScene_game", "list1", rooms, timeout=30)
                app.wait_for_log(r"GameModePlay::OnInit_Process", timeout=30)
                app.wait_for_log(BOTS_SEATED, timeout=20)

                # The table: its own buttons, then the change of room, the exit and the
                # start (each leaves the waiting table).
                for name, point in self.walk_controls(app, "GameModePlay", last=("change_room", "exit", "start")):
                    self.settle(app, "GameModePlay", name, self.react(app, "GameModePlay", name, point))
                table_infos = self.count(app, r"GameModePlay::OnPacket\| 206 table info")
                self.react(app, "GameModePlay", "change_room", self.kept["change_room"], timeout=20)
                end = time.time() + 20
                while self.count(app, r"GameModePlay::OnPacket\| 206 table info") <= table_infos:
                    self.assertLess(time.time(), end, "no other table after the change of room")
                    time.sleep(0.1)
                app.wait_for_log(r"(?s)206 table info.*" + BOTS_SEATED, timeout=20)
                lobbies = self.count(app, r"GameModeLobby::OnInit_Process \.\.\.")
                self.react(app, "GameModePlay", "exit", self.kept["exit"])
                end = time.time() + 20
                while self.count(app, r"GameModeLobby::OnInit_Process \.\.\.") <= lobbies:
                    self.assertLess(time.time(), end, "the exit did not lead to the lobby")
                    time.sleep(0.1)
                # The room list comes back over the lobby: a room, and the start.
                app.wait_for_log(r"(?s)GameModeLobby::OnInit_Process \.\.\.(?!.*GameModeLobby::OnInit).*"
                                 r"VXScene_game::OnInit_Process", timeout=20)
                seated = self.count(app, BOTS_SEATED)
                time.sleep(CLICK_GAP)
                click_on(app, FIRST_ROOM)
                end = time.time() + 30
                while self.count(app, BOTS_SEATED) <= seated:
                    self.assertLess(time.time(), end, "no table after the exit")
                    time.sleep(0.1)
                self.react(app, "GameModePlay", "start", self.kept["start"])
                app.wait_for_log(r"217 game start", timeout=20)
            finally:
                for owner, name, line in self.clicked:
                    print("%s %-28s -> %s" % (owner, name, line))
                app.__exit__(None, None, None)


if __name__ == "__main__":
    unittest.main()
