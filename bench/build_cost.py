#!/usr/bin/env python3
"""Prints what the build costs: the preprocessed lines of every source, the heaviest headers (their own
preprocessed lines times the sources that include them), and with --time the clean build time of the
release and the test build pinned to two cores.

The line counts come from a configured build's compile_commands.json (any preset; `cmake --preset debug`
makes one); in a unity build its translation units are the batches, each parsing its headers once. A header's weight is the lines it brings when preprocessed alone times its includers, so a
large header included by few sources and a small one included everywhere can be compared.

With --test-command it runs the README's test command (scripts/test without the package check) from a
clean copy of the committed tree, every step pinned to the same cores, and prints each step's wall and CPU
time: the CPU time (user + sys) holds when the machine is shared, the wall time only when it is quiet.

usage: bench/build_cost.py [--build build/debug] [--source .] [--jobs 3] [--time] [--test-command]
                           [--cores 0,1]
"""
import argparse
import collections
import concurrent.futures
import json
import os
import pathlib
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

DEPTH = re.compile(r"^(\.+) (.+)$")


def compile_args(entry):
    """The entry's compiler command made to preprocess instead: no output file, no object."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if args and pathlib.Path(args[0]).name in ("ccache", "sccache"):
        args = args[1:]
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-Winvalid-pch"):
            continue
        out.append(a)
    return out


def preprocess(entry):
    """(source, preprocessed lines, [(depth, header)]) of one translation unit."""
    # -H writes the include tree to stderr beside the preprocessed text on stdout.
    done = subprocess.run(compile_args(entry) + ["-E", "-P", "-H", "-o", "-"], cwd=entry["directory"],
                          capture_output=True, text=True, errors="replace")
    headers = []
    for line in done.stderr.splitlines():
        m = DEPTH.match(line)
        if m:
            headers.append((len(m.group(1)), os.path.realpath(os.path.join(entry["directory"], m.group(2)))))
    return entry["file"], done.stdout.count("\n"), headers


def header_lines(entry, header):
    """The lines one header brings when preprocessed alone with a source's flags."""
    args = compile_args(entry)
    source = entry["file"]
    args = [a for a in args if a != source and not a.endswith(pathlib.Path(source).name)]
    args += ["-x", "c++-header", "-E", "-P", "-o", "-", header]
    done = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True, errors="replace")
    return done.stdout.count("\n") if done.returncode == 0 else 0


def measure_lines(build, source, jobs):
    entries = json.loads((build / "compile_commands.json").read_text())
    # A unity build's batch files (.cxx) are its translation units; the sources they include are not.
    entries = [e for e in entries if e["file"].endswith((".cpp", ".cxx"))]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        units = list(pool.map(preprocess, entries))
    total = sum(lines for _, lines, _ in units)
    includers = collections.Counter()
    direct = set()  # headers a file of the project includes: the ones its authors chose
    example = {}
    src = str(source) + os.sep
    for entry, (_, _, headers) in zip(entries, units):
        stack = [entry["file"]]
        for depth, header in dict.fromkeys(headers):
            del stack[depth:]
            parent = stack[-1]
            stack.append(header)
            if parent.startswith(src) and not parent[len(src):].startswith("build/"):
                direct.add(header)
                example.setdefault(header, entry)
        for header in {h for _, h in headers}:
            includers[header] += 1
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        sizes = dict(zip(direct, pool.map(lambda h: header_lines(example[h], h), direct)))
    weights = sorted(((sizes[h] * includers[h], sizes[h], includers[h], h) for h in direct), reverse=True)
    return len(units), total, weights


def clean_build_seconds(source, preset, cores, targets=()):
    """Wall and CPU seconds of building the preset from nothing (no compiler cache) on the given cores."""
    work = pathlib.Path(tempfile.mkdtemp(prefix=f"build-cost-{preset}-"))
    try:
        env = dict(os.environ, CCACHE_DISABLE="1")
        subprocess.run(["cmake", "--preset", preset, "-S", str(source), "-B", str(work)], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        jobs = len(cores.split(","))
        start = time.monotonic()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(["taskset", "-c", cores, "ninja", "-C", str(work), f"-j{jobs}", *targets], check=True,
                       env=env, stdout=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return time.monotonic() - start, cpu
    finally:
        shutil.rmtree(work, ignore_errors=True)


def timed(command, cores, cwd, env):
    """Wall and CPU seconds of one command pinned to the cores, and its exit status."""
    start = time.monotonic()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(["taskset", "-c", cores, *command], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.STDOUT)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return time.monotonic() - start, cpu, done.returncode


def test_command(source, cores):
    """The steps of scripts/test, from a clean copy of the committed tree, without a compiler cache."""
    work = pathlib.Path(tempfile.mkdtemp(prefix="build-cost-test-"))
    jobs = str(len(cores.split(",")))
    steps = [
        ("check-format", ["scripts/check-format"]),
        ("configure debug", ["cmake", "--preset", "debug"]),
        ("build debug", ["cmake", "--build", "--preset", "debug", "-j", jobs]),
        ("ctest", ["ctest", "--test-dir", "build/debug", "--output-on-failure", "--timeout", "900", "-j", jobs]),
        ("configure tsan", ["cmake", "--preset", "tsan"]),
        ("build tsan ads_tests", ["cmake", "--build", "--preset", "tsan", "-j", jobs]),
        ("run tsan ads_tests", ["build/tsan/tests/ads_tests", "--gtest_brief=1"]),
    ]
    env = dict(os.environ, CCACHE_DISABLE="1", TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1")
    try:
        archive = subprocess.run(["git", "-C", str(source), "archive", "HEAD"], check=True, capture_output=True)
        subprocess.run(["tar", "-x", "-C", str(work)], input=archive.stdout, check=True)
        total_wall = total_cpu = 0.0
        for name, command in steps:
            wall, cpu, status = timed(command, cores, work, env)
            total_wall += wall
            total_cpu += cpu
            note = "" if status == 0 else f" (exit status {status})"
            print(f"  {name:<22} {minutes(wall)} wall, {minutes(cpu)} CPU{note}")
            sys.stdout.flush()
        print(f"the test command on cores {cores}: {minutes(total_wall)} wall, {minutes(total_cpu)} CPU")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def minutes(seconds):
    return f"{int(seconds // 60)} m {int(seconds % 60):02d} s"


def short(path, source):
    for root in (str(source) + os.sep, "/usr/include/"):
        if path.startswith(root):
            return path[len(root):]
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--build", type=pathlib.Path, default=here / "build" / "debug")
    parser.add_argument("--source", type=pathlib.Path, default=here)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--time", action="store_true", help="also time clean release and debug builds")
    parser.add_argument("--test-command", action="store_true", help="time the README's test command")
    parser.add_argument("--no-lines", action="store_true", help="only the build times")
    parser.add_argument("--cores", default="0,1")
    args = parser.parse_args()
    source = args.source.resolve()

    if not args.no_lines:
        print_lines(args, source)
    if args.time:
        for preset in ("release", "debug"):
            wall, cpu = clean_build_seconds(source, preset, args.cores)
            print(f"clean {preset} build on cores {args.cores}: {minutes(wall)} wall, {minutes(cpu)} CPU")
            sys.stdout.flush()
    if args.test_command:
        test_command(source, args.cores)
    return 0


def print_lines(args, source):
    units, total, weights = measure_lines(args.build.resolve(), source, args.jobs)
    print(f"sources: {units}")
    print(f"preprocessed lines: {total:,} ({total // max(units, 1):,} a source)")
    own = [w for w in weights if w[3].startswith(str(source) + os.sep)]
    outside = [w for w in weights if not w[3].startswith(str(source) + os.sep)]
    for title, rows in (("the project's", own), ("outside", outside)):
        print(f"heaviest {title} headers (lines alone x sources including them):")
        for weight, lines, count, header in rows[: args.top]:
            print(f"  {weight:>13,}  {lines:>7,} x {count:>3}  {short(header, source)}")
    sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
