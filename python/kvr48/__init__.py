"""kvr48: script the KVR48 motion module (HXM5847 chip) from Python.

A thin layer over liblinkbridge, the C library that owns the USB/SPI link::

    import kvr48

    with kvr48.open(simulate=True) as module:       # or kvr48.open("FT1234AB")
        module.write("RMV", 2000)
        module.write("RMD", MOD=5, MDIR=1)          # positioning, minus direction
        module.command("STAUD1")
        print(module.wait_stopped())                # RCUN when the move ended: -2000

Registers, their bit fields and commands are named as in the chip's register
map ("RMV", "MDIR", "STAUD1"); names, addresses, widths, fields and codes
come from the library (:func:`register_map`, :func:`command_table`).

The library is found through ``KVR48_LINKBRIDGE`` (a path), then beside the
installed package, then as ``liblinkbridge.so.1`` on the loader's path.
``kvr48.open`` is not exported by ``from kvr48 import *`` (it would hide the
built-in ``open``): call it as ``kvr48.open``.
"""

import logging

from .bridges import Bridge
from .errors import (BridgeInUse, BridgeNotFound, BridgeOpenFailed, BridgeSilent, BridgeUnplugged,
                     ChipNotFound, EndpointStalled, Interrupted, LinkError, LinkLost, LinkNotOpen,
                     NoAnswer, ProjectError, SeveralModules, ShortAnswer, TransferFailed)
from .module import (EEPROM_PAGE_SIZE, EEPROM_SIZE, INTERRUPT_STOP_COMMAND, Module, list_bridges,
                     open_all)
# "as open" exports it explicitly (type checkers' strict mode) while __all__
# leaves it out of `import *`.
from .module import open as open  # noqa: A004
from .reports import CompareResult, RunResult, WriteResult
from .tables import (Field, FieldValues, Register, command_table, compose, decode,
                     register_map)

__version__ = "1.0.4"

logging.getLogger(__name__).addHandler(logging.NullHandler())


def library_version() -> str:
    """The version of the liblinkbridge in use ("" when it does not say)."""
    from . import _library
    return _library.version()


__all__ = [
    "Bridge", "BridgeInUse", "BridgeNotFound", "BridgeOpenFailed", "BridgeSilent",
    "BridgeUnplugged", "ChipNotFound", "CompareResult", "EEPROM_PAGE_SIZE", "EEPROM_SIZE",
    "EndpointStalled", "Field", "FieldValues", "INTERRUPT_STOP_COMMAND", "Interrupted",
    "LinkError", "LinkLost", "LinkNotOpen", "Module", "NoAnswer", "ProjectError", "Register",
    "RunResult", "SeveralModules", "ShortAnswer", "TransferFailed", "WriteResult",
    "command_table", "compose", "decode", "library_version", "list_bridges", "open_all",
    "register_map",
]
