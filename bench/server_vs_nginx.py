#!/usr/bin/env python3
"""Request rate and latency of stunts-server beside nginx serving the same folder, on loopback, in one run.

Starts both (nginx from Debian's package, one worker, access log on like ours), then drives each with wrk
for a few client counts, with kept-alive connections and with a new connection per request, RUNS times
each, and prints requests/s, p50 and p99 as min / median / max. Both servers stop at the end.

    bench/server_vs_nginx.py [--server build/bench/app/stunts-server] [--runs 3] [--seconds 5]
                             [--path /ads/config.json] [--clients 1,50,200]

Needs nginx and wrk (apt-get install nginx wrk); the stunts-server of a release build.
"""
import argparse, os, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(port, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"nothing listens on {port}")


def start_nginx(folder, work):
    port = free_port()
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 4096; }}
http {{
    access_log {work}/access.log;
    keepalive_requests 1000;
    types {{ application/json json; image/png png; application/xml xml; }}
    server {{
        listen 127.0.0.1:{port} backlog=1024;
        root {folder};
    }}
}}
""")
    proc = subprocess.Popen(["nginx", "-c", conf, "-p", work, "-e", os.path.join(work, "error.log")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(port)
    return proc, port


def start_ours(binary, folder, work):
    port_file = os.path.join(work, "port")
    proc = subprocess.Popen([binary, "--root", folder, "--port-file", port_file],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 10
    while not (os.path.exists(port_file) and os.path.getsize(port_file) > 0):
        if time.monotonic() > end or proc.poll() is not None:
            raise SystemExit("stunts-server did not start")
        time.sleep(0.05)
    port = int(open(port_file).readline())
    wait_for(port)
    return proc, port


LATENCY = re.compile(r"^\s+(50|99)%\s+([0-9.]+)(us|ms|s)\s*$", re.M)
RATE = re.compile(r"Requests/sec:\s+([0-9.]+)")
ERRORS = re.compile(r"Non-2xx or 3xx responses: (\d+)|Socket errors: (.*)")
SCALE = {"us": 0.001, "ms": 1.0, "s": 1000.0}


def wrk(port, path, clients, seconds, close):
    cmd = ["wrk", "-t", str(min(4, clients)), "-c", str(clients), "-d", f"{seconds}s", "--latency", "--timeout", "5s"]
    if close:
        cmd += ["-H", "Connection: close"]
    out = subprocess.run(cmd + [f"http://127.0.0.1:{port}{path}"], capture_output=True, text=True).stdout
    rate = RATE.search(out)
    lat = {m.group(1): float(m.group(2)) * SCALE[m.group(3)] for m in LATENCY.finditer(out)}
    if not rate or "50" not in lat or "99" not in lat:
        raise SystemExit("wrk said:\n" + out)
    bad = [m.group(0) for m in ERRORS.finditer(out)]
    return float(rate.group(1)), lat["50"], lat["99"], bad


def spread(values, fmt):
    return "/".join(fmt.format(v) for v in (min(values), statistics.median(values), max(values)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--server", default=os.path.join(ROOT, "build/bench/app/stunts-server"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--seconds", type=int, default=5)
    p.add_argument("--path", default="/ads/config.json")
    p.add_argument("--clients", default="1,50,200")
    a = p.parse_args()
    for tool in ("nginx", "wrk"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing: apt-get install nginx wrk")
    folder = os.path.join(ROOT, "content/server")
    work = tempfile.mkdtemp(prefix="server-bench-")
    procs = []
    try:
        ours, our_port = start_ours(a.server, folder, work)
        procs.append(ours)
        nginx, nginx_port = start_nginx(folder, work)
        procs.append(nginx)
        print(f"GET {a.path}, {a.runs} runs of {a.seconds} s each; min/median/max")
        print(f"{'server':14} {'clients':>7} {'connection':>10} {'requests/s':>24} {'p50 ms':>18} {'p99 ms':>18}")
        for clients in [int(c) for c in a.clients.split(",")]:
            for close in (False, True):
                for name, port in (("stunts-server", our_port), ("nginx", nginx_port)):
                    runs = [wrk(port, a.path, clients, a.seconds, close) for _ in range(a.runs)]
                    bad = sorted({b for r in runs for b in r[3]})
                    print(f"{name:14} {clients:>7} {'new' if close else 'kept':>10} "
                          f"{spread([r[0] for r in runs], '{:.0f}'):>24} {spread([r[1] for r in runs], '{:.3f}'):>18} "
                          f"{spread([r[2] for r in runs], '{:.3f}'):>18}" + (f"  ({'; '.join(bad)})" if bad else ""))
                    sys.stdout.flush()
    finally:
        for proc in procs:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
