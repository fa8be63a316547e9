"""End-of-line test of a KVR48 module: tests on the `module` fixture of the
kvr48 pytest plugin, which opens the module, and stops and closes it after
each test. The first asks the line's two questions about the project in
eol/: does the module hold it, and does it move as planned?

    pytest test_end_of_line.py --kvr48-bridge FT1234AB   # the module on that bridge
    # the simulated module, programmed by seqtool first:
    seqtool eeprom write eol/eol.vxj --simulate          # writes simulated-module.eeprom
    pytest test_end_of_line.py --kvr48-simulate --kvr48-eeprom-file simulated-module.eeprom

(With kvr48 installed by pip the plugin loads by itself; otherwise add
`-p kvr48.pytest_plugin`.)
"""

from pathlib import Path

PROJECT = Path(__file__).parent / "eol" / "eol.vxj"
MOVE = {"RFL": 500, "RFH1": 1000, "RUR": 9829, "RDR": 9829, "RMG": 1199, "RMV": 2000}


def test_module_holds_the_project_and_moves_as_planned(module):
    assert module.compare_eeprom(PROJECT)["same"]
    run = module.run_program(PROJECT, check=True)
    assert run["verdict"] == "pass", run


def test_chip_answers_stopped_after_a_reset(module):
    module.command("SRST")
    assert module.fields("RSTS").SCM == 0  # stopped


def test_a_move_runs_exactly_its_pulses_both_ways(module):
    for name, value in MOVE.items():
        module.write(name, value)
    start = module.read("RCUN")
    module.write("RMD", MOD=5)                   # positioning, plus direction
    module.command("STAUD1")
    assert module.wait_stopped(timeout=10) - start == 2000
    module.write("RMD", MOD=5, MDIR=1)           # the same move back
    module.command("STAUD1")
    assert module.wait_stopped(timeout=10) == start


def test_eeprom_keeps_a_page(module):
    page = bytes(range(32))
    saved = module.eeprom_read(0x0F00, 32)
    module.eeprom_write(0x0F00, page)
    try:
        assert module.eeprom_read(0x0F00, 32) == page
    finally:
        module.eeprom_write(0x0F00, saved)
