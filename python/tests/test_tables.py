"""The register map and command table come from the library, complete."""

import kvr48


def test_register_map_covers_the_chips_register_space_back_to_back():
    registers = kvr48.register_map()
    assert [r.index for r in registers] == list(range(1, 21))
    assert registers[0].name == "RENV2" and registers[0].address == 0x04
    address = 0x04
    for r in registers:
        assert r.address == address, r
        address += r.width
    assert address == 0x38  # 52 bytes, 0x04..0x37
    widths = {r.name: r.width for r in registers}
    assert (widths["RDP"], widths["RCOM"], widths["RMV"], widths["RFL"]) == (3, 1, 4, 2)
    assert {r.name: r.max_value for r in registers}["RDP"] == 0xFFFFFF


def test_command_table_names_every_command_with_its_code():
    commands = kvr48.command_table()
    assert len(commands) == 27
    assert (commands["STAUD1"], commands["STOP"], commands["EMGSP"], commands["SRST"]) == \
        (0x43, 0x31, 0x30, 0x01)
    assert len(set(commands.values())) == 27
    commands["STAUD1"] = 0  # a copy: the package's table stays whole
    assert kvr48.command_table()["STAUD1"] == 0x43
