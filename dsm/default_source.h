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
// title is the whole name, kept beside the identity (whose product name may hold it cut), so
// that the source's windows carry it before a search has found the device again.
bool WriteDefaultSource(const TW_IDENTITY& identity, const std::string& title,
                        std::string& problem);
// The whole name stored with the default; "" when none is.
std::string ReadDefaultSourceTitle();
