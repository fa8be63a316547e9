#!/usr/bin/env python3
"""Moves the motor 2000 pulses in minus direction and prints the registers.

    python3 first_script.py              # the simulated module
    python3 first_script.py FT1234AB     # the module on the bridge with this serial
"""

import sys

import kvr48


def move(bridge: str | None) -> int:
    """Moves 2000 pulses in minus direction; returns where the move ended."""
    with kvr48.open(bridge, simulate=bridge is None) as module:
        print("module controller version", hex(module.cpu_version))
        # 500 pps start, 1000 pps top speed, ramps of about 0.1 s, magnification 1
        # at the module's 9.8304 MHz clock, 2000 pulses in positioning mode.
        for name, value in [("RFL", 500), ("RFH1", 1000), ("RUR", 9829), ("RDR", 9829),
                            ("RMG", 1199), ("RMV", 2000)]:
            module.write(name, value)
        module.write("RMD", MOD=5, MDIR=1, MSDP=1)  # positioning, minus direction
        module.command("STAUD1")  # start with acceleration and deceleration
        stopped_at = module.wait_stopped(timeout=10)  # -2000 from 0
        print(module.fields("RSTS"))
        for name, value in module.registers().items():
            print(f"{name:5} {value}")
        return stopped_at


if __name__ == "__main__":
    print("stopped at count", move(sys.argv[1] if len(sys.argv) > 1 else None))
