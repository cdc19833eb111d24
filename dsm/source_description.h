#pragma once
// A source's description as the JSON object that DAT_VELORINDETAILS hands out.
#include <string>

#include "dsm/data_source.h"

std::string SourceDescriptionJson(const TSourceDescription& description);
