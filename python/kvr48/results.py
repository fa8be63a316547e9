"""The results of liblinkbridge's open and listing calls, and the failure
codes of LinkBridgeLastFailure, as linkbridge.h names them."""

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

# LinkBridgeLastFailure: why the last open or listing failed.
FAILURE_NONE = 0                 #: the last call succeeded
FAILURE_NO_BRIDGE_LISTED = 1     #: no USB bridge is listed at all
FAILURE_LISTING_FAILED = 2       #: the driver could not list the bridges
FAILURE_NO_SUCH_DESCRIPTION = 3  #: no channel has the description asked for
FAILURE_NO_SUCH_SELECTOR = 4     #: no bridge has the selector as serial or port
FAILURE_IN_USE = 5               #: another program holds the bridge
FAILURE_CHANNEL_NOT_OPENED = 6   #: the driver refused to open the channel
FAILURE_BRIDGE_NOT_OPENED = 7    #: the bridge could not be opened
FAILURE_NO_FIRST_ANSWER = 8      #: opened, but it did not answer its first request
FAILURE_MODE_REFUSED = 9         #: latency timer or MPSSE bit mode refused
FAILURE_PIN_SETUP_REFUSED = 10   #: pin and clock set-up not taken
FAILURE_SYNC_FAILED = 11         #: the bridge failed while synchronising its MPSSE engine
FAILURE_NO_SYNC_ANSWER = 12      #: the MPSSE engine did not answer a command
FAILURE_BAD_SIM_MODULES = 13     #: LINKBRIDGE_SIM_MODULES is not a whole number 1..32

# LinkBridgeLinkFault, LinkBridgeHandleFault: why the last frame of a link failed.
LINK_OK = 0                #: no frame failed
LINK_NOT_OPEN = 1          #: no bridge was open
LINK_UNPLUGGED = 2         #: the bridge left the USB bus
LINK_NO_ANSWER = 3         #: nothing came back within the wait limit
LINK_SHORT_ANSWER = 4      #: part of the answer came, the rest not within the wait limit
LINK_STALLED = 5           #: an endpoint stalled and clearing its halt did not help
LINK_TRANSFER_FAILED = 6   #: a USB transfer failed otherwise, or the bridge took part of a frame
