"""The pytest plugin of kvr48: a ``module`` fixture for test benches, and a
``modules`` fixture with every attached module (several modules tested from
one pytest process, e.g. one thread each).

Installed with pip, pytest loads it by itself (entry point ``pytest11``);
otherwise name it with ``-p kvr48.pytest_plugin``. Options:

    --kvr48-bridge SELECTOR     the module whose serial or USB port is SELECTOR
    --kvr48-simulate            the built-in simulated module
    --kvr48-eeprom-file FILE    keep the simulated module's EEPROM in FILE (as
                                `seqtool ... --simulate` wrote it)
    --kvr48-address ADDRESS     the chip's device address (default 1)
    --kvr48-wait SECONDS        wait this long for a module another program holds

Without either the one module attached is opened (several: the test errors
with the choices). The fixture opens the module for each test and, at the
end of the test whatever its outcome, stops the chip (EMGSP, as an
interrupted ``seqtool run`` does) and closes the link. The module's serial
number goes into each test's report as the property ``kvr48_serial``
(``--junitxml``). ``modules`` opens every attached module (with
``--kvr48-simulate``, the simulated modules ``LINKBRIDGE_SIM_MODULES``
lists) as a list, and stops and closes each after the test;
``--kvr48-bridge`` does not apply to it. SIGTERM ends the session as Ctrl+C
does, the modules stopped and closed, with exit status 143.
"""

from __future__ import annotations

import logging
import signal
import threading
from collections.abc import Iterator
from types import FrameType

import pytest

import kvr48
from kvr48.module import _selector_of

log = logging.getLogger("kvr48")


def _address(text: str) -> int:
    if text not in ("0", "1", "2", "3"):
        raise ValueError(f"a chip address 0..3, not {text!r}")
    return int(text)


def _seconds(text: str) -> float:
    seconds = float(text)
    if not 0 <= seconds <= 86400:
        raise ValueError(f"seconds from 0 to 86400, not {text!r}")
    return seconds


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("kvr48", "KVR48 module under test")
    group.addoption("--kvr48-bridge", metavar="SELECTOR", default=None,
                    help="serial number or USB port path of the module under test "
                         "(as `seqtool list` shows them)")
    group.addoption("--kvr48-simulate", action="store_true", default=False,
                    help="test the built-in simulated module")
    group.addoption("--kvr48-eeprom-file", metavar="FILE", default=None,
                    help="with --kvr48-simulate: the simulated module's EEPROM is kept in FILE "
                         "(e.g. simulated-module.eeprom, written by `seqtool eeprom write "
                         "--simulate`); in memory, erased, otherwise")
    group.addoption("--kvr48-address", metavar="ADDRESS", default=1, type=_address,
                    help="the chip's device address, 0..3 (1..3 simulated; default 1)")
    group.addoption("--kvr48-wait", metavar="SECONDS", default=0.0, type=_seconds,
                    help="wait this long for a module another program holds (default 0)")


def pytest_configure(config: pytest.Config) -> None:
    if config.getoption("--kvr48-eeprom-file") is not None \
            and not config.getoption("--kvr48-simulate"):
        raise pytest.UsageError("--kvr48-eeprom-file goes with --kvr48-simulate")
    # SIGTERM (a line controller ending the bench) would otherwise kill the
    # process with the chip still moving; as an exit of the session, the
    # fixture's teardown stops and closes the module first.
    if threading.current_thread() is threading.main_thread() \
            and signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _on_sigterm)


def pytest_unconfigure(config: pytest.Config) -> None:
    if threading.current_thread() is threading.main_thread() \
            and signal.getsignal(signal.SIGTERM) is _on_sigterm:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)


def _on_sigterm(signum: int, frame: FrameType | None) -> None:
    pytest.exit("terminated by SIGTERM: the module is stopped and closed",
                returncode=128 + signal.SIGTERM)


@pytest.fixture
def module(request: pytest.FixtureRequest) -> Iterator[kvr48.Module]:
    """The module under test, open; stopped and closed after the test."""
    config = request.config
    try:
        opened = kvr48.open(config.getoption("--kvr48-bridge"),
                            simulate=config.getoption("--kvr48-simulate"),
                            address=config.getoption("--kvr48-address"),
                            eeprom_file=config.getoption("--kvr48-eeprom-file"),
                            wait=config.getoption("--kvr48-wait"))
    except kvr48.SeveralModules as several:
        choices = ", ".join(f"--kvr48-bridge {_selector_of(b, several.candidates)}"
                            for b in several.candidates)
        raise kvr48.SeveralModules(f"{len(several.candidates)} modules are attached; name the one "
                                   f"under test: {choices}",
                                   candidates=several.candidates) from None
    request.node.user_properties.append(("kvr48_serial", opened.serial))
    try:
        yield opened
    finally:
        _stop_and_close(opened)


@pytest.fixture
def modules(request: pytest.FixtureRequest) -> Iterator[list[kvr48.Module]]:
    """Every attached module, open; each stopped and closed after the test."""
    config = request.config
    opened = kvr48.open_all(simulate=config.getoption("--kvr48-simulate"),
                            address=config.getoption("--kvr48-address"),
                            eeprom_file=config.getoption("--kvr48-eeprom-file"),
                            wait=config.getoption("--kvr48-wait"))
    try:
        yield opened
    finally:
        for module in opened:
            _stop_and_close(module)


def _stop_and_close(opened: kvr48.Module) -> None:
    try:
        if not opened.closed:
            opened.stop_at_once()
    except kvr48.LinkError as failure:  # the test itself reports the lost link
        log.warning("%s after the test could not be sent: %s",
                    kvr48.INTERRUPT_STOP_COMMAND, failure)
    finally:
        opened.close()
