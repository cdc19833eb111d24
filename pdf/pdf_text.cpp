#include "pdf/pdf_text.h"
