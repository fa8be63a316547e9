/*
 * linkbridge: the USB/SPI link to the KVR48 module.
 *
 * Plain C interface. Frame operations return the number of frame bytes the
 * USB driver did not accept (0 = success); the others return the codes
 * documented beside each function.
 *
 * Links: the functions without a handle drive the calling thread's current
 * link: the process's own, unless the thread made a handle's current with
 * LinkBridgeMakeCurrent. Each link
 * keeps its own transmit buffer, receive image, driver handle, device
 * address and fault. Call the functions of one link from one thread at a
 * time (the program calls the process's link from its user-interface
 * thread). Several modules at once: open each with LinkBridgeOpen and drive
 * each handle from its own thread; handles share nothing but the trace file.
 *
 * Environment:
 *   LINKBRIDGE_TRACE           a file name: the wire traffic, and why a bridge
 *                              could not be listed, are appended to it.
 *   LINKBRIDGE_SIM_USB_TIMING  1: the simulated module's bridge keeps USB
 *                              time: every USB transfer (bulk write, control
 *                              request, bulk read) ends at the next 1 ms frame
 *                              boundary; an answer is readable from the frame
 *                              after the bridge worked through its "send
 *                              immediate" (every read frame here ends with
 *                              one) or 62 bytes are waiting, otherwise after
 *                              the 16 ms latency timer. Off by default, so the
 *                              simulated module answers at once. Read when the
 *                              simulated module is selected.
 *   LINKBRIDGE_SIM_MODULES     N (1..32): the simulated driver lists N modules,
 *                              channel "Dual RS232 A" with serials SIM1..SIMN
 *                              and ports sim-1..sim-N, each with its own chip
 *                              and EEPROM (with N > 1 the EEPROM file given to
 *                              UseSimulatedModule gets "-SIMk" before its
 *                              extension). Unset: one module listed as its
 *                              bridge's two channels. A simulated module with
 *                              an EEPROM file is in use for other processes
 *                              while one holds it open (lock "<file>.lock",
 *                              naming the holding process, removed when it
 *                              closes). Read by UseSimulatedModule, which
 *                              refuses any other value.
 */
#ifndef LINKBRIDGE_H
#define LINKBRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define LINKBRIDGE_API __attribute__((visibility("default")))
#else
#define LINKBRIDGE_API
#endif

/* Size of the operation image: registers RENV2..RCOM, chip addresses 0x04..0x25. */
#define LINKBRIDGE_OPERATION_IMAGE_SIZE 34

/* Results of InitUsb and InitUsbBySelector. */
#define LINKBRIDGE_OPENED 20           /* the channel is open and set up */
#define LINKBRIDGE_NOT_OPENED (-1)     /* it could not be opened or set up */
#define LINKBRIDGE_NO_BRIDGE (-10)     /* no bridge listed, or none the selector names */
#define LINKBRIDGE_IN_USE (-11)        /* InitUsbBySelector: another program holds it */
/* Result of ListBridges when listing failed. */
#define LINKBRIDGE_LIST_FAILED (-1)

/* Opens the bridge channel with this description ("Dual RS232 A"), closing
 * an open one first. Every listed channel with the description is tried in
 * turn, so one that another program holds is passed over.
 * LINKBRIDGE_OPENED on success, LINKBRIDGE_NOT_OPENED when none could be
 * opened and set up, LINKBRIDGE_NO_BRIDGE when no bridge device is listed
 * (the reason in LinkBridgeLastFailure). Never waits more than about a second
 * per channel. Reads LINKBRIDGE_TRACE again. */
LINKBRIDGE_API int InitUsb(const char *description);
/* 0 after closing, 1 when the library was not open. */
LINKBRIDGE_API int CloseUsb(void);

/* Size of the texts of LinkBridgeInfo, terminating zero included; longer
 * texts are cut. */
#define LINKBRIDGE_TEXT_SIZE 64
/* One bridge channel as ListBridges lists it. */
typedef struct LinkBridgeInfo {
    char description[LINKBRIDGE_TEXT_SIZE]; /* "Dual RS232 A"; "" when it cannot be read (no permission) */
    char serial[LINKBRIDGE_TEXT_SIZE];      /* may be empty */
    char port[LINKBRIDGE_TEXT_SIZE];        /* "1-4.2", or "sim-1" for the simulated module */
    int in_use;                             /* 1 when another program holds it */
} LinkBridgeInfo;
/* Lists every bridge channel into out[0..capacity-1]; returns how many are
 * listed (may be more than capacity; out may be NULL with capacity 0), or
 * LINKBRIDGE_LIST_FAILED (the reason in LinkBridgeLastFailure). The port is
 * the USB bus and port chain of the bridge (the same for its channels A and
 * B, and for whatever is plugged into that socket). A module is a channel
 * described as "Dual RS232 A". Does not disturb an open link; the channel
 * this library holds is not in use. */
LINKBRIDGE_API int ListBridges(LinkBridgeInfo *out, int capacity);
/* Opens the bridge channel whose serial or port path equals selector exactly
 * (closing an open one first); a port path selects the first listed channel
 * of that bridge (channel A). LINKBRIDGE_OPENED on success,
 * LINKBRIDGE_NO_BRIDGE when no listed bridge matches, LINKBRIDGE_IN_USE when
 * it is in use by another program, LINKBRIDGE_NOT_OPENED when it could not be
 * opened or set up (the reason in LinkBridgeLastFailure). */
LINKBRIDGE_API int InitUsbBySelector(const char *selector);

/* Why the last InitUsb, InitUsbBySelector or ListBridges failed. The fields a
 * code names are filled, the others are "" (channel -1). */
enum LinkBridgeFailureCode {
    LINKBRIDGE_FAILURE_NONE = 0,              /* the last call succeeded */
    LINKBRIDGE_FAILURE_NO_BRIDGE_LISTED = 1,  /* no USB bridge is listed at all */
    LINKBRIDGE_FAILURE_LISTING_FAILED = 2,    /* the driver could not list the bridges */
    LINKBRIDGE_FAILURE_NO_SUCH_DESCRIPTION = 3, /* no channel has `description` */
    LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR = 4,  /* no bridge has `selector` as serial or port */
    LINKBRIDGE_FAILURE_IN_USE = 5,            /* `description`/`serial`/`port` is held by another program */
    LINKBRIDGE_FAILURE_CHANNEL_NOT_OPENED = 6, /* the driver refused to open `channel`; its words in `detail` (may be "") */
    LINKBRIDGE_FAILURE_BRIDGE_NOT_OPENED = 7, /* `description`/`serial`/`port` could not be opened */
    LINKBRIDGE_FAILURE_NO_FIRST_ANSWER = 8,   /* opened, but it did not answer its first request */
    LINKBRIDGE_FAILURE_MODE_REFUSED = 9,      /* latency timer or MPSSE bit mode refused */
    LINKBRIDGE_FAILURE_PIN_SETUP_REFUSED = 10, /* pin and clock set-up not taken */
    LINKBRIDGE_FAILURE_SYNC_FAILED = 11,      /* the bridge failed while synchronising its MPSSE engine */
    LINKBRIDGE_FAILURE_NO_SYNC_ANSWER = 12,   /* the MPSSE engine did not answer the command in `detail` ("0xAA") */
    LINKBRIDGE_FAILURE_BAD_SIM_MODULES = 13   /* UseSimulatedModule: LINKBRIDGE_SIM_MODULES is `detail`, not 1..32 */
};
/* The most simulated modules LINKBRIDGE_SIM_MODULES may ask for. */
#define LINKBRIDGE_SIM_MODULES_MAX 32
/* Size of the selector and detail texts of LinkBridgeFailure, terminating
 * zero included; longer texts are cut. */
#define LINKBRIDGE_DETAIL_SIZE 256
typedef struct LinkBridgeFailure {
    int code;                                /* a LinkBridgeFailureCode */
    int channel;                             /* listing index of the channel, -1 when none is named */
    char description[LINKBRIDGE_TEXT_SIZE];  /* the bridge's, or the one asked for */
    char serial[LINKBRIDGE_TEXT_SIZE];
    char port[LINKBRIDGE_TEXT_SIZE];
    char selector[LINKBRIDGE_DETAIL_SIZE];   /* the selector asked for */
    char detail[LINKBRIDGE_DETAIL_SIZE];     /* the driver's own reason, or the unanswered command */
} LinkBridgeFailure;
/* Fills *out (when not NULL) with the last failure of InitUsb,
 * InitUsbBySelector, ListBridges or UseSimulatedModule and returns its code;
 * LINKBRIDGE_FAILURE_NONE after success. LINKBRIDGE_FAILURE_IN_USE names the
 * holding process in `detail` ("seqtool, process 1234") where the system
 * can tell, else ""; "this program" when another link of this program (a
 * handle, or the process's own link) holds it. */
LINKBRIDGE_API int LinkBridgeLastFailure(LinkBridgeFailure *out);
/* The same reason in English, for traces and scripts; "" after success.
 * When a frame operation failed after that (see LinkBridgeLinkFault), its
 * reason instead ("the USB bridge was unplugged"). Never NULL. Valid until
 * the next call of one of them or of a frame operation. */
LINKBRIDGE_API const char *LinkBridgeLastError(void);

/* Why the last frame operation that failed since the last successful
 * InitUsb or InitUsbBySelector did so: its frame did not go out whole
 * (nonzero unsent count) or its answer did not come whole (nonzero missing
 * count). A frame that succeeds later leaves the record as it is. */
enum LinkBridgeLinkFaultCode {
    LINKBRIDGE_LINK_OK = 0,              /* no frame failed */
    LINKBRIDGE_LINK_NOT_OPEN = 1,        /* no bridge was open */
    LINKBRIDGE_LINK_UNPLUGGED = 2,       /* the bridge left the USB bus */
    LINKBRIDGE_LINK_NO_ANSWER = 3,       /* nothing came back within the wait limit */
    LINKBRIDGE_LINK_SHORT_ANSWER = 4,    /* part of the answer came, the rest not within the wait limit */
    LINKBRIDGE_LINK_STALLED = 5,         /* an endpoint stalled and clearing its halt did not help */
    LINKBRIDGE_LINK_TRANSFER_FAILED = 6  /* a USB transfer failed otherwise, or the bridge took part of a frame */
};
LINKBRIDGE_API int LinkBridgeLinkFault(void);

/* One clock byte with chip select released; sent before every chip access. */
LINKBRIDGE_API int NoCsClk(void);
/* Reads all twenty registers into values[1..20] (values needs 21 entries).
 * 0, or nonzero with values untouched when the frame did not go out whole
 * (the unsent count) or the answer did not come (the missing byte count). */
LINKBRIDGE_API int AllRegRead(int *values);
/* NoCsClk followed by AllRegRead, the idle poll, with both frames in one USB
 * frame: NoCsClk's frame is not waited for, AllRegRead's goes whatever became
 * of it. Returns AllRegRead's result; *clockUnsent (when not NULL) receives
 * NoCsClk's unsent count. Calling the two one after the other puts the same
 * bytes on the wire and costs one USB frame more. */
LINKBRIDGE_API int NoCsClkAllRegRead(int *values, int *clockUnsent);
/* Writes count-2 data bytes (b1 most significant) from register address addr.
 * count must be 3..6; -1 without sending otherwise. */
LINKBRIDGE_API int SetRegVal(unsigned char addr, unsigned short count, unsigned char b1,
                             unsigned char b2, unsigned char b3, unsigned char b4);
/* NoCsClk, then the command code written into RCOM. */
LINKBRIDGE_API int SetComVal(unsigned char code);
/* Register copy of the last AllRegRead, index 1..20. */
LINKBRIDGE_API int GetRegs(int index);
/* Stores address & 3 as the device address and returns it. */
LINKBRIDGE_API int SetDevAdd(int address);
LINKBRIDGE_API int GetDevAdd(void);
LINKBRIDGE_API int WriteEnable(void);
LINKBRIDGE_API int WriteDisabl(void);
/* (first received byte * 16) + second; *unsent receives the unsent count, or
 * the number of answer bytes that never came (missing bytes read as 0xFF). */
LINKBRIDGE_API int ReadStatus(int *unsent);
/* 0 enables writing, nonzero disables. */
LINKBRIDGE_API int SetWEN(int disable);
/* The status byte of the addressed device (0x70 from a present chip); *unsent
 * as for ReadStatus. */
LINKBRIDGE_API int SpiStatusRead(int *unsent);

/* Register block writes from a 34-byte operation image. */
LINKBRIDGE_API int SetFileData4Reg(const unsigned char *image); /* RENV2..RMD          */
LINKBRIDGE_API int AllOperation(const unsigned char *image);    /* RENV2..RCOM         */
LINKBRIDGE_API int OrgOperation(const unsigned char *image);    /* RENV1..RCOM         */
LINKBRIDGE_API int StartOperation(const unsigned char *image);  /* RDR..RCOM           */

/* Serial EEPROM. */
/* 0 when not busy, 1 when still busy after 100 status reads (or at once when
 * a status read fails). */
LINKBRIDGE_API int WaitRDY(void);
/* 0 when write-enabled and not busy, 1 on time-out or a failed status read. */
LINKBRIDGE_API int WaitWEL(void);
/* Writes a pattern's operation image into its 64-byte slot (pattern & 31).
 * 0 written; -5, -4, -1, -2, -3 the step that failed (a frame the driver did
 * not take whole fails its step too). *unsent receives the unsent count of the
 * first frame that did not go out whole, else that of the last frame. */
LINKBRIDGE_API int SetRom(int pattern, const unsigned char *image, int *unsent);
/* Reads length (1..61) bytes from address into out. 0 when read; -1 when the
 * EEPROM stayed busy, the frame did not go out whole, the answer never came
 * or the length is outside 1..61; out is then left as it was. */
LINKBRIDGE_API int ReadFromRom(unsigned short address, unsigned char length, unsigned char *out);
/* Writes a program page of length 1..32 bytes: to 0x0800 + low (header 0) or
 * to 0x0900 (header nonzero). Returns the next low address byte, 255 when the
 * write enable was not confirmed (or the length is outside 1..32), 254 when the
 * page did not go out whole or its write cycle did not finish. */
LINKBRIDGE_API unsigned char WritePRG(const unsigned char *data, int length, int header,
                                      unsigned char low);

/* Writes length (1..32) bytes from data into the EEPROM at address, within
 * one 32-byte page (address & ~31 == (address + length - 1) & ~31) and below
 * LINKBRIDGE_EEPROM_SIZE, with the write enable confirmed first and the write
 * cycle waited for. 0 when written; -1 without sending for a NULL data, a
 * length outside 1..32 or a range outside one page of the EEPROM; -2 when the
 * write enable was not confirmed; -3 when the page did not go out whole or its
 * write cycle did not finish. */
#define LINKBRIDGE_EEPROM_SIZE 4096
#define LINKBRIDGE_EEPROM_PAGE_SIZE 32
LINKBRIDGE_API int WriteToRom(unsigned short address, const unsigned char *data, int length);

/* The chip's register map and command table, so that callers name registers
 * and commands instead of repeating addresses and codes. Texts are the
 * library's own constants, valid for as long as the library is loaded. */
#define LINKBRIDGE_REGISTER_COUNT 20
/* Register index 1..20 (the order of AllRegRead): its upper-case name, first
 * byte address in the chip and width in bytes (1..4). 0, or -1 for an index
 * outside 1..20 with nothing stored. Any output pointer may be NULL. */
LINKBRIDGE_API int GetRegisterInfo(int index, const char **name, int *address, int *width);
/* Number of chip commands (the command window's order). */
LINKBRIDGE_API int GetCommandCount(void);
/* Command at position 0..GetCommandCount()-1: its name and the code written
 * into RCOM. 0, or -1 outside the table with nothing stored. Output pointers
 * may be NULL. */
LINKBRIDGE_API int GetCommandInfo(int position, const char **name, int *code);

/* Register index 1..20: *readOnly 1 when a write does not reach it (RSTS
 * alone), *isSigned 1 when its value is a two's complement number of its
 * width (the counters RCUN and RDWC: AllRegRead's 0xFFFFF830 is -2000), 0 for
 * an unsigned number or a set of bit fields. 0, or -1 for an index outside
 * 1..20 with nothing stored. Output pointers may be NULL. */
LINKBRIDGE_API int GetRegisterTraits(int index, int *readOnly, int *isSigned);
/* Number of named bit fields of register index 1..20 (RENV1, RENV2, RMD,
 * RSTS, RIST, RIOP have them; 0 for the others), -1 outside 1..20. */
LINKBRIDGE_API int GetFieldCount(int registerIndex);
/* Bit field at position 0..GetFieldCount()-1, in bit order: its upper-case
 * name ("MDIR"), least significant bit and width in bits; the field's value
 * is (register >> firstBit) & ((1 << width) - 1). 0, or -1 outside the table
 * with nothing stored. Output pointers may be NULL. */
LINKBRIDGE_API int GetFieldInfo(int registerIndex, int position, const char **name, int *firstBit,
                                int *width);

/* ---- Several links at once: the handle API ---------------------------------
 *
 * A handle is one open link to one module, with everything the functions
 * above keep for the process's link (frame buffer, submitted frames, fault,
 * device address, register copy). Every device operation has a handle
 * version, LinkBridge + its name, taking the handle first; it puts exactly
 * the same frames on the wire and returns the same results. Handles may be
 * used from different threads at the same time, each handle from one thread
 * at a time. Wire-trace lines of a handle start with its selector in
 * brackets ("[SIM2] TX 10: ...").
 *
 *     LinkBridgeHandle *a = NULL, *b = NULL;
 *     LinkBridgeFailure why;
 *     if (LinkBridgeOpen("SIM1", &a, &why) != LINKBRIDGE_OPENED) ... why.code
 *     LinkBridgeOpen("SIM2", &b, NULL);
 *     LinkBridgeSetDevAdd(a, 1);           (then a thread per handle)
 *     LinkBridgeNoCsClkAllRegRead(a, values, NULL);
 *     LinkBridgeClose(a); LinkBridgeClose(b);
 */
typedef struct LinkBridgeHandle LinkBridgeHandle;

/* Opens the module whose bridge channel has `selector` as its serial number
 * or USB port path (a port path selects the bridge's channel A), as
 * InitUsbBySelector does, into *handle. With the simulated module selected
 * (UseSimulatedModule) the selector names simulated module k: "SIMk" or
 * "sim-k" (LINKBRIDGE_SIM_MODULES lists them). Results as InitUsbBySelector:
 * LINKBRIDGE_OPENED with *handle set; otherwise *handle is NULL and *why
 * (when not NULL) says why. A module another handle or the process's own
 * link holds is LINKBRIDGE_IN_USE. LINKBRIDGE_NOT_OPENED for a NULL handle. */
LINKBRIDGE_API int LinkBridgeOpen(const char *selector, LinkBridgeHandle **handle, LinkBridgeFailure *why);
/* Why this thread's last LinkBridgeOpen failed, in English ("" after one
 * that succeeded); valid until this thread's next LinkBridgeOpen. */
LINKBRIDGE_API const char *LinkBridgeOpenError(void);
/* Takes the channel out of MPSSE mode, closes it and frees the handle (which
 * must not be the current link then). 0, or 1 for NULL. */
LINKBRIDGE_API int LinkBridgeClose(LinkBridgeHandle *handle);
/* The handle's link fault (a LinkBridgeLinkFaultCode, as LinkBridgeLinkFault
 * for the process's link) and its reason in English ("" while none); the text
 * is valid until the handle's next call. */
LINKBRIDGE_API int LinkBridgeHandleFault(LinkBridgeHandle *handle);
LINKBRIDGE_API const char *LinkBridgeHandleFaultText(LinkBridgeHandle *handle);
/* Makes the handle's link the one the functions without a handle drive on
 * the calling thread (for code written against them: each thread of a
 * program may lend its own handle to them); NULL goes back to the process's
 * own link. Other threads are not affected. */
LINKBRIDGE_API void LinkBridgeMakeCurrent(LinkBridgeHandle *handle);
/* A short English name of a link fault code ("unplugged", "no answer",
 * "short answer", "stalled", "transfer failed", "not open", "ok"). */
LINKBRIDGE_API const char *LinkBridgeLinkFaultName(int code);

LINKBRIDGE_API int LinkBridgeNoCsClk(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeAllRegRead(LinkBridgeHandle *handle, int *values);
LINKBRIDGE_API int LinkBridgeNoCsClkAllRegRead(LinkBridgeHandle *handle, int *values, int *clockUnsent);
LINKBRIDGE_API int LinkBridgeSetRegVal(LinkBridgeHandle *handle, unsigned char addr, unsigned short count,
                                       unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);
LINKBRIDGE_API int LinkBridgeSetComVal(LinkBridgeHandle *handle, unsigned char code);
LINKBRIDGE_API int LinkBridgeGetRegs(LinkBridgeHandle *handle, int index);
LINKBRIDGE_API int LinkBridgeSetDevAdd(LinkBridgeHandle *handle, int address);
LINKBRIDGE_API int LinkBridgeGetDevAdd(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeWriteEnable(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeWriteDisabl(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeReadStatus(LinkBridgeHandle *handle, int *unsent);
LINKBRIDGE_API int LinkBridgeSetWEN(LinkBridgeHandle *handle, int disable);
LINKBRIDGE_API int LinkBridgeSpiStatusRead(LinkBridgeHandle *handle, int *unsent);
LINKBRIDGE_API int LinkBridgeSetFileData4Reg(LinkBridgeHandle *handle, const unsigned char *image);
LINKBRIDGE_API int LinkBridgeAllOperation(LinkBridgeHandle *handle, const unsigned char *image);
LINKBRIDGE_API int LinkBridgeOrgOperation(LinkBridgeHandle *handle, const unsigned char *image);
LINKBRIDGE_API int LinkBridgeStartOperation(LinkBridgeHandle *handle, const unsigned char *image);
LINKBRIDGE_API int LinkBridgeWaitRDY(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeWaitWEL(LinkBridgeHandle *handle);
LINKBRIDGE_API int LinkBridgeSetRom(LinkBridgeHandle *handle, int pattern, const unsigned char *image, int *unsent);
LINKBRIDGE_API int LinkBridgeReadFromRom(LinkBridgeHandle *handle, unsigned short address, unsigned char length,
                                         unsigned char *out);
LINKBRIDGE_API unsigned char LinkBridgeWritePRG(LinkBridgeHandle *handle, const unsigned char *data, int length,
                                                int header, unsigned char low);
LINKBRIDGE_API int LinkBridgeWriteToRom(LinkBridgeHandle *handle, unsigned short address,
                                        const unsigned char *data, int length);

/* The library's version ("1.0.4"); never NULL. */
LINKBRIDGE_API const char *LinkBridgeVersion(void);

/* Selects the simulated module for the next InitUsb: chipAddress 0..3 puts the
 * simulated chip at that address (at 0 it shares the address with the EEPROM,
 * which then takes the frames while its write-enable latch is set), its EEPROM
 * kept in eepromFile (in memory when NULL); -1 returns to real USB. Other
 * values, and a
 * LINKBRIDGE_SIM_MODULES that is set but not a whole number 1..32, return -1
 * and change nothing (the latter with LINKBRIDGE_FAILURE_BAD_SIM_MODULES as
 * the last failure); otherwise 0. */
LINKBRIDGE_API int UseSimulatedModule(int chipAddress, const char *eepromFile);

#ifdef __cplusplus
}
#endif

#endif /* LINKBRIDGE_H */
