#pragma once
// TPdfXref: the registry of indirect objects. The index of an entry is the object number;
// entry 0 is the free head of the list. The registry owns every registered object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_object.h"

class TPdfWrite;

class TPdfObjectMgr {
public:
    virtual ~TPdfObjectMgr() = default;
    virtual TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) = 0;
    virtual TPdfObject* LookupObject(int32_t number) const = 0;
};

struct TPdfXrefEntry {
    std::string Status;  // "n" in use, "f" free
    int64_t Offset = -1;
    int32_t GenerationNumber = 0;
    int32_t IndexInStream = -1;
    std::unique_ptr<TPdfObject> Target;
};

class TPdfXref : public TPdfObjectMgr {
public:
    TPdfXref();
    ~TPdfXref() override;
    TPdfXref(const TPdfXref&) = delete;
    TPdfXref& operator=(const TPdfXref&) = delete;

    // Takes a direct object and numbers it; EPdfInvalidOperation "AddObject" for none or an
    // object that is not direct.
    TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) override;
    template <class T>
    T* Add(std::unique_ptr<T> object) {
        T* raw = object.get();
        AddObject(std::move(object));
        return raw;
    }
    TPdfObject* LookupObject(int32_t number) const override;

    TPdfXrefEntry& EntryAt(int index) { return entries_[index]; }
    const TPdfXrefEntry& EntryAt(int index) const { return entries_[index]; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }

    // "xref\n0 n\n" and one 20-byte line per entry.
    void WriteTable(TPdfWrite& writer) const;

private:
    std::vector<TPdfXrefEntry> entries_;
};
