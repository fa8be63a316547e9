"""The chip's register map and command table, as liblinkbridge describes them.

Nothing here is written down twice: names, addresses, widths and codes are
read from the library on first use.
"""

import ctypes
from dataclasses import dataclass

from . import _library
from .errors import LinkError


@dataclass(frozen=True)
class Register:
    """One chip register: ``index`` 1..20 (the all-register read's order),
    ``name`` ("RMV"), ``address`` of its first byte and ``width`` in bytes."""

    index: int
    name: str
    address: int
    width: int

    @property
    def max_value(self):
        """The largest value the register holds (its bytes all 0xFF)."""
        return (1 << (8 * self.width)) - 1


_registers = None
_commands = None


def register_map():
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
                found.append(Register(index, name.value.decode("ascii"), address.value,
                                      width.value))
                index += 1
            if not found:
                raise LinkError("the library describes no register")
            _registers = tuple(found)
        return _registers


def command_table():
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


def register(name):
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


def command_code(name_or_code):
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


def integer(value, what):
    """``value`` as a Python int; TypeError for anything that is not an
    integer (floats and bools included: nothing is rounded or guessed)."""
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{what} takes an integer, not {type(value).__name__} {value!r}")
    return value.__index__()
