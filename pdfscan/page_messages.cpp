#include "pdfscan/page_messages.h"

#include <exception>
#include <new>

#include "platform/streams/error_text.h"
#include "platform/streams/streams.h"

namespace {

bool one(const std::vector<int>& numbers) {
    return numbers.size() == 1;
}

// "Страницы 3, 4" (for one page "Страницу 3"), or in lower case to follow other words.
std::string pagesNamed(const std::vector<int>& numbers, bool capital = true) {
    const char* word = one(numbers) ? (capital ? "Страницу " : "страницу ")
                                    : (capital ? "Страницы " : "страницы ");
    return word + PageNumbersText(numbers);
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
    return pagesNamed(numbers) + " не удалось прочитать из кэша. Сохранить PDF без " +
           (one(numbers) ? "неё?" : "них?");
}

std::string UnreadablePagesReason(const std::vector<int>& numbers) {
    return pagesNamed(numbers, false) + " не удалось прочитать из кэша";
}

std::string UnrecognisedPagesMessage(const std::vector<int>& numbers) {
    const bool one = numbers.size() == 1;
    return "Текст страниц" + std::string(one ? "ы " : " ") + PageNumbersText(numbers) +
           " не удалось распознать; " + (one ? "она сохранена" : "они сохранены") + " без текста.";
}

std::string UnstoredPagesMessage(const std::vector<int>& numbers, const std::string& reason) {
    return pagesNamed(numbers) + " этого сканирования не удалось сохранить в кэш: " + reason + ".";
}

std::string BlankPagesSkippedMessage(const std::vector<int>& numbers) {
    if (one(numbers))
        return "Пропущена пустая страница этого сканирования: " + PageNumbersText(numbers) + ".";
    return "Пропущены пустые страницы этого сканирования (" + std::to_string(numbers.size()) +
           "): " + PageNumbersText(numbers) + ".";
}

std::string CacheFailureReason(int error, const std::string& detail) {
    return error != 0 ? SystemErrorText(error) : detail;
}

std::optional<std::string> ReasonPageNotStored(const std::function<void()>& store) {
    try {
        store();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EStreamError& error) {
        return CacheFailureReason(error.SystemError(), error.what());
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::string AbandonedPagesQuestion(int count) {
    return "Найдены несохранённые страницы прошлого сеанса (" + std::to_string(count) +
           "). Открыть их в окне PDF?";
}

std::string DeleteAbandonedPagesQuestion(int count) {
    return "Удалить несохранённые страницы прошлого сеанса (" + std::to_string(count) + ")?";
}

std::string DamagedAbandonedPagesText(int cutOff, int missing) {
    std::string text;
    if (cutOff > 0)
        text += "Удалены страницы прошлого сеанса, записанные в кэш не полностью (" +
                std::to_string(cutOff) + ").";
    if (missing > 0)
        text += std::string(text.empty() ? "" : "\n") +
                "Не найдены в кэше страницы прошлого сеанса (" + std::to_string(missing) + ").";
    return text;
}

std::string UnreadableAbandonedPagesMessage(const std::vector<int>& numbers) {
    return pagesNamed(numbers) + " прошлого сеанса не удалось прочитать из кэша.";
}
