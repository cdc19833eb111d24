#pragma once
// The acquisitions of one run: one, or --batch-count of them in a row (the pages of a flatbed,
// a stack without a feeder), with --batch-prompt asking on the terminal before each further
// one. The pages are numbered on across the acquisitions, so page 1 of the second is page 2.
#include "cli/options.h"
#include "twain/acquired_pages.h"

TAcquisitionOutcome AcquireBatches(const TScanOptions& options, const TPageHandler& handlePage);
