"""The package's exceptions: LinkError and one subclass per kind of failure
that a caller acts on differently."""

from __future__ import annotations

from . import results


class LinkError(Exception):
    """The link to the module failed, or liblinkbridge refused a request.

    The message says what was asked and the library's reason. ``code`` is the
    library call's result (an open result such as ``results.NO_BRIDGE``, an
    unsent count) and ``failure`` the code of LinkBridgeLastFailure
    (``results.FAILURE_*``), each None when the library gave none;
    ``bridge`` names the bridge asked for or the one that failed and
    ``channel`` is its listing index, each None when the library names none.
    """

    def __init__(self, message, *, code=None, failure=None, bridge=None, channel=None):
        super().__init__(message)
        self.code = code
        self.failure = failure
        self.bridge = bridge
        self.channel = channel


class BridgeNotFound(LinkError):
    """No USB bridge is listed, or none has the description, serial or port
    asked for: plug the module in or name another bridge."""


class SeveralModules(LinkError):
    """Several modules are attached and none was named: pass one of
    ``candidates`` (a list of :class:`kvr48.Bridge`) by serial or port."""

    def __init__(self, message, *, candidates=(), **arguments):
        super().__init__(message, **arguments)
        self.candidates = list(candidates)


class BridgeInUse(LinkError):
    """Another program holds the bridge open: close that program first."""


class BridgeOpenFailed(LinkError):
    """The bridge is there but the driver could not list, open or set it up
    (permissions, a missing udev rule, a driver that refuses the mode)."""


class NoAnswer(LinkError):
    """The bridge opened but it, or the chip behind it, did not answer:
    check the module's power and cable, then open it again."""


class LinkLost(LinkError):
    """An open link failed: a frame did not go out whole or its answer did not
    come (unplugged, time-out, USB I/O error). Close the module and open it
    again. The subclasses name the fault (``fault``: the library's
    ``results.LINK_*`` code, None when it gave none)."""

    def __init__(self, message, *, fault=None, **arguments):
        super().__init__(message, **arguments)
        self.fault = fault


class BridgeUnplugged(LinkLost):
    """The USB bridge left the bus: plug it in again and open the module again."""


class BridgeSilent(LinkLost):
    """The bridge did not answer within the wait limit (a hung bridge, a
    module without power)."""


class ShortAnswer(LinkLost):
    """Part of the answer came, the rest not within the wait limit."""


class EndpointStalled(LinkLost):
    """The bridge stalled a USB endpoint and clearing its halt did not help."""


class TransferFailed(LinkLost):
    """A USB transfer failed otherwise, or the bridge took only part of a frame."""


class LinkNotOpen(LinkLost):
    """The frame found no open bridge."""


#: The exception class of each link fault code.
FAULT_CLASSES = {
    results.LINK_UNPLUGGED: BridgeUnplugged,
    results.LINK_NO_ANSWER: BridgeSilent,
    results.LINK_SHORT_ANSWER: ShortAnswer,
    results.LINK_STALLED: EndpointStalled,
    results.LINK_TRANSFER_FAILED: TransferFailed,
    results.LINK_NOT_OPEN: LinkNotOpen,
}


def lost_error_class(fault):
    """The LinkLost subclass for a link fault code (LinkLost for none)."""
    return FAULT_CLASSES.get(fault, LinkLost)


class ChipNotFound(LinkError):
    """The link works but no HXM5847 answers at the device address: the
    address is wrong or the chip is absent. ``status`` holds its answer."""

    def __init__(self, message, *, status=None, **arguments):
        super().__init__(message, **arguments)
        self.status = status


# LinkBridgeLastFailure codes by what the caller does about them.
FAILURE_CLASSES = {
    results.FAILURE_NO_BRIDGE_LISTED: BridgeNotFound,
    results.FAILURE_NO_SUCH_DESCRIPTION: BridgeNotFound,
    results.FAILURE_NO_SUCH_SELECTOR: BridgeNotFound,
    results.FAILURE_IN_USE: BridgeInUse,
    results.FAILURE_LISTING_FAILED: BridgeOpenFailed,
    results.FAILURE_CHANNEL_NOT_OPENED: BridgeOpenFailed,
    results.FAILURE_BRIDGE_NOT_OPENED: BridgeOpenFailed,
    results.FAILURE_MODE_REFUSED: BridgeOpenFailed,
    results.FAILURE_PIN_SETUP_REFUSED: BridgeOpenFailed,
    results.FAILURE_BAD_SIM_MODULES: BridgeOpenFailed,
    results.FAILURE_NO_FIRST_ANSWER: NoAnswer,
    results.FAILURE_SYNC_FAILED: NoAnswer,
    results.FAILURE_NO_SYNC_ANSWER: NoAnswer,
}

# Open results, for a library that keeps no failure record.
OPEN_RESULT_CLASSES = {
    results.NO_BRIDGE: BridgeNotFound,
    results.IN_USE: BridgeInUse,
    results.NOT_OPENED: BridgeOpenFailed,
}


def open_error_class(result, failure=None):
    """The class for a failed open (or listing): the failure code decides,
    else the call's result; LinkError for a code neither knows."""
    if failure:
        return FAILURE_CLASSES.get(failure, LinkError)
    return OPEN_RESULT_CLASSES.get(result, LinkError)


class ProjectError(ValueError):
    """A project's files are missing or malformed, or its program does not
    assemble; the module was not touched. ``path`` is the project file."""

    def __init__(self, message, *, path=None):
        super().__init__(message)
        self.path = path


class Interrupted(KeyboardInterrupt):
    """Ctrl+C ended :meth:`kvr48.Module.run_program` or
    :meth:`kvr48.Module.write_project`: a run was stopped (the chip sent
    EMGSP), a write ended between two patterns. ``result`` holds what it did
    until then, the dict the call returns ("end": "interrupted" for a run,
    "result": "interrupted" and the patterns written for a write)."""

    def __init__(self, what, result):
        super().__init__(f"{what} was interrupted")
        self.result = result
