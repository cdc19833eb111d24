#include "pdf/pdf_deflate.h"
