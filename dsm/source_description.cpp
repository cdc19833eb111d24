/*
 * Turns a source's description into one compact JSON object in either of two forms. A source with
 * a problem gets its text and a null "offers"; any other gets "offers" filled with its modes,
 * resolutions, paper sources and area.
 */
#include "dsm/source_description.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::string SourceDescriptionJson(const TSourceDescription& d) {
    auto text = [](const std::string& s) { return QString::fromStdString(s); };
    QJsonObject json{{"vendor", text(d.vendor)}, {"model", text(d.model)}, {"type", text(d.type)}};
    // Returns early, so lists that may have been filled in beside a problem are not handed out.
    if (!d.problem.empty()) {
        json["offers"] = QJsonValue::Null;
        json["problem"] = text(d.problem);
        return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
    }
    QJsonArray modes, resolutions, sources;
    for (const std::string& mode : d.modes) modes.append(text(mode));
    for (int dpi : d.resolutions) resolutions.append(dpi);
    for (const auto& [name, kind] : d.sources)
        sources.append(QJsonObject{{"name", text(name)}, {"kind", text(kind)}});
    QJsonObject offers{{"modes", modes}, {"resolutions", resolutions}, {"sources", sources}};
    // Without a range this key is left out, whereas "area_mm" below is present in each "offers"
    // object and null when unknown.
    if (d.resolutionRange)
        offers["resolution_range"] = QJsonObject{{"min", d.resolutionRange->min},
                                                 {"max", d.resolutionRange->max},
                                                 {"step", d.resolutionRange->step}};
    // The width alone decides whether the size counts as known.
    offers["area_mm"] =
        d.areaWidthMm > 0
            ? QJsonValue(QJsonObject{{"width", d.areaWidthMm}, {"height", d.areaHeightMm}})
            : QJsonValue(QJsonValue::Null);
    json["offers"] = offers;
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}
