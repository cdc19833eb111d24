#include "dsm/source_manager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <system_error>

#include "dsm/default_source.h"
#include "dsm/source_description.h"
#include "dsm/source_selection_dialog.h"
#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"

namespace {

constexpr TW_UINT32 kApplicationId = 1;

// The family is the device name: where both records carry one it alone decides, so a stored
// default written under an older product name still finds its device.
bool SameSource(const TW_IDENTITY& a, const TW_IDENTITY& wanted) {
    const std::string family = TwainString(wanted.ProductFamily);
    const std::string listedFamily = TwainString(a.ProductFamily);
    if (!family.empty() && !listedFamily.empty()) return family == listedFamily;
    return TwainString(a.ProductName) == TwainString(wanted.ProductName);
}

// The longest start of the text of at most size bytes that does not cut a UTF-8 character.
std::string Utf8Prefix(const std::string& text, std::size_t size) {
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return text.substr(0, size);
}

constexpr std::size_t kProductNameLength = sizeof(TW_STR32) - 1;

}  // namespace

std::string DistinctProductName(const std::string& productName, const std::string& deviceName) {
    const std::string suffix = " (" + deviceName + ")";
    if (suffix.size() >= kProductNameLength) return Utf8Prefix(deviceName, kProductNameLength);
    std::string model = Utf8Prefix(productName, kProductNameLength - suffix.size());
    while (!model.empty() && model.back() == ' ') model.pop_back();
    return model + suffix;
}

void MakeProductNamesDistinct(std::vector<TW_IDENTITY>& identities) {
    std::map<std::string, int> uses;
    for (const TW_IDENTITY& identity : identities) ++uses[TwainString(identity.ProductName)];
    for (TW_IDENTITY& identity : identities) {
        const std::string family = TwainString(identity.ProductFamily);
        if (uses[TwainString(identity.ProductName)] < 2 || family.empty()) continue;
        CopyTwainString(identity.ProductName,
                        DistinctProductName(TwainString(identity.ProductName), family));
    }
}

TSourceManager::TSourceManager() = default;
TSourceManager::~TSourceManager() = default;

std::vector<TSourceManager::TSearch>& TSourceManager::LeftSearches() {
    static std::vector<TSearch> running;
    return running;
}

void TSourceManager::KeepSearchUntilItEnds(TSearch search) {
    std::erase_if(LeftSearches(), [](TSearch& s) {
        return s.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    LeftSearches().push_back(std::move(search));
}

TW_UINT16 TSourceManager::Fail(TW_UINT16 conditionCode) {
    conditionCode_ = conditionCode;
    return TWRC_FAILURE;
}

TW_UINT16 TSourceManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg,
                                TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (destination) return ToSource(origin, destination, dg, dat, msg, data);
    if (dg == DG_CONTROL && dat == DAT_STATUS) return AnswerStatus(msg, data, conditionCode_);
    conditionCode_ = TWCC_SUCCESS;
    if (dg != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
    switch (dat) {
        case DAT_PARENT:
            return Parent(origin, msg, data);
        case DAT_IDENTITY:
            if (!open_) return Fail(TWCC_SEQERROR);
            return Identity(msg, static_cast<TW_IDENTITY*>(data));
        case DAT_VELORINNAMES:
            if (!open_) return Fail(TWCC_SEQERROR);
            return Names(msg, static_cast<TW_VELORINNAMES*>(data));
        case DAT_VELORINDETAILS:
            if (!open_) return Fail(TWCC_SEQERROR);
            return Details(msg, static_cast<TW_VELORINDETAILS*>(data));
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 TSourceManager::Parent(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data) {
    if (msg == MSG_OPENDSM) {
        if (open_) return Fail(TWCC_SEQERROR);
        if (!data) return Fail(TWCC_BADVALUE);
        parent_ = *static_cast<HWND*>(data);
        if (origin) origin->Id = kApplicationId;
        nextId_ = kApplicationId + 1;
        for (const TRegisteredProvider& registered : RegisteredSourceProviders())
            if (std::shared_ptr<TSourceProvider> provider = registered.factory())
                providers_.push_back(std::move(provider));
        ListFastSources();
        open_ = true;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        if (!open_ || source_) return Fail(TWCC_SEQERROR);
        // A library that is really unloaded next must not wait for a search in its static
        // destructors: the loader's lock is held there, and a search may need it (drivers are
        // loaded as they are found). It waits here instead.
        if (!ManagerLibraryPinned()) LeftSearches().clear();
        sources_.clear();
        providers_.clear();
        slowListed_ = false;
        cursor_ = 0;
        wantedName_.clear();
        parent_ = nullptr;
        open_ = false;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TSourceManager::Identity(TW_UINT16 msg, TW_IDENTITY* identity) {
    if (!identity) return Fail(TWCC_BADVALUE);
    switch (msg) {
        case MSG_GETFIRST:
            cursor_ = 0;
            [[fallthrough]];
        case MSG_GETNEXT:
            ListSlowSources();
            // What the search did not find is not there to be listed.
            while (cursor_ < sources_.size() && sources_[cursor_].unconfirmed) ++cursor_;
            if (cursor_ >= sources_.size()) return TWRC_ENDOFLIST;
            *identity = sources_[cursor_++].identity;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT: {
            const TW_IDENTITY empty{};
            const std::optional<TListedSource> source = Resolve(empty);
            if (!source) return Fail(TWCC_NODS);
            *identity = source->identity;
            return TWRC_SUCCESS;
        }
        case MSG_USERSELECT:
            return SelectSource(identity);
        case MSG_OPENDS:
            return OpenSource(identity);
        case MSG_CLOSEDS:
            return CloseSource(identity);
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

void TSourceManager::AddListed(const TListedSource& source) {
    for (TListedSource& listed : sources_)
        if (SameSource(listed.identity, source.identity)) {
            if (source.unconfirmed) return;
            // Listed before by a stored name: from now on it goes by the name it is found under.
            CopyTwainString(listed.identity.ProductName, TwainString(source.identity.ProductName));
            listed.names = source.names;
            listed.unconfirmed = false;
            return;
        }
    TListedSource listed = source;
    listed.identity.Id = nextId_++;
    sources_.push_back(listed);
}

std::string TSourceManager::TListedSource::Shown() const {
    return names.title.empty() ? TwainString(identity.ProductName) : names.title;
}

bool TSourceManager::TListedSource::GoesBy(const std::string& name) const {
    return !name.empty() && (name == Shown() || name == names.device);
}

TW_UINT16 TSourceManager::Details(TW_UINT16 msg, TW_VELORINDETAILS* details) {
    if (!details) return Fail(TWCC_BADVALUE);
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    for (const TListedSource& source : sources_) {
        if (source.identity.Id != details->Id) continue;
        const std::string json = SourceDescriptionJson(source.provider->Describe(source.identity));
        details->hDetails = GlobalAlloc(GMEM_MOVEABLE, json.size() + 1);
        auto* text = static_cast<char*>(GlobalLock(details->hDetails));
        if (!text) {
            details->hDetails = GlobalFree(details->hDetails);
            return Fail(TWCC_LOWMEMORY);
        }
        std::memcpy(text, json.c_str(), json.size() + 1);
        GlobalUnlock(details->hDetails);
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_NODS);
}

TW_UINT16 TSourceManager::Names(TW_UINT16 msg, TW_VELORINNAMES* names) {
    if (!names) return Fail(TWCC_BADVALUE);
    if (msg == MSG_SET) {
        wantedName_ = std::string(names->Title, strnlen(names->Title, sizeof names->Title));
        return TWRC_SUCCESS;
    }
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    for (const TListedSource& source : sources_)
        if (source.identity.Id == names->Id) {
            CopyTwainString(names->Title, source.Shown());
            CopyTwainString(names->Device, source.names.device);
            return TWRC_SUCCESS;
        }
    return Fail(TWCC_NODS);
}

const TSourceManager::TListedSource* TSourceManager::FindListed(const TW_IDENTITY& wanted) const {
    for (const TListedSource& source : sources_)
        if (SameSource(source.identity, wanted)) return &source;
    return nullptr;
}

std::vector<TSourceManager::TListedSource> TSourceManager::ListProviders(
    const TProviders& providers, bool slow) {
    std::vector<TListedSource> found;
    for (const auto& provider : providers)
        if (provider->ListsSlowly() == slow)
            for (const TW_IDENTITY& identity : provider->ListSources())
                found.push_back({identity, provider.get(), false, provider->NamesOf(identity)});
    // Two scanners of one model get names of their own, so that a list, a name given to open
    // and the stored default each mean one device; the whole name gets the whole device name.
    std::vector<TW_IDENTITY> identities;
    for (const TListedSource& source : found) identities.push_back(source.identity);
    MakeProductNamesDistinct(identities);
    for (std::size_t i = 0; i < found.size(); ++i) {
        TListedSource& source = found[i];
        if (TwainString(identities[i].ProductName) != TwainString(source.identity.ProductName)) {
            const std::string device = source.names.device.empty()
                                           ? TwainString(source.identity.ProductFamily)
                                           : source.names.device;
            source.names.title += " (" + device + ")";
        }
        source.identity = identities[i];
    }
    return found;
}

void TSourceManager::ListFastSources() {
    for (const TListedSource& source : ListProviders(providers_, false)) AddListed(source);
}

TSourceManager::TProviders TSourceManager::SlowProviders() const {
    TProviders slow;
    for (const auto& provider : providers_)
        if (provider->ListsSlowly()) slow.push_back(provider);
    return slow;
}

void TSourceManager::ListSlowSources() {
    if (slowListed_) return;
    slowListed_ = true;
    AddSearched(ListProviders(SlowProviders(), true));
}

void TSourceManager::AddSearched(const std::vector<TListedSource>& searched) {
    for (const TListedSource& source : searched) AddListed(source);
    // A stored default joins the list before the search: the list still keeps the order the
    // providers give, whichever device is the default. What the search did not find goes last.
    auto rank = [&](const TListedSource& listed) {
        for (std::size_t i = 0; i < searched.size(); ++i)
            if (SameSource(listed.identity, searched[i].identity)) return i;
        return searched.size();
    };
    const auto slow = std::stable_partition(
        sources_.begin(), sources_.end(), [](const auto& s) { return !s.provider->ListsSlowly(); });
    std::stable_sort(slow, sources_.end(), [&](const TListedSource& a, const TListedSource& b) {
        return rank(a) < rank(b);
    });
}

TW_IDENTITY TSourceManager::DefaultIdentity() {
    if (std::optional<TW_IDENTITY> stored = ReadDefaultSource()) return *stored;
    // Nothing chosen yet: the first source of the first provider, the virtual scanner.
    return sources_.empty() ? TW_IDENTITY{} : sources_.front().identity;
}

std::optional<TSourceManager::TListedSource> TSourceManager::Resolve(const TW_IDENTITY& wanted) {
    const TW_IDENTITY target = wanted.ProductName[0] ? wanted : DefaultIdentity();
    if (!target.ProductName[0]) return std::nullopt;
    // A name too long for the identity came whole beforehand.
    std::string name = TwainString(target.ProductName);
    if (wanted.ProductName[0] && wantedName_.rfind(name, 0) == 0) name = wantedName_;
    wantedName_.clear();
    auto goingBy = [&]() -> const TListedSource* {
        for (const TListedSource& source : sources_)
            if (source.GoesBy(name)) return &source;
        return nullptr;
    };
    if (const TListedSource* listed = FindListed(target)) return *listed;
    // A name alone (velorin-scan --source) may be one that only the full list makes distinct,
    // and may be the whole name or the device's own.
    if (!target.ProductFamily[0]) {
        if (const TListedSource* listed = goingBy()) return *listed;
        ListSlowSources();
        if (const TListedSource* listed = FindListed(target)) return *listed;
        if (const TListedSource* listed = goingBy()) return *listed;
        // The plain model name, as it was listed before its twin was: the first of them.
        const std::string shared = TwainString(target.ProductName) + " (";
        for (const TListedSource& source : sources_)
            if (TwainString(source.identity.ProductName).rfind(shared, 0) == 0) return source;
    }
    // A source of a slow provider known by its family (the stored default) is opened without
    // searching for all of them.
    for (const auto& provider : providers_)
        if (provider->Owns(target)) {
            TSourceProvider::TNames names = provider->NamesOf(target);
            // The stored default keeps its whole name for the time before a search.
            if (!wanted.ProductName[0])
                if (std::string title = ReadDefaultSourceTitle(); !title.empty())
                    names.title = title;
            AddListed({target, provider.get(), true, names});
            return *FindListed(target);
        }
    return std::nullopt;
}

TW_UINT16 TSourceManager::SelectSource(TW_IDENTITY* identity) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Fail(TWCC_OPERATIONERROR);

    // The current default first: a source of a slow provider joins the list by it, shown and
    // chosen before the search has found it again.
    const TW_IDENTITY empty{};
    const std::optional<TListedSource> current = Resolve(empty);
    // The search runs on a thread of its own with the providers it needs, so that the dialog
    // can answer at once while it still runs; this side maps what it found onto the list.
    std::vector<TListedSource> searched, found;  // everything the search found; the new ones
    bool searchTaken = false;
    TSearch searching;
    if (!slowListed_) {
        TProviders slow = SlowProviders();
        if (!slow.empty()) {
            try {
                // The providers go with the search's end, not with the result: a SANE
                // session the manager closed meanwhile ends then, on that thread.
                searching = std::async(std::launch::async, [held = std::move(slow)]() mutable {
                    const TProviders providers = std::move(held);
                    return ListProviders(providers, true);
                });
            } catch (const std::system_error&) {
                ListSlowSources();  // no thread to be had: searched before the dialog shows
            }
        }
    }
    TSelectionRequest request;
    const std::size_t known = sources_.size();
    for (std::size_t i = 0; i < known; ++i) {
        request.names.push_back(sources_[i].Shown());
        if (current && sources_[i].identity.Id == current->identity.Id) request.preselected = i;
    }

    if (searching.valid()) {
        request.searchDone = [&] {
            return searching.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        request.searchResult = [&] {
            TSearchResult result;
            searched = searching.get();
            searchTaken = true;
            for (const TListedSource& source : searched) {
                if (const TListedSource* listed = FindListed(source.identity)) {
                    // The stored default shown by an older name takes the one it has now.
                    const std::string name = source.Shown();
                    if (listed->Shown() != name)
                        result.renamed.emplace_back(std::size_t(listed - sources_.data()), name);
                    continue;
                }
                found.push_back(source);
                result.names.push_back(source.Shown());
            }
            return result;
        };
    }

    QWidget* owner = WidgetFromHandle(parent_);
    QWidget* dialogOwner = owner ? owner->window() : nullptr;
    const std::optional<std::size_t> chosen =
        RunSourceSelectionDialog(dialogOwner, std::move(request));
    std::optional<TW_IDENTITY> choice;
    if (chosen)
        choice = *chosen < known ? sources_[*chosen].identity : found[*chosen - known].identity;
    if (searchTaken) {
        slowListed_ = true;
        AddSearched(searched);
    } else if (searching.valid()) {
        KeepSearchUntilItEnds(std::move(searching));
    }
    if (!choice) return TWRC_CANCEL;
    // As listed now: an Id of its own, and the name the search found it under.
    choice = FindListed(*choice)->identity;
    // The application relies on the choice being the default from now on: the operator is told
    // when it cannot be.
    if (std::string problem; !WriteDefaultSource(*choice, FindListed(*choice)->Shown(), problem)) {
        ShowMessageBox(
            dialogOwner,
            QCoreApplication::translate("SourceSelection", "Выбранный источник не сохранён. %1")
                .arg(QString::fromStdString(problem)),
            QCoreApplication::translate("SourceSelection", "Выбор источника"), TMsgIcon::Warning);
        return Fail(TWCC_OPERATIONERROR);
    }
    *identity = *choice;
    return TWRC_SUCCESS;
}

TW_UINT16 TSourceManager::OpenSource(TW_IDENTITY* identity) {
    if (source_) return Fail(TWCC_MAXCONNECTIONS);
    const std::optional<TListedSource> listed = Resolve(*identity);
    if (!listed) return Fail(TWCC_NODS);
    TW_UINT16 conditionCode = TWCC_NODS;
    std::unique_ptr<TDataSource> source =
        listed->provider->Open(listed->identity, listed->names, parent_, conditionCode);
    if (!source) return Fail(conditionCode == TWCC_SUCCESS ? TWCC_BUMMER : conditionCode);
    source_ = std::move(source);
    sourceIdentity_ = listed->identity;
    *identity = sourceIdentity_;
    return TWRC_SUCCESS;
}

TW_UINT16 TSourceManager::CloseSource(TW_IDENTITY* identity) {
    if (!source_) return Fail(TWCC_SEQERROR);
    if (identity->Id != sourceIdentity_.Id) return Fail(TWCC_NODS);
    if (!source_->CanClose()) return Fail(TWCC_SEQERROR);
    source_.reset();
    sourceIdentity_ = TW_IDENTITY{};
    return TWRC_SUCCESS;
}

TW_UINT16 TSourceManager::ToSource(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg,
                                   TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    conditionCode_ = TWCC_SUCCESS;
    if (!open_) return Fail(TWCC_SEQERROR);
    if (!source_ || destination->Id != sourceIdentity_.Id) return Fail(TWCC_BADDEST);
    return source_->Entry(origin, dg, dat, msg, data);
}
