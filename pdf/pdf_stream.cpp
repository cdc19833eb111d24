#include "pdf/pdf_stream.h"
