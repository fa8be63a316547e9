"""Ctrl+C and SIGTERM while a script drives the module: a run ends at once
with its result so far, a `with` block and the pytest fixture stop the chip
with the command seqtool sends, and the process ends as the signal says."""

import os
import shutil
import signal
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import kvr48

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "eol"


@pytest.fixture
def endless_project(tmp_path):
    """The example project with a program that never halts."""
    folder = tmp_path / "eol"
    shutil.copytree(EXAMPLE, folder)
    (folder / "eol.vaz").write_text("        EX_ON\n:L\n        P2\n        JMP L\n")
    return folder / "eol.vxj"


def test_ctrl_c_ends_a_run_at_once_with_its_result_so_far(module, endless_project):
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(kvr48.Interrupted) as raised:
            module.run_program(endless_project, check=True, timeout=120)
    finally:
        timer.cancel()
    result = raised.value.result
    assert isinstance(raised.value, KeyboardInterrupt)
    assert result["end"] == "interrupted" and result["verdict"] == "fail", result
    assert result["patterns"] and result["duration_ms"] < 120_000
    assert module.fields("RSTS").SCM == 0  # stopped, not moving on
    # The next run is not interrupted by the earlier request.
    (endless_project.with_suffix(".vaz")).write_text("        HALT\n")
    assert module.run_program(endless_project)["end"] == "halt"


def _started(process):
    line = process.stdout.readline()
    assert line.strip() == "moving", (line, process.stderr.read())


BENCH_SCRIPT = """\
import logging, time
import kvr48
logging.basicConfig(level=logging.WARNING)
with kvr48.open(simulate=True) as module:
    for name, value in [("RFL", 100), ("RMG", 1199), ("RMV", 100000), ("RMD", 0x0085)]:
        module.write(name, value)
    module.command("STAFL")  # 1000 s at 100 pps
    print("moving", flush=True)
    time.sleep(60)
"""

PYTEST_BENCH = """\
import time


def test_long_move(module):
    stop = module.stop_at_once

    def stop_and_mark():
        stop()
        open(MARKER, "w").write("stopped")

    module.stop_at_once = stop_and_mark
    for name, value in [("RFL", 100), ("RMG", 1199), ("RMV", 100000), ("RMD", 0x0085)]:
        module.write(name, value)
    module.command("STAFL")  # 1000 s at 100 pps
    print("moving", flush=True)
    time.sleep(60)


def test_never_reached(module):
    pass
"""


def test_sigterm_leaves_a_with_block_with_the_chip_stopped(tmp_path):
    script = tmp_path / "bench.py"
    script.write_text(BENCH_SCRIPT)
    process = subprocess.Popen([sys.executable, str(script)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        _started(process)
        process.send_signal(signal.SIGTERM)
        _, err = process.communicate(timeout=30)
    finally:
        process.kill()
    assert process.returncode == 143, err
    assert f"the block ended by SystemExit: the chip was sent {kvr48.INTERRUPT_STOP_COMMAND}" in err


def test_sigterm_ends_a_pytest_bench_with_the_module_stopped(tmp_path):
    marker = tmp_path / "stopped"
    bench = tmp_path / "test_bench.py"
    bench.write_text(f"MARKER = {str(marker)!r}\n" + PYTEST_BENCH)
    process = subprocess.Popen([sys.executable, "-m", "pytest", "-q", "-s", "-p", "no:cacheprovider",
                                "-p", "kvr48.pytest_plugin", "--kvr48-simulate", str(bench)],
                               cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        while True:  # pytest's header first
            line = process.stdout.readline()
            assert line, process.stderr.read()
            if "moving" in line:
                break
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=30)
    finally:
        process.kill()
    assert process.returncode == 143, out + err
    assert marker.read_text() == "stopped"
    assert "terminated by SIGTERM" in out + err
    assert "passed" not in out
