/*
 * Answers a fixed 96 pixels per logical inch, asking no display.
 */
#include "pdf/screen_dpi.h"

int ScreenLogicalDpi() {
    return 96;
}
