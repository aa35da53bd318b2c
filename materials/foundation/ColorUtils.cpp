/*
 * Converts 24-bit colour values to and from text and ties sixteen of them to translated names. One
 * table pairs each source name with its value; StandardColors turns it into a translated list kept
 * until the program ends, and ColorToName searches that list before falling back to the dotted
 * number form. The two readers cut their input at dots and share one number parser, but one
 * answers silver for unreadable text while the other reports a refusal.
 */
#include "materials/foundation/ColorUtils.h"

#include "materials/foundation/Localizer.h"

#include <QStringList>

namespace materials {

namespace {

constexpr TResourceString rsColorBlack{"Черный"};
constexpr TResourceString rsColorMaroon{"Малиновый"};
constexpr TResourceString rsColorGreen{"Зеленый"};
constexpr TResourceString rsColorOlive{"Оливковый"};
constexpr TResourceString rsColorNavy{"Темносиний"};
constexpr TResourceString rsColorPurple{"Сиреневый"};
constexpr TResourceString rsColorTeal{"Бирюзовый"};
constexpr TResourceString rsColorGray{"Серый"};
constexpr TResourceString rsColorSilver{"Серебристый"};
constexpr TResourceString rsColorRed{"Красный"};
constexpr TResourceString rsColorLime{"Травяной"};
constexpr TResourceString rsColorYellow{"Желтый"};
constexpr TResourceString rsColorBlue{"Синий"};
constexpr TResourceString rsColorFuchsia{"Розовый"};
constexpr TResourceString rsColorAqua{"Голубой"};
constexpr TResourceString rsColorWhite{"Белый"};

const TResourceStringRegistration colorUtilsTexts{
    "ColorUtils",
    {&rsColorBlack, &rsColorMaroon, &rsColorGreen, &rsColorOlive, &rsColorNavy, &rsColorPurple, &rsColorTeal,
     &rsColorGray, &rsColorSilver, &rsColorRed, &rsColorLime, &rsColorYellow, &rsColorBlue, &rsColorFuchsia,
     &rsColorAqua, &rsColorWhite}};

// Points to the source text instead of holding a translated string, so translation waits until
// StandardColors runs and does not happen during static initialisation.
struct TStandardColorDef {
    const TResourceString* Name;
    TColor Color;
};

// Table order is the order of StandardColors. The sixteen values differ, so the first match in a
// search is the only one. Teal, for example, is 128 * 256 + 128 * 65536 = 8421376.
const TStandardColorDef kStandardColorDefs[] = {
    {&rsColorBlack, RGBColor(0, 0, 0)},         {&rsColorMaroon, RGBColor(128, 0, 0)},
    {&rsColorGreen, RGBColor(0, 128, 0)},       {&rsColorOlive, RGBColor(128, 128, 0)},
    {&rsColorNavy, RGBColor(0, 0, 128)},        {&rsColorPurple, RGBColor(128, 0, 128)},
    {&rsColorTeal, RGBColor(0, 128, 128)},      {&rsColorGray, RGBColor(128, 128, 128)},
    {&rsColorSilver, RGBColor(192, 192, 192)},  {&rsColorRed, RGBColor(255, 0, 0)},
    {&rsColorLime, RGBColor(0, 255, 0)},        {&rsColorYellow, RGBColor(255, 255, 0)},
    {&rsColorBlue, RGBColor(0, 0, 255)},        {&rsColorFuchsia, RGBColor(255, 0, 255)},
    {&rsColorAqua, RGBColor(0, 255, 255)},      {&rsColorWhite, RGBColor(255, 255, 255)},
};

// A decimal integer, possibly signed; stored colour numbers are taken modulo 256.
bool ColorNumber(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

}  // namespace

const std::vector<std::pair<QString, TColor>>& StandardColors() {
    // Built once: the names are translated when the list is first needed.
    static const std::vector<std::pair<QString, TColor>> colors = [] {
        std::vector<std::pair<QString, TColor>> list;
        for (const auto& def : kStandardColorDefs) list.emplace_back(Tr(*def.Name), def.Color);
        return list;
    }();
    return colors;
}

// Compares the whole 32-bit value: 0x01000000 is not black, yet its text is "0.0.0", because
// ColorToText looks at the low 24 bits only.
QString ColorToName(TColor color) {
    for (const auto& [name, value] : StandardColors())
        if (value == color) return name;
    return ColorToText(color);
}

QString ColorToText(TColor color) {
    return QStringLiteral("%1.%2.%3").arg(color & 0xFF).arg((color >> 8) & 0xFF).arg((color >> 16) & 0xFF);
}

TColor ColorFromText(const QString& text) {
    QString rest = text;
    int channels[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0 && i < 2) return clSilver;
        const QString number = dot < 0 ? rest : rest.left(dot);
        if (!ColorNumber(number, channels[i])) return clSilver;
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    return RGBColor(channels[0], channels[1], channels[2]);
}

bool ParseColorValueText(const QString& text, std::array<std::uint8_t, 9>& values) {
    std::array<std::uint8_t, 9> parsed{};
    QString rest = text;
    for (int i = 0; i < 9; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            // Red, green and blue must each be closed by a dot; an optical number may end the text.
            if (i < 3) return false;
            int number = 0;
            // An unreadable last number counts as 0, so "1.2.3." and "1.2.3.x" are accepted, while
            // "1.2.3.x.5" is refused below because a dot closes the x.
            if (!ColorNumber(rest, number)) number = 0;
            parsed[i] = std::uint8_t(number & 0xFF);
            break;
        }
        int number = 0;
        if (!ColorNumber(rest.left(dot), number)) return false;
        parsed[i] = std::uint8_t(number & 0xFF);
        rest = rest.mid(dot + 1);
    }
    values = parsed;
    return true;
}

// Black is the answer both for black itself and for a colour outside the table, so the result
// alone does not tell the two apart.
TColor GetStandardColor(TColor color) {
    for (const auto& def : kStandardColorDefs)
        if (def.Color == color) return color;
    return clBlack;
}

}  // namespace materials
