"""End-of-line test of a KVR48 module: tests on the `module` fixture of the
kvr48 pytest plugin, which opens the module, and stops and closes it after
each test. The first asks the line's two questions about the project in
eol/: does the module hold it, and does it move as planned? None of them
writes the module's EEPROM.

    pytest test_end_of_line.py --kvr48-bridge FT1234AB   # the module on that bridge
    # the simulated module, programmed by seqtool first:
    seqtool eeprom write eol/eol.vxj --simulate          # writes simulated-module.eeprom
    pytest test_end_of_line.py --kvr48-simulate --kvr48-eeprom-file simulated-module.eeprom

(With kvr48 installed by pip the plugin loads by itself; otherwise add
`-p kvr48.pytest_plugin`.) The module's serial number is in each test's
report as the property `kvr48_serial` (`--junitxml report.xml`).
"""

from pathlib import Path

import kvr48

PROJECT = Path(__file__).parent / "eol" / "eol.vxj"
MOVE = {"RFL": 500, "RFH1": 1000, "RUR": 9829, "RDR": 9829, "RMG": 1199, "RMV": 2000}


def test_module_holds_the_project_and_moves_as_planned(module: kvr48.Module) -> None:
    compare = module.compare_eeprom(PROJECT)
    assert compare["same"], f"the module does not hold {PROJECT.name}: {compare}"
    run = module.run_program(PROJECT, check=True)
    assert run["verdict"] == "pass", f"{run.get('reason')}: {run}"


def test_chip_answers_stopped_after_a_reset(module: kvr48.Module) -> None:
    module.command("SRST")
    status = module.fields("RSTS")
    assert status.SCM == 0, f"not stopped after SRST: {status}"


def test_a_move_runs_exactly_its_pulses_both_ways(module: kvr48.Module) -> None:
    for name, value in MOVE.items():
        module.write(name, value)
    start = module.read("RCUN")
    module.write("RMD", MOD=5)                   # positioning, plus direction
    module.command("STAUD1")
    there = module.wait_stopped(timeout=10)
    assert there - start == 2000, f"moved {there - start} pulses of 2000 from {start}"
    module.write("RMD", MOD=5, MDIR=1)           # the same move back
    module.command("STAUD1")
    back = module.wait_stopped(timeout=10)
    assert back == start, f"came back to {back}, not to {start}"
