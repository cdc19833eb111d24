#pragma once
// What the manager knows of a data source and of the providers that list them. The virtual
// scanner is one provider; every other kind of scanner plugs in as a provider of its own,
// registered from its own files, without changes to the manager.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "twain/twain_records.h"

// An open data source. The manager creates it at MSG_OPENDS and destroys it at MSG_CLOSEDS (or
// MSG_CLOSEDSM); the destructor must leave nothing behind: no window, timer or queued Qt event.
class TDataSource {
public:
    virtual ~TDataSource() = default;

    // A triplet addressed to this source by the application.
    virtual TW_UINT16 Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF data) = 0;

    // The source may be closed only while it is open and not enabled (state 4).
    virtual bool CanClose() const = 0;
};

// What a source is and offers, for scripts (velorin-scan sources --json).
struct TSourceDescription {
    std::string vendor, model, type;
    // Why the offers are not known (the device could not be opened); empty when they are.
    std::string problem = {};
    std::vector<std::string> modes = {};  // the words of velorin-scan --mode: color, gray, bw
    std::vector<int> resolutions = {};    // dots per inch that --resolution takes
    struct TRange {
        double min, max, step;
    };
    std::optional<TRange> resolutionRange = {};  // the device's own, when it has a range
    // Each paper source: the device's own name and its kind (flatbed, feeder, duplex, other).
    std::vector<std::pair<std::string, std::string>> sources = {};
    double areaWidthMm = 0, areaHeightMm = 0;  // 0: not known
};

// Lists sources of one kind and opens them. Identities carry Manufacturer, ProductFamily and
// ProductName; the manager assigns the Ids.
class TSourceProvider {
public:
    virtual ~TSourceProvider() = default;

    // A provider whose listing takes long (device discovery) is listed off the user-interface
    // thread while the selection dialog shows that it is searching, and only when a list is
    // really needed; ListSources must then not touch Qt.
    virtual bool ListsSlowly() const { return false; }
    virtual std::vector<TW_IDENTITY> ListSources() = 0;

    // The names a listed source goes by beyond its identity, whose fields hold 33 bytes: the
    // whole name that lists and the selection dialog show, and the device's own name ("" for
    // none), by which velorin-scan may name it too.
    struct TNames {
        std::string title;
        std::string device;
    };
    virtual TNames NamesOf(const TW_IDENTITY& identity) const;

    // What the source is and offers; may open the device, off any window.
    virtual TSourceDescription Describe(const TW_IDENTITY& identity) = 0;

    // Whether the identity names one of this provider's sources; it may answer without listing.
    virtual bool Owns(const TW_IDENTITY& identity) const = 0;

    // Opens the source; null with a condition code (TWCC_NODS, TWCC_OPERATIONERROR...) when
    // that fails. parent is the window the application gave to MSG_OPENDSM.
    virtual std::unique_ptr<TDataSource> Open(const TW_IDENTITY& identity, const TNames& names,
                                              HWND parent, TW_UINT16& conditionCode) = 0;
};

using TSourceProviderFactory = std::unique_ptr<TSourceProvider> (*)();

// A static object of this type in a provider's own file adds the provider to the manager.
// Providers are listed by ascending order, then by name; the virtual scanner has order 0.
struct TSourceProviderRegistration {
    TSourceProviderRegistration(int order, const char* name, TSourceProviderFactory factory);
};

struct TRegisteredProvider {
    int order;
    std::string name;
    TSourceProviderFactory factory;
};
std::vector<TRegisteredProvider> RegisteredSourceProviders();

// DAT_STATUS / MSG_GET, answered alike by the manager and every source: hands over the
// condition code of the latest call and clears it.
TW_UINT16 AnswerStatus(TW_UINT16 msg, TW_MEMREF data, TW_UINT16& conditionCode);

// TW_STR32 and friends hold at most N - 1 bytes and a terminator; a UTF-8 text is cut at a
// character boundary.
void CopyTwainString(char* destination, std::size_t size, const std::string& text);
template <std::size_t N>
void CopyTwainString(char (&destination)[N], const std::string& text) {
    CopyTwainString(destination, N, text);
}
// A source's identity as it lists itself: protocol 1.6, DG_CONTROL and DG_IMAGE, version 1.0
// with the given info text. The manager assigns the Id.
TW_IDENTITY MakeSourceIdentity(const std::string& versionInfo, const std::string& manufacturer,
                               const std::string& family, const std::string& product);
// The text of a TW_STR field, which a careless peer may leave unterminated.
template <std::size_t N>
std::string TwainString(const char (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}
