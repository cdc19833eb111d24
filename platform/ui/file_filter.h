#pragma once
// The form library writes dialog filters as "Name|patterns|Name|patterns"; Qt wants one
// "Name (patterns)" entry per line.
#include <QString>
#include <QStringList>

// "JPEG Image File (*.jpg)|*.jpg" -> {"JPEG Image File (*.jpg)"}; "Все|*.a;*.b" ->
// {"Все (*.a *.b)"}. A name that already ends in its patterns is not given them twice.
QStringList QtFiltersFromFormFilter(const QString& filter);
