#include "pdf/pdf_page.h"
