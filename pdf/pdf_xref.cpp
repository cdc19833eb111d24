#include "pdf/pdf_xref.h"
