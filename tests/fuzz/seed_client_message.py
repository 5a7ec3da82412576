#!/usr/bin/env python3
"""Seeds the corpus of fuzz_client_message from packets the local server really sent.

    seed_client_message.py RECORDED_DIR OUT_DIR [--per-id N]

RECORDED_DIR holds the files tolvan-server writes with --record-packets DIR (the server
tests record into TOLVAN_RECORD_PACKETS when it is set, and so do the end-to-end tests'
servers). Each is one input of the target: the client's state, then one packet record.
Of each message id a few packets of different sizes are kept, and each is written in
every client state (title screen, lobby, table without and with a seat, each with its
variant) and after each scene was opened, so that a reply finds the request that waits
for it; scenarios walk to the requests that leave on a click (gifts, rooms, tournaments,
the shop, the mini-game). OUT_DIR is then merged with the corpus into a small one:

    fuzz_client_message -set_cover_merge=1 -use_counters=0 NEW tests/fuzz/corpus/fuzz_client_message OUT_DIR

(-use_counters=0: an input is kept for an edge it covers, not for how often it runs
one, which keeps the corpus to a few hundred inputs that CI replays.)

The ids that reached a handler (TOLVAN_FUZZ_REACHED=FILE, replaying NEW with -runs=0)
must stay all of them: ids whose handlers share their code (160, 187 and 191) add no
coverage of their own, so the corpus keeps one input of each by name (reply-160,
reply-187, reply-191), as it keeps the reproducers of past findings.
"""
import argparse
import hashlib
import os
import struct
import sys

RECORD_SHOW = 1
RECORD_CLICK = 2
RECORD_TICK = 4
RECORD_TEXT = 5
RECORD_MINI_GAME = 6
RECORD_ANSWER = 7
RECORD_LOBBY = 8
SCENES = 23
LOBBY, SEATED = 1, 3

# Requests that leave on the player's action rather than when a screen opens: the
# screen (scene id, page), the replies that make its rows (sent first), the reply of the
# request, and the text typed before the click, if any. Each is tried with a click on
# each of the screen's first controls.
ACTIONS = [
    (11, 3, [157], [159], None),       # the friend screen's gifts: accept one
    (11, 2, [184], [186], None),       # the mail: read one
    (10, 0, [170], [171], None),       # finished tournaments: their ranking
    (19, 0, [170], [169, 200], None),  # the tournament list: details, registration
    (20, 0, [169], [200, 201, 204], None),  # a tournament's details: register, cancel, enter
    (22, 0, [], [201], None),          # the tournament table's panel: leave
    (14, 0, [], [173, 175], b"12345678901234"),  # the shop: card top-up, purchases
    (14, 1, [], [175], None),
    (14, 2, [], [175], None),
    (15, 0, [], [175], None),          # buying an item
    (8, 0, [], [175], b"COUPON2024"),  # a coupon
    (0, 0, [], [177], b"player1"),     # registration
    (13, 0, [], [158], None),          # sending a gift
    (5, 0, [178], [175, 189], None),   # another player's profile: like, befriend
    (9, 0, [194], [194], None),        # rankings
    (16, 0, [], [204], None),          # the room list: a room
]


def packets(folder):
    """(id, payload) of every recorded file."""
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if len(data) < 6 or data[1] != 0:
            continue
        msg_id, length = struct.unpack_from("<HH", data, 2)
        payload = data[6:6 + length]
        if len(payload) == length:
            yield data[0], msg_id, payload


def pick(recorded, per_id):
    """Up to `per_id` packets of each id, of sizes as different as there are."""
    by_id = {}
    for state, msg_id, payload in recorded:
        by_id.setdefault(msg_id, {}).setdefault(len(payload), (state, payload))
    for msg_id, by_size in sorted(by_id.items()):
        sizes = sorted(by_size)
        step = max(1, len(sizes) // per_id)
        for size in sizes[::step][:per_id]:
            state, payload = by_size[size]
            yield state, msg_id, payload


def record(msg_id, payload):
    return bytes([0]) + struct.pack("<HH", msg_id, len(payload)) + payload


def rec_show(scene, page):
    return bytes([RECORD_SHOW, scene, page])


def rec_click(scene, index, row=0):
    return bytes([RECORD_CLICK, scene, index, row])


def rec_tick(n):
    return bytes([RECORD_TICK, n])


def rec_text(scene, index, text):
    return bytes([RECORD_TEXT, scene, index, len(text)]) + text


def scenarios(first):
    """Inputs that walk to a request and answer it with recorded replies. `first` maps an
    id to a recorded (state, payload)."""
    def pkt(msg_id, state=None):
        key = msg_id if state is None else (msg_id, state)
        if key not in first:
            return b""
        return record(msg_id, first[key][1])

    out = []
    for scene, page, rows, replies, text in ACTIONS:
        head = rec_show(scene, page) + b"".join(pkt(i) for i in rows) + rec_tick(4)
        if text is not None:
            for field in range(2):
                head += rec_text(scene, field, text)
        tail = b"".join(pkt(i) for i in replies)
        for index in range(20):
            for row in (0, 0x60, 0xA0, 0xE8):
                click = rec_click(scene, index, row)
                out.append(bytes([LOBBY]) + head + click + bytes([RECORD_ANSWER, 1]) + rec_tick(4) + tail)
    # The mini-game: open, start, shoot, go on, stop, and the end.
    mg = lambda a: bytes([RECORD_MINI_GAME, a])
    for setting in (LOBBY, SEATED):
        out.append(bytes([setting]) + mg(0) + mg(1) + pkt(161) + rec_tick(25) + mg(2) + pkt(162) + rec_tick(25) +
                   mg(4) + pkt(161) + rec_tick(25) + mg(3) + pkt(162) + rec_tick(25) + mg(5) + pkt(161) +
                   rec_tick(25) + mg(6))
    # The lobby's buttons of the room games and tournaments enter a game server: the
    # master's address, the server's hello and login reply, then the room list or the
    # tournament list.
    for button in range(14):
        out.append(bytes([LOBBY, RECORD_LOBBY, button]) + pkt(148) + pkt(146) + pkt(145, LOBBY) + rec_tick(8) +
                   b"".join(rec_click(16, i) + pkt(204) for i in range(4)))
    # A tournament chosen in the list, registered, then cancelled or entered.
    for list_index, row in [(i, r) for i in (0, 1) for r in range(4)]:
        for second in range(6):
            out.append(bytes([LOBBY]) + rec_show(19, 0) + pkt(170) + rec_tick(3) + rec_click(19, list_index, row) +
                       rec_tick(3) + pkt(169) + rec_click(20, 0) + bytes([RECORD_ANSWER, 1]) + rec_tick(3) +
                       pkt(200) + rec_tick(3) + rec_click(20, second) + bytes([RECORD_ANSWER, 1]) + rec_tick(3) +
                       pkt(201) + pkt(204))
    # A gift waiting for the target's own account (its id: Q0000000042), received. The
    # recorded lists name the accounts of the runs they come from.
    gift = bytearray(463)
    struct.pack_into("<iiii", gift, 0, 7, 0, 0, 1)  # id 7, waiting
    struct.pack_into("<q", gift, 28, 1000)           # 1000 chips
    gift[291:291 + 6] = b"sender"
    gift[375:375 + 11] = b"Q0000000042"
    gifts = record(157, struct.pack("<iiii", 0, 0, 0, 1) + bytes(gift))
    for across in range(0, 256, 8):
        out.append(bytes([LOBBY]) + rec_show(11, 3) + gifts + rec_tick(3) + rec_click(11, 3, across) +
                   pkt(159))
    # The end of a tournament at the table, which no recorded run reached.
    out.append(bytes([SEATED]) + record(221, b""))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("recorded")
    ap.add_argument("out")
    ap.add_argument("--per-id", type=int, default=3)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    count = 0
    recorded = list(packets(args.recorded))
    first = {}
    for state, msg_id, payload in recorded:
        # The richest of each id (the game server's login reply carries its rooms).
        for key in (msg_id, (msg_id, state)):
            if key not in first or len(payload) > len(first[key][1]):
                first[key] = (state, payload)
    for data in scenarios(first):
        with open(os.path.join(args.out, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)
        count += 1
    for state, msg_id, payload in pick(recorded, args.per_id):
        rec = record(msg_id, payload)
        inputs = []
        for setting in range(8):
            inputs.append(bytes([setting]) + rec)
        # After each scene was opened on each of its first pages, in the state the
        # server saw.
        for scene in range(SCENES):
            for page in (0, 1, 2, 3):
                inputs.append(bytes([state, RECORD_SHOW, scene, page]) + rec)
        for data in inputs:
            name = hashlib.sha1(data).hexdigest()
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(data)
            count += 1
    print("%d inputs written to %s" % (count, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
