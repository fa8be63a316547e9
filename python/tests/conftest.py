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
