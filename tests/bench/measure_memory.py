"""Where the program's memory goes, on the real program against the local server.

    python3 tests/bench/measure_memory.py [--tour]

One run of the program (a device account registered first, outside the figures). At the
title, in the lobby and at a busy table (three bots seated, a round under way) the
script sends the program SIGUSR1 and reads its "MemoryReport | ..." line: the bytes the
uploaded textures hold in the driver (with software GL they live in the process) and the
heap in use (mallinfo2: the arenas' chunks and malloc's own mappings, textures included
under software GL). Resident, peak and the libraries' share (the resident pages of the
shared objects mapped from files, /proc/PID/smaps) come from /proc.

--tour also runs the scene tour (tests/e2e/test_tour.py, every scene opened once) and
adds its row: the tour prints the same report at its end, its peak resident figure and
the slowest time from a scene's opening to its art on screen.
The heap figure is the program's own (mallinfo2), read at the moment of each row:
heaptrack gives only a whole run's peak and slows the start by seconds, which would
move the very figures the rows compare.

Prints one table in MiB. Not a test: nothing is asserted. Needs a build with the program,
the local server and the kit (TOLVAN_BUILD_DIR, default ./build).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(os.path.dirname(HERE), "e2e")
sys.path.insert(0, E2E)
os.environ.setdefault("TOLVAN_BUILD_DIR", os.path.abspath("build"))
os.environ.setdefault("TOLVAN_BINARY", os.path.join(os.environ["TOLVAN_BUILD_DIR"], "tolvan"))
from measure_login import seen, title_live, write_settings  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402
from test_lobby import NORMAL_GAME  # noqa: E402
from test_table import FIRST_ROOM  # noqa: E402
from tolvan_e2e import TolvanRun, Xvfb  # noqa: E402

REPORT = re.compile(r"MemoryReport \| textures (\d+) KiB in (\d+), heap (\d+) KiB in use, resident (\d+) KiB, "
                    r"peak (\d+) KiB")
BOTS_SEATED = r"GameModePlay::Update_Start_Buttons\| start enabled: 3 others"
ROUND_DEALT = r"GameModePlay::OnPacket\| 2\d\d "


def library_kib(pid):
    """Resident KiB of the shared objects mapped from files."""
    total, lib = 0, False
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = head[5] if len(head) > 5 else ""
                lib = bool(re.search(r"\.so(\.|$)", path))
            elif lib and head[0] == "Rss:":
                total += int(head[1])
    return total


def report(app, pid):
    """Asks the program for its report line and adds the libraries' share."""
    count = len(REPORT.findall(app.log_text()))
    os.kill(pid, signal.SIGUSR1)
    end = time.time() + 10
    while time.time() < end:
        found = REPORT.findall(app.log_text())
        if len(found) > count:
            t, n, heap, rss, peak = (int(v) for v in found[count])
            return {"textures": t, "pictures": n, "heap": heap, "resident": rss, "peak": peak,
                    "libraries": library_kib(pid)}
        time.sleep(0.05)
    raise RuntimeError("no memory report")


def click(app, point):
    app.xdo("mousemove", "--window", app.window, str(point[0]), str(point[1]), "click", "1")


def measure_run():
    rows = []
    root = tempfile.mkdtemp(prefix="tolvan-memory-")
    config, data = os.path.join(root, "config"), os.path.join(root, "data")
    os.makedirs(config)
    env = {"TOLVAN_CONFIG_DIR": config, "TOLVAN_DATA_DIR": data}
    try:
        with Xvfb() as x, LocalServer(root, "--seat-grace-ms", "0", "--bots-per-table", "3",
                                      "--bot-seat-ms", "300", "--auto-start-ms", "1000") as server:
            write_settings(config, server.master_port)
            app = TolvanRun(x, test_mode=None, extra_env=env)
            try:
                app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
                title_live(app)
                click(app, QUICK_CENTRE)
                register(app, "Measure")
                seen(app, r"GameModeLobby::OnInit_Process \.\.\.")
            finally:
                app.__exit__(None, None, None)
            write_settings(config, server.master_port, auto_login=0)
            app = TolvanRun(x, test_mode=None, extra_env=env)
            try:
                app.start(ready=None, timeout=60)
                seen(app, r"VX_PROTOCOL_HELLO::version", timeout=60)
                title_live(app, timeout=60)
                time.sleep(1.0)
                pid = app.proc.pid
                rows.append(("title", report(app, pid)))
                click(app, QUICK_CENTRE)
                seen(app, r"GameModeLobby::OnInit_Process \.\.\.")
                time.sleep(2.0)  # the lobby's answers and pictures
                rows.append(("lobby", report(app, pid)))
                click(app, NORMAL_GAME)
                seen(app, r"VXScene_game::OnInit_Process")
                time.sleep(1.0)
                click(app, FIRST_ROOM)
                seen(app, r"GameModePlay::OnInit_Process \.\.\.")
                seen(app, BOTS_SEATED, timeout=30)
                time.sleep(5.0)  # the round starts and is dealt
                rows.append(("busy table", report(app, pid)))
            finally:
                app.__exit__(None, None, None)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return rows


def tour_row():
    """Runs the scene tour and reads the figures it prints at its end."""
    tour = subprocess.run([sys.executable, os.path.join(E2E, "test_tour.py"),
                           "TourTest.test_every_scene_by_the_clicks_of_a_player"],
                          capture_output=True, text=True, env=dict(os.environ))
    text = tour.stdout + tour.stderr
    m = REPORT.search(text)
    peak = re.search(r"peak resident memory after every scene: (\d+) KiB", text)
    slow = re.search(r"slowest scene art: (.*)", text)
    if not m or not peak:
        print(text[-3000:])
        raise RuntimeError("the tour printed no figures")
    t, n, heap, rss, _ = (int(v) for v in m.groups())
    libs = re.search(r"libraries resident: (\d+) KiB", text)
    row = {"textures": t, "pictures": n, "heap": heap, "resident": rss, "peak": int(peak.group(1)),
           "libraries": int(libs.group(1)) if libs else 0}
    return row, slow.group(1) if slow else None


def main():
    args = sys.argv[1:]
    rows = measure_run()
    slow = None
    if "--tour" in args:
        row, slow = tour_row()
        rows.append(("every scene shown", row))
    mib = lambda kib: "%7.1f" % (kib / 1024.0)  # noqa: E731
    print("%-18s %9s %9s %9s %9s %11s %9s %9s" % ("where", "resident", "peak", "textures", "pictures",
                                                  "heap-other", "libraries", "rest"))
    for name, r in rows:
        rest = r["resident"] - r["heap"] - r["libraries"]
        print("%-18s %9s %9s %9s %9d %11s %9s %9s" % (name, mib(r["resident"]), mib(r["peak"]), mib(r["textures"]),
                                                      r["pictures"], mib(r["heap"] - r["textures"]),
                                                      mib(r["libraries"]), mib(rest)))
    print("(MiB; heap-other: the heap in use less the textures, which software GL keeps on the heap; "
          "rest: resident less heap and libraries: stacks, GL buffers, freed heap not yet returned)")
    if slow:
        print("slowest scene art: %s" % slow)


if __name__ == "__main__":
    main()
