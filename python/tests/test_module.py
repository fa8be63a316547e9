"""A module on the simulated KVR48: open and close, registers, commands, the
move and its end, the EEPROM, and every refusal."""

import math

import pytest

import kvr48
from kvr48 import _library


def test_open_and_close_hold_the_module_of_the_link(eeprom_file):
    with kvr48.open(simulate=True, address=2, eeprom_file=eeprom_file) as module:
        assert (module.address, module.simulated, module.closed) == (2, True, False)
        # The one simulated module is held: a second open is refused, not stolen.
        with pytest.raises(kvr48.BridgeInUse):
            kvr48.open(simulate=True, address=2, eeprom_file=eeprom_file)
        with pytest.raises(kvr48.LinkError, match="one source"):
            kvr48.open(simulate=True, address=3)
        assert module.read("RCOM") == 0  # the second open left the link alone
    assert module.closed
    with pytest.raises(kvr48.LinkError, match="closed"):
        module.read("RSTS")
    module.close()  # closing again does nothing
    with kvr48.open(simulate=True, address=3) as again:
        assert again.read("RSTS") == again.registers()["RSTS"]


def test_a_module_left_unreferenced_releases_the_link():
    kvr48.open(simulate=True)
    with kvr48.open(simulate=True) as module:
        assert not module.closed


@pytest.mark.parametrize("name, value", [
    ("RENV1", 0x89ABCDEF), ("RMV", 0xFFFFFFFF), ("RMV", 0),       # four bytes
    ("RDP", 0xABCDEF), ("RDP", 0xFFFFFF),                         # three bytes
    ("RFL", 0xFFFF), ("RUR", 0x1234),                             # two bytes
])
def test_write_then_read_keeps_every_byte(module, name, value):
    module.write(name, value)
    assert module.read(name) == value
    assert module.registers()[name] == value


def test_the_one_byte_register_rcom_takes_a_command(module):
    module.write("RCOM", 0x05)  # SRDS: a command that does not move
    assert module.read("rcom") == 0x05


def test_registers_reads_all_twenty_unsigned(module):
    module.write("RENV2", 0xFFFFFFFF)
    values = module.registers()
    assert list(values) == [r.name for r in kvr48.register_map()]
    assert values["RENV2"] == 0xFFFFFFFF  # not -1


def test_a_move_runs_its_pulses_and_wait_stopped_returns_the_count(module):
    for name, value in [("RFL", 500), ("RFH1", 1000), ("RUR", 9829), ("RDR", 9829),
                        ("RMG", 1199), ("RMV", 2000), ("RMD", 0x0085)]:
        module.write(name, value)
    module.write("RCOM", 0x43)
    assert (module.read("RSTS") >> 24) & 0xF != 0  # under way
    assert module.wait_stopped() == 2000
    # And once more by command name, from where it stopped.
    module.command("STAUD1")
    assert module.wait_stopped() == 4000


def test_wait_stopped_gives_up_with_the_last_status(module):
    for name, value in [("RFL", 100), ("RMG", 1199), ("RMV", 100000), ("RMD", 0x0085)]:
        module.write(name, value)
    module.command(0x40)  # STAFL: 1000 s at 100 pps
    with pytest.raises(TimeoutError) as raised:
        module.wait_stopped(timeout=0.05)
    assert (raised.value.status >> 24) & 0xF != 0
    assert f"{raised.value.status:#010x}" in str(raised.value)
    module.command("EMGSP")
    assert 0 < module.wait_stopped(timeout=2) < 100000


def test_an_eeprom_range_across_pages_reads_back_and_survives_a_restart(eeprom_file):
    data = bytes(range(100, 170))  # 70 bytes from 0x0A1C: four pages
    with kvr48.open(simulate=True, eeprom_file=eeprom_file) as module:
        module.eeprom_write(0x0A1C, data)
        assert module.eeprom_read(0x0A1C, len(data)) == data
        assert module.eeprom_read(0x0A1B, 1) == b"\xff"
        assert module.eeprom_read(0x0A1C + len(data), 1) == b"\xff"
        module.eeprom_write(0x0FE0, bytearray(b"\x00" * 32))  # the last page
        assert module.eeprom_read(0x0FE0, 32) == bytes(32)
        assert module.address == 1 and module.read("RSTS") == module.registers()["RSTS"]
    with kvr48.open(simulate=True, eeprom_file=eeprom_file) as module:
        assert module.eeprom_read(0x0A1C, len(data)) == data
        assert module.eeprom_read(0, 0) == b""


def test_cpu_version_is_the_modules_version_byte(module):
    assert module.cpu_version == module.eeprom_read(0x0910, 1)[0]
    assert 0 < module.cpu_version < 0xFF  # present, not erased


def test_names_outside_the_tables_raise_key_error_naming_the_valid_ones(module):
    with pytest.raises(KeyError, match="RENV2, RENV1, RDS"):
        module.read("RXX")
    with pytest.raises(KeyError, match="RSDP"):
        module.write("", 1)
    with pytest.raises(KeyError, match="STAFL, STAFH1"):
        module.command("GO")
    with pytest.raises(ValueError, match="STAUD1 0x43"):
        module.command(0x99)


HUGE = 1 << 200

BAD_CALLS = [
    # (call, expected exception)
    (lambda m: m.write("RCOM", 0x100), ValueError),
    (lambda m: m.write("RDP", 0x1000000), ValueError),
    (lambda m: m.write("RMV", -1), ValueError),
    (lambda m: m.write("RMV", HUGE), ValueError),
    (lambda m: m.write("RMV", 1.0), TypeError),
    (lambda m: m.write("RMV", True), TypeError),
    (lambda m: m.write("RMV", None), TypeError),
    (lambda m: m.write("RMV", "12"), TypeError),
    (lambda m: m.write(None, 1), TypeError),
    (lambda m: m.read(b"RMV"), TypeError),
    (lambda m: m.command(None), TypeError),
    (lambda m: m.command(0x43 + HUGE), ValueError),
    (lambda m: m.command(-0x43), ValueError),
    (lambda m: m.command(67.0), TypeError),
    (lambda m: m.wait_stopped(timeout=-1), ValueError),
    (lambda m: m.wait_stopped(timeout=math.nan), ValueError),
    (lambda m: m.wait_stopped(timeout=math.inf), ValueError),
    (lambda m: m.wait_stopped(timeout="1"), TypeError),
    (lambda m: m.eeprom_read(-1, 1), ValueError),
    (lambda m: m.eeprom_read(4096, 1), ValueError),
    (lambda m: m.eeprom_read(4000, 97), ValueError),
    (lambda m: m.eeprom_read(0, -1), ValueError),
    (lambda m: m.eeprom_read(HUGE, 1), ValueError),
    (lambda m: m.eeprom_read(0.0, 1), TypeError),
    (lambda m: m.eeprom_read(0, None), TypeError),
    (lambda m: m.eeprom_write(4095, b"ab"), ValueError),
    (lambda m: m.eeprom_write(0, bytes(4097)), ValueError),
    (lambda m: m.eeprom_write(-HUGE, b"a"), ValueError),
    (lambda m: m.eeprom_write(0, "text"), TypeError),
    (lambda m: m.eeprom_write(0, [1, 2]), TypeError),
    (lambda m: m.eeprom_write(0, None), TypeError),
]


def test_bad_values_are_refused_before_they_reach_the_chip(module):
    module.write("RMV", 1234)
    module.write("RCOM", 0x05)
    before = module.registers()
    eeprom_before = module.eeprom_read(0, 4096)
    for number, (call, expected) in enumerate(BAD_CALLS):
        with pytest.raises(expected):
            call(module)
        assert module.registers() == before, f"case {number} changed a register"
    assert module.eeprom_read(0, 4096) == eeprom_before


@pytest.mark.parametrize("arguments, expected", [
    (dict(simulate=True, address=0), ValueError),      # the simulated chip sits at 1..3
    (dict(simulate=True, address=4), ValueError),
    (dict(address=-1), ValueError),
    (dict(simulate=True, address=1.0), TypeError),
    (dict(simulate=1), TypeError),
    (dict(simulate=True, eeprom_file=""), ValueError),
    (dict(simulate=True, eeprom_file="a\0b"), ValueError),
    (dict(simulate=True, eeprom_file=3), TypeError),
    (dict(eeprom_file="x.eeprom"), ValueError),         # an EEPROM file only when simulated
    (dict(bridge=""), ValueError),
    (dict(bridge="SIM\0"), ValueError),
    (dict(bridge=7), TypeError),
])
def test_bad_open_arguments_are_refused_before_the_library_is_called(arguments, expected):
    with pytest.raises(expected):
        kvr48.open(**arguments)


def test_a_lost_link_raises_link_error_and_the_module_can_be_closed(module, lose_link):
    lose_link(module)  # the link goes away under the module
    for call in (lambda: module.read("RSTS"), lambda: module.write("RMV", 1),
                 lambda: module.command("STOP"), lambda: module.eeprom_read(0, 4),
                 lambda: module.eeprom_write(0, b"\x01"), lambda: module.wait_stopped()):
        with pytest.raises(kvr48.LinkError, match="could not|no answer|does not"):
            call()
    # The fault is named: no bridge was open.
    with pytest.raises(kvr48.LinkNotOpen, match="no bridge is open"):
        module.read("RSTS")
    module.close()


def _slow_move(module):
    for name, value in [("RFL", 100), ("RMG", 1199), ("RMV", 100000), ("RMD", 0x0085)]:
        module.write(name, value)
    module.command("STAFL")  # 1000 s at 100 pps


def _spy_commands(monkeypatch):
    """The command codes sent through the library from now on."""
    lib = _library.library()
    real, real_on_handle, sent = lib.SetComVal, lib.LinkBridgeSetComVal, []

    def recording(code):
        sent.append(code)
        return real(code)

    def recording_on_handle(handle, code):
        sent.append(code)
        return real_on_handle(handle, code)
    monkeypatch.setattr(lib, "SetComVal", recording)
    monkeypatch.setattr(lib, "LinkBridgeSetComVal", recording_on_handle)
    return sent


def test_leaving_the_block_by_an_exception_stops_the_move(monkeypatch, caplog):
    sent = _spy_commands(monkeypatch)
    with pytest.raises(ZeroDivisionError):
        with kvr48.open(simulate=True) as module:
            _slow_move(module)
            1 / 0
    # The stop seqtool sends for an interrupted run: EMGSP, at once.
    assert kvr48.INTERRUPT_STOP_COMMAND == "EMGSP"
    assert module.closed and sent[-1] == kvr48.command_table()["EMGSP"]
    assert "ZeroDivisionError: the chip was sent EMGSP" in caplog.text

    sent.clear()
    with kvr48.open(simulate=True) as module:  # a block that ends well sends nothing
        module.read("RSTS")
    with pytest.raises(RuntimeError), kvr48.open(simulate=True, stop_on_error=False) as module:
        raise RuntimeError
    assert sent == []


def test_a_module_unplugged_inside_the_block_keeps_the_blocks_own_exception(caplog, lose_link):
    with pytest.raises(KeyError, match="the script's own"):
        with kvr48.open(simulate=True) as module:
            lose_link(module)  # unplugged
            raise KeyError("the script's own")
    assert module.closed
    assert "EMGSP could not be sent" in caplog.text


@pytest.mark.skipif(not _library.has("ListBridges"), reason="no bridge listing")
def test_several_modules_and_no_choice_is_refused_with_the_choices(monkeypatch):
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "3")
    with pytest.raises(kvr48.SeveralModules, match="3 modules are attached") as raised:
        kvr48.open(simulate=True)
    assert [b.serial for b in raised.value.candidates] == ["SIM1", "SIM2", "SIM3"]
    assert "'SIM2'" in str(raised.value)
    with kvr48.open("sim-2", simulate=True) as module:  # nothing was left open
        assert (module.serial, module.port, module.description) == ("SIM2", "sim-2", "Dual RS232 A")
        assert "SIM2 on port sim-2" in repr(module)
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "33")
    with pytest.raises(kvr48.LinkError, match="from 1 to 32, not \"33\""):
        kvr48.open(simulate=True)


@pytest.mark.skipif(not _library.has("ListBridges"), reason="no bridge listing")
def test_every_refusal_says_its_reason_once(monkeypatch):
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "2")
    with pytest.raises(kvr48.BridgeNotFound) as raised:
        kvr48.open("NOPE", simulate=True)
    assert str(raised.value) == 'no USB bridge has the serial number or port "NOPE"'
    monkeypatch.setenv("LINKBRIDGE_SIM_MODULES", "x")
    with pytest.raises(kvr48.LinkError) as raised:
        kvr48.list_bridges(simulate=True)
    assert str(raised.value).count("LINKBRIDGE_SIM_MODULES") == 1


def test_opens_closes_and_transfers_are_logged(caplog):
    caplog.set_level("DEBUG", logger="kvr48")
    with kvr48.open(simulate=True) as module:
        module.write("RMV", 0x1234)
    messages = [r.getMessage() for r in caplog.records if r.name == "kvr48"]
    assert any(m.startswith("opened <kvr48.Module") for m in messages), messages
    assert "wrote RMV = 00001234" in messages
    assert any(m.startswith("closed <kvr48.Module") for m in messages)


def test_star_import_shadows_no_built_in_and_the_versions_agree():
    import builtins
    namespace = {}
    exec("from kvr48 import *", namespace)
    exported = set(namespace) - {"__builtins__"}
    assert exported == set(kvr48.__all__) and not exported & set(dir(builtins))
    assert kvr48.__version__ == kvr48.library_version()
