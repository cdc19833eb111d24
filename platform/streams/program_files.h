#pragma once
// The program's own files, one function per file, which everyone calls: beside the executable
// in a build tree or a portable copy; for an installed program (InstalledDataFolder()) the
// settings go to the user's configuration folder and the help page comes from the data folder.
#include <string>

// <executable path>.ini, or $XDG_CONFIG_HOME/velorin/velorin.ini (its folder made when
// missing, as the windows write there when they close).
std::string ProgramSettingsFile();
// The help page (help.html, or the page of another language: help_en.html) beside the
// executable, or in the data folder.
std::string ProgramHelpFile(const std::string& name = "help.html");
// The folder of the interface's catalogues (velorin_<language>.qm), ending in "/":
// translations/ beside the executable, or in the data folder.
std::string ProgramTranslationsFolder();
