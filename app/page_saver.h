#pragma once
// Saving one page as a JPEG file, without widgets: the main window, its tests and the
// command-line tool all come through here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/file_naming.h"
#include "app/resize_plan.h"

class TBitmap;
class TPlainDibRows;

// A page resized and encoded as its file is to hold it.
struct TEncodedPageFile {
    ResizePlan plan;   // its size is the size written
    std::string jpeg;  // the whole file
};

// Resizes the page as the options say (halftone stretch, or a plain copy at 100 % and more) and
// encodes it at options.quality, in memory. Raises EInvalidPageSize when the target is below 1
// pixel. encoderThreads: as TJPEGImage::SetEncoderThreads (1 on a worker beside other pages).
TEncodedPageFile encodePageAsJpeg(TBitmap& page, const PageSaveOptions& options,
                                  int encoderThreads = 0);
// A page straight from its DIB's rows (24, 8 or 1 bits a pixel), resized as the options say,
// a few rows at a time: the very bytes encodePageAsJpeg gives for the page drawn into a 24-bit
// bitmap, without that bitmap or its resized copy. Raises EInvalidPageSize as it does.
TEncodedPageFile encodeDibRowsAsJpeg(const TPlainDibRows& rows, const PageSaveOptions& options,
                                     int encoderThreads);
// The most memory encodeDibRowsAsJpeg takes beside the DIB for the page saved as plan says.
std::size_t dibRowsEncodingBytes(const TPlainDibRows& rows, const ResizePlan& plan);
// Replaces the file at path with the encoded file, whole or not at all; raises the stream
// errors (EFCreateError, EWriteError) when it cannot be written.
void writeJpegFile(const std::string& path, const std::string& jpeg);
// The same under an automatic name: the one chosen, or the next free one when another file has
// taken it meanwhile; no file is replaced. name.path becomes the name written. reserved: names
// handed out for pages not yet written.
void writeJpegFile(TAutomaticName& name, const std::string& jpeg,
                   const TReservedNames& reserved = {});

// encodePageAsJpeg, then writeJpegFile; nothing is touched when the size is refused. Returns the
// plan it followed.
ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, const std::string& path,
                          int encoderThreads = 0);
ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, TAutomaticName& name,
                          int encoderThreads = 0, const TReservedNames& reserved = {});
