#include "pdf/pdf_fingerprint.h"
