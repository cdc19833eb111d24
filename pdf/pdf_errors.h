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

// A page of no pixels (0 wide or 0 high) handed to the writer: refused, so that no document
// passes off an empty image as the operator's page. Callers name the page.
class EPdfEmptyPage : public EPdfInvalidValue {
public:
    EPdfEmptyPage() : EPdfInvalidValue("a page of no pixels") {}
};

// zlib refused to compress stream data: "Error %d during zip/deflate process".
class EPdfDeflateError : public EPdfError {
public:
    explicit EPdfDeflateError(int code);
    int Code() const { return code_; }

private:
    int code_;
};
