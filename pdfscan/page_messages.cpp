/*
 * Builds the sentences about pages that could not be kept, read or recognised, and turns a failed
 * store into the reason such a sentence quotes. Two helpers do the main work: sentence picks the
 * wording by the number of pages listed, and counted puts a number into a fixed text. Both
 * translate at the moment of the call. Nothing is kept between calls, and page numbers are printed
 * as given, without sorting.
 */
#include "pdfscan/page_messages.h"

#include <QCoreApplication>
#include <exception>
#include <new>

#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

// Gives tr() the context PageMessages; the first argument of each QT_TRANSLATE_NOOP must be the
// same word, or the translation is not found.
struct PageMessages {
    Q_DECLARE_TR_FUNCTIONS(PageMessages)
};

// An empty list is not one page, so it takes the wording for several.
bool one(const std::vector<int>& numbers) {
    return numbers.size() == 1;
}

// Each sentence whole, for one page and for several, since languages bend their words
// differently; %1 is the page numbers ("3, 4").
std::string sentence(const std::vector<int>& numbers, const char* forOne, const char* forMany) {
    // tr() gets a variable here, which lupdate cannot read, so the callers mark their literals
    // with QT_TRANSLATE_NOOP.
    return PageMessages::tr(one(numbers) ? forOne : forMany)
        .arg(QString::fromStdString(PageNumbersText(numbers)))
        .toStdString();
}

// The texts passed here hold the number in brackets, so one wording serves every count.
std::string counted(const char* text, int count) {
    return PageMessages::tr(text).arg(count).toStdString();
}

}  // namespace

std::string PageNumbersText(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        if (!text.empty()) text += ", ";
        text += std::to_string(number);
    }
    return text;
}

std::string UnreadablePagesQuestion(const std::vector<int>& numbers) {
    return sentence(
        numbers,
        QT_TRANSLATE_NOOP("PageMessages",
                          "Страницу %1 не удалось прочитать из кэша. Сохранить PDF без неё?"),
        QT_TRANSLATE_NOOP("PageMessages",
                          "Страницы %1 не удалось прочитать из кэша. Сохранить PDF без них?"));
}

// Starts in lower case and has no full stop, ready to be set inside another message.
std::string UnreadablePagesReason(const std::vector<int>& numbers) {
    return sentence(numbers,
                    QT_TRANSLATE_NOOP("PageMessages", "страницу %1 не удалось прочитать из кэша"),
                    QT_TRANSLATE_NOOP("PageMessages", "страницы %1 не удалось прочитать из кэша"));
}

std::string UnrecognisedPagesMessage(const std::vector<int>& numbers) {
    return sentence(
        numbers,
        QT_TRANSLATE_NOOP("PageMessages",
                          "Текст страницы %1 не удалось распознать; она сохранена без текста."),
        QT_TRANSLATE_NOOP("PageMessages",
                          "Текст страниц %1 не удалось распознать; они сохранены без текста."));
}

std::string UnstoredPagesMessage(const std::vector<int>& numbers, const std::string& reason) {
    // sentence fills %1 with digits and commas and leaves %2 for the second arg(). The reason goes
    // in last, so a percent sign in it is not taken for a place to fill.
    return QString::fromStdString(
               sentence(numbers,
                        QT_TRANSLATE_NOOP(
                            "PageMessages",
                            "Страницу %1 этого сканирования не удалось сохранить в кэш: %2."),
                        QT_TRANSLATE_NOOP(
                            "PageMessages",
                            "Страницы %1 этого сканирования не удалось сохранить в кэш: %2.")))
        .arg(QString::fromStdString(reason))
        .toStdString();
}

std::string BlankPagesSkippedMessage(const std::vector<int>& numbers) {
    const QString pages = QString::fromStdString(PageNumbersText(numbers));
    if (one(numbers))
        return PageMessages::tr("Пропущена пустая страница этого сканирования: %1.")
            .arg(pages)
            .toStdString();
    // Here %1 is how many pages there are and %2 their list: pages 3 and 5 give "(2): 3, 5".
    return PageMessages::tr("Пропущены пустые страницы этого сканирования (%1): %2.")
        .arg(QString::number(numbers.size()), pages)
        .toStdString();
}

std::string CacheFailureReason(int error, const std::string& detail) {
    return error != 0 ? SystemErrorText(error) : detail;
}

std::optional<std::string> ReasonPageNotStored(const std::function<void()>& store) {
    try {
        store();
    } catch (const std::bad_alloc&) {
        // bad_alloc is also a std::exception, so without this earlier handler the last one would
        // turn it into a reason.
        throw;
    } catch (const EStreamError& error) {
        return CacheFailureReason(error.SystemError(), error.what());
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::string AbandonedPagesQuestion(int count) {
    return counted(
        QT_TRANSLATE_NOOP(
            "PageMessages",
            "Найдены несохранённые страницы прошлого сеанса (%1). Открыть их в окне PDF?"),
        count);
}

std::string DeleteAbandonedPagesQuestion(int count) {
    return counted(
        QT_TRANSLATE_NOOP("PageMessages", "Удалить несохранённые страницы прошлого сеанса (%1)?"),
        count);
}

std::string DamagedAbandonedPagesText(int cutOff, int missing) {
    std::string text;
    if (cutOff > 0)
        text +=
            counted(QT_TRANSLATE_NOOP(
                        "PageMessages",
                        "Удалены страницы прошлого сеанса, записанные в кэш не полностью (%1)."),
                    cutOff);
    // The line break comes only after a first sentence: counts 1 and 2 give two lines, 0 and 2 one
    // line, 0 and 0 an empty string.
    if (missing > 0)
        text += std::string(text.empty() ? "" : "\n") +
                counted(QT_TRANSLATE_NOOP("PageMessages",
                                          "Не найдены в кэше страницы прошлого сеанса (%1)."),
                        missing);
    return text;
}

std::string UnreadableAbandonedPagesMessage(const std::vector<int>& numbers) {
    return sentence(numbers,
                    QT_TRANSLATE_NOOP("PageMessages",
                                      "Страницу %1 прошлого сеанса не удалось прочитать из кэша."),
                    QT_TRANSLATE_NOOP("PageMessages",
                                      "Страницы %1 прошлого сеанса не удалось прочитать из кэша."));
}
