"""Run by emulated_bridge with two bridges (see tests/emulated): two modules
open in one process through the real USB driver, a fault on the first
bridge raises the exception class that names it, and the second module is
not disturbed."""

import os
import socket
import sys

import kvr48

CHIP = 2  # emulated_bridge's default chip address


def main():
    control = socket.socket(fileno=int(os.environ["EMULATED_BRIDGE_CONTROL"]))

    def ask(request):
        control.sendall((request + "\n").encode())
        answer = control.recv(256).decode()
        if not answer.startswith("ok"):
            raise RuntimeError(f"{request}: {answer}")

    cases = [
        # (fault, how it is mended, the class, whether the module must be opened again)
        ("unplug 1", "replug 1", kvr48.BridgeUnplugged, True),
        ("silent 1 on", "silent 1 off", kvr48.BridgeSilent, False),
        ("short 1 2", None, kvr48.ShortAnswer, False),
        ("stall-out-always 1 on", "stall-out-always 1 off", kvr48.EndpointStalled, True),
    ]
    first = kvr48.open("EMU1A", address=CHIP)
    second = kvr48.open("EMU2A", address=CHIP)
    failed = []
    for fault, mend, expected, reopen in cases:
        first.write("RMV", 1234)
        ask(fault)
        try:
            first.read("RMV")
            failed.append(f"{fault}: no exception")
        except kvr48.LinkError as error:
            if type(error) is not expected:
                failed.append(f"{fault}: {type(error).__name__} ({error}), not {expected.__name__}")
            else:
                print(f"{fault}: {type(error).__name__}: {error}")
        second.write("RMV", 4321)
        if second.read("RMV") != 4321:
            failed.append(f"{fault}: the second module was disturbed")
        if mend:
            ask(mend)
        if reopen:
            first.close()
            first = kvr48.open("EMU1A", address=CHIP)
        if first.read("RMV") != 1234:
            failed.append(f"{fault}: the first module did not come back")
    first.close()
    second.close()
    for line in failed:
        print("FAIL:", line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
