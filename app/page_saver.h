#pragma once
// Saving one page as a JPEG file, without widgets: the main window, its tests and the
// command-line tool all come through here.
#include <string>

#include "app/file_naming.h"
#include "app/resize_plan.h"

class TBitmap;

// Resizes the page as the options say (halftone stretch, or a plain copy at 100 % and more),
// encodes it at options.quality and replaces the file at path. Returns the plan it followed,
// whose size is the size written.
// Raises EInvalidPageSize, before touching the file, when the target is below 1 pixel; the
// stream errors (EFCreateError, EWriteError) when the file cannot be written.
// encoderThreads: as TJPEGImage::SetEncoderThreads (1 on a worker beside other pages).
ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, const std::string& path,
                          int encoderThreads = 0);

// As above, under an automatic name: the one chosen, or the next free one when another file has
// taken it meanwhile; no file is replaced. name.path becomes the name written. reserved: names
// handed out for pages not yet written.
ResizePlan savePageAsJpeg(TBitmap& page, const PageSaveOptions& options, TAutomaticName& name,
                          int encoderThreads = 0, const TReservedNames& reserved = {});
