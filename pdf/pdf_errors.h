#pragma once
// Misuse of the PDF writer is reported by two classes whose message names the operation.
#include <stdexcept>
#include <string>

class EPdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EPdfInvalidValue : public EPdfError {
public:
    using EPdfError::EPdfError;
};

class EPdfInvalidOperation : public EPdfError {
public:
    using EPdfError::EPdfError;
};

// zlib refused to compress stream data: "Error %d during zip/deflate process".
class EPdfDeflateError : public EPdfError {
public:
    explicit EPdfDeflateError(int code);
    int Code() const { return code_; }

private:
    int code_;
};
