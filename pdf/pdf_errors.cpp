/*
 * Builds the deflate error's message and keeps the code for Code().
 */
#include "pdf/pdf_errors.h"

EPdfDeflateError::EPdfDeflateError(int code)
    : EPdfError("Error " + std::to_string(code) + " during zip/deflate process"), code_(code) {}
