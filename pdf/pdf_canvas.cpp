#include "pdf/pdf_canvas.h"
