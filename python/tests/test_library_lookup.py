"""Which liblinkbridge the package loads: KVR48_LINKBRIDGE, then a copy in the
package folder, then the loader's liblinkbridge.so.1. Each case runs in a
fresh interpreter, as a user's script would."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import kvr48
from kvr48 import _library

PACKAGE = Path(kvr48.__file__).resolve().parent
SHOW_LIBRARY = ("import kvr48, kvr48._library as l; "
                "print(len(kvr48.register_map()), l.library_path())")


def run(code, environment):
    return subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True,
                          text=True, timeout=60)


@pytest.fixture
def loaded_library():
    return Path(_library.library_path()).resolve() if os.sep in _library.library_path() \
        else None


@pytest.fixture
def package_copy(tmp_path):
    """The package alone in a scratch folder, without an install location."""
    shutil.copytree(PACKAGE, tmp_path / "kvr48",
                    ignore=shutil.ignore_patterns("__pycache__", "_install_location.py"))
    return tmp_path


def environment(python_path, **extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("KVR48_LINKBRIDGE", "LD_LIBRARY_PATH")}
    env.update(PYTHONPATH=str(python_path), PYTHONDONTWRITEBYTECODE="1", **extra)
    return env


def test_a_missing_library_named_by_the_variable_is_a_link_error_not_a_crash(package_copy):
    result = run("import kvr48\n"
                 "try:\n    kvr48.register_map()\n"
                 "except kvr48.LinkError as e:\n    print('LinkError:', e)",
                 environment(package_copy, KVR48_LINKBRIDGE="/nonexistent/liblinkbridge.so.1"))
    assert result.returncode == 0, result.stderr
    assert "LinkError:" in result.stdout and "/nonexistent/liblinkbridge.so.1" in result.stdout
    assert "KVR48_LINKBRIDGE" in result.stdout


def test_the_variable_comes_before_a_copy_beside_the_package(package_copy, loaded_library,
                                                             tmp_path):
    if loaded_library is None:
        pytest.skip("the library was found by the loader, not by path")
    shutil.copy(loaded_library, package_copy / "kvr48" / "liblinkbridge.so.1")
    beside = run(SHOW_LIBRARY, environment(package_copy))
    assert beside.returncode == 0, beside.stderr
    assert beside.stdout.split() == ["20", str(package_copy / "kvr48" / "liblinkbridge.so.1")]

    other = tmp_path / "elsewhere" / "liblinkbridge.so.1"
    other.parent.mkdir()
    shutil.copy(loaded_library, other)
    chosen = run(SHOW_LIBRARY, environment(package_copy, KVR48_LINKBRIDGE=str(other)))
    assert chosen.stdout.split() == ["20", str(other)], chosen.stderr


def test_without_either_the_loader_finds_the_soname(package_copy, loaded_library):
    if loaded_library is None:
        pytest.skip("the library was found by the loader, not by path")
    found = run(SHOW_LIBRARY, environment(package_copy, LD_LIBRARY_PATH=str(loaded_library.parent)))
    assert found.stdout.split() == ["20", "liblinkbridge.so.1"], found.stderr
