#pragma once
// Style definitions: the entry through which a container holds one style. WsStyleDefinition holds a
// style that lives in the document; WsStyleLibDefinition refers to a style kept in a style library
// by the file's path, the library directory and the style's number there, loads the style's body
// when it is first needed and can tell later whether the library entry changed.
#include <cstdint>

#include "ornil2/drawing/styles/WsStyle.h"

namespace ornil2 {

class WsStyleDefinition : public virtual outside::ornil1::SpoolBase {
public:
    enum Flags : unsigned char {
        kTemporary = 0x01,     // added for the time of an editing action
        kLibrary = 0x02,       // a WsStyleLibDefinition
        kSubstitution = 0x04,  // cannot be used: the substitute identifier names the style drawn instead
        kDelete = 0x08,        // deleted from the document; identifiers naming it lead to a substitute
        kRefresh = 0x10,       // the body was (re)loaded from its library since the flag was cleared
        kStateBits = 0x1F,
    };

    WsStyleDefinition() = default;
    // Owns the style; the type is the container's to give when it adds the definition.
    WsStyleDefinition(WsStyle* style, WsStyleId::WsStyleType type);
    explicit WsStyleDefinition(outside::ornil1::SpoolReading) {}
    // The style is copied by its Duplicate.
    WsStyleDefinition(const WsStyleDefinition& other);
    WsStyleDefinition& operator=(const WsStyleDefinition&) = delete;
    ~WsStyleDefinition() override;

    const WsStyleId& GetStyleId() const { return id_; }
    void SetStyleId(const WsStyleId& id) { id_ = id; }
    bool IsTemporary() const { return flags_ & kTemporary; }
    void SetTemporary(unsigned char on) { setFlag(kTemporary, on & 1); }
    bool IsLibrary() const { return flags_ & kLibrary; }
    bool IsSubstitutionStyle() const { return flags_ & kSubstitution; }
    void SetSubstitutionStyle(unsigned char on) { setFlag(kSubstitution, on & 1); }
    bool IsDelete() const { return flags_ & kDelete; }
    void SetDelete(unsigned char on) { setFlag(kDelete, on & 1); }
    bool IsRefresh() const { return flags_ & kRefresh; }
    void SetRefresh(bool on) { setFlag(kRefresh, on); }
    unsigned char GetFlags() const { return flags_; }

    const WsStyleId& GetIdSubst() const { return subst_; }
    // Also sets the substitution flag.
    void SetIdSubst(const WsStyleId& id);

    // Deletes the style held so far.
    void SetStyle(WsStyle* style);
    // Forgets the style without deleting it (the caller took it).
    void SetStyleNull() { style_ = nullptr; }
    bool IsStyle() const { return style_ != nullptr; }

    virtual WsStyleDefinition* Duplicate() const;
    // The style held (may be null). A library definition loads its body first.
    virtual WsStyle* GetStyle(const char16_t* libType);
    // 0 without a style.
    virtual double GetStyleNumber() const;
    // The style's name; `out` unchanged without a style.
    virtual void GetName(outside::ornil1::string& out, const char16_t* libType);
    // The style's contents (when both hold one), the state flags and both identifiers.
    virtual void Assign(const WsStyleDefinition& other);
    virtual bool IsNotFullEquivalent(WsStyleDefinition& other, const char16_t* libType);
    virtual bool IsEquivalent(WsStyleDefinition& other, const char16_t* libType);

    // Identifier, then the style as an object pointer. Reading clears the state flags and the
    // substitute.
    static void Read(outside::ornil1::reader& in, WsStyleDefinition* def);
    static void Write(outside::ornil1::writer& out, const WsStyleDefinition* def);

protected:
    void setFlag(unsigned char bit, bool on) { flags_ = on ? flags_ | bit : flags_ & static_cast<unsigned char>(~bit); }
    // The state bits of another definition, keeping bits 5-7 of this one.
    void copyState(const WsStyleDefinition& other) {
        flags_ = static_cast<unsigned char>((flags_ & ~kStateBits) | (other.flags_ & kStateBits));
    }

    unsigned char flags_ = 0;
    WsStyleId id_;
    WsStyle* style_ = nullptr;
    WsStyleId subst_;
};

class WsLibStyle;

class WsStyleLibDefinition : public WsStyleDefinition {
public:
    WsStyleLibDefinition();
    WsStyleLibDefinition(WsStyle* body, const char16_t* path, unsigned dir);
    WsStyleLibDefinition(WsStyle* body, const char16_t* path, std::uint16_t time, std::uint16_t date, unsigned dir);
    // Of another library definition: its base part, then Assign.
    explicit WsStyleLibDefinition(const WsStyleDefinition& other);
    // Every field, the counts too; the body duplicated.
    WsStyleLibDefinition(const WsStyleLibDefinition& other);
    explicit WsStyleLibDefinition(outside::ornil1::SpoolReading);

    const outside::ornil1::string& GetPath() const { return path_; }
    // With freeBody the loaded body goes too.
    void SetPath(const char16_t* path, bool freeBody);
    unsigned GetDir() const { return dir_; }
    std::uint16_t GetTime() const { return time_; }
    std::uint16_t GetDate() const { return date_; }
    void SetTime(std::uint16_t time) { time_ = time; }
    void SetDate(std::uint16_t date) { date_ = date; }
    // The number field, loaded or not.
    double GetStyleNumber() const override { return number_; }
    // The body's number too when one is loaded.
    void SetStyleNumber(double number);

    // Users of a shared definition: -1 one user, each further user 1 more.
    int GetUseCount() const { return useCount_; }
    void SetUseCount(int count) { useCount_ = count; }
    // Users still to be told that the body was reloaded.
    int GetRefreshCount() const { return refreshCount_; }
    void SetRefreshCount(int count) { refreshCount_ = count; }

    WsStyleDefinition* Duplicate() const override;
    WsStyle* GetStyle(const char16_t* libType) override;
    void GetName(outside::ornil1::string& out, const char16_t* libType) override;
    void Assign(const WsStyleDefinition& other) override;
    bool IsNotFullEquivalent(WsStyleDefinition& other, const char16_t* libType) override;
    bool IsEquivalent(WsStyleDefinition& other, const char16_t* libType) override;

    // The library holds an entry for the number in the directory.
    virtual bool IsFindStyleInLib(const char16_t* libType);
    // Loads the body when none is loaded: the library entry's time and date are taken, the
    // substitution flag cleared and the refresh flag set; a body that cannot be had marks the
    // definition substituted (substitute undefined) and calls StyleBodyNotFound.
    virtual void LoadStyleBody(const char16_t* libType);
    virtual void RefreshStyleBody(const char16_t* libType);
    virtual void StyleBodyNotFound();
    virtual void FreeStyleBody();
    // The loaded body is still the library's: the entry's time and date are the definition's.
    virtual bool Accordance(const char16_t* libType);

    // A new style read from the library (the caller owns it), or null.
    WsStyle* CreateLibStyle(const char16_t* libType);

    // Path (smart file name), directory, number, identifier and, from version 0x0C00000E, the body.
    static void Read(outside::ornil1::reader& in, WsStyleLibDefinition* def);
    static void Write(outside::ornil1::writer& out, const WsStyleLibDefinition* def);

protected:
    // The library of the definition opened for reading, or null when it does not open well.
    WsLibStyle* openLibrary(const char16_t* libType) const;

    int useCount_ = -1;
    int refreshCount_ = -1;
    double number_ = 0;
    outside::ornil1::string path_;
    unsigned dir_ = 0;
    std::uint16_t time_ = 0;
    std::uint16_t date_ = 0;
};

// The search order of the library paths that definitions and collections store.
inline constexpr const char16_t* kStyleLibrarySearchOrder = u"17562349";

} // namespace ornil2
