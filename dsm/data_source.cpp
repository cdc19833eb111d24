#include "dsm/data_source.h"

#include <algorithm>
#include <cstring>

namespace {

// A function-local static is built at its first use, so registration objects in other files may
// run their constructors in whatever order the program initialises them.
std::vector<TRegisteredProvider>& Registry() {
    static std::vector<TRegisteredProvider> registry;
    return registry;
}

}  // namespace

TSourceProviderRegistration::TSourceProviderRegistration(int order, const char* name,
                                                         TSourceProviderFactory factory) {
    Registry().push_back({order, name, factory});
}

std::vector<TRegisteredProvider> RegisteredSourceProviders() {
    std::vector<TRegisteredProvider> providers = Registry();
    std::stable_sort(providers.begin(), providers.end(), [](const auto& a, const auto& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return providers;
}

void CopyTwainString(char* destination, std::size_t size, const std::string& text) {
    if (size == 0) return;
    // One byte is kept for the terminator. With size 34 and twenty two-byte letters, length starts
    // at 33, text[33] is a continuation byte, and the cut moves back to 32.
    std::size_t length = std::min(text.size(), size - 1);
    // Never leave half of a UTF-8 sequence at the end.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memset(destination, 0, size);
    std::memcpy(destination, text.data(), length);
}

TW_IDENTITY MakeSourceIdentity(const std::string& versionInfo, const std::string& manufacturer,
                               const std::string& family, const std::string& product) {
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    CopyTwainString(identity.Version.Info, versionInfo);
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 6;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyTwainString(identity.Manufacturer, manufacturer);
    CopyTwainString(identity.ProductFamily, family);
    CopyTwainString(identity.ProductName, product);
    return identity;
}

TW_UINT16 AnswerStatus(TW_UINT16 msg, TW_MEMREF data, TW_UINT16& conditionCode) {
    auto* status = static_cast<TW_STATUS*>(data);
    // A refused request replaces the pending code, so the next status call reports TWCC_BADVALUE.
    if (msg != MSG_GET || !status) {
        conditionCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    status->ConditionCode = conditionCode;
    status->Reserved = 0;
    conditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

TSourceProvider::TNames TSourceProvider::NamesOf(const TW_IDENTITY& identity) const {
    return {TwainString(identity.ProductName), {}};
}
