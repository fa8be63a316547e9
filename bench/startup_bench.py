#!/usr/bin/env python3
"""Start-up of seqstudio on the simulated module beside a bare Qt window.

Runs each program RUNS times in turn (offscreen platform, a scratch start
folder holding the shipped data) and prints the median time to the first
shown main window, as each program reports it, and the median peak resident
memory of the whole process.

    bench/startup_bench.py [BUILD_DIR] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
binary = os.path.join(build, "bin")


def run_once(command, cwd, env):
    """One run: (milliseconds to the first shown window, peak resident KiB)."""
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    out, _ = proc.communicate(timeout=60)
    shown = None
    for line in out.splitlines():
        if line.startswith("first window shown:"):
            shown = float(line.split(":")[1].split()[0])
    return shown


def peak_kib(command, cwd, env):
    """Peak resident memory of one whole run, from the kernel's accounting."""
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execve(command[0], command, env)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss


def main():
    with tempfile.TemporaryDirectory() as work:
        for item in ("Language", "commands", "demo", "demo.txt"):
            src = os.path.join(binary, item)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(work, item))
            elif os.path.exists(src):
                shutil.copy(src, work)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TMPDIR=work)
        programs = {
            "bare QMainWindow": [os.path.join(binary, "bare_window")],
            "with a menu and a label": [os.path.join(binary, "bare_window"), "--with-text"],
            "seqstudio --simulate": [os.path.join(binary, "seqstudio"), "--simulate", "--report-startup-time"],
        }
        shown = {name: [] for name in programs}
        peak = {name: [] for name in programs}
        for _ in range(runs):
            for name, command in programs.items():
                shown[name].append(run_once(command, work, env))
                peak[name].append(peak_kib(command, work, env))
        print(f"{'program':24} {'first shown (ms)':>18} {'peak memory (KiB)':>18}")
        for name in programs:
            print(f"{name:24} {statistics.median(shown[name]):18.1f} {statistics.median(peak[name]):18.0f}")
        app = "seqstudio --simulate"
        for base in list(programs)[:2]:
            print(f"seqstudio / {base}: time {statistics.median(shown[app]) / max(statistics.median(shown[base]), 0.1):.2f}x, "
                  f"memory {statistics.median(peak[app]) / statistics.median(peak[base]):.2f}x")


if __name__ == "__main__":
    main()
