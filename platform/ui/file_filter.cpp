#include "platform/ui/file_filter.h"

QStringList QtFiltersFromFormFilter(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = parts[i + 1]
                                     .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                     .join(QLatin1Char(' '))
                                     .trimmed();
        const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
        // Qt takes the patterns from the last bracket of the entry, so a name that shows its
        // patterns already must not get a second pair.
        if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('('))) {
            name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
        }
        result << (name.isEmpty() ? suffix : name + QLatin1Char(' ') + suffix);
    }
    if (parts.size() == 1 && !parts[0].isEmpty()) result << parts[0];
    return result;
}
