#!/usr/bin/env python3
"""What a frame costs and what the idle program costs, as one table (software GL).

Usage: python3 tests/bench/frame_costs.py [build folder] [--frames N] [--idle-seconds S]
                                          [--idle STATES] [--no-idle]

The frame rows come from bench_table_frame (the busy table, the table with its shop open,
the lobby): the client thread's own CPU per frame and the whole process's CPU per frame
(every thread, the software rasteriser's included, the frame drained), mean and p99. The
idle rows come from bench_idle_cpu.py, run as it stands once per screen it knows
(--idle lobby,table,scene by default): the process's CPU as a share of one core and the
frames it presented per second, in focus, out of focus and hidden. --frames bounds the
frames per case (TOLVAN_BENCH_FRAMES; without it each case runs three seconds of the
client thread's CPU, which on a loaded machine is minutes of waiting for the rasteriser).
A figure to keep, not a test.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The benchmark's cases as the table names them.
FRAME_CASES = [
    ("BM_TableFrame", "busy table"),
    ("BM_TableFramePopup", "busy table + shop"),
    ("BM_LobbyFrame", "lobby"),
]

# One measured state of bench_idle_cpu.py's report.
IDLE_LINE = re.compile(r"^(?P<name>.+?)\s*: CPU (?P<cpu>[\d.]+) s in (?P<wall>[\d.]+) s = \s*(?P<pct>[\d.]+) % "
                       r"of one core,\s+(?P<frames>-?\d+) frames \((?P<fps>-?[\d.]+) per second\)")


def frame_costs(build, frames):
    """{case: counters} from one run of bench_table_frame."""
    bench = os.path.join(build, "bench", "bench_table_frame")
    if not os.access(bench, os.X_OK):
        sys.exit("no %s: build the benchmarks first (cmake --build %s --target bench_table_frame)" % (bench, build))
    env = dict(os.environ, TOLVAN_BUILD_DIR=build)
    if frames:
        env["TOLVAN_BENCH_FRAMES"] = str(frames)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frames.json")
        run = subprocess.run([bench, "--benchmark_out=" + out, "--benchmark_out_format=json"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0 or not os.path.exists(out):
            sys.exit("bench_table_frame failed (exit %d):\n%s" % (run.returncode, run.stdout[-2000:]))
        with open(out) as f:
            report = json.load(f)
    costs = {}
    for b in report.get("benchmarks", []):
        case = b.get("name", "").split("/")[0]
        if b.get("error_occurred"):
            costs[case] = {"error": b.get("error_message", "error")}
        else:
            costs[case] = b
    return costs


def idle_costs(build, screen, seconds):
    """[(state, % of one core, frames per second)] of one screen, parsed from bench_idle_cpu.py."""
    env = dict(os.environ, TOLVAN_BUILD_DIR=build)
    run = subprocess.run([sys.executable, os.path.join(HERE, "bench_idle_cpu.py"), str(seconds), "--" + screen],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    rows = []
    place = None
    for line in run.stdout.splitlines():
        m = IDLE_LINE.match(line.strip())
        if not m:
            continue
        name = m.group("name")
        # The first state names the screen ("table focused"); the next ones ("not focused",
        # "hidden") are named without it.
        if place is None:
            place = re.sub(r"\s*focused$", "", name) or screen
        elif not name.startswith(place):
            name = "%s %s" % (place, name)
        rows.append((name, float(m.group("pct")), float(m.group("fps"))))
    if run.returncode != 0 or not rows:
        rows.append(("%s: failed (exit %d)" % (screen, run.returncode), None, None))
        sys.stderr.write(run.stdout[-2000:])
    return rows


def cell(v, fmt="%.0f"):
    return (fmt % v) if v is not None else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default=os.environ.get("TOLVAN_BUILD_DIR", "build"))
    ap.add_argument("--frames", type=int, default=0, help="frames per benchmark case (default: 3 s of CPU)")
    ap.add_argument("--idle-seconds", type=float, default=10.0, help="seconds per idle state")
    ap.add_argument("--idle", default="lobby,table,scene", help="bench_idle_cpu.py screens, comma-separated")
    ap.add_argument("--no-idle", action="store_true", help="only the frame costs")
    args = ap.parse_args()
    build = os.path.abspath(args.build)

    costs = frame_costs(build, args.frames)
    idle = []
    if not args.no_idle:
        for screen in [s for s in args.idle.split(",") if s]:
            idle += idle_costs(build, screen, args.idle_seconds)

    head = "%-26s %12s %12s %12s %12s %10s %9s" % ("", "client µs/f", "client p99", "process µs/f",
                                                   "process p99", "% of core", "frames/s")
    print("Frame costs, software GL (client: the calling thread's CPU per frame; process: every thread's,")
    print("the frame drained; idle: the program's CPU over each state)")
    print(head)
    print("-" * len(head))
    for case, label in FRAME_CASES:
        c = costs.get(case)
        if c is None:
            print("%-26s %12s" % (label, "not run"))
        elif "error" in c:
            print("%-26s %s" % (label, c["error"]))
        else:
            print("%-26s %12s %12s %12s %12s %10s %9s" % (
                label, cell(c.get("client_cpu_mean_us")), cell(c.get("client_cpu_p99_us")),
                cell(c.get("process_cpu_mean_us")), cell(c.get("process_cpu_p99_us")), "", ""))
    for name, pct, fps in idle:
        print("%-26s %12s %12s %12s %12s %10s %9s" % ("idle: " + name, "", "", "", "", cell(pct, "%.1f"),
                                                       cell(fps, "%.1f")))


if __name__ == "__main__":
    main()
