#pragma once
// What the PDF window tells the operator about pages it could not keep or read, and about the
// pages an ended session left. Pages are named by their place in the list (or in the scan),
// counted from 1.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// "3" or "3, 4".
std::string PageNumbersText(const std::vector<int>& numbers);

// Before a save that would leave pages out: "Страницы 3, 4 не удалось прочитать из кэша.
// Сохранить PDF без них?" (for one page "Страницу 3 ... без неё?").
std::string UnreadablePagesQuestion(const std::vector<int>& numbers);
// The same as the reason of a save that was not asked: "страницы 3, 4 не удалось прочитать из
// кэша".
std::string UnreadablePagesReason(const std::vector<int>& numbers);

// After a save with recognition, for the pages whose text could not be recognised: "Текст
// страниц 2, 5 не удалось распознать; они сохранены без текста." (one page: "страницы 2 ...;
// она сохранена без текста.").
std::string UnrecognisedPagesMessage(const std::vector<int>& numbers);

// Once per scan for the pages that could not be stored in the cache (numbered within the
// scan): "Страницы 2, 3 этого сканирования не удалось сохранить в кэш: нет места на диске."
std::string UnstoredPagesMessage(const std::vector<int>& numbers, const std::string& reason);
// After a scan that left out blank pages, as asked (numbered within the scan): "Пропущены пустые
// страницы этого сканирования (2): 3, 5." (one page: "Пропущена пустая страница этого
// сканирования: 3.").
std::string BlankPagesSkippedMessage(const std::vector<int>& numbers);
// The reason for a file that could not be written: the system's error number (0: none) in
// words, else the writer's own message.
std::string CacheFailureReason(int error, const std::string& detail);
// Runs store, which puts one scanned page into the cache and the list: nothing when it did,
// else why not, as UnstoredPagesMessage names it. Running out of memory is passed on, for the
// page routine names such a page itself ("Страница 2 слишком велика для памяти и не
// сохранена.").
std::optional<std::string> ReasonPageNotStored(const std::function<void()>& store);

// At start, for the pages of sessions that ended without closing their windows.
std::string AbandonedPagesQuestion(int count);
std::string DeleteAbandonedPagesQuestion(int count);
// What the start found of ended sessions' pages that cannot be offered, one line each, none
// when there is nothing: "Удалены страницы прошлого сеанса, записанные в кэш не полностью
// (1)." and "Не найдены в кэше страницы прошлого сеанса (2)."
std::string DamagedAbandonedPagesText(int cutOff, int missing);
// Pages of an ended session that could not be opened again (numbered in its list).
std::string UnreadableAbandonedPagesMessage(const std::vector<int>& numbers);
