"""The package's exception."""


class LinkError(Exception):
    """The link to the module failed, or liblinkbridge refused a request.

    The message says what was asked and the library's reason.
    """
