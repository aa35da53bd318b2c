#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace materials {

// A 24-bit colour: red + green * 256 + blue * 65536.
using TColor = std::uint32_t;

constexpr TColor RGBColor(int red, int green, int blue) {
    return TColor(red & 0xFF) | (TColor(green & 0xFF) << 8) | (TColor(blue & 0xFF) << 16);
}
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clBlack = 0;

// The sixteen standard colours in list order with their translated names, built once on first use.
const std::vector<std::pair<QString, TColor>>& StandardColors();
// The translated name of the standard colour of exactly that value; otherwise ColorToText.
QString ColorToName(TColor color);
// "red.green.blue".
QString ColorToText(TColor color);
// Reads "red.green.blue" (each number taken modulo 256); silver for a text that cannot be read.
TColor ColorFromText(const QString& text);
// Reads the nine numbers of a colour-and-optics property value; False when the text is refused.
bool ParseColorValueText(const QString& text, std::array<std::uint8_t, 9>& values);
// The colour itself when it is a standard colour, else black.
TColor GetStandardColor(TColor color);

}  // namespace materials
