#pragma once
// TPdfObject and the scalar objects. An object is written in place (direct), once as an
// indirect object definition (registered in TPdfXref), or as a reference to one (virtual).
#include <cstdint>

class TPdfWrite;

enum class TPdfObjectKind : uint8_t { Direct = 0, Indirect = 1, Virtual = 2 };

class TPdfObject {
public:
    TPdfObject() = default;
    virtual ~TPdfObject() = default;
    TPdfObject(const TPdfObject&) = delete;
    TPdfObject& operator=(const TPdfObject&) = delete;

    virtual void WriteValue(TPdfWrite& writer);
    // True when the written value begins with a delimiter, so no space is needed before it.
    virtual bool SelfDelimited() const { return false; }

    // The value of a direct object, "n g R" for any other.
    void WriteRefOrValue(TPdfWrite& writer);
    // "n g obj\n" value "\nendobj\n"; EPdfInvalidOperation "WriteValueTo" unless indirect.
    void WriteValueTo(TPdfWrite& writer);

    TPdfObjectKind Kind() const { return kind_; }
    int32_t ObjectNumber() const { return objectNumber_; }
    int32_t GenerationNumber() const { return generationNumber_; }
    bool SaveAtEnd() const { return saveAtEnd_; }
    void SetSaveAtEnd(bool value) { saveAtEnd_ = value; }

protected:
    TPdfObjectKind kind_ = TPdfObjectKind::Direct;
    int32_t objectNumber_ = -1;
    int32_t generationNumber_ = 0;
    bool saveAtEnd_ = false;

    friend class TPdfXref;
};

// A reference to an indirect object; containers own these in place of the object itself.
class TPdfVirtualObject : public TPdfObject {
public:
    explicit TPdfVirtualObject(int32_t objectNumber);
};

class TPdfNull : public TPdfObject {
public:
    void WriteValue(TPdfWrite& writer) override;
};

class TPdfNumber : public TPdfObject {
public:
    explicit TPdfNumber(int32_t value = 0) : Value(value) {}
    void WriteValue(TPdfWrite& writer) override;
    int32_t Value;
};

class TPdfReal : public TPdfObject {
public:
    explicit TPdfReal(double value = 0) : Value(value) {}
    void WriteValue(TPdfWrite& writer) override;
    double Value;
};
