/*
 * What kvr48's Module.read does, from C: NoCsClkAllRegRead (NoCsClk and
 * AllRegRead with both frames in one USB frame) on the simulated module
 * (chip at address 1, EEPROM in memory), repeated for about SECONDS;
 * prints the microseconds per call, the best of five rounds.
 * LINKBRIDGE_SIM_USB_TIMING=1 gives the simulated bridge a real one's USB time.
 *
 *     build/bin/c_read_bench [SECONDS]
 */
#include "linkbridge/linkbridge.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    int values[21];
    int clockUnsent = 0;
    if (UseSimulatedModule(1, NULL) != 0 || InitUsb("Dual RS232 A") != LINKBRIDGE_OPENED) {
        fprintf(stderr, "c_read_bench: %s\n", LinkBridgeLastError());
        return 1;
    }
    SetDevAdd(1);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        long calls = 0;
        const double start = now();
        double elapsed = 0;
        do {
            for (int i = 0; i < 10; ++i) {
                if (NoCsClkAllRegRead(values, &clockUnsent) != 0 || clockUnsent != 0) {
                    fprintf(stderr, "c_read_bench: the read failed\n");
                    return 1;
                }
            }
            calls += 10;
            elapsed = now() - start;
        } while (elapsed < seconds / 5);
        if (elapsed / (double)calls < best)
            best = elapsed / (double)calls;
    }
    printf("%.3f\n", best * 1e6);
    CloseUsb();
    return 0;
}
