"""An open KVR48 module: its chip registers, commands and serial EEPROM."""

import ctypes
import math
import os
import time
import weakref

from . import _library
from . import bridges
from .errors import ChipNotFound, LinkError, LinkLost, NoAnswer
from .results import IN_USE, NO_BRIDGE, NOT_OPENED, OPENED
from .tables import command_code, integer, register, register_map

EEPROM_SIZE = 4096      #: bytes of the module's serial EEPROM
EEPROM_PAGE_SIZE = 32   #: one write never crosses a page
CPU_VERSION_ADDRESS = 0x0910
_READ_PIECE = 61        # the most one EEPROM read frame carries
_PRESENT_CHIP_STATUS = 0x70
_SCM_SHIFT, _SCM_MASK = 24, 0xF  # RSTS bits 24-27: operation status, 0 = stopped
_POLL_INTERVAL = 0.005

_open_module = None  # weak reference to the one open Module of this process


def _current():
    return _open_module() if _open_module is not None else None


def list_bridges(simulate=False):
    """The USB bridge channels that :func:`open` can select, as a list of
    :class:`Bridge`.

    ``simulate=True`` lists the simulated module's bridges (several when
    ``LINKBRIDGE_SIM_MODULES`` asks for them). A library without its own
    listing reports at most the one channel "Dual RS232 A".
    """
    if not isinstance(simulate, bool):
        raise TypeError("simulate is True or False")
    with _library.LOCK:
        module = _current()
        if module is not None:
            if module.simulated != simulate:
                raise LinkError("an open module uses the "
                                + ("simulated module" if module.simulated else "USB bridge")
                                + "; close it before listing the other")
            return bridges.listed_bridges(assume_open=True)
        bridges.select_source(simulate)
        return bridges.listed_bridges()


def _path_argument(value, what):
    """``value`` (str or path-like) as bytes for the library, checked."""
    if not isinstance(value, (str, os.PathLike)):
        raise TypeError(f"{what} is a str or a path, not {type(value).__name__}")
    encoded = os.fsencode(value)
    if not encoded or b"\0" in encoded:
        raise ValueError(f"{what} must be a non-empty text without NUL characters")
    return encoded


def open(bridge=None, *, simulate=False, address=1, eeprom_file=None):  # noqa: A001
    """Opens the link to a module and returns it as a :class:`Module`.

    ``bridge``: ``None`` opens the channel "Dual RS232 A"; otherwise a
    bridge's serial number or port path, as ``seqtool --bridge`` takes it.
    ``simulate=True`` uses the built-in simulated module, its chip at
    ``address`` and its EEPROM kept in ``eeprom_file`` (in memory when
    ``None``). ``address`` is the chip's device address, 0..3 (1..3 simulated).

    The chip must answer at ``address``; ChipNotFound otherwise. A bridge
    that cannot be opened raises BridgeNotFound, BridgeInUse, BridgeOpenFailed
    or NoAnswer (all LinkError). One module is open per process at a time: close
    it (or leave its ``with`` block) before opening another. Use it as a
    context manager so the link is closed whatever happens::

        with kvr48.open(simulate=True) as module:
            print(module.read("RSTS"))
    """
    if not isinstance(simulate, bool):
        raise TypeError("simulate is True or False")
    address = integer(address, "address")
    lowest = 1 if simulate else 0
    if not lowest <= address <= 3:
        raise ValueError(f"address must be {lowest}..3, not {address}")
    selector = None if bridge is None else _path_argument(bridge, "bridge")
    eeprom = None
    if eeprom_file is not None:
        if not simulate:
            raise ValueError("eeprom_file goes with simulate=True")
        eeprom = _path_argument(eeprom_file, "eeprom_file")

    with _library.LOCK:
        current = _current()
        if current is not None:
            raise LinkError(f"{current!r} is still open; the library drives one link at a time, "
                            "close it first")
        lib = _library.library()
        if selector is not None:
            select = _library.require("InitUsbBySelector", "opening a bridge by serial or port")
        bridges.select_source(simulate, address, eeprom)
        if selector is None:
            result = lib.InitUsb(bridges.CHANNEL_DESCRIPTION.encode())
            failures = {NO_BRIDGE: "no USB bridge is listed",
                        NOT_OPENED: f'the bridge "{bridges.CHANNEL_DESCRIPTION}" could not be opened'}
        else:
            result = select(selector)
            failures = {NO_BRIDGE: f"no bridge has the serial or port {os.fsdecode(selector)!r}",
                        IN_USE: f"the bridge {os.fsdecode(selector)!r} is in use",
                        NOT_OPENED: f"the bridge {os.fsdecode(selector)!r} could not be opened"}
        if result != OPENED:
            raise _library.open_error(result, failures.get(result, f"opening failed ({result})"))
        module = Module(address, simulate, os.fsdecode(selector) if selector else None)
        try:
            module._check_chip()
        except BaseException:
            module.close()
            raise
        return module


class Module:
    """An open link to one KVR48 module; made by :func:`kvr48.open`.

    Register values are unsigned (a four-byte register reads 0..0xFFFFFFFF).
    Every failure of the link raises :class:`LinkError` (:class:`LinkLost`
    for a link that went away); the module stays open, so a caller may retry
    or close it.
    """

    def __init__(self, address, simulated, bridge):
        global _open_module
        self._address = address
        self._simulated = simulated
        self._bridge = bridge
        self._open = True
        self._values = (ctypes.c_int * (len(register_map()) + 1))()
        self._lib = _library.library()
        _open_module = weakref.ref(self)

    def __repr__(self):
        where = "simulated module" if self._simulated else f"bridge {self._bridge or 'Dual RS232 A'}"
        state = "open" if self._open else "closed"
        return f"<kvr48.Module {where}, chip at address {self._address}, {state}>"

    @property
    def address(self):
        """The chip's device address, 0..3."""
        return self._address

    @property
    def simulated(self):
        """True on the built-in simulated module."""
        return self._simulated

    @property
    def closed(self):
        """True after :meth:`close`."""
        return not self._open

    def close(self):
        """Closes the link. Closing twice does nothing."""
        global _open_module
        with _library.LOCK:
            if not self._open:
                return
            self._open = False
            if _current() is self:
                _open_module = None
            self._lib.CloseUsb()

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:  # the interpreter may be shutting down
            pass

    def _ensure_open(self):
        if not self._open:
            raise LinkError("the module is closed")

    def _check_chip(self):
        lib = self._lib
        lib.SetDevAdd(self._address)
        lib.NoCsClk()
        lib.SetWEN(1)
        unsent = ctypes.c_int(0)
        status = lib.SpiStatusRead(ctypes.byref(unsent))
        if unsent.value != 0:
            raise NoAnswer(_library.reason("the bridge opened but does not answer"),
                           code=unsent.value, bridge=self._bridge)
        if status != _PRESENT_CHIP_STATUS:
            raise ChipNotFound(f"no HXM5847 answers at device address {self._address} "
                               f"(status {status:#04x}, a present chip answers 0x70)",
                               status=status, bridge=self._bridge)

    # Registers

    def _read_all(self):
        self._ensure_open()
        lib = self._lib
        result = lib.NoCsClk() or lib.AllRegRead(self._values)
        if result != 0:
            raise self._lost("the registers could not be read (no answer from the module)",
                             result)
        return self._values

    def read(self, name):
        """The value of register ``name`` ("RCUN"), read from the chip now.

        KeyError names the valid registers when ``name`` is none of them.
        """
        entry = register(name)
        with _library.LOCK:
            value = self._read_all()[entry.index]
        return value & entry.max_value

    def registers(self):
        """All twenty registers, read in one go: a dict of name to value."""
        registers = register_map()
        with _library.LOCK:
            values = self._read_all()
            return {entry.name: values[entry.index] & entry.max_value for entry in registers}

    def write(self, name, value):
        """Writes ``value`` into register ``name``.

        ValueError when it does not fit the register's width (nothing is cut
        off), TypeError when it is not an integer. Writing RCOM starts that
        command; :meth:`command` says so more plainly.
        """
        entry = register(name)
        value = integer(value, f"register {entry.name}")
        if not 0 <= value <= entry.max_value:
            raise ValueError(f"{value} does not fit {entry.name}: {entry.width} byte(s) hold "
                             f"0..{entry.max_value} ({entry.max_value:#x})")
        data = value.to_bytes(entry.width, "big") + bytes(4 - entry.width)
        with _library.LOCK:
            self._ensure_open()
            lib = self._lib
            result = lib.NoCsClk() or lib.SetRegVal(entry.address, entry.width + 2, *data)
            if result != 0:
                raise self._lost(f"{entry.name} could not be written", result)

    def command(self, name_or_code):
        """Starts a chip command, by name ("STAUD1") or by its code (0x43).

        KeyError names the valid commands for an unknown name; ValueError for
        a code that is no command.
        """
        code = command_code(name_or_code)
        with _library.LOCK:
            self._ensure_open()
            result = self._lib.SetComVal(code)
            if result != 0:
                raise self._lost(f"command {code:#04x} could not be sent", result)

    def wait_stopped(self, timeout=10.0):
        """Waits until the chip reports that it stopped (RSTS operation status
        0) and returns the position counter RCUN.

        Raises TimeoutError, whose ``status`` attribute holds the last RSTS,
        when the chip still runs after ``timeout`` seconds.
        """
        if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
            raise TypeError(f"timeout is a number of seconds, not {type(timeout).__name__}")
        if not (math.isfinite(timeout) and timeout >= 0):
            raise ValueError(f"timeout must be a finite number of seconds >= 0, not {timeout}")
        rsts, rcun = register("RSTS"), register("RCUN")
        deadline = time.monotonic() + timeout
        while True:
            with _library.LOCK:
                values = self._read_all()
                status = values[rsts.index] & rsts.max_value
                count = values[rcun.index] & rcun.max_value
            if (status >> _SCM_SHIFT) & _SCM_MASK == 0:
                return count
            if time.monotonic() >= deadline:
                error = TimeoutError(f"the chip still runs after {timeout} s "
                                     f"(RSTS {status:#010x}, RCUN {count})")
                error.status = status
                raise error
            time.sleep(_POLL_INTERVAL)

    # Serial EEPROM

    @property
    def cpu_version(self):
        """The module controller's version byte, from the EEPROM."""
        return self.eeprom_read(CPU_VERSION_ADDRESS, 1)[0]

    def eeprom_read(self, address, count):
        """``count`` bytes of the EEPROM from ``address``, as bytes."""
        address, count = _eeprom_range(address, count, "count")
        out = bytearray()
        piece_buffer = (ctypes.c_ubyte * _READ_PIECE)()
        with _library.LOCK:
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

    def eeprom_write(self, address, data):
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
        with _library.LOCK:
            self._ensure_open()
            write = _library.require("WriteToRom", "eeprom_write")
            done = 0
            while done < count:
                at = address + done
                piece = min(EEPROM_PAGE_SIZE - at % EEPROM_PAGE_SIZE, count - done)
                chunk = (ctypes.c_ubyte * piece).from_buffer_copy(data, done)
                result = write(at, chunk, piece)
                if result != 0:
                    what = {-2: "the EEPROM did not confirm the write enable",
                            -3: "the page did not go out whole or its write cycle did not end"}
                    kind = {-2: NoAnswer, -3: LinkLost}.get(result, LinkError)
                    raise kind(_library.reason(f"the EEPROM could not be written at "
                                               f"{at:#06x}: "
                                               + what.get(result, f"result {result}")),
                               code=result, bridge=self._bridge)
                done += piece

    def _lost(self, text, result):
        """LinkLost for a frame call of the open link that returned ``result``."""
        return LinkLost(_library.reason(text), code=result, bridge=self._bridge)

    def _eeprom_address(self):
        return _DeviceAddress(self._lib, 0)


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
