#!/usr/bin/env python3
"""The first windowed frame: `stunts --frames 2 --stats --data-dir :memory:` (the launch scene) in a window on
Mesa's software renderer with two rasteriser threads (LP_NUM_THREADS=2), the process on two cores, timed
from starting the process to the line it prints once the first frame is in the window ("first frame
drawn"), and the whole process of one frame (`--frames 1`, start to exit). Each build given is run in
turn, RUNS times; prints min / median / max.

    bench/first_frame.py [--runs 9] [--cpus 0,1] [--display :0] [BUILD_DIR ...]   (default build/release)

Needs a display (DISPLAY, or --display for an Xvfb of 1280x720 or more).
"""
import argparse, os, statistics, subprocess, time


def env_for(a):
    env = dict(os.environ, LP_NUM_THREADS="2", LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    if a.display:
        env["DISPLAY"] = a.display
    return env


def first_frame_ms(binary, a):
    cmd = ["taskset", "-c", a.cpus, binary, "--frames", "2", "--stats", "--data-dir", ":memory:"]
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env_for(a))
    seen = None
    for line in p.stdout:
        if seen is None and line.startswith("first frame drawn"):
            seen = (time.monotonic() - start) * 1000
    p.wait()
    return seen  # None from a build that does not print the line


def one_frame_process_ms(binary, a):
    cmd = ["taskset", "-c", a.cpus, binary, "--frames", "1", "--data-dir", ":memory:"]
    start = time.monotonic()
    subprocess.run(cmd, capture_output=True, env=env_for(a), check=True)
    return (time.monotonic() - start) * 1000


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--cpus", default="0,1")
    p.add_argument("--display", default="")
    p.add_argument("builds", nargs="*", default=["build/release"])
    a = p.parse_args()
    first = {b: [] for b in a.builds}
    whole = {b: [] for b in a.builds}
    for b in a.builds:  # warm the file cache and the driver's shader cache
        one_frame_process_ms(os.path.join(b, "app", "stunts"), a)
    for _ in range(a.runs):
        for b in a.builds:
            binary = os.path.join(b, "app", "stunts")
            first[b].append(first_frame_ms(binary, a))
            whole[b].append(one_frame_process_ms(binary, a))
    print(f"{'build':<32} {'first frame ms min/med/max':>28} {'one-frame process ms min/med/max':>34}")
    for b in a.builds:
        f, w = sorted(x for x in first[b] if x is not None), sorted(whole[b])
        shown = f"{f[0]:>10.1f}/{statistics.median(f):>7.1f}/{f[-1]:>7.1f}" if f else f"{'-':>26}"
        print(f"{b:<32} {shown} {w[0]:>14.1f}/{statistics.median(w):>7.1f}/{w[-1]:>7.1f}")


if __name__ == "__main__":
    main()
