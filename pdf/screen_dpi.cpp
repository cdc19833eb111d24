#include "pdf/screen_dpi.h"
