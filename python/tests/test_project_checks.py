"""compare_eeprom and run_program on the simulated module, with the example
project written by seqtool, as a production line programs its modules."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

import kvr48
from kvr48 import _library

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "eol"
SEQTOOL = os.environ.get("KVR48_SEQTOOL")


@pytest.fixture
def project(tmp_path):
    """The example project, copied, and written into the simulated EEPROM
    file that the `module` fixture of this folder opens."""
    if not SEQTOOL:
        pytest.skip("KVR48_SEQTOOL names no seqtool to program the module with")
    folder = tmp_path / "eol"
    shutil.copytree(EXAMPLE, folder)
    subprocess.run([SEQTOOL, "eeprom", "write", str(folder / "eol.vxj"), "--simulate"],
                   cwd=tmp_path, check=True, capture_output=True)
    shutil.move(tmp_path / "simulated-module.eeprom", tmp_path / "module.eeprom")
    return folder / "eol.vxj"


def test_a_written_project_is_the_same_and_a_changed_one_is_named(project, module):
    assert module.compare_eeprom(project) == {"same": True, "patterns": [], "program": "same",
                                              "first_difference": None}
    image = project.with_suffix(".sdc")
    lines = image.read_text().splitlines()
    lines[1] = "03"  # P2 becomes P3
    image.write_text("\n".join(lines) + "\n")
    result = module.compare_eeprom(str(project))
    assert result["same"] is False and result["program"] == "differs"
    assert result["first_difference"] == {"area": "program", "address": 0x0801, "offset": 1,
                                          "expected": 3, "found": 2}


def test_a_checked_run_passes_and_fails_without_tolerance(project, module):
    run = module.run_program(project, check=True)
    assert (run["end"], run["verdict"], run["reason"]) == ("halt", "pass", None)
    assert [p["pulses"] for p in run["patterns"]] == [-6000]
    exact = module.run_program(project, check=True, tolerance_ms=0, tolerance_percent=0)
    assert exact["verdict"] == "fail"
    assert "0.00 ms allowed" in exact["patterns"][0]["reason"]
    # The module stays usable at its own address afterwards.
    assert module.read("RCUN") == -12000
    assert "verdict" not in module.run_program(project, timeout=30)


def test_bad_projects_and_a_lost_link_raise(project, module, tmp_path, lose_link):
    (tmp_path / "other.vxj").write_text("not a project\n")
    for bad in (tmp_path / "missing.vxj", tmp_path / "other.vxj"):
        with pytest.raises(kvr48.ProjectError, match="missing.vxj|not a KVR48 project"):
            module.compare_eeprom(bad)
        with pytest.raises(kvr48.ProjectError):
            module.run_program(bad, check=True)
    project.with_suffix(".vaz").write_text("HALT\nFOO\n")
    with pytest.raises(kvr48.ProjectError, match="error"):
        module.run_program(project)
    with pytest.raises(ValueError):
        module.run_program(project, check=True, tolerance_ms=-1)

    lose_link(module)  # unplugged under the module
    with pytest.raises(kvr48.LinkLost, match="could not be read"):
        module.compare_eeprom(project)


def test_write_project_gives_what_seqtool_gives_with_its_progress(project, tmp_path, lose_link):
    written = subprocess.run([SEQTOOL, "eeprom", "write", str(project), "--simulate", "--verify"],
                             cwd=tmp_path, check=True, capture_output=True, text=True)
    steps = []
    with kvr48.open(simulate=True, eeprom_file=tmp_path / "fresh.eeprom") as fresh:
        assert not fresh.compare_eeprom(project)["same"]
        result = fresh.write_project(project, progress=lambda *step: steps.append(step))
        assert result == json.loads(written.stdout)
        assert result["result"] == "written" and result["verified"] is True
        assert fresh.compare_eeprom(project)["same"]
        assert fresh.write_project(project, verify=False)["verified"] is False
        total = len(result["patterns_written"]) + 2  # the patterns, the program, the read-back
        assert steps == [(k, total, name) for k, name in enumerate(
            [f"pattern {n}" for n in result["patterns_written"]] + ["program", "verify", ""])]
        with pytest.raises(kvr48.ProjectError):
            fresh.write_project(tmp_path / "missing.vxj")

        lose_link(fresh)  # unplugged under the module
        with pytest.raises(kvr48.LinkLost) as lost:
            fresh.write_project(project)
    first = result["patterns_written"][0]
    assert lost.value.result["result"] == "failed"
    assert lost.value.result["patterns_written"] == []
    assert str(lost.value).startswith("the link to the module failed: ")
    assert f"pattern{'s' if total > 3 else ''} {first}" in str(lost.value)
    assert "and the program not written" in str(lost.value)


def test_progress_runs_in_the_caller_and_can_end_the_write(project, tmp_path):
    with kvr48.open(simulate=True, eeprom_file=tmp_path / "fresh.eeprom") as fresh:
        def impatient(done, total, step):
            with pytest.raises(kvr48.LinkError, match="busy: write_project"):
                fresh.read("RSTS")  # the write holds the module
            if step == "program":
                raise RuntimeError("enough")

        with pytest.raises(RuntimeError, match="enough") as ended:
            fresh.write_project(project, progress=impatient)
        result = ended.value.result
        assert result["result"] == "interrupted" and result["program"] == "not-written"
        assert result["patterns_written"]
        assert fresh.read("RSTS") is not None  # free again
