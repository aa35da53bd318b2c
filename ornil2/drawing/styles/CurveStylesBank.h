#pragma once
// The curve style bank: one per main window of the host. It owns the 24 system curve styles (the
// ISO 128 line types among them), six hidden styles the host uses for its own marks and a container
// of hidden user styles; the local curve styles of a document come from the local container
// installed in it. User curve styles live in documents as GrUserCurveStyleDefinitions or refer to
// curve style libraries as GrUserCurveStyleLibDefinitions.
#include "ornil2/base/SArray.h"
#include "ornil2/drawing/styles/CurveStyle.h"
#include "ornil2/drawing/styles/StylesBank.h"

class QWidget;

namespace ornil2 {

// Whether a style is offered in the host's lists.
struct StylesFilter {
    StylesFilter() = default;
    StylesFilter(WsStyleId id, bool shown) : id_(id), shown_(shown) {}
    WsStyleId GetStyleId() const { return id_; }
    bool IsShow() const { return shown_; }
    void Show(bool on) { shown_ = on; }
    friend bool operator==(const StylesFilter& a, const StylesFilter& b) { return a.id_ == b.id_ && a.shown_ == b.shown_; }

private:
    WsStyleId id_;
    bool shown_ = false;
};

class GrUserCurveStyleDefinition : public WsStyleDefinition {
public:
    GrUserCurveStyleDefinition() = default;
    explicit GrUserCurveStyleDefinition(WsStyle* style) : WsStyleDefinition(style, WsStyleId::LocalStyle) {}
    explicit GrUserCurveStyleDefinition(outside::ornil1::SpoolReading tag) : WsStyleDefinition(tag) {}
    GrUserCurveStyleDefinition(const GrUserCurveStyleDefinition& other) : SpoolBase(other), WsStyleDefinition(other) {}

    WsStyleDefinition* Duplicate() const override { return new GrUserCurveStyleDefinition(*this); }
    // The held style with its pen brought in line with the object display options.
    WsStyle* GetStyle(const char16_t* libType) override;
    // The style's pen; system pen 0 without a style.
    const GrPen& GetPen();
    GrDashCurveData* GetDash() const;
    bool IsPossibleForHatchBoundary() const;

    static void Read(outside::ornil1::reader& in, GrUserCurveStyleDefinition* def) { WsStyleDefinition::Read(in, def); }
    static void Write(outside::ornil1::writer& out, const GrUserCurveStyleDefinition* def) {
        WsStyleDefinition::Write(out, def);
    }
};

class GrUserCurveStyleLibDefinition : public WsStyleLibDefinition {
public:
    GrUserCurveStyleLibDefinition() = default;
    // A style of a curve style library, always in the library's root directory.
    GrUserCurveStyleLibDefinition(WsStyle* body, const char16_t* path) : WsStyleLibDefinition(body, path, 0) {}
    explicit GrUserCurveStyleLibDefinition(outside::ornil1::SpoolReading tag) : WsStyleLibDefinition(tag) {}
    GrUserCurveStyleLibDefinition(const GrUserCurveStyleLibDefinition& other)
        : SpoolBase(other), WsStyleLibDefinition(other) {}

    WsStyleDefinition* Duplicate() const override { return new GrUserCurveStyleLibDefinition(*this); }
    // From the curve library whatever the type asked, the pen brought in line with the options.
    void LoadStyleBody(const char16_t* libType) override;
    void StyleBodyNotFound() override {}
    const GrPen& GetPen();
    GrDashCurveData* GetDash();
    bool IsPossibleForHatchBoundary();

    static void Read(outside::ornil1::reader& in, GrUserCurveStyleLibDefinition* def) {
        WsStyleLibDefinition::Read(in, def);
    }
    static void Write(outside::ornil1::writer& out, const GrUserCurveStyleLibDefinition* def) {
        WsStyleLibDefinition::Write(out, def);
    }
};

// The curve styles of a document, with the filter of the styles the user wants offered.
class GrLocalCurveStylesContainer : public WsStyleDefinitionContainer {
public:
    // Owning, with the default filter: system styles 0-23, those below 10 shown.
    GrLocalCurveStylesContainer();
    GrLocalCurveStylesContainer(const char16_t* name, unsigned char owns);
    explicit GrLocalCurveStylesContainer(outside::ornil1::SpoolReading tag);
    GrLocalCurveStylesContainer(const GrLocalCurveStylesContainer& other);

    const SArray<StylesFilter>& GetFilter() const { return filter_; }
    void SetFilter(const SArray<StylesFilter>& filter) { filter_ = filter; }

    // The base operation, then a filter entry (shown) for an identifier the filter does not know.
    WsStyleId Add(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) override;
    WsStyleId AddWithCompareDate(bool take, WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) override;
    WsStyleDefinitionContainer* Duplicate() const override { return new GrLocalCurveStylesContainer(*this); }
    // The base copy, then the other's filter (the other is a curve container).
    void Assign(const WsStyleDefinitionContainer& other) override;
    // Drops the filter entries of the local styles it removes.
    void ClearBadDefinition() override;
    // After a document is read: entries for its styles when the filter has too few.
    void ReadingEnd();
    void SetScreenPenMode();
    void SetPaperPenMode(float scale, bool black, bool systemWidth);

    // The container, then (from version 0x0C000011) the filter.
    static void Read(outside::ornil1::reader& in, GrLocalCurveStylesContainer* c);
    static void Write(outside::ornil1::writer& out, const GrLocalCurveStylesContainer* c);

protected:
    void addFilterEntry(const WsStyleId& id);
    SArray<StylesFilter> filter_{0, 1};
};

// The hidden user styles of a bank: numbers in the order of adding, no equality test, no filter.
class GrLocalHiddenStylesContainer : public GrLocalCurveStylesContainer {
public:
    GrLocalHiddenStylesContainer();
    GrLocalHiddenStylesContainer(const GrLocalHiddenStylesContainer& other) = default;
    WsStyleId Add(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) override;
    WsStyleDefinitionContainer* Duplicate() const override { return new GrLocalHiddenStylesContainer(*this); }
};

class GrCurveStylesBank : public WsStylesBank {
public:
    ~GrCurveStylesBank() override;
    GrCurveStylesBank(const GrCurveStylesBank&) = delete;
    GrCurveStylesBank& operator=(const GrCurveStylesBank&) = delete;

    WsStyle* GetStyle(const WsStyleId& id) override { return &GetCurveStyle(id); }
    WsStyle& GetCurveStyle(const WsStyleId& id);
    // System style 0.
    WsStyle* GetDefStyle() override;
    int GetOptionsChange(bool full) override { return full ? 13 : 12; }

    GrPen& GetPen(const WsStyleId& id);
    GrDashCurveData* GetDash(const WsStyleId& id);
    bool ExistDash(const WsStyleId& id) { return GetDash(id) != nullptr; }
    bool ExistFilling(const WsStyleId& id);
    bool IsPossibleForHatchBoundary(const WsStyleId& id);

    PArray<WsStyle>& GetHiddenStyles() { return hidden_; }
    GrLocalHiddenStylesContainer* GetHiddenUserStyles() const { return hiddenUser_; }
    // Takes the container, deleting the one held so far.
    void SetHiddenUserStyles(GrLocalHiddenStylesContainer* container);
    // While set, heavy system styles are drawn with their thin counterparts; the previous value.
    bool SetThinGrCurveStyles(bool thin);
    bool IsThin() const { return thin_; }

    // The bank of the current main window, made on first use.
    friend GrCurveStylesBank& GetGrCurveStylesBank();

protected:
    WsStyle* GetHiddenUserStyle(const WsStyleId& id);

private:
    GrCurveStylesBank();
    unsigned short CorrectThinId(unsigned short number) const;
    WsStyle* systemStyle(unsigned short number);

    PArray<WsStyle> hidden_{6, 1, true};
    GrLocalHiddenStylesContainer* hiddenUser_ = nullptr;
    PArray<WsStyle>* system_ = nullptr;
    bool thin_ = false;
};

// The bank of the current main window (GetMainWindow()); a new one for a window without one.
GrCurveStylesBank& GetGrCurveStylesBank();
// The banks of `window` pass to the present main window.
void ReAttachGrCurveStylesBank(QWidget* window);
// Removes and deletes the bank of the present main window (the last one made for it).
void RemoveGrCurveStylesBank();
// Removes and deletes every bank.
void ReleaseGrCurveStylesBank();
// The process-wide collections container of curve styles; null until the first bank made it.
IniStyle* GetCurveStylesIniStyle();
// Built and destroyed with the library's persistent classes.
void MakeCurveStyleBanks();
void DropCurveStyleBanks();

// Group and item of the curve style collections in the configuration catalog.
inline constexpr unsigned kCurveCollectionsGroup = 14050;
inline constexpr unsigned kCurveCollectionsItem = 14055;

} // namespace ornil2
