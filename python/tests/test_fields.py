"""Register signs, read-only registers and named bit fields, all from the
library's register table."""

import pytest

import kvr48

MOVE = {"RFL": 500, "RFH1": 1000, "RUR": 9829, "RDR": 9829, "RMG": 1199, "RMV": 2000}


def test_the_table_says_which_registers_report_and_which_count_signed():
    registers = {r.name: r for r in kvr48.register_map()}
    assert {n for n, r in registers.items() if r.read_only} == {"RSTS"}
    assert {n for n, r in registers.items() if r.signed} == {"RCUN", "RDWC"}
    assert {n for n, r in registers.items() if r.fields} == \
        {"RENV1", "RENV2", "RMD", "RSTS", "RIST", "RIOP"}
    for r in registers.values():
        used = 0
        for f in r.fields:
            assert used & f.mask == 0 and f.mask <= r.max_value, (r.name, f)
            used |= f.mask


@pytest.mark.parametrize("name, value, expected", [
    ("RENV1", 0x008862C4, dict(PMD=4, SDL=1, ORGL=1, STPL=1, STAM=1, ENDM=1, ERCL=1, CDWS=1)),
    ("RMD", 0x1085, dict(MOD=5, MSDP=1, MSY=1)),
    ("RIOP", 0x0F0F, dict(PV0=1, PV1=1, PV2=1, PV3=1, PM0=1, PM1=1, PM2=1, PM3=1)),
    ("RSTS", 0x0D000A00, dict(SZC=10, SCM=13)),
])
def test_decode_names_each_field_and_compose_gives_the_value_back(name, value, expected):
    fields = kvr48.decode(name, value)
    assert {k: v for k, v in fields.items() if v} == expected
    assert fields.value == value and fields[next(iter(expected))] == getattr(fields, next(iter(expected)))
    assert kvr48.compose(name, **fields) == value
    assert f"{value:0{2 * fields.register.width}X} h" in repr(fields)


def test_compose_drops_bits_no_field_names_and_refuses_what_does_not_fit():
    assert kvr48.compose("RIOP", **kvr48.decode("RIOP", 0xFFFF)) == 0x0F0F
    assert kvr48.compose("RENV2", **kvr48.decode("RENV2", 0xFFFFFFFF)) == 0x007FFFFF
    assert kvr48.compose("RMD", 0xFFFA, MDIR=0) == 0xFFEA  # fields replace theirs in a value
    with pytest.raises(ValueError, match="MOD"):
        kvr48.compose("RMD", MOD=16)
    with pytest.raises(ValueError):
        kvr48.compose("RMD", MDIR=-1)
    with pytest.raises(KeyError, match="MOD, MDIR"):
        kvr48.compose("RMD", DIRECTION=1)
    with pytest.raises(KeyError, match="RENV2, RENV1"):
        kvr48.decode("RMV", 1)
    with pytest.raises(TypeError):
        kvr48.compose("RMD", MDIR=1.0)
    with pytest.raises(AttributeError):
        kvr48.decode("RMD", 0x1085).MDIR = 0  # a view, read-only


def test_a_move_in_minus_direction_reads_negative_and_back_to_zero(module):
    for name, value in MOVE.items():
        module.write(name, value)
    module.write("RMD", MOD=5, MDIR=1)
    assert module.fields("RMD") == kvr48.decode("RMD", 0x0015)
    module.command("STAUD1")
    assert module.wait_stopped() == -2000
    assert module.read("RCUN") == module.registers()["RCUN"] == -2000
    assert module.registers("RCUN", "RMV") == {"RCUN": -2000, "RMV": 2000}
    module.update("RMD", MDIR=0)  # the other fields kept
    assert module.fields("RMD").MOD == 5
    module.command("STAUD1")
    assert module.wait_stopped() == 0
    assert module.fields("RSTS").SCM == 0


@pytest.mark.parametrize("name", ["RCUN", "RDWC"])
@pytest.mark.parametrize("value", [-1, -(1 << 31), 0xFFFFFFFF, 5])
def test_the_signed_counters_take_negative_values(module, name, value):
    module.write(name, value)
    expected = value - (1 << 32) if value > 0x7FFFFFFF else value
    assert module.read(name) == expected


def test_only_rsts_refuses_writes(module):
    """RDWC and RSDP are written like any other register and read back what
    was written while the chip stands still."""
    module.write("RSDP", 0x1234)
    assert module.read("RSDP") == 0x1234
    with pytest.raises(ValueError, match="RSTS is read-only"):
        module.write("RSTS", 0)


BAD_WRITES = [
    (("RCUN", 1 << 32), {}, ValueError),
    (("RCUN", -(1 << 31) - 1), {}, ValueError),
    (("RMD", -1), {}, ValueError),                 # negative into an unsigned register
    (("RSTS", 0), {}, ValueError),                 # read-only
    (("RDWC", 1 << 32), {}, ValueError),
    (("RSDP",), {"SZC": 1}, KeyError),
    (("RSTS",), {"SZC": 1}, ValueError),
    (("RMD",), {"MOD": 16}, ValueError),
    (("RMD",), {}, TypeError),
    (("RMD",), {"NOPE": 1}, KeyError),
]


def test_refused_writes_leave_every_register_as_it_was(module):
    before = module.registers()
    for arguments, fields, expected in BAD_WRITES:
        with pytest.raises(expected):
            module.write(*arguments, **fields)
    with pytest.raises(ValueError):
        module.update("RMD", MOD=99)
    assert module.registers() == before
