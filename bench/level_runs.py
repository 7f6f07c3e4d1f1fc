#!/usr/bin/env python3
"""Whole-process level runs: `stunts --headless --level N --vehicle V --autopilot --data-dir :memory:`,
started RUNS times each on one core, timed from the start of the process to its exit. Prints per
level the game time, the driving loop's own real-time factor (from the game's summary) and the whole
process's wall time and real-time factor as min / median / max.

    bench/level_runs.py [--bin build/bench/app/stunts] [--content DIR] [--runs 5] [--cpu 0] [--vehicle 0]
                        [LEVEL ...]

--content runs the same program on another content folder (another branch's, say), side by side.
"""
import argparse, os, re, statistics, subprocess, time

SUMMARY = re.compile(r"game time ([0-9.]+) s, wall time ([0-9.]+) s, ([0-9]+)x real time")


def run(cmd):
    start = time.monotonic()
    out = subprocess.run(cmd, capture_output=True, text=True)
    wall = time.monotonic() - start
    m = SUMMARY.search(out.stdout + out.stderr)
    if not m:
        raise SystemExit("no summary from: " + " ".join(cmd))
    return wall, float(m.group(1)), int(m.group(3))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", default="build/bench/app/stunts")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--cpu", default="0")
    p.add_argument("--vehicle", default="0")
    p.add_argument("--content", default=None)
    p.add_argument("levels", nargs="*", type=int, default=list(range(20)))
    a = p.parse_args()
    # Pinned here and inherited by every run: a `taskset` in front would add its own start to each timing.
    os.sched_setaffinity(0, {int(c) for c in a.cpu.split(",")})
    print(f"{'level':>5} {'game s':>7} {'loop x':>7} {'wall ms min/med/max':>22} {'process x min/med/max':>24}")
    for level in a.levels:
        cmd = [a.bin, "--headless", "--level", str(level), "--vehicle", a.vehicle, "--autopilot",
               "--data-dir", ":memory:"] + (["--content", a.content] if a.content else [])
        run(cmd)  # warm the file cache
        runs = [run(cmd) for _ in range(a.runs)]
        walls = sorted(r[0] for r in runs)
        game = runs[0][1]
        loop = statistics.median(r[2] for r in runs)
        ms = [w * 1000 for w in (walls[0], statistics.median(walls), walls[-1])]
        factors = [game / w for w in (walls[-1], statistics.median(walls), walls[0])]
        print(f"{level:>5} {game:>7.2f} {loop:>7.0f} {ms[0]:>7.1f}/{ms[1]:>6.1f}/{ms[2]:>6.1f} "
              f"{factors[0]:>8.0f}/{factors[1]:>6.0f}/{factors[2]:>6.0f}")


if __name__ == "__main__":
    main()
