"""Several modules open in one process, each with its own link, driven from
one thread each at the same time; and the link faults named by their own
exception classes."""

import re
import threading
from pathlib import Path

import pytest

import kvr48
from kvr48 import errors, results

HEADER = Path(__file__).resolve().parents[2] / "linkbridge" / "linkbridge.h"


@pytest.fixture
def four_modules(monkeypatch):
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "4")
    opened = kvr48.open_all(simulate=True)
    yield opened
    for module in opened:
        module.close()


def test_every_module_opens_at_once_and_each_thread_drives_its_own(four_modules):
    assert [m.serial for m in four_modules] == ["SIM1", "SIM2", "SIM3", "SIM4"]
    failures = []

    def drive(module, k):
        try:
            for step in range(40):
                value = k * 1000 + step
                module.write("RMV", value)
                assert module.read("RMV") == value, (module.serial, step)
            module.eeprom_write(0x0A00, bytes([k]) * 5)
        except BaseException as failure:  # reported by the main thread
            failures.append(failure)

    threads = [threading.Thread(target=drive, args=(m, k)) for k, m in enumerate(four_modules, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    for k, module in enumerate(four_modules, 1):
        assert module.read("RMV") == k * 1000 + 39
        assert module.eeprom_read(0x0A00, 5) == bytes([k]) * 5


def test_a_module_is_held_by_one_module_object(four_modules):
    with pytest.raises(kvr48.BridgeInUse):
        kvr48.open("SIM2", simulate=True)
    with pytest.raises(kvr48.SeveralModules):
        kvr48.open(simulate=True)
    four_modules[1].close()
    with kvr48.open("sim-2", simulate=True) as again:
        assert again.port == "sim-2"
        assert again.read("RCOM") == 0


def test_each_link_fault_has_its_class_under_link_lost():
    defined = {name: int(value) for name, value in
               re.findall(r"^\s*LINKBRIDGE_LINK_(\w+) = (\d+)", HEADER.read_text(), re.M)}
    assert defined
    for name, value in defined.items():
        assert getattr(results, "LINK_" + name) == value, name
    assert set(errors.FAULT_CLASSES) == set(defined.values()) - {results.LINK_OK}
    for fault, cls in errors.FAULT_CLASSES.items():
        assert issubclass(cls, kvr48.LinkLost) and issubclass(cls, kvr48.LinkError)
        assert errors.lost_error_class(fault) is cls
    assert len(set(errors.FAULT_CLASSES.values())) == len(errors.FAULT_CLASSES)
    assert errors.lost_error_class(None) is kvr48.LinkLost
    assert errors.lost_error_class(results.LINK_OK) is kvr48.LinkLost


def test_the_plugin_offers_every_attached_module(monkeypatch, request):
    if not request.config.pluginmanager.hasplugin("kvr48.pytest_plugin"):
        pytest.skip("run with -p kvr48.pytest_plugin")
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "3")
    opened = request.getfixturevalue("modules")
    assert [m.serial for m in opened] == ["SIM1", "SIM2", "SIM3"]
    assert all(not m.closed for m in opened)
