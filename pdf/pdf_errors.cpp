#include "pdf/pdf_errors.h"
