"""Finding and loading liblinkbridge, and the C prototypes of its exports.

The library's functions without a handle drive the process's current link;
every call of them from this package holds ``LOCK``. Each open module has a
handle of its own (LinkBridgeOpen) whose calls hold only that module's lock,
so threads drive different modules at the same time.
"""

import ctypes
import os
import threading
from pathlib import Path

from .errors import LinkError, open_error_class

ENVIRONMENT_VARIABLE = "KVR48_LINKBRIDGE"
SONAME = "liblinkbridge.so.1"
SEQTOOL_SONAME = "libseqtool.so.1"  # seqtool's project operations, beside liblinkbridge
TEXT_SIZE = 64  # the text fields of a bridge listing entry
DETAIL_SIZE = 256  # the selector and detail texts of a failure record

LOCK = threading.RLock()

_loaded = None  # (CDLL, path it came from)
_seqtool = None  # libseqtool's CDLL


class BridgeInfo(ctypes.Structure):
    """One entry of ListBridges."""

    _fields_ = [
        ("description", ctypes.c_char * TEXT_SIZE),
        ("serial", ctypes.c_char * TEXT_SIZE),
        ("port", ctypes.c_char * TEXT_SIZE),
        ("in_use", ctypes.c_int),
    ]


class FailureInfo(ctypes.Structure):
    """LinkBridgeLastFailure's record of the last failed open or listing."""

    _fields_ = [
        ("code", ctypes.c_int),
        ("channel", ctypes.c_int),
        ("description", ctypes.c_char * TEXT_SIZE),
        ("serial", ctypes.c_char * TEXT_SIZE),
        ("port", ctypes.c_char * TEXT_SIZE),
        ("selector", ctypes.c_char * DETAIL_SIZE),
        ("detail", ctypes.c_char * DETAIL_SIZE),
    ]


_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_ubyte_p = ctypes.POINTER(ctypes.c_ubyte)

# name: (result type, argument types). Exports marked optional may be missing
# from an older library; the caller asks with has().
_PROTOTYPES = {
    "InitUsb": (ctypes.c_int, [ctypes.c_char_p]),
    "CloseUsb": (ctypes.c_int, []),
    "NoCsClk": (ctypes.c_int, []),
    "AllRegRead": (ctypes.c_int, [_c_int_p]),
    "SetRegVal": (ctypes.c_int, [ctypes.c_ubyte, ctypes.c_ushort, ctypes.c_ubyte,
                                 ctypes.c_ubyte, ctypes.c_ubyte, ctypes.c_ubyte]),
    "SetComVal": (ctypes.c_int, [ctypes.c_ubyte]),
    "SetDevAdd": (ctypes.c_int, [ctypes.c_int]),
    "GetDevAdd": (ctypes.c_int, []),
    "SetWEN": (ctypes.c_int, [ctypes.c_int]),
    "SpiStatusRead": (ctypes.c_int, [_c_int_p]),
    "ReadFromRom": (ctypes.c_int, [ctypes.c_ushort, ctypes.c_ubyte, _c_ubyte_p]),
    "UseSimulatedModule": (ctypes.c_int, [ctypes.c_int, ctypes.c_char_p]),
}
_OPTIONAL_PROTOTYPES = {
    "WriteToRom": (ctypes.c_int, [ctypes.c_ushort, _c_ubyte_p, ctypes.c_int]),
    "GetRegisterInfo": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p),
                                       _c_int_p, _c_int_p]),
    "GetCommandCount": (ctypes.c_int, []),
    "GetCommandInfo": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), _c_int_p]),
    "ListBridges": (ctypes.c_int, [ctypes.POINTER(BridgeInfo), ctypes.c_int]),
    "InitUsbBySelector": (ctypes.c_int, [ctypes.c_char_p]),
    "LinkBridgeLastError": (ctypes.c_char_p, []),
    "LinkBridgeLastFailure": (ctypes.c_int, [ctypes.POINTER(FailureInfo)]),
    "GetRegisterTraits": (ctypes.c_int, [ctypes.c_int, _c_int_p, _c_int_p]),
    "GetFieldCount": (ctypes.c_int, [ctypes.c_int]),
    "GetFieldInfo": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p),
                                    _c_int_p, _c_int_p]),
    "LinkBridgeVersion": (ctypes.c_char_p, []),
    "NoCsClkAllRegRead": (ctypes.c_int, [_c_int_p, _c_int_p]),
    # The handle API: one link per open module.
    "LinkBridgeOpen": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p),
                                      ctypes.POINTER(FailureInfo)]),
    "LinkBridgeOpenError": (ctypes.c_char_p, []),
    "LinkBridgeClose": (ctypes.c_int, [ctypes.c_void_p]),
    "LinkBridgeHandleFault": (ctypes.c_int, [ctypes.c_void_p]),
    "LinkBridgeHandleFaultText": (ctypes.c_char_p, [ctypes.c_void_p]),
    "LinkBridgeMakeCurrent": (None, [ctypes.c_void_p]),
    "LinkBridgeLinkFault": (ctypes.c_int, []),
    "LinkBridgeNoCsClk": (ctypes.c_int, [ctypes.c_void_p]),
    "LinkBridgeAllRegRead": (ctypes.c_int, [ctypes.c_void_p, _c_int_p]),
    "LinkBridgeNoCsClkAllRegRead": (ctypes.c_int, [ctypes.c_void_p, _c_int_p, _c_int_p]),
    "LinkBridgeSetRegVal": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_ushort,
                                           ctypes.c_ubyte, ctypes.c_ubyte, ctypes.c_ubyte,
                                           ctypes.c_ubyte]),
    "LinkBridgeSetComVal": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ubyte]),
    "LinkBridgeSetDevAdd": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
    "LinkBridgeGetDevAdd": (ctypes.c_int, [ctypes.c_void_p]),
    "LinkBridgeSetWEN": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
    "LinkBridgeSpiStatusRead": (ctypes.c_int, [ctypes.c_void_p, _c_int_p]),
    "LinkBridgeReadFromRom": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_ubyte,
                                             _c_ubyte_p]),
    "LinkBridgeWriteToRom": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ushort, _c_ubyte_p,
                                            ctypes.c_int]),
}


def candidates():
    """Where the library is looked for, in order.

    ``KVR48_LINKBRIDGE`` (a path) alone when it is set; otherwise a copy in
    the package folder, the installed library the package was installed
    with, and last the loader's own search for ``liblinkbridge.so.1``.
    """
    explicit = os.environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        return [explicit]
    package = Path(__file__).resolve().parent
    found = [str(package / SONAME)]
    try:
        from ._install_location import LIBRARY_FROM_PACKAGE
    except ImportError:  # the source tree: no install location recorded
        pass
    else:
        found.append(os.path.normpath(package / LIBRARY_FROM_PACKAGE))
    found.append(SONAME)
    return found


def _load():
    tried = []
    for candidate in candidates():
        if os.sep in candidate and not os.path.isfile(candidate):
            tried.append(f"{candidate} (no such file)")
            continue
        try:
            return ctypes.CDLL(candidate), candidate
        except OSError as error:
            tried.append(f"{candidate} ({error})")
    raise LinkError("liblinkbridge could not be loaded; tried: " + "; ".join(tried)
                    + f". Set {ENVIRONMENT_VARIABLE} to the library's path.")


def library():
    """The loaded library with its prototypes set (loaded on first use)."""
    global _loaded
    with LOCK:
        if _loaded is None:
            lib, path = _load()
            for name, (restype, argtypes) in _PROTOTYPES.items():
                try:
                    function = getattr(lib, name)
                except AttributeError:
                    raise LinkError(f"{path} is not liblinkbridge: it lacks {name}") from None
                function.restype, function.argtypes = restype, argtypes
            for name, (restype, argtypes) in _OPTIONAL_PROTOTYPES.items():
                function = getattr(lib, name, None)
                if function is not None:
                    function.restype, function.argtypes = restype, argtypes
            _loaded = (lib, path)
        return _loaded[0]


#: void (*)(int done, int total, const char *step, void *context)
SEQTOOL_PROGRESS = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_void_p)


def seqtool_library():
    """libseqtool (the project compare and the checked run), loaded on first
    use from the folder liblinkbridge came from, else by the loader's search.
    It links liblinkbridge, and the loader gives it the copy already loaded,
    so both drive the same open link."""
    global _seqtool
    with LOCK:
        if _seqtool is None:
            path = library_path()
            candidate = (os.path.join(os.path.dirname(path), SEQTOOL_SONAME)
                         if os.sep in path else SEQTOOL_SONAME)
            if os.sep in candidate and not os.path.isfile(candidate):
                candidate = SEQTOOL_SONAME
            try:
                lib = ctypes.CDLL(candidate)
            except OSError as error:
                raise LinkError(f"{SEQTOOL_SONAME} could not be loaded ({error}); it is built and "
                                f"installed beside {path}") from None
            lib.SeqtoolCompareEeprom.restype = ctypes.c_int
            lib.SeqtoolCompareEeprom.argtypes = [ctypes.c_char_p]
            lib.SeqtoolRunProject.restype = ctypes.c_int
            lib.SeqtoolRunProject.argtypes = [ctypes.c_char_p, ctypes.c_double, ctypes.c_int,
                                              ctypes.c_double, ctypes.c_double]
            lib.SeqtoolInterrupt.restype = None
            lib.SeqtoolInterrupt.argtypes = []
            lib.SeqtoolWriteProject.restype = ctypes.c_int
            lib.SeqtoolWriteProject.argtypes = [ctypes.c_char_p, ctypes.c_int, SEQTOOL_PROGRESS,
                                                ctypes.c_void_p]
            for name in ("SeqtoolLastJson", "SeqtoolLastMessage"):
                getattr(lib, name).restype = ctypes.c_char_p
                getattr(lib, name).argtypes = []
            _seqtool = lib
        return _seqtool


def library_path():
    """The path (or name) the library was loaded from."""
    library()
    return _loaded[1]


def version():
    """The library's version ("1.0.4"); "" for a library that does not say."""
    function = getattr(library(), "LinkBridgeVersion", None)
    text = function() if function is not None else None
    return text.decode("ascii", "replace") if text else ""


def has(name):
    """Whether the loaded library exports ``name``."""
    return getattr(library(), name, None) is not None


def require(name, what):
    """The export ``name``, or LinkError saying that ``what`` needs it."""
    function = getattr(library(), name, None)
    if function is None:
        raise LinkError(f"{what} needs a newer liblinkbridge: {library_path()} has no {name}")
    return function


def last_error():
    """The library's reason for its last failure, "" when it gives none."""
    function = getattr(library(), "LinkBridgeLastError", None)
    if function is None:
        return ""
    text = function()
    return text.decode("utf-8", "replace") if text else ""


def reason(text):
    """``text``, followed by the library's own reason when it has one."""
    detail = last_error()
    return f"{text}: {detail}" if detail else text


def last_failure():
    """The library's record of its last failed open or listing, a
    FailureInfo; None when the library keeps none."""
    function = getattr(library(), "LinkBridgeLastFailure", None)
    if function is None:
        return None
    info = FailureInfo()
    function(ctypes.byref(info))
    return info


def handle_open_error(result, text, info):
    """The exception for a LinkBridgeOpen that returned ``result``, from the
    failure record ``info`` it filled and its reason in English."""
    reason_text = library().LinkBridgeOpenError()
    message = (reason_text.decode("utf-8", "replace") if reason_text else "") or text
    names = (info.selector, info.serial, info.port, info.description)
    bridge = next((n.decode("utf-8", "replace") for n in names if n), None)
    channel = info.channel if info.channel >= 0 else None
    return open_error_class(result, info.code)(message, code=result, failure=info.code,
                                               bridge=bridge, channel=channel)


def open_error(result, text):
    """The exception for an open or a listing that returned ``result``: its
    class from the library's failure code (or from ``result`` when there is
    none), its message the library's reason (``text`` when it gives none),
    and the code, the bridge and the channel the library names."""
    message = last_error() or text
    info = last_failure()
    failure, bridge, channel = None, None, None
    if info is not None:
        failure = info.code
        names = (info.selector, info.serial, info.port, info.description)
        bridge = next((n.decode("utf-8", "replace") for n in names if n), None)
        channel = info.channel if info.channel >= 0 else None
    return open_error_class(result, failure)(message, code=result, failure=failure,
                                             bridge=bridge, channel=channel)
