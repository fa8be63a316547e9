"""The pytest plugin as a bench sees it, each bench run by its own pytest:
refusals once and in the plugin's own options, the module's serial in the
report, and seqtool and the package giving the same version."""

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pytest

import kvr48

BENCH = """\
def test_one(module):
    assert module.read("RCOM") == 0


def test_two(module):
    assert module.read("RCOM") == 0
"""


def _bench(tmp_path, *options, modules=None):
    (tmp_path / "test_bench.py").write_text(BENCH)
    env = dict(os.environ)
    env.pop("LINKBRIDGE_SIM_MODULES", None)
    if modules:
        env["LINKBRIDGE_SIM_MODULES"] = str(modules)
    return subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           "-p", "kvr48.pytest_plugin", "test_bench.py", *options],
                          cwd=tmp_path, env=env, capture_output=True, text=True, timeout=120)


def test_a_file_without_the_simulated_module_is_refused_once(tmp_path):
    run = _bench(tmp_path, "--kvr48-eeprom-file", "module.eeprom")
    assert run.returncode == pytest.ExitCode.USAGE_ERROR, run.stdout + run.stderr
    assert (run.stdout + run.stderr).count("--kvr48-eeprom-file goes with --kvr48-simulate") == 1


def test_several_modules_are_named_as_the_plugin_takes_them(tmp_path):
    run = _bench(tmp_path, "--kvr48-simulate", modules=2)
    assert run.returncode == pytest.ExitCode.TESTS_FAILED, run.stdout + run.stderr
    assert "name the one under test: --kvr48-bridge SIM1, --kvr48-bridge SIM2" in run.stdout
    assert "kvr48.open(bridge)" not in run.stdout


def test_the_module_serial_is_in_each_test_report(tmp_path):
    run = _bench(tmp_path, "--kvr48-simulate", "--kvr48-bridge", "SIM2",
                 "--junitxml", str(tmp_path / "report.xml"), modules=2)
    assert run.returncode == 0, run.stdout + run.stderr
    cases = ElementTree.parse(tmp_path / "report.xml").getroot().iter("testcase")
    serials = [{p.get("name"): p.get("value") for p in case.iter("property")} for case in cases]
    assert serials == [{"kvr48_serial": "SIM2"}] * 2


def test_seqtool_and_the_package_give_the_same_version():
    seqtool = os.environ.get("KVR48_SEQTOOL")
    if not seqtool:
        pytest.skip("KVR48_SEQTOOL names no seqtool")
    out = subprocess.run([seqtool, "--version"], capture_output=True, text=True, check=True).stdout
    assert out.split()[:2] == ["seqtool", kvr48.__version__], out


def test_a_failing_end_of_line_check_says_what_it_found(tmp_path):
    example = os.path.join(os.path.dirname(__file__), os.pardir, "examples", "test_end_of_line.py")
    run = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                          "-p", "kvr48.pytest_plugin", os.path.abspath(example), "--kvr48-simulate",
                          "-k", "holds_the_project"],  # an erased module holds nothing
                         cwd=tmp_path, capture_output=True, text=True, timeout=120)
    assert run.returncode == pytest.ExitCode.TESTS_FAILED, run.stdout + run.stderr
    assert "the module does not hold eol.vxj: {'same': False" in run.stdout
    assert "'program': 'missing'" in run.stdout
