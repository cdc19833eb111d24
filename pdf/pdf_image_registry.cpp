#include "pdf/pdf_document.h"
