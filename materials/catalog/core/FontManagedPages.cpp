/*
 * Builds the process-wide list of font pages, moves their values to and from the configuration,
 * and puts a page's font and text colour on a widget. A page type serves at once as the index into
 * kPages, the source of the configuration key and the choice of page class, so the enum, the table
 * and isAbilityType have to change together. Loading and saving run from the list through each
 * page's virtual method. ApplyFontPage copies the values as they stand, so load the list first,
 * and call it again after a page changes.
 */
#include "materials/catalog/core/FontManagedPages.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"

#include <QPalette>
#include <QWidget>

namespace materials {

namespace {

const QString kSection = QStringLiteral("FontManagedPages");

struct TPageInfo {
    const char* name;
    const char* caption;
};

// Indexed by the page type, so the rows must stay in enum order; a forgotten row would still
// compile and leave null strings at the end. The names also form configuration keys: renaming one
// cuts the page off from its stored values.
const TPageInfo kPages[fmpCount] = {
    {"fmpMaterial", "Объекты вкладки Материалы"},
    {"fmpSortament", "Объекты вкладки Сортаменты"},
    {"fmpDocum", "Объекты вкладки Документы"},
    {"fmpProcessing", "Объекты вкладки Обработки"},
    {"fmpShape", "Объекты вкладки Формы"},
    {"fmpSortamentEx", "Экземпляры сортаментов"},
    {"fmpSelected", "Избранное"},
    {"fmpProperties", "Панель свойств"},
    {"fmpObjects", "Панель параметров объекта"},
    {"fmpTSV", "Типоразмеры"},
    {"fmpDSV", "Определяемые размеры"},
    {"fmpLegacy", "Внешний классификатор"},
    {"fmpLegacyProp", "Внешний классификатор.Свойства"},
};

// Relies on the tree types coming first in the enum: 0 to 4 (fmpShape) pass, 5 (fmpSortamentEx)
// does not. A tree type added after fmpShape would get a page without ability colours.
bool isAbilityType(int type) { return type <= fmpShape; }

TColor readColor(TCustomRegistry& registry, const QString& name) {
    return GetStandardColor(TColor(registry.ReadInteger(name, 0)));
}

}  // namespace

// The range check keeps fmpCount, or a number cast to the enum, from reading past the table; such
// a type gives a null string.
QString FontManagedPageTypeName(TFontManagedPageType type) {
    return type >= 0 && type < fmpCount ? QString::fromLatin1(kPages[type].name) : QString();
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. Bits above the third
// byte are dropped, so kNoColor (0x1FFFFFFF) would come out white.
QColor ToQColor(TColor color) { return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)); }

TCustomFontManagedPage::TCustomFontManagedPage(TFontManagedPageType type) : type_(type) {}

TCustomFontManagedPage::~TCustomFontManagedPage() = default;

QString TCustomFontManagedPage::GetCaption() const {
    return type_ >= 0 && type_ < fmpCount ? Tr(QString::fromUtf8(kPages[type_].caption), kSection) : QString();
}

void TCustomFontManagedPage::SaveToRegistry(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\fonts\\") + FontManagedPageTypeName(type_));
    registry.WriteString(QStringLiteral("name"), font_.family());
    // pointSize() is -1 for a font sized in pixels; on loading, such a value fails the size check
    // and the default font's size is used.
    registry.WriteInteger(QStringLiteral("size"), font_.pointSize());
    registry.WriteInteger(QStringLiteral("color"), int(FontColor));
    registry.WriteBool(QStringLiteral("bold"), font_.bold());
    registry.WriteBool(QStringLiteral("italic"), font_.italic());
    registry.WriteBool(QStringLiteral("underline"), font_.underline());
    registry.WriteBool(QStringLiteral("strikeout"), font_.strikeOut());
}

void TCustomFontManagedPage::LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont) {
    registry.OpenKey(QStringLiteral("\\fonts\\") + FontManagedPageTypeName(type_));
    // Starting from the default font keeps its attributes that have no stored value, such as
    // stretch or letter spacing.
    QFont font = defaultFont;
    font.setFamily(registry.ReadString(QStringLiteral("name"), defaultFont.family()));
    // If the default font is sized in pixels, a missing value reads as -1, and skipping
    // setPointSize leaves that pixel size intact.
    const int size = registry.ReadInteger(QStringLiteral("size"), defaultFont.pointSize());
    // A size that is no size keeps the default font's.
    if (size > 0) font.setPointSize(size);
    FontColor = readColor(registry, QStringLiteral("color"));
    font.setBold(registry.ReadBool(QStringLiteral("bold"), defaultFont.bold()));
    font.setItalic(registry.ReadBool(QStringLiteral("italic"), defaultFont.italic()));
    font.setUnderline(registry.ReadBool(QStringLiteral("underline"), defaultFont.underline()));
    font.setStrikeOut(registry.ReadBool(QStringLiteral("strikeout"), defaultFont.strikeOut()));
    font_ = font;
}

void TAbilityFontManagedPage::SaveToRegistry(TCustomRegistry& registry) {
    TCustomFontManagedPage::SaveToRegistry(registry);
    // The base method leaves its own key open, so this key must be opened after that call and
    // before the writes below.
    registry.OpenKey(QStringLiteral("\\color.ability\\") + FontManagedPageTypeName(PageType()));
    registry.WriteInteger(QStringLiteral("ColorAbilited"), int(ColorAbilited));
    // The colour names are written but not read back: LoadFromRegistry takes the colours from the
    // numbers alone.
    registry.WriteString(QStringLiteral("ColorAbilited.name"), ColorToName(ColorAbilited));
    registry.WriteInteger(QStringLiteral("ColorNotAbilited"), int(ColorNotAbilited));
    registry.WriteString(QStringLiteral("ColorNotAbilited.name"), ColorToName(ColorNotAbilited));
    registry.WriteBool(QStringLiteral("Checked"), Checked);
}

void TAbilityFontManagedPage::LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont) {
    TCustomFontManagedPage::LoadFromRegistry(registry, defaultFont);
    registry.OpenKey(QStringLiteral("\\color.ability\\") + FontManagedPageTypeName(PageType()));
    ColorAbilited = readColor(registry, QStringLiteral("ColorAbilited"));
    ColorNotAbilited = readColor(registry, QStringLiteral("ColorNotAbilited"));
    Checked = registry.ReadBool(QStringLiteral("Checked"), false);
}

// Pages are added in type order, so a page's index in the list equals its type.
TFontManagedPageList::TFontManagedPageList() {
    for (int type = 0; type < fmpCount; ++type) {
        const auto t = TFontManagedPageType(type);
        if (isAbilityType(type)) pages_.push_back(std::make_unique<TAbilityFontManagedPage>(t));
        else pages_.push_back(std::make_unique<TCustomFontManagedPage>(t));
    }
}

TFontManagedPageList::~TFontManagedPageList() = default;

// The list keeps ownership of the page; an index out of range gives null.
TCustomFontManagedPage* TFontManagedPageList::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? pages_[size_t(index)].get() : nullptr;
}

TCustomFontManagedPage* TFontManagedPageList::FindByType(TFontManagedPageType type) const {
    for (const auto& page : pages_)
        if (page->PageType() == type) return page.get();
    return nullptr;
}

TAbilityFontManagedPage* TFontManagedPageList::FindAbilityPage(TFontManagedPageType type) const {
    // dynamic_cast passes null through, so an unknown type and a plain page both end as null.
    return dynamic_cast<TAbilityFontManagedPage*>(FindByType(type));
}

void TFontManagedPageList::LoadFromRegistry(TCustomRegistry& registry, const QFont& defaultFont) {
    for (const auto& page : pages_) page->LoadFromRegistry(registry, defaultFont);
}

void TFontManagedPageList::SaveToRegistry(TCustomRegistry& registry) {
    for (const auto& page : pages_) page->SaveToRegistry(registry);
}

TFontManagedPageList& FontManagedPages() {
    // Pages are built at the first call, and their fonts start as the application's default font
    // of that moment.
    static TFontManagedPageList list;
    return list;
}

void ApplyFontPage(QWidget* widget, TFontManagedPageType type) {
    const TCustomFontManagedPage* page = FontManagedPages().FindByType(type);
    if (!widget || !page) return;
    widget->setFont(page->Font());
    QPalette palette = widget->palette();
    // Without a colour group this sets the text colour for the active, inactive and disabled
    // states alike; the other roles keep the widget's own colours.
    palette.setColor(QPalette::Text, ToQColor(page->FontColor));
    widget->setPalette(palette);
}

}  // namespace materials
