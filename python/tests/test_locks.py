"""One lock rule for every caller of a simulated module: a module whose
EEPROM is kept in a file is held through "FILE.lock" by whoever opens it
(seqtool, seqstudio, the package), so the package refuses it or waits for
it as for a real module in use; a module kept in memory is its process's
own."""

import fcntl
import os
import threading

import pytest

import kvr48


def _hold(lock_path):
    """Holds the lock as another program (seqtool, process 4242) does."""
    fd = os.open(lock_path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    os.write(fd, b"4242 lineprog\n")
    return fd


def test_a_module_in_a_file_another_program_holds_is_refused_or_waited_for(tmp_path):
    eeprom = tmp_path / "simulated-module.eeprom"
    held = _hold(f"{eeprom}.lock")
    try:
        with pytest.raises(kvr48.BridgeInUse, match="lineprog, process 4242"):
            kvr48.open(simulate=True, eeprom_file=eeprom)
        with kvr48.open(simulate=True) as private:  # in memory: nobody else's
            assert not private.closed
        release = threading.Timer(0.5, os.close, (held,))
        release.start()
        held = -1
        with kvr48.open(simulate=True, eeprom_file=eeprom, wait=30) as module:
            assert not module.closed
    finally:
        if held >= 0:
            os.close(held)
