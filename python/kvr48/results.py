"""The results of liblinkbridge's open and listing calls, as linkbridge.h
names them."""

#: InitUsb, InitUsbBySelector: the channel is open and set up.
OPENED = 20
#: InitUsb, InitUsbBySelector: it could not be opened or set up.
NOT_OPENED = -1
#: No bridge listed, or none the selector names.
NO_BRIDGE = -10
#: InitUsbBySelector: another program holds the bridge.
IN_USE = -11
#: ListBridges: the bridges could not be listed.
LIST_FAILED = -1
