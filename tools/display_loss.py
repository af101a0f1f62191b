#!/usr/bin/env python3
"""Runs a title in a real window many times and takes its X display or its window away at a
random moment: the X server killed (SIGKILL) between 0 and 3 s after the engine starts, or the
window destroyed from outside (xdotool windowclose) up to 2 s after it appears. Counts how each
run ended: exit 1 with its log and its error line, still running without a display (the server
went before the engine reached it), hung, crashed or aborted. A run still going after the wait
is looked at with gdb and its backtraces written beside the summary.

    tools/display_loss.py [--build build/rel] [--engine D|R|both] [--mode kill|close|both]
                          [--kills 50] [--closes 20] [--jobs 6] [--wait 15] [--out DIR]
"""
import argparse
import os
import glob
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

TITLE = ('window_title "lossrun";\n'
         "window_size 320, 240;\n"
         "create_window;\n"
         "screen_clear_color 255, 128, 0;\n"
         "wait 600000;\n"
         "end;\n")
MESSAGES = ("ウィンドウを表示していたディスプレイとの接続が切れました",
            "ウィンドウが外部から破棄されました")


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0",
                             "1024x768x24"], pass_fds=(w,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while True:
        c = os.read(r, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(r)
    return proc, ":" + number.decode()


def window_id(display):
    out = subprocess.run(["xdotool", "search", "--name", "^lossrun$"], capture_output=True,
                         text=True, env=dict(os.environ, DISPLAY=display))
    ids = out.stdout.split()
    return ids[-1] if ids else None


def backtrace(pid):
    out = subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt 30"],
                         capture_output=True, text=True, timeout=120)
    return out.stdout


def one_run(engine, program, packs, mode, wait, span, index):
    scratch = tempfile.mkdtemp(prefix="qv_loss_")
    title = os.path.join(scratch, "title")
    os.makedirs(title)
    name = "QuorvelD" if engine == "D" else "QuorvelR"
    if engine == "D":
        with open(os.path.join(title, "main.txt"), "wb") as f:
            f.write(TITLE.encode("cp932"))
    else:
        for p in packs:
            shutil.copy(p, title)
    shutil.copy(program, os.path.join(title, name))
    server, display = start_xvfb()
    env = {k: v for k, v in os.environ.items()
           if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env.update(DISPLAY=display, XDG_RUNTIME_DIR=scratch)
    err = open(os.path.join(scratch, "err.txt"), "wb")
    started = time.monotonic()
    # A crash leaves its core in the title's folder (the kernel's pattern "core").
    proc = subprocess.Popen([os.path.join(title, name)], cwd=title, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                            preexec_fn=lambda: resource.setrlimit(
                                resource.RLIMIT_CORE, (resource.RLIM_INFINITY,
                                                       resource.RLIM_INFINITY)))
    moment = None
    if mode == "kill":
        moment = random.uniform(0.0, span)
        time.sleep(moment)
        server.kill()
        server.wait()
    else:
        w = None
        while w is None and time.monotonic() - started < 20 and proc.poll() is None:
            w = window_id(display)
            if w is None:
                time.sleep(0.02)
        if w is not None:
            moment = random.uniform(0.0, span)
            time.sleep(moment)
            subprocess.run(["xdotool", "windowclose", w], env=dict(os.environ, DISPLAY=display),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        code = proc.wait(timeout=wait)
        trace = ""
    except subprocess.TimeoutExpired:
        code = None
        trace = backtrace(proc.pid)
        proc.kill()
        proc.wait()
    err.close()
    if server.poll() is None:
        server.kill()
        server.wait()
    for core in glob.glob(os.path.join(title, "core*")):
        trace = subprocess.run(["gdb", "-batch", os.path.join(title, name), core, "-ex",
                                "thread apply all bt 30", "-ex", "info sharedlibrary",
                                "-ex", "x/24i $pc-48", "-ex", "info registers"],
                               capture_output=True, text=True, timeout=120).stdout
    with open(os.path.join(scratch, "err.txt"), "rb") as f:
        stderr = f.read().decode("utf-8", "replace")
    log = b""
    for n in ("DebugLog.txt", "Error.dmp"):
        p = os.path.join(title, n)
        if os.path.exists(p):
            with open(p, "rb") as f:
                log = f.read()
    shutil.rmtree(scratch, ignore_errors=True)
    text = log.decode("cp932", "replace")
    line = name + ": エラーで終了しました。" + ("DebugLog.txt" if engine == "D" else "Error.dmp")
    if code is None:
        # Still running: without a display (the server went before the engine reached it) the
        # title just waits; anything inside Xlib or SDL is a hang.
        main = trace.split("\nThread ")
        main = [t for t in main if re.search(r"\bmain \(", t)]
        stuck = bool(re.search(r"\bX[A-Z_]\w*|_X\w+|xcb_|SDL_", main[0] if main else trace))
        kind = "hang" if stuck else "headless"
    elif code < 0:
        kind = "abort" if -code == signal.SIGABRT else "crash"
    elif code == 1 and log and line in stderr and (
            engine == "R" or any(m in text for m in MESSAGES)) and stderr.count("\n") == 1:
        kind = "clean"
    else:
        kind = "other"
    return dict(engine=engine, mode=mode, index=index, moment=moment, code=code, kind=kind,
                stderr=stderr, trace=trace, log_tail=text[-400:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/rel")
    ap.add_argument("--engine", default="both", choices=["D", "R", "both"])
    ap.add_argument("--mode", default="both", choices=["kill", "close", "both"])
    ap.add_argument("--kills", type=int, default=50)
    ap.add_argument("--closes", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--wait", type=float, default=15.0)
    ap.add_argument("--out", default=None)
    ap.add_argument("--kill-span", type=float, default=3.0)
    ap.add_argument("--close-span", type=float, default=2.0)
    a = ap.parse_args()
    programs = os.path.join(a.build, "programs")
    engines = ["D", "R"] if a.engine == "both" else [a.engine]
    modes = ["kill", "close"] if a.mode == "both" else [a.mode]
    packs = []
    if "R" in engines:
        conv = tempfile.mkdtemp(prefix="qv_loss_conv_")
        with open(os.path.join(conv, "main.txt"), "wb") as f:
            f.write(TITLE.encode("cp932"))
        subprocess.run([os.path.abspath(os.path.join(programs, "QVConverter"))], cwd=conv,
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        packs = [os.path.join(conv, n) for n in os.listdir(conv) if n.endswith(".qvo")]
    jobs = []
    for e in engines:
        program = os.path.abspath(os.path.join(programs, "QuorvelD" if e == "D" else "QuorvelR"))
        for m in modes:
            for i in range(a.kills if m == "kill" else a.closes):
                span = a.kill_span if m == "kill" else a.close_span
                jobs.append((e, program, packs, m, a.wait, span, i))
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(lambda j: one_run(*j), jobs))
    out = a.out or tempfile.mkdtemp(prefix="qv_loss_report_")
    os.makedirs(out, exist_ok=True)
    for r in results:
        if r["kind"] not in ("clean", "headless"):
            with open(os.path.join(out, "%s-%s-%d.txt" % (r["engine"], r["mode"], r["index"])),
                      "w") as f:
                f.write("moment %s code %s kind %s\n--- stderr\n%s\n--- log tail\n%s\n--- gdb\n%s"
                        % (r["moment"], r["code"], r["kind"], r["stderr"], r["log_tail"],
                           r["trace"]))
    for e in engines:
        for m in modes:
            rs = [r for r in results if r["engine"] == e and r["mode"] == m]
            counts = {}
            for r in rs:
                counts[r["kind"]] = counts.get(r["kind"], 0) + 1
            print("Quorvel%s %s: %d runs: %s" % (e, m, len(rs), ", ".join(
                "%s %d" % (k, v) for k, v in sorted(counts.items()))))
    print("details of the runs that did not end cleanly:", out)
    return 0 if all(r["kind"] in ("clean", "headless") for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
