#include "pdf/pdf_dictionary.h"
