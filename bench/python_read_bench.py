#!/usr/bin/env python3
"""kvr48's Module.read against the same calls from C, on the simulated
module, without and with its USB timing (LINKBRIDGE_SIM_USB_TIMING=1).

    PYTHONPATH=python /usr/bin/python3 bench/python_read_bench.py BUILD [SECONDS]

BUILD is the build folder (its bin/liblinkbridge.so.1 and bin/c_read_bench).
For each timing mode, in fresh processes (the library reads the variable when
the simulated module is selected), prints the microseconds per call of
Module.read("RCUN"), of its C call (NoCsClkAllRegRead) made through
ctypes, and of the same call from C (c_read_bench), each the best of
five rounds of SECONDS/5, and what the package adds to C.
"""

import ctypes
import os
import subprocess
import sys
import time
from pathlib import Path


def per_call(function, seconds):
    """Seconds per call of function(), the best of five rounds."""
    best = float("inf")
    for _ in range(5):
        calls, start = 0, time.perf_counter()
        while True:
            for _ in range(10):
                function()
            calls += 10
            elapsed = time.perf_counter() - start
            if elapsed >= seconds / 5:
                break
        best = min(best, elapsed / calls)
    return best


def measure(seconds):
    """In this process: Module.read and the bare ctypes calls, in us."""
    import kvr48
    from kvr48 import _library
    with kvr48.open(simulate=True) as module:
        lib = _library.library()
        values = (ctypes.c_int * 21)()

        clock_unsent = ctypes.c_int(0)

        def bare():
            lib.NoCsClkAllRegRead(values, ctypes.byref(clock_unsent))

        read = per_call(lambda: module.read("RCUN"), seconds)
        c_calls = per_call(bare, seconds)
    print(f"{read * 1e6:.3f} {c_calls * 1e6:.3f}")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--measure":
        measure(float(sys.argv[2]))
        return
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    seconds = sys.argv[2] if len(sys.argv) > 2 else "3"
    library = build / "bin" / "liblinkbridge.so.1"
    print(f"{'':28}{'Module.read':>14}{'ctypes':>10}{'C':>10}{'kvr48 adds':>12}   (us per call)")
    for timing in ("0", "1"):
        env = dict(os.environ, LINKBRIDGE_SIM_USB_TIMING=timing, KVR48_LINKBRIDGE=str(library))
        python = subprocess.run([sys.executable, __file__, "--measure", seconds], env=env,
                                capture_output=True, text=True, check=True).stdout.split()
        c = subprocess.run([str(build / "bin" / "c_read_bench"), seconds], env=env,
                           capture_output=True, text=True, check=True).stdout.split()
        read, bare, in_c = float(python[0]), float(python[1]), float(c[0])
        label = "USB timing" if timing == "1" else "no USB timing"
        print(f"{label:28}{read:14.2f}{bare:10.2f}{in_c:10.2f}{read - in_c:12.2f}")


if __name__ == "__main__":
    main()
