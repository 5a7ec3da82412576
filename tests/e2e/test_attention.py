"""The window asks for attention when the player is needed and is not looking.

A new quick-start account sits at a table with three bots; another window (xlogo) takes
the keyboard focus before the round starts. When the own turn comes the program sets the
urgency hint of its window (WM_HINTS, read with xprop, as a taskbar reads it); when the
window takes the focus again the hint is withdrawn.
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_idle import focus  # noqa: E402
from test_moves import MovesTest, meld_deal, options  # noqa: E402

URGENCY = 1 << 8  # XUrgencyHint in the flags word of WM_HINTS


def urgent(app):
    """True when the window's WM_HINTS carry the urgency flag."""
    out = subprocess.run(["xprop", "-id", str(app.window), "-f", "WM_HINTS", "32i", " $0", "WM_HINTS"],
                         env=app.env, capture_output=True, text=True, timeout=10).stdout
    m = re.search(r"WM_HINTS\S*\s+(-?\d+)", out)
    return bool(m and int(m.group(1)) & URGENCY)


class AttentionTest(MovesTest):
    test_a_pile_take_into_a_set_an_attach_through_its_target_and_a_throw = None
    test_refused_clicks_send_nothing_and_a_draw_and_a_throw_reach_the_server = None

    def test_the_own_turn_out_of_focus_sets_the_urgency_hint_until_the_window_is_focused(self):
        others = []

        def look_away(app):
            self.assertFalse(urgent(app), "urgent before anything happened")
            others.append(subprocess.Popen(["xlogo"], env=app.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
            logo = app.search_window(("--class", "xlogo"), "of class xlogo", 20)
            focus(app, logo)
            app.wait_for_log(r"GameWindow \| drawing paced: not focused")

        try:
            with self.at_own_turn(options(meld_deal()), "urgent", look_away) as (app, server, own, hand, table):
                app.wait_for_log(r"Window \| attention requested: own turn", timeout=15)
                self.assertTrue(urgent(app), "the own turn out of focus sets no urgency hint")
                app.screenshot("attention_own_turn")
                focus(app, app.window)
                app.wait_for_log(r"Window \| attention withdrawn: the window took the focus", timeout=10)
                self.assertFalse(urgent(app), "the urgency hint stays after the window took the focus")
        finally:
            for p in others:
                p.terminate()
                p.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
