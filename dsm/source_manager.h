#pragma once
// The data source manager: one connection of the application (MSG_OPENDSM to MSG_CLOSEDSM),
// the sources of every registered provider, the default source and the one open source.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsm/data_source.h"

// Where several listed sources share a product name, each gets its device name (its family)
// appended, "Noname frontend-tester (test:1)"; the model part is shortened to fit, never the
// device part. A unique name is kept as it is.
std::string DistinctProductName(const std::string& productName, const std::string& deviceName);
void MakeProductNamesDistinct(std::vector<TW_IDENTITY>& identities);

// Whether this library keeps itself loaded for the rest of the process (dsm_entry.cpp).
bool ManagerLibraryPinned();

class TSourceManager {
public:
    TSourceManager();
    ~TSourceManager();

    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat,
                    TW_UINT16 msg, TW_MEMREF data);

    bool IsOpen() const { return open_; }

private:
    struct TListedSource {
        TW_IDENTITY identity;
        TSourceProvider* provider;
        // Known only by a stored name (the default, opened without a search) and not found by
        // a search since: the selection dialog still shows it, the enumeration does not.
        bool unconfirmed = false;
        TSourceProvider::TNames names = {};
        // The whole name, as lists and the selection dialog show it.
        std::string Shown() const;
        // Whether a name given to open (velorin-scan --source) is this source's.
        bool GoesBy(const std::string& name) const;
    };

    TW_UINT16 Parent(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* identity);
    TW_UINT16 Names(TW_UINT16 msg, TW_VELORINNAMES* names);
    TW_UINT16 Details(TW_UINT16 msg, TW_VELORINDETAILS* details);
    TW_UINT16 SelectSource(TW_IDENTITY* identity);
    TW_UINT16 OpenSource(TW_IDENTITY* identity);
    TW_UINT16 CloseSource(TW_IDENTITY* identity);
    TW_UINT16 ToSource(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat,
                       TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Fail(TW_UINT16 conditionCode);

    using TProviders = std::vector<std::shared_ptr<TSourceProvider>>;
    // The sources of the given providers that list quickly or slowly; slow providers are listed
    // only when a full list is needed. Touches nothing of the manager, so a search may run on
    // after the dialog that waited for it is gone.
    static std::vector<TListedSource> ListProviders(const TProviders& providers, bool slow);
    void ListFastSources();
    void ListSlowSources();
    void AddSearched(const std::vector<TListedSource>& searched);
    TProviders SlowProviders() const;
    void AddListed(const TListedSource& source);
    const TListedSource* FindListed(const TW_IDENTITY& wanted) const;
    // The identity to open for a request: the default for an empty product name.
    std::optional<TListedSource> Resolve(const TW_IDENTITY& wanted);
    TW_IDENTITY DefaultIdentity();

    // Searches the operator did not wait for (the selection dialog closed first) run on by
    // themselves, holding their providers; a pinned library waits for them only at exit.
    using TSearch = std::future<std::vector<TListedSource>>;
    static std::vector<TSearch>& LeftSearches();
    static void KeepSearchUntilItEnds(TSearch search);

    bool open_ = false;
    HWND parent_ = nullptr;
    TW_UINT32 nextId_ = 1;
    TW_UINT16 conditionCode_ = TWCC_SUCCESS;
    // Shared with a search the operator did not wait for, which holds them until it ends.
    TProviders providers_;
    std::vector<TListedSource> sources_;
    bool slowListed_ = false;
    std::size_t cursor_ = 0;  // for MSG_GETNEXT
    std::string wantedName_;  // the whole name for the next MSG_OPENDS (TW_VELORINNAMES)
    std::unique_ptr<TDataSource> source_;
    TW_IDENTITY sourceIdentity_{};
};
