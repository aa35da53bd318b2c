#pragma once
// Text styles: font, character height, width factor, line step, language, colour, bold, italic and
// underline, alignment, paragraph spacing and edges, and tab stops. TeBank is the bank of text
// styles: it answers a text style for an identifier and writes and reads text-style references in
// documents.
#include <cstdint>

#include "ornil2/base/ItFlags.h"
#include "ornil2/base/SArray.h"
#include "ornil2/drawing/styles/StylesBank.h"

namespace ornil2 {

// The text meaning of the style's flag byte.
struct ItTeTextStyleFlags : public ItFlags {
    enum : unsigned char { kAlign = 0x03, kBold = 0x04, kItalic = 0x08, kUnderline = 0x10, kExtended = 0x80 };
    explicit ItTeTextStyleFlags(unsigned char flags = 0) : ItFlags(flags) {}

    unsigned char GetAlign() const { return flags_ & kAlign; }
    // Callers pass 0-3.
    void SetAlign(unsigned char align) { flags_ = static_cast<unsigned char>((flags_ & ~kAlign) | align); }
    bool IsBold() const { return bit(kBold); }
    void SetBold(bool on) { setBit(kBold, on); }
    bool IsItalic() const { return bit(kItalic); }
    void SetItalic(bool on) { setBit(kItalic, on); }
    bool IsUnderline() const { return bit(kUnderline); }
    void SetUnderline(bool on) { setBit(kUnderline, on); }
    // Parameter sets 1-3 are in force.
    bool IsExtended() const { return bit(kExtended); }
    void SetExtended(bool on) { setBit(kExtended, on); }
};

// A tab stop: its position in hundredths of the text unit, the stop's alignment (low nibble) and
// the leader drawn up to it (high nibble).
class TeTabs {
public:
    TeTabs() = default;
    TeTabs(float position, unsigned char align, unsigned char leader)
        : kind_(static_cast<unsigned char>((align & 0x0F) | (leader << 4))) {
        SetCoord(position);
    }
    // Stored as position x 100 cut toward zero.
    void SetCoord(float x);
    float GetCoord() const { return float(position_) * 0.01f; }
    std::uint32_t GetRaw() const { return position_; }
    void SetRaw(std::uint32_t raw) { position_ = raw; }
    unsigned char GetAlign() const { return kind_ & 0x0F; }
    void SetAlign(unsigned char a) { kind_ = static_cast<unsigned char>((kind_ & 0xF0) | (a & 0x0F)); }
    unsigned char GetLeader() const { return kind_ >> 4; }
    void SetLeader(unsigned char l) { kind_ = static_cast<unsigned char>((kind_ & 0x0F) | (l << 4)); }
    friend bool operator==(const TeTabs& a, const TeTabs& b) { return a.position_ == b.position_ && a.kind_ == b.kind_; }

private:
    std::uint32_t position_ = 0;
    unsigned char kind_ = 0;
};

// The Windows language identifier of Russian, every set's default.
inline constexpr std::int32_t kRussianLanguage = 1049;

// One parameter set of a text style.
struct TeTextStyleExt {
    bool used = false;
    float height = 0;
    float widthFactor = 0;
    float step = 0;
    std::int32_t language = kRussianLanguage;
};

class TeTextStyle : public WsStyle, public ItTeTextStyleFlags {
public:
    // Set 0 in use: height 3.5, width factor 1, step 7, Russian; named "Без имени" (string 1053).
    TeTextStyle();
    // Width factors below 0.001 become 1, heights below 0.01 become 3.5, steps of 0 or less twice the
    // height, languages of 0 or less Russian; a null name is string 1053.
    TeTextStyle(float height, float widthFactor, const char16_t* fontName, std::uint32_t color, float step,
                unsigned char align, bool bold, bool italic, bool underline, const char16_t* name, float posKS,
                float stepParPre, float stepParPst, float leftEdge, float rightEdge, int language);
    explicit TeTextStyle(outside::ornil1::SpoolReading tag);
    TeTextStyle(const TeTextStyle& other);

    // Set i when the extended bit is set, i is 1-3 and the set is used; set 0 otherwise.
    TeTextStyleExt& GetTextStyleExt(unsigned i);
    const TeTextStyleExt& GetConstTextStyleExt(unsigned i) const;
    // Set i unchecked (0-3).
    TeTextStyleExt& GetTextStyleExtFromAttay(unsigned i) { return sets_[i & 3]; }

    float GetHeight(unsigned i = 0) const { return GetConstTextStyleExt(i).height; }
    void SetHeight(float x, unsigned i = 0) { GetTextStyleExt(i).height = x; }
    float GetWidthFactor(unsigned i = 0) const { return GetConstTextStyleExt(i).widthFactor; }
    void SetWidthFactor(float x, unsigned i = 0) { GetTextStyleExt(i).widthFactor = x; }
    float GetStep(unsigned i = 0) const { return GetConstTextStyleExt(i).step; }
    void SetStep(float x, unsigned i = 0) { GetTextStyleExt(i).step = x; }
    int GetLanguage(unsigned i = 0) const { return GetConstTextStyleExt(i).language; }
    void SetLanguage(int l, unsigned i = 0) { GetTextStyleExt(i).language = l; }

    const outside::ornil1::string& GFontName() const { return fontName_; }
    void SFontName(const outside::ornil1::string& name) { fontName_ = name; }
    const char16_t* GetFontName() const { return fontName_.c_str(); }
    void SetFontName(const char16_t* name) { fontName_ = outside::ornil1::string(name ? name : u""); }
    std::uint32_t GetColor() const { return color_; }
    void SetColor(std::uint32_t color) { color_ = color; }
    float GetPosKS() const { return posKS_; }
    void SetPosKS(float x) { posKS_ = x; }
    float GetStepParPre() const { return stepParPre_; }
    void SetStepParPre(float x) { stepParPre_ = x; }
    float GetStepParPst() const { return stepParPst_; }
    void SetStepParPst(float x) { stepParPst_ = x; }
    float GetLeftEdge() const { return leftEdge_; }
    void SetLeftEdge(float x) { leftEdge_ = x; }
    float GetRightEdge() const { return rightEdge_; }
    void SetRightEdge(float x) { rightEdge_ = x; }
    // The tab stops; `step` (when given) gets the fixed default tab step 10.
    SArray<TeTabs>& GetPosTab(float* step = nullptr);

    WsStyle* Duplicate() const override;
    void Assign(const WsStyle& other) override;
    bool operator!=(const WsStyle& other) const override;
    bool operator==(const WsStyle& other) const override;
    bool IsEquivalentData(const WsStyle& other) const override;
    // Everything but the font name (lengths within 0.01; the language does not count).
    virtual bool IsEqualWithoutFontName(const WsStyle& other) const;

    static void Read(outside::ornil1::reader& in, TeTextStyle* style);
    static void Write(outside::ornil1::writer& out, const TeTextStyle* style);

private:
    // The tests of equality shared by ==, IsEquivalentData and IsEqualWithoutFontName.
    bool sameLayout(const TeTextStyle& other) const;

    TeTextStyleExt sets_[4];
    outside::ornil1::string fontName_;
    std::uint32_t color_ = 0;
    float posKS_ = 0;
    float stepParPre_ = 0;
    float stepParPst_ = 0;
    float leftEdge_ = 0;
    float rightEdge_ = 0;
    SArray<TeTabs> tabs_{0, 1};
};

// Font names of documents of version 0xA000FFF and older lose a last word BALTIC, CE, GREEK or CYR.
void CorrectFontName(long version, outside::ornil1::string& fontName);

// The containers a text editor installs into a bank while it works (none owned).
struct TeEditContainers {
    TeEditContainers() = default;
    TeEditContainers(WsStyleDefinitionContainer* local, PArray<WsStyle>* options, AbstractDefContainer* fragments)
        : localStyles(local), optionsStyles(options), fragmentContainer(fragments) {}
    void Init(WsStyleDefinitionContainer* local, PArray<WsStyle>* options, AbstractDefContainer* fragments) {
        *this = TeEditContainers(local, options, fragments);
    }
    friend bool operator==(const TeEditContainers&, const TeEditContainers&) = default;

    WsStyleDefinitionContainer* localStyles = nullptr;
    PArray<WsStyle>* optionsStyles = nullptr;
    AbstractDefContainer* fragmentContainer = nullptr;
};

// Group and item of the text style collections in the configuration catalog.
inline constexpr unsigned kTextCollectionsGroup = 17001;
inline constexpr unsigned kTextCollectionsItem = 17042;

class TeBank : public WsStylesBank {
public:
    TeBank();
    // A copy owns copies of the default and the empty style.
    TeBank(const TeBank& other);
    TeBank& operator=(const TeBank&) = delete;
    ~TeBank() override;

    WsStyle* GetDefStyle() override { return default_; }
    TeTextStyle* GetStyleDefault() { return default_; }
    WsStyle* GetEmptyStyle() override { return empty_; }
    int GetOptionsChange(bool full) override { return full ? 11 : 10; }
    // The style of an identifier, falling back to the default style.
    TeTextStyle* GetTextStyle(const WsStyleId& id);
    // A system identifier the options styles do not hold becomes undefined (flag) or 0.
    void CorrectUndefinedTextStyle(WsStyleId& id, bool undefined);
    WsStyleId SetIdStyleParent(WsStyleId id);
    WsStyleId GetIdStyleParent() const { return parent_; }

    // Installs the three containers (fragments, options styles, local styles in that order); the
    // previous three.
    TeEditContainers LoadParam(WsStyleDefinitionContainer* local, PArray<WsStyle>* options, AbstractDefContainer* fragments);
    TeEditContainers LoadParam(const TeEditContainers& containers);
    TeEditContainers GetParam();

    // The system text style of a kind of text in a kind of document; undefined when none.
    WsStyleId GetIdxStyleForType(int textType, int docType);

    // A text style reference in a document: the identifier and, outside the normal read/write mode,
    // the local definition it names.
    void WriteTextStyle(outside::ornil1::writer& out, WsStyleId id);
    WsStyleId ReadTextStyle(outside::ornil1::reader& in);
    void WriteStyleSavers(outside::ornil1::writer& out);
    void ReadStyleSavers(outside::ornil1::reader& in);
    void EndReadStyleSavers();
    void PostWriteStyleSavers();

protected:
    // Without a fallback: an identifier that resolves to nothing is undefined.
    WsStyleId GetUserId(const WsStyleId& id) override { return WsStylesBank::GetUserId(id, false); }

private:
    TeTextStyle* default_;
    TeTextStyle* empty_;
    WsStyleId parent_;
};

// The process-wide collections container of text styles; null until the first text bank made it.
IniStyle* GetTextStylesIniStyle();
void DropTextStylesIniStyle();

} // namespace ornil2
