#!/usr/bin/env python3
"""kvr48's Module.read on the simulated module, and the bare C calls it wraps.

    PYTHONPATH=python KVR48_LINKBRIDGE=build/bin/liblinkbridge.so.1 \
        python3 bench/python_read_bench.py [SECONDS]

Prints the Module.read calls per second and the time per call, and the time
of the same two C calls (NoCsClk, AllRegRead) made straight through ctypes;
the difference is what the package adds. build/bin/linkbridge_bench
--benchmark_filter=IdlePoll gives the two calls' time in C alone.
"""

import ctypes
import sys
import tempfile
import time
from pathlib import Path

import kvr48
from kvr48 import _library


def per_call(function, seconds):
    """Seconds per call of function(), the best of five runs."""
    best = float("inf")
    for _ in range(5):
        calls, start = 0, time.perf_counter()
        while True:
            for _ in range(1000):
                function()
            calls += 1000
            elapsed = time.perf_counter() - start
            if elapsed >= seconds / 5:
                break
        best = min(best, elapsed / calls)
    return best


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
    with tempfile.TemporaryDirectory() as folder, \
            kvr48.open(simulate=True, eeprom_file=Path(folder) / "bench.eeprom") as module:
        lib = _library.library()
        values = (ctypes.c_int * 21)()

        def bare():
            lib.NoCsClk()
            lib.AllRegRead(values)

        read = per_call(lambda: module.read("RCUN"), seconds)
        c_calls = per_call(bare, seconds)
    print(f"Module.read:               {1 / read:10.0f} calls/s  {read * 1e6:6.2f} us/call")
    print(f"NoCsClk+AllRegRead, ctypes:{1 / c_calls:10.0f} calls/s  {c_calls * 1e6:6.2f} us/call")
    print(f"kvr48 adds:                {(read - c_calls) * 1e6:6.2f} us/call over the ctypes calls")


if __name__ == "__main__":
    main()
