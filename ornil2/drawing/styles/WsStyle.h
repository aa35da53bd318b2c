#pragma once
// Style identifiers and the persistent base of every style. A WsStyleId is one 16-bit word: the
// style's number in bits 0-13 and where it lives in bits 14-15 (built into a bank, hidden in a bank,
// defined in a document, a hidden user style); banks turn an identifier into a style.
#include <cstdint>

#include "outside/ornil1/Catalog.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

// The newest stream version the styles know; a style stream of a later version is refused.
inline constexpr std::int32_t kStyleStreamVersion = 0x0D001016;

class WsStyleId {
public:
    enum WsStyleType : unsigned short { SystemStyle = 0, HiddenStyle = 1, LocalStyle = 2, UserHiddenStyle = 3 };
    static constexpr unsigned short kUndefined = 0xFFFF;
    static constexpr unsigned short kEmpty = 0xFFFE;

    WsStyleId() = default;
    // The number is cut to its low 14 bits.
    WsStyleId(unsigned short number, WsStyleType type)
        : value_(static_cast<unsigned short>((number & 0x3FFF) | (unsigned(type & 3) << 14))) {}

    unsigned short GetId() const { return value_ & 0x3FFF; }
    unsigned short GetType() const { return value_ >> 14; }
    void SetId(unsigned short number) { value_ = static_cast<unsigned short>((value_ & 0xC000) | (number & 0x3FFF)); }
    void SetType(WsStyleType type) { value_ = static_cast<unsigned short>((value_ & 0x3FFF) | (unsigned(type & 3) << 14)); }

    bool IsSystemStyle() const { return GetType() == SystemStyle; }
    bool IsHiddenStyle() const { return GetType() == HiddenStyle; }
    bool IsLocalStyle() const { return GetType() == LocalStyle; }
    // True for the two reserved values too: both carry type bits 3.
    bool IsUserHiddenStyle() const { return GetType() == UserHiddenStyle; }
    bool IsEmpty() const { return value_ == kEmpty; }
    void SetEmpty() { value_ = kEmpty; }
    bool IsUndef() const { return value_ == kUndefined; }
    bool IsNull() const { return value_ == kUndefined; }
    void SetUndef() { value_ = kUndefined; }

    friend bool operator==(const WsStyleId& a, const WsStyleId& b) { return a.value_ == b.value_; }
    friend bool operator!=(const WsStyleId& a, const WsStyleId& b) { return a.value_ != b.value_; }
    // The whole word: type first, then number; the reserved values last, empty before undefined.
    friend bool operator<(const WsStyleId& a, const WsStyleId& b) { return a.value_ < b.value_; }

    unsigned short GetUint16Value() const { return value_; }
    void SetUint16Value(unsigned short value) { value_ = value; }

    void Write(outside::ornil1::writer& out) const { out << value_; }
    void Read(outside::ornil1::reader& in) { in >> value_; }

private:
    unsigned short value_ = kUndefined;
};

inline WsStyleId GetNullId() { return WsStyleId(); }
inline WsStyleId GetEmptyId() {
    WsStyleId id;
    id.SetEmpty();
    return id;
}

class WsStyle : public virtual outside::ornil1::SpoolBase {
public:
    WsStyle() = default;
    explicit WsStyle(const char16_t* name) : name_(name ? name : u"") {}
    WsStyle(const WsStyle& other) : SpoolBase(other), name_(other.name_), number_(other.number_) {}
    explicit WsStyle(outside::ornil1::SpoolReading) {}
    WsStyle& operator=(const WsStyle&) = delete;
    ~WsStyle() override = default;

    double GetNumber() const { return number_; }
    void SetNumber(double number) { number_ = number; }
    const outside::ornil1::string& GetName() const { return name_; }
    void SetName(const outside::ornil1::string& name) { name_ = name; }
    void SetName(const char16_t* name) { name_ = outside::ornil1::string(name ? name : u""); }

    // A new style of the same kind with equal contents; the caller owns it.
    virtual WsStyle* Duplicate() const;
    virtual void Assign(const WsStyle& other);
    // Names differ (exactly) or numbers differ by more than 2^-23.
    virtual bool operator!=(const WsStyle& other) const;
    // The negation of this base's own !=; kinds with their own equality replace both.
    virtual bool operator==(const WsStyle& other) const;
    // Equal names; the number does not count. Kinds compare their drawing data instead.
    virtual bool IsEquivalentData(const WsStyle& other) const;
    // Kinds that keep data of their own in a directory of a style library read and write it here
    // (and answer IsStoreInCatalog true); the base keeps none.
    virtual void ReadFromCatalog(outside::ornil1::Catalog& catalog);
    virtual void WriteToCatalog(outside::ornil1::Catalog& catalog);
    virtual bool IsStoreInCatalog() const;
    virtual void SetWriteOwnData(bool on);
    // Pens between paper widths and screen pixels (curve styles); nothing in the base.
    virtual void SetPaperPenMode(float scale, bool black, bool systemWidth);
    virtual void SetScreenMode();

    // Name, then number. A stream newer than the styles know reads nothing and fails (state 8).
    static void Read(outside::ornil1::reader& in, WsStyle* style);
    static void Write(outside::ornil1::writer& out, const WsStyle* style);

protected:
    outside::ornil1::string name_;
    double number_ = 1.0;
};

// Two numbers closer than this are one style number.
inline constexpr double kStyleNumberEps = 1.1920928955078125e-07;

} // namespace ornil2
