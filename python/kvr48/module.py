"""An open KVR48 module: its chip registers, commands and serial EEPROM."""

from __future__ import annotations

import ctypes
import functools
import json
import logging
import math
import os
import queue
import signal
import threading
import time
import weakref
from collections.abc import Callable, Iterable
from typing import Any, cast

from . import _library
from . import bridges
from .bridges import Bridge
from .errors import (BridgeInUse, ChipNotFound, Interrupted, LinkError, LinkLost, NoAnswer,
                     ProjectError, SeveralModules, lost_error_class)
from .reports import CompareResult, RunResult, WriteResult
from .results import IN_USE, NO_BRIDGE, NOT_OPENED, OPENED
from .tables import (FieldValues, Register, command_code, compose, integer, register,
                     register_map)

EEPROM_SIZE = 4096      #: bytes of the module's serial EEPROM
EEPROM_PAGE_SIZE = 32   #: one write never crosses a page
CPU_VERSION_ADDRESS = 0x0910
_READ_PIECE = 61        # the most one EEPROM read frame carries
_PRESENT_CHIP_STATUS = 0x70
_SCM_SHIFT, _SCM_MASK = 24, 0xF  # RSTS bits 24-27: operation status, 0 = stopped
_POLL_INTERVAL = 0.005
_BUSY_POLL_INTERVAL = 0.2  # how often a module in use is tried again
# libseqtool's results, as seqtool's exit status.
_SAME, _LINK_FAILED, _BAD_PROJECT, _ENDED_EARLY, _DIFFERENT = 0, 1, 2, 3, 4
#: The command that stops the chip when a script is interrupted (Ctrl+C,
#: SIGTERM, an exception leaving a ``with`` block, the end of a bench test) or
#: a run times out, in the package as in ``seqtool run`` and the program
#: window: EMGSP ends the pulses at once, where STOP would first ramp down over
#: a deceleration that nobody is left to watch.
INTERRUPT_STOP_COMMAND = "EMGSP"
_TERMINATED_STATUS = 128 + signal.SIGTERM

log = logging.getLogger("kvr48")

_open_modules: weakref.WeakSet = weakref.WeakSet()  # the open Modules of this process
_source = None  # (simulate, address, eeprom file) the open modules were opened from


def _open_now() -> list[Module]:
    return [m for m in list(_open_modules) if not m.closed]


def _current() -> Module | None:
    """An open module, None when there is none."""
    modules = _open_now()
    return modules[0] if modules else None


class _ProcessLink:
    """The library's functions without a handle: the process's own link (a
    library without the handle API drives one module this way)."""

    handle = None

    def __init__(self, lib):
        self._lib = lib
        self.lock = _library.LOCK

    def __getattr__(self, name):
        return getattr(self._lib, name)

    def has(self, name):
        return _library.has(name)

    def close(self):
        self._lib.CloseUsb()

    def fault(self):
        function = getattr(self._lib, "LinkBridgeLinkFault", None)
        return (function() if function is not None else None), _library.last_error()


class _HandleLink:
    """One module's own link: ``link.SetDevAdd(1)`` calls
    ``LinkBridgeSetDevAdd(handle, 1)``. Its calls hold only ``lock``."""

    def __init__(self, lib, handle):
        self._lib = lib
        self.handle = handle
        self.lock = threading.RLock()

    def __getattr__(self, name):
        return functools.partial(getattr(self._lib, "LinkBridge" + name), self.handle)

    def has(self, name):
        return _library.has("LinkBridge" + name)

    def close(self):
        self._lib.LinkBridgeClose(self.handle)
        self.handle = None

    def fault(self):
        text = self._lib.LinkBridgeHandleFaultText(self.handle)
        return (self._lib.LinkBridgeHandleFault(self.handle),
                text.decode("utf-8", "replace") if text else "")


def list_bridges(simulate: bool = False) -> list[Bridge]:
    """The USB bridge channels that :func:`open` can select, as a list of
    :class:`Bridge`.

    ``simulate=True`` lists the simulated module's bridges (several when
    ``LINKBRIDGE_SIM_MODULES`` asks for them). A library without its own
    listing reports at most the one channel "Dual RS232 A".
    """
    if not isinstance(simulate, bool):
        raise TypeError("simulate is True or False")
    global _source
    with _library.LOCK:
        module = _current()
        if module is not None:
            if module.simulated != simulate:
                raise LinkError("an open module uses the "
                                + ("simulated module" if module.simulated else "USB bridge")
                                + "; close it before listing the other")
            return bridges.listed_bridges(assume_open=True)
        bridges.select_source(simulate)
        _source = None
        return bridges.listed_bridges()


def _path_argument(value: object, what: str) -> bytes:
    """``value`` (str or path-like) as bytes for the library, checked."""
    if not isinstance(value, (str, os.PathLike)):
        raise TypeError(f"{what} is a str or a path, not {type(value).__name__}")
    encoded = os.fsencode(value)
    if not encoded or b"\0" in encoded:
        raise ValueError(f"{what} must be a non-empty text without NUL characters")
    return encoded


def _seconds(value: object, what: str) -> float:
    return _non_negative(value, what, "number of seconds")


def _modules_in(listing: list[Bridge]) -> list[Bridge]:
    return [b for b in listing if b.description == bridges.CHANNEL_DESCRIPTION]


def _selector_of(bridge: Bridge, modules: list[Bridge]) -> str:
    """What names this module among ``modules``: its serial number, or its
    port when it has none or shares it with another (as seqtool does)."""
    shared = sum(1 for b in modules if b.serial == bridge.serial) > 1
    return bridge.port if not bridge.serial or shared else bridge.serial


def open(bridge: str | os.PathLike[str] | None = None, *, simulate: bool = False,  # noqa: A001
         address: int = 1, eeprom_file: str | os.PathLike[str] | None = None,
         stop_on_error: bool = True, wait: float = 0.0) -> Module:
    """Opens the link to a module and returns it as a :class:`Module`.

    ``bridge``: a bridge's serial number or USB port path ("1-4.2"), as
    ``seqtool --bridge`` takes it; ``None`` opens the one module attached and
    raises :class:`SeveralModules` (with the choices) when there are several.
    Several modules may be open at once, each by its own ``open`` (with
    ``LINKBRIDGE_SIM_MODULES`` set, simulated modules "SIM1", "SIM2", ...),
    and threads may drive different modules at the same time; one module is
    driven by one thread at a time.
    ``simulate=True`` uses the built-in simulated module, its chip at
    ``address`` and its EEPROM kept in ``eeprom_file`` (in memory when
    ``None``). ``address`` is the chip's device address, 0..3 (1..3 simulated).
    ``wait``: seconds to wait for a module another program holds (BridgeInUse
    at once when 0). ``stop_on_error``: leaving the module's ``with`` block by
    an exception sends the chip's STOP command before the link is closed.

    The chip must answer at ``address``; ChipNotFound otherwise. A bridge
    that cannot be opened raises BridgeNotFound, BridgeInUse, BridgeOpenFailed
    or NoAnswer (all LinkError); a module this process holds already raises
    BridgeInUse. Modules open at the same time come from the same source:
    all simulated (with the same ``address`` and ``eeprom_file``) or all USB.
    Use it as a context manager so the link is closed whatever happens::

        with kvr48.open(simulate=True) as module:
            print(module.read("RSTS"))
    """
    if not isinstance(simulate, bool):
        raise TypeError("simulate is True or False")
    if not isinstance(stop_on_error, bool):
        raise TypeError("stop_on_error is True or False")
    address = integer(address, "address")
    lowest = 1 if simulate else 0
    if not lowest <= address <= 3:
        raise ValueError(f"address must be {lowest}..3, not {address}")
    wait = _seconds(wait, "wait")
    selector = None if bridge is None else _path_argument(bridge, "bridge")
    eeprom = None
    if eeprom_file is not None:
        if not simulate:
            raise ValueError("eeprom_file goes with simulate=True")
        eeprom = _path_argument(eeprom_file, "eeprom_file")

    deadline = time.monotonic() + wait
    while True:
        try:
            return _open_once(selector, simulate, address, eeprom, stop_on_error)
        except BridgeInUse as refusal:
            if time.monotonic() + _BUSY_POLL_INTERVAL > deadline:
                log.info("open refused: %s", refusal)
                raise
            log.info("%s; waiting", refusal)
        except LinkError as refusal:
            log.info("open refused: %s", refusal)
            raise
        time.sleep(_BUSY_POLL_INTERVAL)


def _open_once(selector: bytes | None, simulate: bool, address: int, eeprom: bytes | None,
               stop_on_error: bool) -> Module:
    global _source
    with _library.LOCK:
        lib = _library.library()
        handles = _library.has("LinkBridgeOpen")
        others = _open_now()
        if others and not handles:
            raise LinkError(f"{others[0]!r} is still open; the library drives one link at a time, "
                            "close it first")
        if others:
            if _source != (simulate, address if simulate else None, eeprom):
                kind = "the simulated module" if others[0].simulated else "USB bridges"
                raise LinkError(f"{others[0]!r} is open on {kind}"
                                + (" with another chip address or EEPROM file" if simulate
                                   and others[0].simulated else "")
                                + "; modules open at the same time come from one source")
        else:
            if selector is not None:
                _library.require("InitUsbBySelector", "opening a bridge by serial or port")
            bridges.select_source(simulate, address, eeprom)
            _source = (simulate, address if simulate else None, eeprom)
        try:
            listing = bridges.listed_bridges() if _library.has("ListBridges") else []
        except LinkError:  # the open says why, in its own words
            listing = []
        modules = _modules_in(listing)
        if selector is None and len(modules) > 1:
            choices = ", ".join(repr(_selector_of(b, modules)) + (" (in use)" if b.in_use else "")
                                for b in modules)
            raise SeveralModules(f"{len(modules)} modules are attached; name one as "
                                 f"kvr48.open(bridge): {choices}", candidates=modules)
        if selector is None:
            failures = {NO_BRIDGE: "no USB bridge is listed",
                        NOT_OPENED: f'the bridge "{bridges.CHANNEL_DESCRIPTION}" could not be opened'}
        else:
            failures = {NO_BRIDGE: f"no bridge has the serial or port {os.fsdecode(selector)!r}",
                        IN_USE: f"the bridge {os.fsdecode(selector)!r} is in use",
                        NOT_OPENED: f"the bridge {os.fsdecode(selector)!r} could not be opened"}
        wanted = os.fsdecode(selector) if selector is not None else None
        if handles and (selector is not None or modules):
            chosen = selector if selector is not None else os.fsencode(_selector_of(modules[0], modules))
            handle = ctypes.c_void_p()
            why = _library.FailureInfo()
            result = lib.LinkBridgeOpen(chosen, ctypes.byref(handle), ctypes.byref(why))
            if result != OPENED:
                raise _library.handle_open_error(
                    result, failures.get(result, f"opening failed ({result})"), why)
            link = _HandleLink(lib, handle)
        else:
            if selector is None:
                result = lib.InitUsb(bridges.CHANNEL_DESCRIPTION.encode())
            else:
                result = _library.require("InitUsbBySelector", "opening a bridge by serial or port")(
                    selector)
            if result != OPENED:
                raise _library.open_error(result, failures.get(result, f"opening failed ({result})"))
            link = _ProcessLink(lib)
        listed = next((b for b in modules if wanted in (None, b.serial, b.port)), None)
        if listed is None and wanted is not None:  # a port path names channel A of its bridge
            listed = next((b for b in listing if wanted in (b.serial, b.port)), None)
        module = Module(address, simulate, wanted, listed, stop_on_error, link)
    try:
        with module._lock:
            module._check_chip()
    except BaseException:
        module.close()
        raise
    log.info("opened %r", module)
    return module


def open_all(*, simulate: bool = False, address: int = 1,
             eeprom_file: str | os.PathLike[str] | None = None, stop_on_error: bool = True,
             wait: float = 0.0) -> list[Module]:
    """Opens every attached module (every bridge channel "Dual RS232 A"), in
    listing order, and returns them as a list of :class:`Module`; the
    arguments are :func:`open`'s. With ``simulate=True`` these are the
    simulated modules ``LINKBRIDGE_SIM_MODULES`` asks for (one without it).
    When one cannot be opened, the ones opened before it are closed and the
    error is raised."""
    with _library.LOCK:
        if _current() is None:
            bridges.select_source(simulate, address, None if eeprom_file is None
                                  else _path_argument(eeprom_file, "eeprom_file"))
        listing = _modules_in(bridges.listed_bridges())
    opened: list[Module] = []
    try:
        for bridge in listing:
            opened.append(open(_selector_of(bridge, listing), simulate=simulate, address=address,
                               eeprom_file=eeprom_file, stop_on_error=stop_on_error, wait=wait))
    except BaseException:
        for module in opened:
            module.close()
        raise
    return opened


class Module:
    """An open link to one KVR48 module; made by :func:`kvr48.open`.

    Registers read as the chip's register map gives them: unsigned numbers,
    but the counters RCUN and RDWC signed (RCUN -2000 after 2000 pulses in
    the minus direction). Every failure of the link raises
    :class:`LinkError` (a :class:`LinkLost` subclass naming the fault for a
    link that went away: :class:`BridgeUnplugged`, :class:`BridgeSilent`,
    :class:`ShortAnswer`, :class:`EndpointStalled`, :class:`TransferFailed`);
    the module stays open, so a caller may retry or close it. Each module has
    its own link: threads may drive different modules at the same time.
    """

    def __init__(self, address: int, simulated: bool, bridge: str | None,
                 listed: Bridge | None, stop_on_error: bool = True, link=None):
        self._address = address
        self._simulated = simulated
        self._bridge = bridge
        self._listed = listed
        self._stop_on_error = stop_on_error
        self._open = True
        self._busy: str | None = None  # what holds the module while a call runs on
        self._values = (ctypes.c_int * (len(register_map()) + 1))()
        self._lib = link if link is not None else _ProcessLink(_library.library())
        self._lock = self._lib.lock
        _open_modules.add(self)

    def __repr__(self) -> str:
        kind = "simulated module" if self._simulated else "module"
        if self._listed is not None:
            where = f"{kind} {self._listed.serial or '(no serial)'} on port {self._listed.port or '?'}"
        else:
            where = f"{kind} {self._bridge or bridges.CHANNEL_DESCRIPTION}"
        state = "open" if self._open else "closed"
        return f"<kvr48.Module {where}, chip at address {self._address}, {state}>"

    @property
    def address(self) -> int:
        """The chip's device address, 0..3."""
        return self._address

    @property
    def simulated(self) -> bool:
        """True on the built-in simulated module."""
        return self._simulated

    @property
    def serial(self) -> str | None:
        """The bridge's serial number ("" when it has none); None when the
        library does not list its bridges."""
        return self._listed.serial if self._listed is not None else None

    @property
    def port(self) -> str | None:
        """The USB port path of the bridge ("1-4.2", "sim-1"); None when the
        library does not list its bridges."""
        return self._listed.port if self._listed is not None else None

    @property
    def description(self) -> str:
        """The bridge channel's description ("Dual RS232 A")."""
        return self._listed.description if self._listed is not None \
            else bridges.CHANNEL_DESCRIPTION

    @property
    def closed(self) -> bool:
        """True after :meth:`close`."""
        return not self._open

    def close(self) -> None:
        """Closes the link. Closing twice does nothing."""
        with self._lock:
            if not self._open:
                return
            if self._busy is not None:
                raise LinkError(f"the module cannot be closed now: {self._busy}")
            self._open = False
            _open_modules.discard(self)
            self._lib.close()
        log.info("closed %r", self)

    def stop(self) -> None:
        """Stops a move: the chip's STOP command (deceleration stop)."""
        self.command("STOP")

    def stop_at_once(self) -> None:
        """Stops a move at once: the chip's EMGSP command, what an interrupted
        script or run sends (:data:`INTERRUPT_STOP_COMMAND`)."""
        self.command(INTERRUPT_STOP_COMMAND)

    def __enter__(self) -> Module:
        self._term_handler = _stop_on_sigterm()
        return self

    def __exit__(self, exc_type: type[BaseException] | None, exc: BaseException | None,
                 traceback: object) -> None:
        try:
            if exc_type is not None and self._stop_on_error and self._open:
                # A move must not run on after the script that started it failed.
                try:
                    self.stop_at_once()
                    log.warning("the block ended by %s: the chip was sent %s", exc_type.__name__,
                                INTERRUPT_STOP_COMMAND)
                except LinkError as failure:
                    log.warning("the block ended by %s; %s could not be sent: %s",
                                exc_type.__name__, INTERRUPT_STOP_COMMAND, failure)
        finally:
            _restore_sigterm(getattr(self, "_term_handler", None))
            self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:  # the interpreter may be shutting down
            pass

    def _ensure_open(self) -> None:
        if not self._open:
            raise LinkError("the module is closed")
        if self._busy is not None:
            raise LinkError(f"the module is busy: {self._busy}")

    def _check_chip(self) -> None:
        lib = self._lib
        lib.SetDevAdd(self._address)
        lib.NoCsClk()
        lib.SetWEN(1)
        unsent = ctypes.c_int(0)
        status = lib.SpiStatusRead(ctypes.byref(unsent))
        if unsent.value != 0:
            raise NoAnswer(self._reason("the bridge opened but does not answer"),
                           code=unsent.value, bridge=self._bridge)
        if status != _PRESENT_CHIP_STATUS:
            raise ChipNotFound(f"no HXM5847 answers at device address {self._address} "
                               f"(status {status:#04x}, a present chip answers 0x70)",
                               status=status, bridge=self._bridge)

    # Registers

    def _read_all(self) -> ctypes.Array[ctypes.c_int]:
        self._ensure_open()
        lib = self._lib
        if lib.has("NoCsClkAllRegRead"):
            # Both frames in one USB frame; the read goes whatever NoCsClk gave.
            clock_unsent = ctypes.c_int(0)
            result = (lib.NoCsClkAllRegRead(self._values, ctypes.byref(clock_unsent))
                      or clock_unsent.value)
        else:
            result = lib.NoCsClk() or lib.AllRegRead(self._values)
        if result != 0:
            raise self._lost("the registers could not be read (no answer from the module)",
                             result)
        if log.isEnabledFor(logging.DEBUG):
            log.debug("read all registers: %s",
                      " ".join(f"{v & 0xFFFFFFFF:08X}" for v in self._values[1:]))
        return self._values

    def read(self, name: str) -> int:
        """The value of register ``name`` ("RCUN"), read from the chip now,
        signed for RCUN and RDWC.

        The chip's registers are read in one frame, all twenty at a time: a
        read costs what :meth:`registers` costs, so read several names with
        ``registers("RSTS", "RCUN")``. KeyError names the valid registers when
        ``name`` is none of them.
        """
        entry = register(name)
        with self._lock:
            raw = self._read_all()[entry.index]
        return entry.value_of(raw)

    def registers(self, *names: str) -> dict[str, int]:
        """Registers read in one go, as a dict of name to value (signed for
        RCUN and RDWC): all twenty, or the ``names`` given, in that order."""
        entries: Iterable[Register] = [register(n) for n in names] if names else register_map()
        with self._lock:
            values = self._read_all()
            return {entry.name: entry.value_of(values[entry.index]) for entry in entries}

    def fields(self, name: str) -> FieldValues:
        """Register ``name`` read now and seen field by field: a read-only
        mapping (``module.fields("RSTS")["SCM"]``, ``.SCM``). For RENV1,
        RENV2, RMD, RSTS, RIST and RIOP; KeyError for the others."""
        entry = register(name)
        if not entry.fields:
            entry.field("")  # KeyError naming the registers that have fields
        with self._lock:
            raw = self._read_all()[entry.index]
        return FieldValues(entry, raw)

    def write(self, name: str, value: int | None = None, /, **fields: int) -> None:
        """Writes register ``name``: ``value``, or a value composed of named
        bit fields, e.g. ``write("RMD", MOD=5, MDIR=1)`` (the bits no field
        names are 0; with both, the fields replace theirs in ``value``).

        ValueError when a value does not fit the register's width or a field
        its bits (nothing is cut off), or the register is read-only (RSTS); a
        negative value only for the signed counters RCUN and RDWC. TypeError
        when it is not an integer, KeyError for an unknown field. Writing RCOM
        starts that command; :meth:`command` says so more plainly.
        """
        entry = register(name)
        if value is None and not fields:
            raise TypeError(f"write({entry.name!r}) needs a value or named fields")
        raw = compose(entry.name, 0 if value is None else value, **fields)
        self._write_raw(entry, raw)

    def update(self, name: str, /, **fields: int) -> int:
        """Reads register ``name``, replaces the named fields and writes it
        back, the other bits kept: ``update("RMD", MDIR=1)``. Returns the value
        written. The same refusals as :meth:`write`."""
        entry = register(name)
        if not fields:
            raise TypeError(f"update({entry.name!r}) needs named fields")
        compose(entry.name, 0, **fields)  # refused before anything is read
        with self._lock:
            raw = compose(entry.name, self._read_all()[entry.index] & entry.max_value, **fields)
            self._write_raw(entry, raw)
        return raw

    def _write_raw(self, entry: Register, raw: int) -> None:
        if entry.read_only:
            raise ValueError(f"{entry.name} is read-only: the chip does not take writes to it")
        data = raw.to_bytes(entry.width, "big") + bytes(4 - entry.width)
        with self._lock:
            self._ensure_open()
            lib = self._lib
            result = lib.NoCsClk() or lib.SetRegVal(entry.address, entry.width + 2, *data)
            if result != 0:
                raise self._lost(f"{entry.name} could not be written", result)
        log.debug("wrote %s = %0*X", entry.name, 2 * entry.width, raw)

    def command(self, name_or_code: str | int) -> None:
        """Starts a chip command, by name ("STAUD1") or by its code (0x43).

        KeyError names the valid commands for an unknown name; ValueError for
        a code that is no command.
        """
        code = command_code(name_or_code)
        with self._lock:
            self._ensure_open()
            result = self._lib.SetComVal(code)
            if result != 0:
                raise self._lost(f"command {code:#04x} could not be sent", result)
        log.debug("command %#04x", code)

    def wait_stopped(self, timeout: float = 10.0) -> int:
        """Waits until the chip reports that it stopped (RSTS operation status
        0) and returns the position counter RCUN (signed).

        Raises TimeoutError, whose ``status`` attribute holds the last RSTS,
        when the chip still runs after ``timeout`` seconds.
        """
        timeout = _seconds(timeout, "timeout")
        rsts, rcun = register("RSTS"), register("RCUN")
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                values = self._read_all()
                status = values[rsts.index] & rsts.max_value
                count = rcun.value_of(values[rcun.index])
            if (status >> _SCM_SHIFT) & _SCM_MASK == 0:
                return count
            if time.monotonic() >= deadline:
                error = TimeoutError(f"the chip still runs after {timeout} s "
                                     f"(RSTS {status:#010x}, RCUN {count})")
                error.status = status  # type: ignore[attr-defined]
                raise error
            time.sleep(_POLL_INTERVAL)

    # Serial EEPROM

    @property
    def cpu_version(self) -> int:
        """The module controller's version byte, from the EEPROM."""
        return self.eeprom_read(CPU_VERSION_ADDRESS, 1)[0]

    def eeprom_read(self, address: int, count: int) -> bytes:
        """``count`` bytes of the EEPROM from ``address``, as bytes."""
        address, count = _eeprom_range(address, count, "count")
        out = bytearray()
        piece_buffer = (ctypes.c_ubyte * _READ_PIECE)()
        with self._lock:
            self._ensure_open()
            with self._eeprom_address():
                while len(out) < count:
                    at = address + len(out)
                    piece = min(_READ_PIECE, count - len(out))
                    result = self._lib.ReadFromRom(at, piece, piece_buffer)
                    if result != 0:
                        raise self._lost(f"the EEPROM could not be read at {at:#06x}", result)
                    out += bytes(piece_buffer[:piece])
        return bytes(out)

    def eeprom_write(self, address: int, data: bytes | bytearray | memoryview) -> None:
        """Writes ``data`` (bytes-like) into the EEPROM from ``address``.

        The data is cut at the 32-byte pages; each page piece is written
        after the write enable is confirmed, and its write cycle waited for.
        On a failure the pages before it are written and the rest is not.
        """
        if isinstance(data, memoryview):
            data = data.tobytes()
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError(f"data is bytes or bytearray, not {type(data).__name__}")
        data = bytes(data)
        address, count = _eeprom_range(address, len(data), "len(data)")
        with self._lock:
            self._ensure_open()
            if not self._lib.has("WriteToRom"):
                _library.require("WriteToRom", "eeprom_write")
            write = self._lib.WriteToRom
            done = 0
            while done < count:
                at = address + done
                piece = min(EEPROM_PAGE_SIZE - at % EEPROM_PAGE_SIZE, count - done)
                chunk = (ctypes.c_ubyte * piece).from_buffer_copy(data, done)
                result = write(at, chunk, piece)
                if result != 0:
                    what = {-2: "the EEPROM did not confirm the write enable",
                            -3: "the page did not go out whole or its write cycle did not end"}
                    text = (f"the EEPROM could not be written at {at:#06x}: "
                            + what.get(result, f"result {result}"))
                    if result == -3:
                        raise self._lost(text, result)
                    kind = {-2: NoAnswer}.get(result, LinkError)
                    raise kind(self._reason(text), code=result, bridge=self._bridge)
                log.debug("EEPROM %#06x: wrote %d byte(s)", at, piece)
                done += piece

    # Projects: the end-of-line test

    def compare_eeprom(self, project: str | os.PathLike[str]) -> CompareResult:
        """Does the module hold ``project`` (a .vxj file)? Reads the EEPROM's
        pattern area, program area and end marker and compares them with the
        project's patterns in use and program image (its .edt and .sdc files),
        writing nothing, as ``seqtool eeprom compare`` does; returns its JSON
        as a dict::

            {"same": False, "patterns": [3], "program": "same",
             "first_difference": {"area": "pattern", "address": 196, "pattern": 3,
                                  "register": "RMV", "expected": 0, "found": 1}}

        ``program`` is "same", "differs" or "missing" (no program write ever
        ended on the module). ProjectError when the project's files are
        missing or malformed (nothing is read); LinkLost when the EEPROM
        cannot be read.
        """
        path = _path_argument(project, "project")
        with self._lock, _library.LOCK:
            self._ensure_open()
            seqtool = _library.seqtool_library()
            with self._lent():
                status = seqtool.SeqtoolCompareEeprom(path)
            return cast(CompareResult,
                        self._project_result(seqtool, status, path, "the EEPROM could not be compared"))

    def run_program(self, project: str | os.PathLike[str], *, check: bool = False,
                    tolerance_ms: float = 100.0, tolerance_percent: float = 5.0,
                    timeout: float = 600.0) -> RunResult:
        """Runs the program of ``project`` (a .vxj file; its .vaz assembled
        with its .edt) on the module in real simulation, as ``seqtool run``
        does, and returns its JSON as a dict: ``end`` ("halt", "end-of-image",
        "timeout"), ``duration_ms``, ``tick_ms``, ``position``, ``steps`` and
        ``patterns`` (``pulses``, ``planned_ms``, ``start_ms``, ``end_ms``,
        ``done`` of each pattern started).

        ``check=True`` judges the run as ``seqtool run --check``: each
        positioning pattern passes when it moved its commanded pulses within
        ``tolerance_ms`` + ``tolerance_percent`` % of its planned duration,
        the run when it halted and every pattern passed; the dict gains
        ``verdict`` ("pass" or "fail") and ``reason``, each pattern its own.
        ``timeout`` (seconds) ends a run that does not halt.

        ProjectError when the project's files are missing or malformed or the
        program does not assemble (nothing is sent); LinkLost (its message
        the reason) when the link is lost during the run, ChipNotFound when no
        chip answers: no verdict is returned then.
        """
        path = _path_argument(project, "project")
        if not isinstance(check, bool):
            raise TypeError("check is True or False")
        tolerance_ms = _non_negative(tolerance_ms, "tolerance_ms")
        tolerance_percent = _non_negative(tolerance_percent, "tolerance_percent")
        timeout = _seconds(timeout, "timeout")
        if timeout == 0:
            raise ValueError("timeout must be above 0 seconds")
        with self._lock, _library.LOCK:
            self._ensure_open()
            seqtool = _library.seqtool_library()
            try:
                status, interruption = _run_interruptibly(
                    seqtool, self._lent_call(lambda: seqtool.SeqtoolRunProject(
                        path, timeout, int(check), tolerance_ms, tolerance_percent)))
            finally:
                # The run's chip search leaves the last address it tried.
                self._lib.SetDevAdd(self._address)
            result = self._project_result(seqtool, status, path, "the program could not be run",
                                          interruption)
            return cast(RunResult, result)

    def write_project(self, project: str | os.PathLike[str], *, verify: bool = True,
                      progress: Callable[[int, int, str], object] | None = None) -> WriteResult:
        """Writes ``project`` (a .vxj file) into the module's EEPROM, as
        ``seqtool eeprom write`` does: its patterns in use one at a time, then
        its program image (its .edt and .sdc files); with ``verify`` both are
        read back and compared. Returns that command's JSON as a dict::

            {"result": "written", "patterns_written": [2], "program": "written",
             "verified": True, "message": None}

        ``program`` is "written", "not-written", "failed" (cut off) or "none"
        (the project has no program); ``verified`` is True when the read-back
        was the same. A read-back that differs returns ``result`` "failed"
        with the difference in ``message``.

        ``progress(done, total, step)`` is called before each step ("pattern
        2", "program", "verify"; ``done`` of ``total`` steps) and once at the
        end (``done == total``, ``step`` ""), in the calling thread; the
        module refuses other calls until the write ends (LinkError), and an
        exception from ``progress`` ends the write between two patterns and
        goes on, the dict so far in its ``result``.

        ProjectError when the project's files are missing or malformed
        (nothing is written); LinkLost when the link fails, its message what
        was written and ``result`` the dict. Ctrl+C ends the write between
        two patterns: :class:`Interrupted` with the dict so far.
        """
        path = _path_argument(project, "project")
        if not isinstance(verify, bool):
            raise TypeError("verify is True or False")
        if progress is not None and not callable(progress):
            raise TypeError("progress is a function of (done, total, step)")

        # The library reports from the helper thread and waits there while
        # ``progress`` runs in the caller's thread, so that an exception from
        # it ends the write before the step it was told of.
        steps: queue.SimpleQueue[tuple[int, int, str, threading.Event]] = queue.SimpleQueue()
        release = threading.Event()

        def report(done: int, total: int, step: bytes | None, context: object) -> None:
            if progress is None:
                return
            handled = threading.Event()
            steps.put((done, total, (step or b"").decode("utf-8", "replace"), handled))
            while not handled.wait(_POLL_INTERVAL * 4) and not release.is_set():
                pass

        def hand_on() -> None:
            while progress is not None and not steps.empty():
                done, total, step, handled = steps.get()
                try:
                    progress(done, total, step)
                except BaseException:
                    _library.seqtool_library().SeqtoolInterrupt()
                    raise
                finally:
                    handled.set()

        callback = _library.SEQTOOL_PROGRESS(report)
        with self._lock, _library.LOCK:
            self._ensure_open()
            seqtool = _library.seqtool_library()
            self._busy = "write_project is under way"
            try:
                status, interruption = _run_interruptibly(
                    seqtool, self._lent_call(
                        lambda: seqtool.SeqtoolWriteProject(path, int(verify), callback, None)),
                    hand_on, release)
            finally:
                self._busy = None
                self._lib.SetDevAdd(self._address)
            result = self._project_result(seqtool, status, path, "the project could not be written",
                                          interruption, "the write of")
            message = str(result.get("message") or "")
            if result.get("result") == "failed" and message.startswith("the link"):
                fault, _detail = self._lib.fault()
                error = lost_error_class(fault)(message, code=status, bridge=self._bridge,
                                                fault=fault)
                error.result = result  # type: ignore[attr-defined]
                raise error
            return cast(WriteResult, result)

    def _project_result(self, seqtool: ctypes.CDLL, status: int, path: bytes, what: str,
                        interruption: BaseException | None = None,
                        doing: str = "the run of") -> dict[str, Any]:
        message = (seqtool.SeqtoolLastMessage() or b"").decode("utf-8", "replace")
        text = (seqtool.SeqtoolLastJson() or b"").decode("utf-8", "replace")
        if status == _BAD_PROJECT:
            raise ProjectError(message or f"{os.fsdecode(path)}: not a usable project",
                               path=os.fsdecode(path))
        if not text:
            if interruption is not None:
                raise interruption
            if message.startswith("M0018"):
                raise ChipNotFound(message, bridge=self._bridge)
            raise LinkLost(f"{what}: {message or 'no answer from the module'}",
                           code=status, bridge=self._bridge)
        result: dict[str, Any] = json.loads(text)
        if interruption is not None:
            log.warning("%s interrupted by %s: %s", os.fsdecode(path), type(interruption).__name__,
                        message or result.get("end"))
            if isinstance(interruption, KeyboardInterrupt):
                raise Interrupted(f"{doing} {os.fsdecode(path)}", result) from interruption
            interruption.result = result  # type: ignore[attr-defined]
            raise interruption
        log.info("%s: %s", os.fsdecode(path),
                 result.get("verdict", result.get("result", "same" if result.get("same")
                                                  else result.get("end", "differs"))))
        return result

    def _reason(self, text: str) -> str:
        """``text``, followed by the link's own reason when it has one."""
        _fault, detail = self._lib.fault()
        return f"{text}: {detail}" if detail else text

    def _lost(self, text: str, result: int) -> LinkLost:
        """The LinkLost subclass naming the link's fault, for a frame call of
        the open link that returned ``result``."""
        fault, detail = self._lib.fault()
        message = f"{text}: {detail}" if detail else text
        return lost_error_class(fault)(message, code=result, bridge=self._bridge, fault=fault)

    def _lent(self):
        """While it lasts, libseqtool (which calls the functions without a
        handle) drives this module's link."""
        return _LentLink(self._lib)

    def _lent_call(self, call: Callable[[], int]) -> Callable[[], int]:
        """``call`` made with this module's link lent to libseqtool in the
        thread that makes it (the link a thread drives is the thread's own);
        the library is looked up here, not in that thread, which must not
        wait for the package's lock its caller holds."""
        lib, handle = _library.library(), self._lib.handle

        def lent() -> int:
            if handle is None:
                return call()
            lib.LinkBridgeMakeCurrent(handle)
            try:
                return call()
            finally:
                lib.LinkBridgeMakeCurrent(None)
        return lent

    def _eeprom_address(self):
        return _DeviceAddress(self._lib, 0)


class _LentLink:
    def __init__(self, link):
        self._link = link

    def __enter__(self):
        if self._link.handle is not None:
            _library.library().LinkBridgeMakeCurrent(self._link.handle)

    def __exit__(self, *exc_info):
        if self._link.handle is not None:
            _library.library().LinkBridgeMakeCurrent(None)
        return False


def _run_interruptibly(seqtool: ctypes.CDLL, call: Callable[[], int],
                       between: Callable[[], None] | None = None,
                       release: threading.Event | None = None
                       ) -> tuple[int, BaseException | None]:
    """Calls ``call`` (a run or a write of libseqtool) in a helper thread so
    that this thread stays free for Ctrl+C and SIGTERM: either asks it to end
    (a run stops the chip, a write ends between two patterns) and it keeps
    its result so far. ``between`` is called in this thread every few
    milliseconds while it lasts and once after (a write's progress); an
    exception from it ends the call as an interruption does; ``release`` is
    set then (what waits for ``between`` stops waiting). Returns the call's
    status and what interrupted it (None when nothing did)."""
    outcome: list[int] = []
    finished = threading.Event()

    def work() -> None:
        try:
            outcome.append(call())
        finally:
            finished.set()

    # An Event, not join(): a join that Ctrl+C interrupts may take the
    # thread for ended while it still runs.
    threading.Thread(target=work, name="kvr48 call", daemon=True).start()
    interruption: BaseException | None = None
    while True:
        ended = finished.is_set()  # before the last look at ``between``
        try:
            if interruption is None and between is not None:
                between()
            if not ended:
                finished.wait(None if interruption is None and between is None
                              else _POLL_INTERVAL * 4)
        except BaseException as caught:  # KeyboardInterrupt, SystemExit (SIGTERM), pytest's exit
            interruption = interruption or caught
            seqtool.SeqtoolInterrupt()
            if release is not None:
                release.set()
        if ended:
            break
        if interruption is not None and not finished.is_set():
            # Asked again until it ends: a request made before the run or
            # the write began is forgotten when it begins.
            seqtool.SeqtoolInterrupt()
    return (outcome[0] if outcome else _LINK_FAILED), interruption


def _on_sigterm(signum: int, frame: object) -> None:
    log.warning("SIGTERM: leaving the module's block")
    raise SystemExit(_TERMINATED_STATUS)


def _stop_on_sigterm() -> object:
    """Lets SIGTERM end the program as an exception (exit status 143), so
    that a ``with`` block stops the chip and closes the link on its way out.
    Only where SIGTERM would kill the process outright (its default handler)
    and only from the main thread; returns what to put back, or None."""
    if threading.current_thread() is not threading.main_thread():
        return None
    if signal.getsignal(signal.SIGTERM) is not signal.SIG_DFL:
        return None
    signal.signal(signal.SIGTERM, _on_sigterm)
    return signal.SIG_DFL


def _restore_sigterm(previous: object) -> None:
    if previous is None or threading.current_thread() is not threading.main_thread():
        return
    if signal.getsignal(signal.SIGTERM) is _on_sigterm:
        signal.signal(signal.SIGTERM, previous)  # type: ignore[arg-type]


class _DeviceAddress:
    """Sends the EEPROM's own instructions at device address 0 and puts the
    chip's address back afterwards, as the library's pattern write does."""

    def __init__(self, lib, address):
        self._lib, self._address = lib, address

    def __enter__(self):
        self._saved = self._lib.GetDevAdd()
        self._lib.SetDevAdd(self._address)

    def __exit__(self, *exc_info):
        self._lib.SetDevAdd(self._saved)
        return False


def _non_negative(value: object, what: str, kind: str = "number") -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{what} is a {kind}, not {type(value).__name__}")
    if not (math.isfinite(value) and value >= 0):
        raise ValueError(f"{what} must be a finite {kind} >= 0, not {value}")
    return float(value)


def _eeprom_range(address, count, count_name):
    address = integer(address, "address")
    count = integer(count, count_name)
    if not 0 <= address < EEPROM_SIZE:
        raise ValueError(f"address must be 0..{EEPROM_SIZE - 1} ({EEPROM_SIZE - 1:#x}), "
                         f"not {address}")
    if not 0 <= count <= EEPROM_SIZE - address:
        raise ValueError(f"{count_name} must be 0..{EEPROM_SIZE - address} from address "
                         f"{address:#06x} (the EEPROM has {EEPROM_SIZE} bytes), not {count}")
    return address, count
