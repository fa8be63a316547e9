"""The USB bridges the library can open, and choosing between the simulated
module and real USB."""

import ctypes
from dataclasses import dataclass

from . import _library
from .errors import LinkError
from .results import NOT_OPENED, OPENED

#: The bridge channel that carries the module's SPI link.
CHANNEL_DESCRIPTION = "Dual RS232 A"


@dataclass(frozen=True)
class Bridge:
    """One listed bridge channel.

    ``description`` ("Dual RS232 A"), ``serial`` and ``port`` (either one
    selects it in :func:`kvr48.open`), and ``in_use``: True when another
    program holds it open (the link this program holds is not in use).
    """

    description: str
    serial: str
    port: str
    in_use: bool


def select_source(simulate, address=1, eeprom_file=None):
    """Points the library's next open at the simulated module (chip at
    ``address``, EEPROM in ``eeprom_file`` or in memory) or at real USB.
    This closes an open link; callers make sure none is open."""
    lib = _library.library()
    if simulate:
        result = lib.UseSimulatedModule(address, eeprom_file)
        if result != 0:
            raise _library.open_error(result, f"the simulated module could not be set up with "
                                              f"its chip at address {address}")
    else:
        lib.UseSimulatedModule(-1, None)


def _text(field):
    return field.decode("utf-8", "replace")


def listed_bridges(assume_open=False):
    """The bridges of the selected source. ``assume_open``: a link of this
    process is open, so the fallback listing must not open anything."""
    if _library.has("ListBridges"):
        list_function = _library.library().ListBridges
        capacity = 16
        for _ in range(4):  # the list may grow between two calls
            entries = (_library.BridgeInfo * capacity)()
            count = list_function(entries, capacity)
            if count < 0:
                raise _library.open_error(count, "the USB bridges could not be listed")
            if count <= capacity:
                return [Bridge(_text(e.description), _text(e.serial), _text(e.port), bool(e.in_use))
                        for e in entries[:count]]
            capacity = count
        raise LinkError("the list of USB bridges kept changing while it was read")
    return _fallback_listing(assume_open)


def _fallback_listing(assume_open):
    # An older library lists its bridges only inside InitUsb: trying to open
    # the channel is the only way to learn whether it is there.
    if assume_open:  # the channel is there, held by this program
        return [Bridge(CHANNEL_DESCRIPTION, "", "", False)]
    lib = _library.library()
    result = lib.InitUsb(CHANNEL_DESCRIPTION.encode())
    if result == OPENED:
        lib.CloseUsb()
        return [Bridge(CHANNEL_DESCRIPTION, "", "", False)]
    if result == NOT_OPENED:  # listed, but it could not be opened: another program holds it
        return [Bridge(CHANNEL_DESCRIPTION, "", "", True)]
    return []
