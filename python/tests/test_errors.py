"""The library's result and failure codes reach Python as one LinkError
subclass per kind of failure, with the library's reason said once."""

import re
from pathlib import Path

import pytest

import kvr48
from kvr48 import _library, errors, results

HEADER = Path(__file__).resolve().parents[2] / "linkbridge" / "linkbridge.h"


def test_the_failure_codes_are_those_of_the_library_header():
    defined = {name: int(value) for name, value in
               re.findall(r"^\s*LINKBRIDGE_FAILURE_(\w+) = (\d+)", HEADER.read_text(), re.M)}
    assert defined, "the header names no failure code"
    for name, value in defined.items():
        assert getattr(results, "FAILURE_" + name) == value, name
    # Every failure has its family; none falls through to the bare LinkError.
    assert set(errors.FAILURE_CLASSES) == set(defined.values()) - {results.FAILURE_NONE}


@pytest.mark.parametrize("result, failure, expected", [
    (results.NO_BRIDGE, results.FAILURE_NO_BRIDGE_LISTED, kvr48.BridgeNotFound),
    (results.NO_BRIDGE, results.FAILURE_NO_SUCH_DESCRIPTION, kvr48.BridgeNotFound),
    (results.NO_BRIDGE, results.FAILURE_NO_SUCH_SELECTOR, kvr48.BridgeNotFound),
    (results.IN_USE, results.FAILURE_IN_USE, kvr48.BridgeInUse),
    (results.LIST_FAILED, results.FAILURE_LISTING_FAILED, kvr48.BridgeOpenFailed),
    (results.NOT_OPENED, results.FAILURE_CHANNEL_NOT_OPENED, kvr48.BridgeOpenFailed),
    (results.NOT_OPENED, results.FAILURE_BRIDGE_NOT_OPENED, kvr48.BridgeOpenFailed),
    (results.NOT_OPENED, results.FAILURE_MODE_REFUSED, kvr48.BridgeOpenFailed),
    (results.NOT_OPENED, results.FAILURE_PIN_SETUP_REFUSED, kvr48.BridgeOpenFailed),
    (results.NOT_OPENED, results.FAILURE_NO_FIRST_ANSWER, kvr48.NoAnswer),
    (results.NOT_OPENED, results.FAILURE_SYNC_FAILED, kvr48.NoAnswer),
    (results.NOT_OPENED, results.FAILURE_NO_SYNC_ANSWER, kvr48.NoAnswer),
    (-1, results.FAILURE_BAD_SIM_MODULES, kvr48.BridgeOpenFailed),
    # A library without a failure record: the open result alone decides.
    (results.NO_BRIDGE, None, kvr48.BridgeNotFound),
    (results.IN_USE, None, kvr48.BridgeInUse),
    (results.NOT_OPENED, None, kvr48.BridgeOpenFailed),
    (-99, None, kvr48.LinkError),
    (results.NOT_OPENED, 99, kvr48.LinkError),  # a code newer than this package
])
def test_each_code_raises_its_family_with_the_message_unchanged(monkeypatch, result, failure,
                                                                   expected):
    info = None
    if failure is not None:
        info = _library.FailureInfo(code=failure, channel=2, serial=b"FT1234AB",
                                    selector=b"1-4.2", detail=b"why")
    monkeypatch.setattr(_library, "last_failure", lambda: info)
    reason = "the library's reason" if failure is not None else ""
    monkeypatch.setattr(_library, "last_error", lambda: reason)

    error = _library.open_error(result, "the bridge '1-4.2' could not be opened")

    assert type(error) is expected
    assert isinstance(error, kvr48.LinkError)
    # The library's reason alone; the package's own words when it gives none.
    assert str(error) == (reason or "the bridge '1-4.2' could not be opened")
    assert (error.code, error.failure) == (result, failure)
    if info is None:
        assert (error.bridge, error.channel) == (None, None)
    else:
        assert (error.bridge, error.channel) == ("1-4.2", 2)  # the selector asked for first


def test_a_failure_record_without_a_bridge_or_channel_names_none(monkeypatch):
    info = _library.FailureInfo(code=results.FAILURE_NO_BRIDGE_LISTED, channel=-1)
    monkeypatch.setattr(_library, "last_failure", lambda: info)
    error = _library.open_error(results.NO_BRIDGE, "no USB bridge is listed")
    assert (error.bridge, error.channel) == (None, None)


@pytest.mark.skipif(not _library.has("ListBridges"), reason="the library has no bridge listing")
def test_an_unknown_selector_is_bridge_not_found_naming_it():
    with pytest.raises(kvr48.BridgeNotFound, match="no USB bridge has the serial number or port \"NOPE\"$") as caught:
        kvr48.open("NOPE", simulate=True)
    assert caught.value.code == results.NO_BRIDGE
    assert caught.value.failure == results.FAILURE_NO_SUCH_SELECTOR
    assert caught.value.bridge == "NOPE"


def test_a_link_lost_under_an_open_module_is_link_lost(module, lose_link):
    lose_link(module)  # the link goes away under the module
    for call in (lambda: module.read("RSTS"), lambda: module.write("RMV", 1),
                 lambda: module.command("STOP"), lambda: module.eeprom_read(0, 4),
                 lambda: module.wait_stopped()):
        with pytest.raises(kvr48.LinkLost) as caught:
            call()
        assert caught.value.code != 0
    # The EEPROM write first asks for the write enable, which no one confirms.
    with pytest.raises(kvr48.NoAnswer, match="did not confirm the write enable") as caught:
        module.eeprom_write(0, b"\x01")
    assert caught.value.code == -2
