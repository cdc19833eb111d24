#include "pdf/pdf_write.h"
