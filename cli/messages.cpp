/*
 * Builds the tool's messages: a function in ScanText hands a Russian source string, with its
 * values in placeholder order, to the local text(), which looks up the translation and puts the
 * values in. The source string is itself the catalogue key, so rewording one here cuts it off from
 * its translations until they are redone. A message comes out in whatever language is installed at
 * the moment of the call, so a caller needs the translator in place first. Nothing is printed
 * here; the caller gets a string and chooses the stream.
 */
#include "cli/messages.h"

#include <QCoreApplication>
#include <QString>
#include <initializer_list>

#include "platform/streams/error_text.h"

namespace {

// The translated text with %1, %2, ... replaced in one pass, so a value that itself holds "%2"
// (a file name) is written as it is.
std::string text(const char* source, std::initializer_list<std::string> values = {}) {
    // When no installed translator has the entry, translate() returns the source text, so a
    // missing translation shows as Russian and not as an empty line. The search below runs over
    // UTF-8 bytes; "%" and the digits never occur inside a longer UTF-8 character, so it cannot
    // cut a Cyrillic letter in two.
    const std::string translated =
        QCoreApplication::translate("velorin-scan", source).toStdString();
    std::string out;
    for (std::size_t i = 0; i < translated.size(); ++i) {
        // A "%" at the very end has no successor; the '\0' used in its place fails the digit test,
        // and the sign is copied as it stands.
        const char next = i + 1 < translated.size() ? translated[i + 1] : '\0';
        // '1' gives 0 and '9' gives 8. A character below '1' wraps to a huge number, which is why
        // the digit test stands before any use of the index.
        const std::size_t index = std::size_t(next - '1');
        // One digit is read, so "%10" is the first value followed by "0", and a message can carry
        // nine values at most. A placeholder with no value stays as written: with two values
        // given, "%3" comes out as "%3".
        if (translated[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            // The value goes straight to the output, which is not searched again. With the values
            // "a%2" and "b", "%1: %2" becomes "a%2: b"; replacing one placeholder after the other
            // would give "ab: b".
            out += *(values.begin() + index);
            // Moves onto the digit, which the loop's own step then passes; without this the digit
            // would be printed after the value.
            ++i;
        } else {
            out += translated[i];
        }
    }
    return out;
}

// text() takes strings only, so numbers come through here: plain digits, with no grouping by
// locale, as they would be typed on the command line.
std::string number(int value) {
    return std::to_string(value);
}

}  // namespace

namespace ScanText {

std::string TryHelp() {
    // QT_TRANSLATE_NOOP leaves just the string and marks it for lupdate to collect; the lookup
    // itself happens in text(). The context named here and the one in text() must stay the same,
    // or the entry is not found.
    return text(QT_TRANSLATE_NOOP("velorin-scan", "Справка: velorin-scan --help"));
}
std::string NoCommand() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "не указана команда (sources, files или pdf)"));
}
std::string UnknownCommand(const std::string& word) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "неизвестная команда %1 (sources, files или pdf)"),
        {word});
}
std::string UnknownOption(const std::string& option) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "неизвестный параметр %1"), {option});
}
std::string UnexpectedArgument(const std::string& word) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "лишний аргумент %1"), {word});
}
// The second value arrives already translated, from one of the Value functions below, so a
// translation of this sentence has to read well with each of those phrases at its end.
std::string NeedsValue(const std::string& option, const std::string& what) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: нужно указать %2"), {option, what});
}
std::string TakesNoValue(const std::string& option) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1 не принимает значения"), {option});
}
std::string NeedsWholeNumber(const std::string& option, const std::string& given) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: нужно целое число, а не «%2»"),
                {option, given});
}
// Separate from NeedsWholeNumber because "0" and "-3" are whole numbers: that message would be
// untrue for them.
std::string NeedsCountFromOne(const std::string& option, const std::string& given) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: нужно целое число от 1, а не «%2»"),
                {option, given});
}
// The parser passes the words as one list joined by "|", so "--mode sepia" reads "--mode:
// допустимо color|gray|bw, а не «sepia»".
std::string TakesWords(const std::string& option, const std::string& words,
                       const std::string& given) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: допустимо %2, а не «%3»"),
                {option, words, given});
}
std::string ExcludeEachOther(const std::string& first, const std::string& second) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1 и %2 исключают друг друга"), {first, second});
}
std::string ResolutionAboveZero(const std::string& given) {
    return text(QT_TRANSLATE_NOOP("velorin-scan",
                                  "--resolution: нужно число точек на дюйм больше 0, а не «%1»"),
                {given});
}
std::string AreaMalformed(const std::string& given) {
    return text(QT_TRANSLATE_NOOP(
                    "velorin-scan",
                    "--area: нужно X,Y,W,H в миллиметрах, X и Y от 0, W и H больше 0, дробная "
                    "часть через точку (--area 0,0,85.6,54), а не «%1»"),
                {given});
}
// The limits are passed in, not written into the text, so the message follows the constant the
// parser checks against: "--width 0" reads "--width 0: размер страницы должен быть от 1 до ...".
std::string PageSideOutOfRange(const std::string& option, int given, int low, int high) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "%1 %2: размер страницы должен быть от %3 до %4 точек"),
        {option, number(given), number(low), number(high)});
}
// Both values may be lists. The parser names the whole group of options that belong together, not
// just the one that was typed, and the command may be "files, pdf".
std::string GoesWith(const std::string& options, const std::string& command) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: только с командой %2"), {options, command});
}
std::string NeedsAlso(const std::string& option, const std::string& needed) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: нужен и %2"), {option, needed});
}
// Has the same source text as NeedsValue, so the two share one catalogue entry. Its translation
// must suit both a phrase such as "имя файла" and an option name such as "--out" in second place.
std::string CommandNeeds(const std::string& command, const std::string& option) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: нужно указать %2"), {command, option});
}
std::string PercentWithSize() {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "--percent нельзя сочетать с --width или --height"));
}
// The value used is worked out by the caller and only reported here. With limits of 5 and 100, a
// given 200 reads "--quality 200 принято как 100 (от 5 до 100)".
std::string ClampedValue(const std::string& option, int given, int taken, int low, int high) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1 %2 принято как %3 (от %4 до %5)"),
                {option, number(given), number(taken), number(low), number(high)});
}

// The Value functions take no arguments so that their addresses fit the valueNeeded field of the
// option table. The table exists before a translator is installed; holding the function and not
// its text puts off the lookup until an error needs the words.
std::string ValueScannerName() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "имя сканера"));
}
std::string ValueFolder() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "каталог"));
}
std::string ValueBaseName() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "имя документа"));
}
std::string ValueFileName() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "имя файла"));
}
std::string ValueNumber() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "число"));
}
std::string ValueWord() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "значение"));
}
std::string ValueLanguages() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "языки, например rus+eng"));
}
std::string ValueArea() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "площадь X,Y,W,H в миллиметрах"));
}

// File and folder names in this group go through ShownFileName before they enter a message; the
// reason is put in just as the caller words it.
std::string FolderUnusable(const std::string& folder, const std::string& reason) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "каталог %1 недоступен: %2"),
                {ShownFileName(folder), reason});
}
std::string NotAFolder(const std::string& folder) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1 не каталог"), {ShownFileName(folder)});
}
std::string FolderNotWritable(const std::string& folder, const std::string& reason) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "в каталог %1 нельзя записать: %2"),
                {ShownFileName(folder), reason});
}
std::string FileNotWritable(const std::string& file, const std::string& reason) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "файл %1 нельзя перезаписать: %2"),
                {ShownFileName(file), reason});
}
std::string NameIsAFolder(const std::string& name) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1 — каталог, а не имя файла"),
                {ShownFileName(name)});
}
std::string NoFreeName(const std::string& pattern) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "для %1 не осталось свободного имени"),
                {ShownFileName(pattern)});
}

// The values go in the other order than the parameters: the pattern is %1 and the field %2. The
// braces in the text are plain characters to text(), which looks for "%" and a digit only.
std::string UnknownPatternField(const std::string& field, const std::string& pattern) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan",
                          "в шаблоне %1 неизвестное поле %2 (есть {n}, {n:04}, {date}, {time})"),
        {ShownFileName(pattern), field});
}

std::string ShowUiNeedsDisplay() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "--show-ui: нужен дисплей"));
}
// Fits only a name that was really given: the report handler in cli_session.cpp leaves an empty
// source to the ordinary report, so the quotes do not close around nothing.
std::string NoSuchScanner(const std::string& name) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "сканера «%1» нет (список: velorin-scan sources)"),
        {name});
}
std::string ManagerNotOpened() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "не удалось открыть менеджер источников данных"));
}
std::string DefaultScannerMissing() {
    return text(QT_TRANSLATE_NOOP(
        "velorin-scan",
        "сканер по умолчанию не найден (подключите его или укажите другой через --source)"));
}
// The offer is a finished phrase, put in unchanged; the two Offer functions below word a range and
// an area. With nothing to offer, OptionNotOfferedNothingElse is the one to use, as this sentence
// would break off after its last word.
std::string OptionNotOffered(const std::string& option, const std::string& offer) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "%1: сканер этого не умеет; он предлагает %2"),
                {option, offer});
}
std::string OptionNotOfferedNothingElse(const std::string& option) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "%1: сканер этого не умеет и не называет ничего другого"),
        {option});
}
std::string ResolutionRangeOffer(const std::string& lowest, const std::string& highest,
                                 const std::string& step) {
    // The step is compared as text, so just "1" takes the short form, and "1.0" would be printed
    // as a step. The range 75 to 600 reads "от 75 до 600 dpi" with step "1" and "от 75 до 600 dpi
    // с шагом 25" with step "25".
    if (step == "1")
        return text(QT_TRANSLATE_NOOP("velorin-scan", "от %1 до %2 dpi"), {lowest, highest});
    return text(QT_TRANSLATE_NOOP("velorin-scan", "от %1 до %2 dpi с шагом %3"),
                {lowest, highest, step});
}
std::string ScanAreaOffer(const std::string& width, const std::string& height) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "площадь %1 x %2 мм"), {width, height});
}
// The file name goes in as passed, without ShownFileName, here and in PagesWritten, so its form is
// up to the caller.
std::string PageSaved(int page, int width, int height, const std::string& file) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страница %1 (%2 x %3) -> %4"),
                {number(page), number(width), number(height), file});
}
std::string PageScanned(int page, int width, int height) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страница %1 отсканирована (%2 x %3)"),
                {number(page), number(width), number(height)});
}
std::string PageNotWritten(int page) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страницу %1 не удалось записать"),
                {number(page)});
}
// The line says that the page was kept, so it is true only where a failed recognition does not
// drop the page.
std::string PageTextNotRead(int page) {
    return text(QT_TRANSLATE_NOOP("velorin-scan",
                                  "страница %1: текст не распознан; страница сохранена без текста"),
                {number(page)});
}
std::string BlankPageSkipped(int page) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страница %1 пустая: пропущена"), {number(page)});
}
// For a blank sheet that ends one file and starts the next; a blank page that is merely left out
// is reported with BlankPageSkipped.
std::string BlankPageSplits(int page) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan", "страница %1 пустая: разделяет файлы, в PDF не записана"),
        {number(page)});
}
// The count stands after a colon, here and in PagesWritten, so one wording serves 1, 2 and 5
// pages; text() has no means of choosing a plural form.
std::string BlankPagesSkipped(int pages) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "пустых страниц пропущено: %1"), {number(pages)});
}
std::string AllPagesBlank() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "все страницы пустые: файл PDF не записан"));
}
std::string PagesWritten(int pages, const std::string& file) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страниц записано: %1, файл %2"),
                {number(pages), file});
}
// In this case standard output carries the PDF itself, so the caller has to send this line to
// another stream or it would end up inside the document.
std::string PagesWrittenToStandardOutput(int pages) {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "страниц записано: %1, в стандартный вывод"),
                {number(pages)});
}
std::string NothingScanned() {
    return text(QT_TRANSLATE_NOOP("velorin-scan", "ни одной страницы не отсканировано"));
}
// Tells the user that the pages scanned before the signal are saved, so it belongs after they have
// been written.
std::string StoppedBySignal(const std::string& signal) {
    return text(
        QT_TRANSLATE_NOOP("velorin-scan",
                          "остановлено сигналом %1: сканирование прервано, отсканированные до него "
                          "страницы сохранены"),
        {signal});
}
// Ends in a space with no newline, so the answer is typed on the same line. The keys are only
// described here; the reading is done by AskForNextPage, and the two have to agree.
std::string NextPagePrompt() {
    return text(QT_TRANSLATE_NOOP(
        "velorin-scan",
        "Положите следующую страницу: Enter — сканировать, q и Enter — закончить: "));
}

// The adjacent literals form one string and so one catalogue entry: a change to a single line
// changes the key of the whole help, and a translation made for the old text no longer applies.
// Options, ranges and defaults are written out by hand, so a change to the option table or to a
// limit has to be repeated here. The text ends in its own newline because main() prints it with
// fputs, which adds none.
std::string Usage() {
    return text(QT_TRANSLATE_NOOP(
        "velorin-scan",
        "Запуск:\n"
        "  velorin-scan sources [--json]\n"
        "  velorin-scan --version\n"
        "  (любая форма принимает и --lang ru|en: язык её строк)\n"
        "  velorin-scan [ПАРАМЕТРЫ СКАНЕРА] files --dir КАТАЛОГ --name ИМЯ\n"
        "               [--quality Q] [--percent P | --width W | --height H |\n"
        "                --width W --height H] [--keep width|height]\n"
        "  velorin-scan [ПАРАМЕТРЫ СКАНЕРА] pdf --out ФАЙЛ [--quality Q] [--compact]\n"
        "               [--page-size a4|scan] [--split N] [--ocr [--ocr-languages L]]\n"
        "               [--deskew] [--skip-blank] [--split-blank]\n"
        "ПАРАМЕТРЫ СКАНЕРА: [--source ИМЯ] [--show-ui] [--quiet] [--mode color|gray|bw]\n"
        "               [--resolution DPI] [--feeder | --flatbed | --duplex]\n"
        "               [--paper A4|A5|Letter|Legal|max | --area X,Y,W,H]\n"
        "               [--batch-count N] [--batch-prompt]\n"
        "\n"
        "Сканирует пачку листов и сохраняет каждую страницу. Значение можно писать и через\n"
        "знак равенства (--resolution=300); слова значений - любыми буквами (--paper a4).\n"
        "  sources          список сканеров, сканер по умолчанию отмечен *\n"
        "  --json           sources одним массивом JSON: имя каждого сканера, имя\n"
        "                   устройства SANE, производитель, модель, тип и что он\n"
        "                   предлагает (режимы, разрешения или их диапазон, источники,\n"
        "                   площадь): velorin-scan sources --json | python3 -m json.tool\n"
        "  files            по файлу JPEG на страницу: КАТАЛОГ/ИМЯ_1.jpg, КАТАЛОГ/ИМЯ_2.jpg...\n"
        "                   (занятые номера пропускаются); с шаблоном в ИМЕНИ - по шаблону\n"
        "  pdf              один файл PDF со страницей на каждую отсканированную\n"
        "                   (ФАЙЛ.pdf, если ФАЙЛ не оканчивается на .pdf); --out - пишет PDF\n"
        "                   в стандартный вывод: velorin-scan pdf --out - | lpr\n"
        "  Шаблоны ИМЕНИ и ФАЙЛА: {n} номер, {n:04} номер из 4 цифр, {date} дата ГГГГ-ММ-ДД,\n"
        "                   {time} время ЧЧ-ММ-СС; берётся первый свободный номер:\n"
        "                   files --dir d --name 'счёт_{date}_{n:03}'\n"
        "  --split N        pdf: новый файл каждые N страниц; нужен шаблон с {n} в --out\n"
        "                   или номер добавляется сам: --split 2 --out 'пачка_{n}.pdf'\n"
        "  --split-blank    pdf: пустой лист-разделитель заканчивает файл, следующая\n"
        "                   страница начинает новый; сам лист в PDF не пишется:\n"
        "                   --feeder --split-blank --out 'договор_{n}.pdf'\n"
        "  --compact        серые страницы - серым JPEG, чёрно-белые - 1-битными рисунками\n"
        "                   (CCITT G4 или Flate); цветные - как есть\n"
        "  --page-size S    a4: каждая страница A4 (по умолчанию); scan: размер страницы\n"
        "                   такой, каким он отсканирован при его разрешении\n"
        "  --ocr            распознать текст каждой страницы и положить его под рисунок,\n"
        "                   чтобы в PDF можно было искать и копировать\n"
        "  --ocr-languages L  языки распознавания через + (по умолчанию rus+eng); для\n"
        "                   каждого нужен пакет Debian tesseract-ocr-ЯЗЫК\n"
        "  --deskew         выпрямить каждую страницу, отсканированную с перекосом (до\n"
        "                   7 градусов), прежде чем распознавать её текст\n"
        "  --skip-blank     пропустить пустые страницы (лист, на котором разве что пыль);\n"
        "                   каждая названа в стандартном потоке ошибок и посчитана в конце\n"
        "  --source ИМЯ     сканировать названным сканером, а не сканером по умолчанию:\n"
        "                   имя, как его печатает sources, или имя устройства SANE:\n"
        "                   --source net:scanhost:test:0\n"
        "  --show-ui        показать собственное окно сканера (нужен дисплей)\n"
        "  --quiet          без строк о ходе работы\n"
        "  --mode M         цвет (color), оттенки серого (gray или grey), чёрно-белый (bw)\n"
        "  --resolution DPI разрешение сканирования, любое из диапазона сканера (его\n"
        "                   называет sources --json): --resolution 300\n"
        "  --feeder         брать листы из автоподатчика\n"
        "  --flatbed        сканировать одну страницу со стекла\n"
        "  --duplex         обе стороны каждого листа из автоподатчика, лицо, затем\n"
        "                   оборот: velorin-scan --duplex pdf --out договор.pdf\n"
        "  --paper P        бумага: A4, A5, Letter, Legal или max (вся площадь)\n"
        "  --area X,Y,W,H   только часть площади: W x H мм от точки X, Y (мм от левого\n"
        "                   верхнего угла), чек или карточка: --area 0,0,85.6,54;\n"
        "                   не вместе с --paper и --show-ui\n"
        "                   Без этих параметров действуют сохранённые настройки сканера;\n"
        "                   то, чего сканер не умеет, - статус 2 и то, что он предлагает.\n"
        "  --batch-count N  отсканировать N раз подряд (книга или пачка без автоподатчика):\n"
        "                   --flatbed --batch-count 5\n"
        "  --batch-prompt   перед каждой следующей страницей спросить в терминале:\n"
        "                   Enter - сканировать, q и Enter - закончить\n"
        "  --quality Q      качество JPEG, от 5 до 100 (по умолчанию 85)\n"
        "  --percent P      уменьшить каждую страницу до P процентов, от 10 до 100\n"
        "  --width W        ширина каждой страницы W точек, высота пропорционально\n"
        "  --height H       высота каждой страницы H точек, ширина пропорционально\n"
        "  --width W --height H   каждая страница ровно W x H точек, если только\n"
        "  --keep width|height    не сохраняет пропорции, подгоняя по этой стороне\n"
        "                   (W и H от 1 до 65500)\n"
        "\n"
        "Статус выхода: 0 страницы сохранены; 1 ничего не отсканировано (отмена, ошибка\n"
        "сканера или все страницы пустые при --skip-blank); 2 неверные аргументы или\n"
        "настройки, или то, чего сканер не умеет; 3 файл не удалось записать; 4 страницы\n"
        "сохранены, но хотя бы одна пришла повреждённой или не\n"
        "пришла (каждая названа в стандартном потоке ошибок).\n"));
}

}  // namespace ScanText
