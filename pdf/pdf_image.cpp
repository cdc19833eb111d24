#include "pdf/pdf_image.h"
