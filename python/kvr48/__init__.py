"""kvr48: script the KVR48 motion module (HXM5847 chip) from Python.

A thin layer over liblinkbridge, the C library that owns the USB/SPI link::

    import kvr48

    with kvr48.open(simulate=True) as module:       # or kvr48.open("FT1234AB")
        module.write("RMV", 2000)
        module.command("STAUD1")
        print(module.wait_stopped())                # RCUN when the move ended

Registers and commands are named as in the chip's register map ("RMV",
"STAUD1"); names, addresses, widths and codes come from the library
(:func:`register_map`, :func:`command_table`).

The library is found through ``KVR48_LINKBRIDGE`` (a path), then beside the
installed package, then as ``liblinkbridge.so.1`` on the loader's path.
"""

from .bridges import Bridge
from .errors import (BridgeInUse, BridgeNotFound, BridgeOpenFailed, ChipNotFound, LinkError,
                     LinkLost, NoAnswer)
from .module import EEPROM_PAGE_SIZE, EEPROM_SIZE, Module, list_bridges, open
from .tables import Register, command_table, register_map

__all__ = [
    "Bridge", "BridgeInUse", "BridgeNotFound", "BridgeOpenFailed", "ChipNotFound",
    "EEPROM_PAGE_SIZE", "EEPROM_SIZE", "LinkError", "LinkLost", "Module", "NoAnswer", "Register",
    "command_table", "list_bridges", "open", "register_map",
]
