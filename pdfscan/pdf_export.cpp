#include "pdfscan/pdf_export.h"
