"""End-of-line test of a KVR48 module, for pytest.

    pytest test_end_of_line.py --serial FT1234AB   # the module on that bridge
    pytest test_end_of_line.py                     # the simulated module

The option --serial is declared in conftest.py beside this file.
"""

import pytest

import kvr48


@pytest.fixture
def module(request, tmp_path):
    serial = request.config.getoption("--serial")
    if serial:
        opened = kvr48.open(serial)
    else:
        opened = kvr48.open(simulate=True, eeprom_file=tmp_path / "module.eeprom")
    with opened:
        yield opened


def test_chip_answers_with_its_reset_values(module):
    module.command("SRST")
    assert module.read("RSTS") >> 24 & 0xF == 0  # stopped


def test_a_move_runs_exactly_its_pulses(module):
    module.command("SRST")
    for name, value in [("RFL", 500), ("RFH1", 1000), ("RUR", 9829), ("RDR", 9829),
                        ("RMG", 1199), ("RMV", 2000), ("RMD", 0x0085)]:
        module.write(name, value)
    start = module.read("RCUN")
    module.command("STAUD1")
    assert module.wait_stopped(timeout=10) - start == 2000


def test_eeprom_keeps_a_page(module):
    page = bytes(range(32))
    saved = module.eeprom_read(0x0F00, 32)
    module.eeprom_write(0x0F00, page)
    try:
        assert module.eeprom_read(0x0F00, 32) == page
    finally:
        module.eeprom_write(0x0F00, saved)
