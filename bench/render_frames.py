#!/usr/bin/env python3
"""The drawn frame as a player's machine runs it: `stunts --level 17 --vehicle 0 --autopilot --fps 0
--no-vsync --stats --quality Q --dt 0.0166667 --frames N --data-dir :memory:` in a window on Mesa's
software renderer with two rasteriser threads (LP_NUM_THREADS=2), the process on three cores. Each
build given is run in turn, quality by quality, ROUNDS times, so a busy neighbour slows every build
alike; prints the median and the spread of the average frame (the first frame left out), and the
worst single frame of each run (its median and the worst of all runs).

    bench/render_frames.py [--rounds 5] [--frames 600] [--cpus 0-2] [--display :0] [--quality 0,1,2]
                           [BUILD_DIR ...]   (default build/release; each holds app/stunts)

Needs a display (DISPLAY, or --display for an Xvfb of 1280x720 or more).
"""
import argparse, os, re, statistics, subprocess

AVERAGE = re.compile(r"frames: \d+, average ([0-9.]+) ms.*worst ([0-9.]+) ms")


def frame_ms(binary, quality, a):
    env = dict(os.environ, LP_NUM_THREADS="2", LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    if a.display:
        env["DISPLAY"] = a.display
    cmd = ["taskset", "-c", a.cpus, binary, "--level", str(a.level), "--vehicle", "0", "--autopilot",
           "--fps", "0", "--no-vsync", "--stats", "--quality", str(quality), "--dt", "0.0166667",
           "--frames", str(a.frames), "--data-dir", ":memory:"]
    out = subprocess.run(cmd, capture_output=True, text=True, env=env)
    m = AVERAGE.search(out.stdout + out.stderr)
    if not m:
        raise SystemExit("no frame figures from: " + " ".join(cmd) + "\n" + out.stderr[-2000:])
    return float(m.group(1)), float(m.group(2))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--frames", type=int, default=600)
    p.add_argument("--cpus", default="0-2")
    p.add_argument("--display", default="")
    p.add_argument("--level", type=int, default=17)
    p.add_argument("--quality", default="0,1,2", help="quality levels, comma-separated")
    p.add_argument("builds", nargs="*", default=["build/release"])
    a = p.parse_args()
    a.quality = [int(q) for q in a.quality.split(",")]
    times = {(b, q): [] for b in a.builds for q in a.quality}
    worst = {(b, q): [] for b in a.builds for q in a.quality}
    for _ in range(a.rounds):
        for q in a.quality:
            for b in a.builds:
                average, longest = frame_ms(os.path.join(b, "app", "stunts"), q, a)
                times[(b, q)].append(average)
                worst[(b, q)].append(longest)
    print(f"{'build':<28} {'quality':>7} {'median ms':>10} {'fps':>6} {'min..max ms':>14} {'worst frame med/max':>20}")
    for q in a.quality:
        for b in a.builds:
            t = times[(b, q)]
            med = statistics.median(t)
            w = worst[(b, q)]
            print(f"{b:<28} {q:>7} {med:>10.2f} {1000 / med:>6.1f} {min(t):>6.2f}..{max(t):<6.2f} "
                  f"{statistics.median(w):>10.1f}/{max(w):<8.1f}")


if __name__ == "__main__":
    main()
