#include "dsm/source_manager.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "dsm/default_source.h"
#include "dsm/source_selection_dialog.h"
#include "platform/system/windows.h"

namespace {

constexpr TW_UINT32 kApplicationId = 1;

bool SameSource(const TW_IDENTITY& a, const TW_IDENTITY& wanted) {
    if (TwainString(a.ProductName) != TwainString(wanted.ProductName)) return false;
    // Two scanners of one model are told apart by their family (the device name); a request
    // without one takes the first of that name.
    const std::string family = TwainString(wanted.ProductFamily);
    return family.empty() || family == TwainString(a.ProductFamily);
}

}  // namespace

TSourceManager::TSourceManager() = default;
TSourceManager::~TSourceManager() = default;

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
            if (auto provider = registered.factory()) providers_.push_back(std::move(provider));
        ListFastSources();
        open_ = true;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        if (!open_ || source_) return Fail(TWCC_SEQERROR);
        sources_.clear();
        providers_.clear();
        slowListed_ = false;
        cursor_ = 0;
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

void TSourceManager::AddListed(const TW_IDENTITY& identity, TSourceProvider* provider) {
    if (FindListed(identity)) return;
    TListedSource listed{identity, provider};
    listed.identity.Id = nextId_++;
    sources_.push_back(listed);
}

const TSourceManager::TListedSource* TSourceManager::FindListed(const TW_IDENTITY& wanted) const {
    for (const TListedSource& source : sources_)
        if (SameSource(source.identity, wanted)) return &source;
    return nullptr;
}

void TSourceManager::ListFastSources() {
    for (const auto& provider : providers_)
        if (!provider->ListsSlowly())
            for (const TW_IDENTITY& identity : provider->ListSources())
                AddListed(identity, provider.get());
}

std::vector<TSourceManager::TListedSource> TSourceManager::SearchSlowProviders() const {
    std::vector<TListedSource> found;
    for (const auto& provider : providers_)
        if (provider->ListsSlowly())
            for (const TW_IDENTITY& identity : provider->ListSources())
                found.push_back({identity, provider.get()});
    return found;
}

void TSourceManager::ListSlowSources() {
    if (slowListed_) return;
    slowListed_ = true;
    for (const TListedSource& source : SearchSlowProviders())
        AddListed(source.identity, source.provider);
}

TW_IDENTITY TSourceManager::DefaultIdentity() {
    if (std::optional<TW_IDENTITY> stored = ReadDefaultSource()) return *stored;
    // Nothing chosen yet: the first source of the first provider, the virtual scanner.
    return sources_.empty() ? TW_IDENTITY{} : sources_.front().identity;
}

std::optional<TSourceManager::TListedSource> TSourceManager::Resolve(const TW_IDENTITY& wanted) {
    const TW_IDENTITY target = wanted.ProductName[0] ? wanted : DefaultIdentity();
    if (!target.ProductName[0]) return std::nullopt;
    if (const TListedSource* listed = FindListed(target)) return *listed;
    // A source of a slow provider is opened by its name without searching for all of them.
    for (const auto& provider : providers_)
        if (provider->Owns(target)) {
            AddListed(target, provider.get());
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
    TSelectionRequest request;
    const std::size_t known = sources_.size();
    for (std::size_t i = 0; i < known; ++i) {
        request.names.push_back(TwainString(sources_[i].identity.ProductName));
        if (current && sources_[i].identity.Id == current->identity.Id) request.preselected = i;
    }

    std::vector<TListedSource> found;
    const bool search =
        !slowListed_ && std::any_of(providers_.begin(), providers_.end(),
                                    [](const auto& provider) { return provider->ListsSlowly(); });
    if (search) {
        // Runs on a worker thread while the dialog waits; this side only reads the list then.
        request.searchMore = [this, &found] {
            std::vector<std::string> names;
            for (const TListedSource& source : SearchSlowProviders()) {
                if (FindListed(source.identity)) continue;
                found.push_back(source);
                names.push_back(TwainString(source.identity.ProductName));
            }
            return names;
        };
    }

    QWidget* owner = WidgetFromHandle(parent_);
    const std::optional<std::size_t> chosen =
        RunSourceSelectionDialog(owner ? owner->window() : nullptr, std::move(request));
    if (search) {
        slowListed_ = true;
        for (const TListedSource& source : found) AddListed(source.identity, source.provider);
    }
    if (!chosen) return TWRC_CANCEL;

    const TW_IDENTITY choice = *chosen < known
                                   ? sources_[*chosen].identity
                                   : FindListed(found[*chosen - known].identity)->identity;
    // The application relies on the choice being the default from now on.
    if (!WriteDefaultSource(choice)) return Fail(TWCC_OPERATIONERROR);
    *identity = choice;
    return TWRC_SUCCESS;
}

TW_UINT16 TSourceManager::OpenSource(TW_IDENTITY* identity) {
    if (source_) return Fail(TWCC_MAXCONNECTIONS);
    const std::optional<TListedSource> listed = Resolve(*identity);
    if (!listed) return Fail(TWCC_NODS);
    TW_UINT16 conditionCode = TWCC_NODS;
    std::unique_ptr<TDataSource> source =
        listed->provider->Open(listed->identity, parent_, conditionCode);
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
