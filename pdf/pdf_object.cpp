#include "pdf/pdf_object.h"
