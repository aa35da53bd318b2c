#pragma once
// Fonts of the catalog's trees and panels, and the colours that mark applicable and non-applicable objects in the
// five catalog trees: one process-wide list of pages, one page a type, kept in the user's configuration under
// "\fonts\<type>" (name, size, color, bold, italic, underline, strikeout) and, for the trees, "\color.ability\<type>"
// (ColorAbilited, ColorNotAbilited, Checked, and the colours' names). The settings window edits the pages; the main
// window applies them.
//
//   FontManagedPages().LoadFromRegistry(*GetRegistryConfig(), window->font());
//   if (auto* page = FontManagedPages().FindByType(fmpTSV)) grid->setFont(page->Font());

#include "materials/foundation/ColorUtils.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

#include <memory>
#include <vector>

namespace materials {

class TCustomRegistry;

enum TFontManagedPageType : int {
    fmpMaterial = 0,
    fmpSortament,
    fmpDocum,
    fmpProcessing,
    fmpShape,
    fmpSortamentEx,
    fmpSelected,
    fmpProperties,
    fmpObjects,
    fmpTSV,
    fmpDSV,
    fmpLegacy,
    fmpLegacyProp,
    fmpCount
};

// "fmpMaterial", ...: the key of a page in the configuration.
QString FontManagedPageTypeName(TFontManagedPageType type);
// A colour as the widgets take it.
QColor ToQColor(TColor color);

// The value of a colour not chosen yet.
inline constexpr TColor kNoColor = 0x1FFFFFFF;

class TCustomFontManagedPage {
public:
    explicit TCustomFontManagedPage(TFontManagedPageType type);
    virtual ~TCustomFontManagedPage();
    TCustomFontManagedPage(const TCustomFontManagedPage&) = delete;
    TCustomFontManagedPage& operator=(const TCustomFontManagedPage&) = delete;

    TFontManagedPageType PageType() const { return type_; }
    // The page's caption, translated.
    QString GetCaption() const;
    QFont& Font() { return font_; }
    const QFont& Font() const { return font_; }
    // The font's colour (black at creation).
    TColor FontColor = clBlack;

    virtual void SaveToRegistry(TCustomRegistry& registry);
    // Every value read with the default font's (black for the colour); a colour outside the sixteen standard ones
    // reads as black.
    virtual void LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont);

private:
    TFontManagedPageType type_;
    QFont font_;
};

// A page of a catalog tree: also the colours of applicable and non-applicable objects and whether they are used.
class TAbilityFontManagedPage : public TCustomFontManagedPage {
public:
    using TCustomFontManagedPage::TCustomFontManagedPage;
    TColor ColorAbilited = kNoColor;
    TColor ColorNotAbilited = kNoColor;
    bool Checked = false;

    void SaveToRegistry(TCustomRegistry& registry) override;
    void LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont) override;
    // The colour of an object by its applicability.
    TColor ColorFor(bool abilited) const { return abilited ? ColorAbilited : ColorNotAbilited; }
};

class TFontManagedPageList {
public:
    // One page a type, in type order; the five tree pages are ability pages.
    TFontManagedPageList();
    ~TFontManagedPageList();

    int GetCount() const { return int(pages_.size()); }
    TCustomFontManagedPage* GetItem(int index) const;
    TCustomFontManagedPage* FindByType(TFontManagedPageType type) const;
    // The ability page of a type; none for a page without colours.
    TAbilityFontManagedPage* FindAbilityPage(TFontManagedPageType type) const;
    void LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont);
    void SaveToRegistry(TCustomRegistry& registry);

private:
    std::vector<std::unique_ptr<TCustomFontManagedPage>> pages_;
};

// The list of the process, made on first use.
TFontManagedPageList& FontManagedPages();
// The font and text colour of the user's page of that type on a tree or grid; nothing without the widget or page.
void ApplyFontPage(QWidget* widget, TFontManagedPageType type);

}  // namespace materials
