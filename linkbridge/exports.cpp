// Placeholder until the device operations land.
#include "linkbridge/linkbridge.h"
