"""The chip's register map, bit fields and command table, as liblinkbridge
describes them.

Nothing here is written down twice: names, addresses, widths, which
registers are read-only or signed, the bit fields and the command codes are
read from the library on first use.
"""

from __future__ import annotations

import ctypes
from collections.abc import Iterator, Mapping
from dataclasses import dataclass
from dataclasses import field as dataclass_field
from typing import SupportsIndex

from . import _library
from .errors import LinkError


@dataclass(frozen=True)
class Field:
    """One bit field of a register: ``name`` ("MDIR"), its least significant
    bit ``first_bit`` and ``width`` in bits."""

    name: str
    first_bit: int
    width: int

    @property
    def max_value(self) -> int:
        """The largest value the field holds."""
        return (1 << self.width) - 1

    @property
    def mask(self) -> int:
        """The field's bits in the register."""
        return self.max_value << self.first_bit

    def extract(self, register_value: int) -> int:
        """The field's value in a register value."""
        return (register_value >> self.first_bit) & self.max_value


@dataclass(frozen=True)
class Register:
    """One chip register: ``index`` 1..20 (the all-register read's order),
    ``name`` ("RMV"), ``address`` of its first byte, ``width`` in bytes,
    ``read_only`` (a write does not reach it: RSTS alone), ``signed``
    (a two's complement number: the counters RCUN and RDWC) and its named bit
    ``fields`` (RENV1, RENV2, RMD, RSTS, RIST, RIOP; empty for the others)."""

    index: int
    name: str
    address: int
    width: int
    read_only: bool = False
    signed: bool = False
    fields: tuple[Field, ...] = dataclass_field(default=(), repr=False)

    @property
    def max_value(self) -> int:
        """The largest value the register's bytes hold (all 0xFF)."""
        return (1 << (8 * self.width)) - 1

    @property
    def min_value(self) -> int:
        """The smallest value it reads as: 0, or the most negative one of a
        signed register."""
        return -(1 << (8 * self.width - 1)) if self.signed else 0

    def value_of(self, raw: int) -> int:
        """The register's number from its bytes as an unsigned number
        (``raw``): 0xFFFFF830 in RCUN is -2000, in RMV 4294965296."""
        raw &= self.max_value
        if self.signed and raw > self.max_value >> 1:
            return raw - (1 << (8 * self.width))
        return raw

    def raw_of(self, value: int) -> int:
        """The register's bytes as an unsigned number for ``value``; ValueError
        when it does not fit (a signed register takes its negative values and
        the unsigned form of its bytes)."""
        if not self.min_value <= value <= self.max_value:
            kind = "signed " if self.signed else ""
            raise ValueError(f"{value} does not fit {self.name}: its {self.width} byte(s) hold "
                             f"{kind}{self.min_value}..{self.max_value} ({self.max_value:#x})")
        return value & self.max_value

    def field(self, name: str) -> Field:
        """The field called ``name`` (any case); KeyError naming the valid
        ones otherwise."""
        wanted = name.strip().upper() if isinstance(name, str) else name
        for entry in self.fields:
            if entry.name == wanted:
                return entry
        if not self.fields:
            raise KeyError(f"{self.name} has no named bit fields; the registers with fields are "
                           + ", ".join(r.name for r in register_map() if r.fields))
        raise KeyError(f"{self.name} has no field {name!r}; its fields are "
                       + ", ".join(f.name for f in self.fields))


class FieldValues(Mapping[str, int]):
    """A register value seen field by field, read-only: ``values["MDIR"]`` or
    ``values.MDIR``, in bit order when iterated; ``value`` is the whole
    register (its bytes as an unsigned number)."""

    __slots__ = ("_register", "_value")

    def __init__(self, register_entry: Register, value: int):
        self._register = register_entry
        self._value = value & register_entry.max_value

    @property
    def register(self) -> Register:
        return self._register

    @property
    def value(self) -> int:
        return self._value

    def __getitem__(self, name: str) -> int:
        return self._register.field(name).extract(self._value)

    def __getattr__(self, name: str) -> int:
        try:
            return self[name]
        except KeyError as error:
            raise AttributeError(str(error)) from None

    def __iter__(self) -> Iterator[str]:
        return (f.name for f in self._register.fields)

    def __len__(self) -> int:
        return len(self._register.fields)

    def __eq__(self, other: object) -> bool:
        if isinstance(other, FieldValues):
            return (self._register.name, self._value) == (other._register.name, other._value)
        return Mapping.__eq__(self, other)

    def __hash__(self) -> int:
        return hash((self._register.name, self._value))

    def __repr__(self) -> str:
        digits = 2 * self._register.width
        shown = ", ".join(f"{f.name}={f.extract(self._value)}" for f in self._register.fields)
        return f"<{self._register.name} {self._value:0{digits}X} h: {shown}>"


_registers: tuple[Register, ...] | None = None
_commands: dict[str, int] | None = None


def _fields_of(index: int) -> tuple[Field, ...]:
    if not _library.has("GetFieldCount"):
        return ()
    lib = _library.library()
    count = lib.GetFieldCount(index)
    found = []
    for position in range(max(0, min(count, 32))):
        name, first, width = ctypes.c_char_p(), ctypes.c_int(), ctypes.c_int()
        if lib.GetFieldInfo(index, position, ctypes.byref(name), ctypes.byref(first),
                            ctypes.byref(width)) != 0 or not name.value \
                or not 1 <= width.value <= 32 or not 0 <= first.value <= 32 - width.value:
            raise LinkError(f"the library describes field {position} of register {index} wrongly")
        found.append(Field(name.value.decode("ascii"), first.value, width.value))
    return tuple(found)


def _traits_of(index: int) -> tuple[bool, bool]:
    if not _library.has("GetRegisterTraits"):
        return False, False
    read_only, signed = ctypes.c_int(), ctypes.c_int()
    if _library.library().GetRegisterTraits(index, ctypes.byref(read_only),
                                            ctypes.byref(signed)) != 0:
        raise LinkError(f"the library describes register {index} wrongly")
    return bool(read_only.value), bool(signed.value)


def register_map() -> tuple[Register, ...]:
    """All twenty registers, in index order, as a tuple of :class:`Register`."""
    global _registers
    with _library.LOCK:
        if _registers is None:
            describe = _library.require("GetRegisterInfo", "the register map")
            found = []
            index = 1
            while True:
                name, address, width = ctypes.c_char_p(), ctypes.c_int(), ctypes.c_int()
                if describe(index, ctypes.byref(name), ctypes.byref(address),
                            ctypes.byref(width)) != 0:
                    break
                if not name.value or not 1 <= width.value <= 4 or index > 255:
                    raise LinkError(f"the library describes register {index} wrongly")
                read_only, signed = _traits_of(index)
                found.append(Register(index, name.value.decode("ascii"), address.value,
                                      width.value, read_only, signed, _fields_of(index)))
                index += 1
            if not found:
                raise LinkError("the library describes no register")
            _registers = tuple(found)
        return _registers


def command_table() -> dict[str, int]:
    """The chip commands: a dict of name to the code written into RCOM, in the
    command window's order."""
    global _commands
    with _library.LOCK:
        if _commands is None:
            count = _library.require("GetCommandCount", "the command table")()
            describe = _library.require("GetCommandInfo", "the command table")
            found = {}
            for position in range(max(0, min(count, 256))):
                name, code = ctypes.c_char_p(), ctypes.c_int()
                if describe(position, ctypes.byref(name), ctypes.byref(code)) != 0 \
                        or not name.value or not 0 <= code.value <= 0xFF:
                    raise LinkError(f"the library describes command {position} wrongly")
                found[name.value.decode("ascii")] = code.value
            _commands = found
        return dict(_commands)


def register(name: str) -> Register:
    """The :class:`Register` called ``name`` (any case); KeyError naming the
    valid names otherwise."""
    if not isinstance(name, str):
        raise TypeError(f"a register name is a str, not {type(name).__name__}")
    wanted = name.strip().upper()
    for entry in register_map():
        if entry.name == wanted:
            return entry
    valid = ", ".join(entry.name for entry in register_map())
    raise KeyError(f"no register named {name!r}; the registers are {valid}")


def decode(name: str, value: int) -> FieldValues:
    """``value`` of register ``name`` seen field by field (a read-only
    :class:`FieldValues`); KeyError for a register without named fields."""
    entry = register(name)
    if not entry.fields:
        entry.field("")  # KeyError naming the registers that have fields
    return FieldValues(entry, entry.raw_of(integer(value, f"register {entry.name}")))


def compose(name: str, value: int = 0, /, **fields: int) -> int:
    """A value of register ``name``: ``value`` (0 when not given: the bits no
    field names stay 0) with each named field replaced, e.g.
    ``compose("RMD", MOD=5, MDIR=1)``. KeyError for an unknown field,
    ValueError for a field value outside 0..2**width-1, TypeError for a
    non-integer."""
    entry = register(name)
    raw = entry.raw_of(integer(value, f"register {entry.name}"))
    for field_name, field_value in fields.items():
        part = entry.field(field_name)
        field_value = integer(field_value, f"field {entry.name}.{part.name}")
        if not 0 <= field_value <= part.max_value:
            raise ValueError(f"{field_value} does not fit {entry.name}.{part.name}: its "
                             f"{part.width} bit(s) hold 0..{part.max_value}")
        raw = (raw & ~part.mask) | (field_value << part.first_bit)
    return raw


def command_code(name_or_code: str | SupportsIndex) -> int:
    """The RCOM code of a command name (any case) or of a code in the table.

    KeyError naming the valid commands for an unknown name, ValueError for a
    code that is no command.
    """
    commands = command_table()
    if isinstance(name_or_code, str):
        code = commands.get(name_or_code.strip().upper())
        if code is None:
            raise KeyError(f"no command named {name_or_code!r}; the commands are "
                           + ", ".join(commands))
        return code
    code = integer(name_or_code, "a command")
    if code not in commands.values():
        raise ValueError(f"{code:#x} is no command code; the commands are "
                         + ", ".join(f"{n} {c:#04x}" for n, c in commands.items()))
    return code


def integer(value: object, what: str) -> int:
    """``value`` as a Python int; TypeError for anything that is not an
    integer (floats and bools included: nothing is rounded or guessed)."""
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{what} takes an integer, not {type(value).__name__} {value!r}")
    return value.__index__()  # type: ignore[attr-defined]
