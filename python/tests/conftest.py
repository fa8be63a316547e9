"""Fixtures: a simulated module whose EEPROM lives in the test's own folder."""

import pytest

import kvr48


@pytest.fixture
def eeprom_file(tmp_path):
    return tmp_path / "module.eeprom"


@pytest.fixture
def module(eeprom_file):
    with kvr48.open(simulate=True, eeprom_file=eeprom_file) as opened:
        yield opened


@pytest.fixture
def lose_link():
    """Closes a module's link under it, as an unplugged bridge would end it:
    the link is lent to the library's functions without a handle on this
    thread and closed there, the module object still holding it."""
    from kvr48 import _library

    def lose(module):
        lib = _library.library()
        handle = module._lib.handle
        if handle is None:
            lib.CloseUsb()
            return
        lib.LinkBridgeMakeCurrent(handle)
        lib.CloseUsb()
        lib.LinkBridgeMakeCurrent(None)
    return lose
