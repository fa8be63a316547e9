/*
 * A plain C caller of liblinkbridge: includes only linkbridge.h and links only
 * the library. It selects the simulated module, opens it, finds the chip by
 * status reads, writes and reads registers, writes and reads the EEPROM, and
 * checks that without a bridge InitUsb answers -10 at once.
 * Argument: a scratch file for the simulated EEPROM.
 */
#include "linkbridge/linkbridge.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                       \
    do {                                                                  \
        if (!(cond)) {                                                    \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                   \
        }                                                                 \
    } while (0)

static int findChip(void)
{
    int found = -1;
    for (int address = 0; address <= 3; ++address) {
        int unsent = -1;
        SetDevAdd(address);
        NoCsClk();
        SetWEN(1);
        if (SpiStatusRead(&unsent) == 0x70 && unsent == 0)
            found = found < 0 ? address : -2; /* -2: more than one answered */
    }
    return found;
}

int main(int argc, char **argv)
{
    const char *eepromFile = argc > 1 ? argv[1] : NULL;
    if (eepromFile)
        remove(eepromFile);

    CHECK(UseSimulatedModule(4, NULL) == -1);
    CHECK(UseSimulatedModule(2, eepromFile) == 0);
    {
        /* The listing and the open by serial number, from C. */
        LinkBridgeInfo bridges[4];
        CHECK(ListBridges(NULL, 0) == 2);
        CHECK(ListBridges(bridges, 4) == 2);
        CHECK(strcmp(bridges[0].description, "Dual RS232 A") == 0 && strcmp(bridges[0].port, "sim-1") == 0);
        LinkBridgeFailure failure;
        CHECK(InitUsbBySelector("no such bridge") == LINKBRIDGE_NO_BRIDGE && LinkBridgeLastError()[0] != '\0');
        CHECK(LinkBridgeLastFailure(&failure) == LINKBRIDGE_FAILURE_NO_SUCH_SELECTOR
              && strcmp(failure.selector, "no such bridge") == 0);
        CHECK(InitUsbBySelector(bridges[0].serial) == LINKBRIDGE_OPENED && LinkBridgeLastError()[0] == '\0');
        CHECK(LinkBridgeLastFailure(NULL) == LINKBRIDGE_FAILURE_NONE);
    }
    CHECK(InitUsb("Dual RS232 A") == 20);

    CHECK(findChip() == 2);
    SetDevAdd(2);

    /* Registers: RMG (0x14, two bytes) and RDP (0x16, three bytes). */
    int values[21];
    memset(values, 0, sizeof values);
    CHECK(NoCsClk() == 0);
    CHECK(SetRegVal(0x14, 4, 0x12, 0x34, 0, 0) == 0);
    CHECK(NoCsClk() == 0);
    CHECK(SetRegVal(0x16, 5, 0xAB, 0xCD, 0xEF, 0) == 0);
    CHECK(NoCsClk() == 0);
    CHECK(AllRegRead(values) == 0);
    CHECK(values[7] == 0x1234);
    CHECK(values[8] == 0xABCDEF);
    CHECK(GetRegs(8) == 0xABCDEF);

    /* A pattern into slot 5 and back. */
    unsigned char image[LINKBRIDGE_OPERATION_IMAGE_SIZE];
    for (int i = 0; i < LINKBRIDGE_OPERATION_IMAGE_SIZE; ++i)
        image[i] = (unsigned char)(0x40 + i);
    int unsent = -1;
    CHECK(SetRom(5, image, &unsent) == 0);
    CHECK(unsent == 0);
    CHECK(GetDevAdd() == 2);
    unsigned char back[61];
    memset(back, 0, sizeof back);
    CHECK(ReadFromRom(5 * 64, LINKBRIDGE_OPERATION_IMAGE_SIZE, back) == 0);
    CHECK(memcmp(back, image, LINKBRIDGE_OPERATION_IMAGE_SIZE) == 0);

    /* One program page and the end marker. */
    unsigned char page[32];
    for (int i = 0; i < 32; ++i)
        page[i] = (unsigned char)(0xA0 + i);
    CHECK(WritePRG(page, 32, 0, 0x00) == 0x20);
    const unsigned char marker = 0x00;
    CHECK(WritePRG(&marker, 1, 1, 0x20) == 0x20);
    NoCsClk();
    SetWEN(1);
    CHECK(ReadFromRom(0x0800, 32, back) == 0);
    CHECK(memcmp(back, page, 32) == 0);
    CHECK(ReadFromRom(0x0900, 1, back) == 0);
    CHECK(back[0] == 0x00);
    CHECK(ReadFromRom(0x0910, 1, back) == 0); /* the module CPU version byte */

    CHECK(CloseUsb() == 0);
    CHECK(CloseUsb() == 1);

    /* The EEPROM file survives a new module. */
    if (eepromFile) {
        CHECK(UseSimulatedModule(2, eepromFile) == 0);
        CHECK(InitUsb("Dual RS232 A") == 20);
        memset(back, 0, sizeof back);
        CHECK(ReadFromRom(5 * 64, LINKBRIDGE_OPERATION_IMAGE_SIZE, back) == 0);
        CHECK(memcmp(back, image, LINKBRIDGE_OPERATION_IMAGE_SIZE) == 0);
        CHECK(CloseUsb() == 0);
    }

    /* Real USB with no bridge attached: -10, no waiting. */
    CHECK(UseSimulatedModule(-1, NULL) == 0);
    CHECK(InitUsb("Dual RS232 A") == -10);

    if (eepromFile)
        remove(eepromFile);
    if (failures == 0)
        printf("linkbridge C program check passed\n");
    return failures == 0 ? 0 : 1;
}
