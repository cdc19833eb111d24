#pragma once
// The default source, kept in twain.ini in the configuration directory across connections:
// MSG_OPENDS with an empty product name opens it, MSG_USERSELECT stores the choice.
#include <optional>
#include <string>

#include "twain/twain_records.h"

std::string TwainIniPath();

// The stored identity (Manufacturer, ProductFamily, ProductName), or nothing when none is.
std::optional<TW_IDENTITY> ReadDefaultSource();
// False when the file could not be written, with the operator's words for why in problem:
// "Не удалось сохранить настройки в файл «…/twain.ini»: нет места на диске."
bool WriteDefaultSource(const TW_IDENTITY& identity, std::string& problem);
