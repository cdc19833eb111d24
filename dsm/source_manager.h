#pragma once
// The data source manager: one connection of the application (MSG_OPENDSM to MSG_CLOSEDSM),
// the sources of every registered provider, the default source and the one open source.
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
    };

    TW_UINT16 Parent(TW_IDENTITY* origin, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* identity);
    TW_UINT16 SelectSource(TW_IDENTITY* identity);
    TW_UINT16 OpenSource(TW_IDENTITY* identity);
    TW_UINT16 CloseSource(TW_IDENTITY* identity);
    TW_UINT16 ToSource(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat,
                       TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Fail(TW_UINT16 conditionCode);

    // The sources listed so far; slow providers are listed only when a full list is needed.
    std::vector<TListedSource> ListProviders(bool slow) const;
    void ListFastSources();
    void ListSlowSources();
    void AddSearched(const std::vector<TListedSource>& searched);
    std::vector<TListedSource> SearchSlowProviders() const;
    void AddListed(const TW_IDENTITY& identity, TSourceProvider* provider,
                   bool unconfirmed = false);
    const TListedSource* FindListed(const TW_IDENTITY& wanted) const;
    // The identity to open for a request: the default for an empty product name.
    std::optional<TListedSource> Resolve(const TW_IDENTITY& wanted);
    TW_IDENTITY DefaultIdentity();

    bool open_ = false;
    HWND parent_ = nullptr;
    TW_UINT32 nextId_ = 1;
    TW_UINT16 conditionCode_ = TWCC_SUCCESS;
    std::vector<std::unique_ptr<TSourceProvider>> providers_;
    std::vector<TListedSource> sources_;
    bool slowListed_ = false;
    std::size_t cursor_ = 0;  // for MSG_GETNEXT
    std::unique_ptr<TDataSource> source_;
    TW_IDENTITY sourceIdentity_{};
};
