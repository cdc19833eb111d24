#pragma once
// Every line velorin-scan writes, in one catalogue. The source texts are Russian, as the
// program's windows speak; each goes through Qt's translation system in the context
// "velorin-scan", so an interface language other than Russian gets its own wording. Each line
// names what it is about: the option, the value, the folder or the file.
#include <string>

namespace ScanText {

// The command line.
std::string TryHelp();
std::string NoCommand();
std::string UnknownCommand(const std::string& word);
std::string UnknownOption(const std::string& option);
std::string UnexpectedArgument(const std::string& word);
std::string NeedsValue(const std::string& option, const std::string& what);
std::string TakesNoValue(const std::string& option);
std::string NeedsWholeNumber(const std::string& option, const std::string& given);
std::string NeedsCountFromOne(const std::string& option, const std::string& given);
std::string TakesWords(const std::string& option, const std::string& words,
                       const std::string& given);
std::string ExcludeEachOther(const std::string& first, const std::string& second);
std::string ResolutionAboveZero(const std::string& given);
std::string AreaMalformed(const std::string& given);
std::string PageSideOutOfRange(const std::string& option, int given, int low, int high);
std::string GoesWith(const std::string& options, const std::string& command);
std::string NeedsAlso(const std::string& option, const std::string& needed);
std::string CommandNeeds(const std::string& command, const std::string& option);
std::string PercentWithSize();
std::string ClampedValue(const std::string& option, int given, int taken, int low, int high);

// What a value of an option needs ("--out: нужно указать имя файла").
std::string ValueScannerName();
std::string ValueFolder();
std::string ValueBaseName();
std::string ValueFileName();
std::string ValueNumber();
std::string ValueWord();
std::string ValueLanguages();
std::string ValueArea();

// The targets, checked before the first sheet is fed.
std::string FolderUnusable(const std::string& folder, const std::string& reason);
std::string NotAFolder(const std::string& folder);
std::string FolderNotWritable(const std::string& folder, const std::string& reason);
std::string FileNotWritable(const std::string& file, const std::string& reason);
std::string NameIsAFolder(const std::string& name);
std::string NoFreeName(const std::string& pattern);
std::string UnknownPatternField(const std::string& field, const std::string& pattern);

// The scan.
std::string ShowUiNeedsDisplay();
std::string NoSuchScanner(const std::string& name);
std::string ManagerNotOpened();
std::string DefaultScannerMissing();
std::string OptionNotOffered(const std::string& option, const std::string& offer);
std::string OptionNotOfferedNothingElse(const std::string& option);
// What a scanner offers, for OptionNotOffered: its resolution range, its scan area.
std::string ResolutionRangeOffer(const std::string& lowest, const std::string& highest,
                                 const std::string& step);
std::string ScanAreaOffer(const std::string& width, const std::string& height);
std::string PageSaved(int page, int width, int height, const std::string& file);
std::string PageScanned(int page, int width, int height);
std::string PageNotWritten(int page);
std::string PageTextNotRead(int page);
std::string BlankPageSkipped(int page);
std::string BlankPageSplits(int page);
std::string BlankPagesSkipped(int pages);
std::string AllPagesBlank();
std::string PagesWritten(int pages, const std::string& file);
std::string PagesWrittenToStandardOutput(int pages);
std::string NothingScanned();
std::string StoppedBySignal(const std::string& signal);
std::string NextPagePrompt();

// The text of --help.
std::string Usage();

}  // namespace ScanText
