#include "pdf/pdf_array.h"
