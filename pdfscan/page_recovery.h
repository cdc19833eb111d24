#pragma once
// At start: the pages of sessions that ended without closing their PDF windows (a crash, a
// kill, a power cut, a logout) are offered again, once, for all of them.
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TPdfFrm;

// Finds the ended sessions' pages in the cache folder (empty: the window's default). When
// there are any, asks "Найдены несохранённые страницы прошлого сеанса (N). Открыть их в окне
// PDF?": "Да" opens one PDF window owned by owner for each ended window, its pages in their
// order; "Нет" asks whether to delete them, and kept pages are offered at the next start
// again. Returns the windows opened (shown, freeing themselves when closed).
std::vector<TPdfFrm*> OfferAbandonedPages(QWidget* owner, const std::function<int()>& jpegQuality,
                                          const std::string& cacheFolder = {});
