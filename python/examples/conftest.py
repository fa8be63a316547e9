"""The command-line option of the end-of-line test."""


def pytest_addoption(parser):
    parser.addoption("--serial", default=None,
                     help="serial number of the bridge of the module under test "
                          "(the simulated module when not given)")
