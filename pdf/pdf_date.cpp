#include "pdf/pdf_date.h"
