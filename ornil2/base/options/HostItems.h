#pragma once
// Item classes of the host's containers: pens, file names, lists of numbers, scroll bars, the
// sheet form library and number; with what the hand-written parts of the containers need.
#include <array>
#include <string>

#include "ornil2/base/SArray.h"
#include "ornil2/base/options/OptionItem.h"
#include "ornil2/base/options/Pens.h"
#include "ornil2/base/options/SheetFormats.h"
#include "ornil2/base/options/SystemVariables.h"

namespace ornil2 {

// The pen style names ("SOLID" ... "DASHDOTDOT", strings 501-505: a name's index is the style) and
// the by-object keyword (string 500 upper-cased, "OBJECT").
struct PenStyleNames {
    std::array<std::u16string, 5> names;
    std::u16string keyword;
};
const PenStyleNames& GetPenStyleNames();
// The style a name stands for: blanks cut, case ignored, the first name the text begins; -1 for none.
int FindPenStyle(std::u16string_view text);

// A pen of the configuration: text "r g b, width, STYLE", stored as colour, width and style.
class GrPenCfg : public ItConfigItem {
public:
    GrPenCfg(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, ModuleHandle module,
             int changeCode)
        : ItConfigItem(name, group, item, defaultId, false, module, changeCode) {}
    GrPenCfg(const GrPenCfg&) = default;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    // A different pen marks the item modified; the pen is taken whole in any case.
    GrPen& operator=(const GrPen& pen);
    const GrPen& Pen() const { return pen_; }
    GrPen& Pen() { return pen_; }
    operator const GrPen&() const { return pen_; }

private:
    GrPen pen_{0};
};

// A phantom pen: any of colour, width and style may be the keyword, taken from the object drawn.
class GrPhantomCfg : public ItConfigItem {
public:
    GrPhantomCfg(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, ModuleHandle module,
                 int changeCode)
        : ItConfigItem(name, group, item, defaultId, false, module, changeCode) {}
    GrPhantomCfg(const GrPhantomCfg&) = default;
    void Parse() override;
    void Pack() override;
    // Flags, then colour, width and style where they are not by object.
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    // Only a different phantom marks the item and is taken.
    GrPhantom& operator=(const GrPhantom& phantom);
    const GrPhantom& Phantom() const { return phantom_; }
    operator const GrPhantom&() const { return phantom_; }

private:
    GrPhantom phantom_;
};

// A file name resolved to a full path at every read: found along the search order "1253469", or
// the default file name in the system folder.
class ItFileNameCfg : public ItConfigItem {
public:
    using ItConfigItem::ItConfigItem;
    ItFileNameCfg(const ItFileNameCfg&) = default;
    ItFileNameCfg& operator=(const ItFileNameCfg& other) = default;
    void Parse() override;
    void Pack() override {}
    // Streams above version 0x5600000 hold a smart file name, older ones a plain text.
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    // A name that differs (without regard to case) marks the item modified.
    outside::ornil1::string operator=(const char16_t* name);
    outside::ornil1::string operator=(const outside::ornil1::string& name) { return *this = name.c_str(); }
    operator outside::ornil1::string() const { return outside::ornil1::string(GetValueText() ? GetValueText() : u""); }
    static constexpr const char16_t* kSearchOrder = u"1253469";

private:
    void resolve(std::u16string name);
};

// A list of floats: text "%e" values between blanks, stored as a count and the values.
class BoSArrayCfg : public ItConfigItem {
public:
    using ItConfigItem::ItConfigItem;
    BoSArrayCfg(const BoSArrayCfg& other) : ItConfigItem(other), values_(other.values_) {}
    BoSArrayCfg& operator=(const BoSArrayCfg& other);
    BoSArrayCfg& operator=(const SArray<float>& values);
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator const SArray<float>&() const { return values_; }
    operator SArray<float>&() { return values_; }
    float operator[](int i) const { return values_[unsigned(i)]; }
    operator unsigned() const { return values_.Count(); }
    bool operator==(const BoSArrayCfg& o) const { return !(*this != o.values_); }
    bool operator!=(const BoSArrayCfg& o) const { return *this != o.values_; }
    bool operator!=(const SArray<float>& values) const;

private:
    SArray<float> values_;
};

// A scroll bar: 1 visible (the text "Visible", string 1017, in any case), 2 hidden.
class BoScrollCfg : public ItIntCfg {
public:
    using ItIntCfg::ItIntCfg;
    using ItIntCfg::operator=;
    void Parse() override;
};

// The form library of a sheet: its name made full in the system folder, with one step of undo.
class NameLibPrj : public ItStringPrj {
public:
    using ItStringPrj::ItStringPrj;
    NameLibPrj(const NameLibPrj& source, ItPrjDefault tag) : ItStringPrj(source, tag) {}
    NameLibPrj(const NameLibPrj& other) : ItStringPrj(other), previous_(other.previous_) {}
    void Parse() override;
    // Streams above version 0x5400004 hold a smart file name, older ones a plain text.
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    // The current name becomes the previous one; a different name marks the item.
    NameLibPrj& operator=(const char16_t* name);
    NameLibPrj& operator=(const outside::ornil1::string& name) { return *this = name.c_str(); }
    // False without a previous name; else the previous name comes back (and the current one goes
    // to its place).
    bool UndoNameLib();

private:
    std::u16string previous_;
};

// The number of the form in its library, with one step of undo.
class ItDoublePrjWithUndo : public ItDoublePrj {
public:
    using ItDoublePrj::ItDoublePrj;
    ItDoublePrjWithUndo(const ItDoublePrjWithUndo& source, ItPrjDefault tag) : ItDoublePrj(source, tag) {}
    ItDoublePrjWithUndo(const ItDoublePrjWithUndo& other) : ItDoublePrj(other), previous_(other.previous_) {}
    // The current value becomes the previous one; a different value marks the item.
    ItDoublePrjWithUndo& operator=(double v);
    bool UndoNumberForm();
    static constexpr double kNone = 1e300;

private:
    double previous_ = kNone;
};

// The hyperlink cursor (resource 580): 32 x 32 pixels in two colours, hot spot at the top left.
struct CursorData {
    int width = 32, height = 32, hotX = 0, hotY = 0;
    std::array<std::uint8_t, 128> andMask{};  // 1: the screen shows through
    std::array<std::uint8_t, 128> xorMask{};  // 1: white where the AND bit is 0
};
using HCURSOR = const CursorData*;
// The library's cursor of that resource id (580); the same handle at every call, null for others.
HCURSOR LoadLibraryCursor(unsigned id);

// An array of consecutive resource ids.
class TaResIntArray : public SArray<int> {
public:
    TaResIntArray(int first, int count);
};
// The item and default ids of the system and symbol colours of the object display options.
struct SysColorIdTables {
    TaResIntArray colorItems{20210, 24};
    TaResIntArray symbolItems{20240, 7};
    TaResIntArray colorDefaults{642, 24};
    TaResIntArray symbolDefaults{660, 7};
};
const SysColorIdTables& GetSysColorIdTables();

// Scroll bar kinds of the base options.
enum DocScroller : int { dsGraphic = 0, dsText = 1, dsSpecification = 2, ds3D = 3, dsReport = 4 };

} // namespace ornil2
