#pragma once
// SANE's test backend for the SANE tests, in a private configuration folder under the test's
// scratch folder; the system's configuration is never touched.
#include <QApplication>
#include <filesystem>

// The test's own scratch folder, created.
std::filesystem::path SaneTestScratch();
// Points SANE at a configuration that names only the test backend, with an A4-sized area.
void EnableSaneTestBackend();
// The test program's application, made once with the test backend enabled and the settings
// folder (XDG_CONFIG_HOME) in the scratch folder's "config".
QApplication& SaneTestApplication(const char* name);
