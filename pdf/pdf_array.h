#pragma once
// TPdfArray: an ordered list of owned objects; indirect objects enter as references.
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "pdf/pdf_object.h"

class TPdfXref;

class TPdfArray : public TPdfObject {
public:
    explicit TPdfArray(TPdfXref* xref = nullptr) : xref_(xref) {}
    TPdfArray(TPdfXref* xref, std::initializer_list<int> numbers);
    TPdfArray(TPdfXref* xref, std::initializer_list<std::string_view> names);
    TPdfArray(TPdfXref* xref, std::initializer_list<double> reals);

    // Takes a direct object (or a reference made for it); its index.
    int AppendItem(std::unique_ptr<TPdfObject> object);
    // An object held elsewhere: an indirect one is appended as a new reference; one already
    // among the items gives its index. A direct object owned by someone else cannot be held
    // (EPdfInvalidOperation "AppendItem").
    int AppendItem(TPdfObject* object);
    // References are resolved through the registry (none without one).
    TPdfObject* ItemAt(int index) const;
    int ItemCount() const { return static_cast<int>(items_.size()); }
    TPdfXref* Xref() const { return xref_; }

    void WriteValue(TPdfWrite& writer) override;
    bool SelfDelimited() const override { return true; }

private:
    TPdfXref* xref_;
    std::vector<std::unique_ptr<TPdfObject>> items_;
};
