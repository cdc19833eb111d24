#include "pdf/pdf_trailer.h"
