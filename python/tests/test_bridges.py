"""Listing bridges and opening one by serial or port."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

import kvr48
from kvr48 import _library, results

needs_listing = pytest.mark.skipif(not _library.has("ListBridges"),
                                   reason="the library has no bridge listing of its own")
needs_no_listing = pytest.mark.skipif(_library.has("ListBridges"),
                                      reason="the library lists its bridges itself")


def test_the_simulated_module_lists_its_channel():
    bridges = kvr48.list_bridges(simulate=True)
    assert any(b.description == "Dual RS232 A" and not b.in_use for b in bridges), bridges


def test_listing_the_other_source_while_a_module_is_open_is_refused(module):
    with pytest.raises(kvr48.LinkError, match="close it"):
        kvr48.list_bridges(simulate=False)
    assert module.read("RCOM") == 0  # the open link was left alone
    with pytest.raises(TypeError):
        kvr48.list_bridges(simulate="yes")


@needs_no_listing
def test_without_the_listing_the_open_channel_is_listed_and_selection_is_refused(module):
    assert kvr48.list_bridges(simulate=True) == [kvr48.Bridge("Dual RS232 A", "", "", False)]
    assert module.read("RCOM") == 0  # listing did not reopen the link
    module.close()
    with pytest.raises(kvr48.LinkError, match="needs a newer liblinkbridge"):
        kvr48.open("SIM1", simulate=True)


@needs_listing
def test_several_simulated_modules_are_listed_and_opened_by_serial_or_port(monkeypatch):
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "3")
    bridges = kvr48.list_bridges(simulate=True)
    assert [(b.serial, b.port) for b in bridges] == \
        [("SIM1", "sim-1"), ("SIM2", "sim-2"), ("SIM3", "sim-3")]
    assert {b.description for b in bridges} == {"Dual RS232 A"}
    for selector in ("SIM2", "sim-3"):
        with kvr48.open(selector, simulate=True) as module:
            assert module.read("RCOM") == 0
    with kvr48.open("SIM2", simulate=True) as module:
        # Listing leaves the open link alone; this program's own is not "in use".
        assert [b.in_use for b in kvr48.list_bridges(simulate=True)] == [False] * 3
        assert module.read("RCOM") == 0
    with pytest.raises(kvr48.LinkError, match="NOPE"):
        kvr48.open("NOPE", simulate=True)


@needs_listing
def test_a_module_another_process_holds_is_in_use(monkeypatch, eeprom_file):
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "2")
    other = ("import kvr48, sys\n"
             "try:\n    kvr48.open('SIM1', simulate=True, eeprom_file=sys.argv[1])\n"
             "except kvr48.LinkError as e:\n    print(e)")
    with kvr48.open("SIM1", simulate=True, eeprom_file=eeprom_file):
        result = subprocess.run([sys.executable, "-c", other, str(eeprom_file)],
                                capture_output=True, text=True, timeout=60)
    assert "in use" in result.stdout, result.stdout + result.stderr


def test_the_named_results_are_those_of_the_library_header():
    header = Path(__file__).resolve().parents[2] / "linkbridge" / "linkbridge.h"
    defined = {name: int(value) for name, value in
               re.findall(r"^#define LINKBRIDGE_(\w+) \(?(-?\d+)\)?", header.read_text(), re.M)}
    for name in ("OPENED", "NOT_OPENED", "NO_BRIDGE", "IN_USE", "LIST_FAILED"):
        assert getattr(results, name) == defined[name], name
