#include "pdf/pdf_wrappers.h"
