#pragma once

// Names of the cases of a parameterised table. CTest lists each case under its name, so a name must be the same in
// every build (never the bytes of a value, which GoogleTest prints for a type it cannot print) and one a developer
// can select with -R. Every INSTANTIATE_TEST_SUITE_P gives a name generator; tools/check-test-sources refuses one
// without.

#include <QByteArray>
#include <QString>

#include <string>
#include <type_traits>

namespace suite::testing {

// A case name from readable text: ASCII letters and digits stay, Cyrillic letters are written in Latin letters,
// "-" before a number is "minus", a decimal point between digits is "p", and any other run of characters is one
// "_". Text with nothing of that gives "empty", "blanks" (only white space) or "symbols".
std::string CaseName(const QString& text);

namespace detail {
inline QString CasePart(const QString& text) { return text; }
inline QString CasePart(const char* text) { return QString::fromUtf8(text); }
inline QString CasePart(const std::string& text) { return QString::fromStdString(text); }
inline QString CasePart(const QByteArray& text) { return QString::fromUtf8(text); }
inline QString CasePart(const std::u16string& text) { return QString::fromStdU16String(text); }
inline QString CasePart(const char16_t* text) { return QString::fromUtf16(text); }
inline QString CasePart(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// Numbers in the C locale's form with up to 15 significant digits, so that 0.1 is "0p1" in every locale.
QString CasePart(double value);
template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
QString CasePart(T value) {
    return QString::number(static_cast<long long>(value));
}
}  // namespace detail

// The parts joined by "_": CaseName(row.text, row.width) gives "Sortament_12".
template <typename... Parts>
    requires(sizeof...(Parts) > 1)
std::string CaseName(const Parts&... parts) {
    QString joined;
    ((joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + detail::CasePart(parts)), ...);
    return CaseName(joined);
}

template <typename Part>
    requires(!std::is_convertible_v<Part, QString>)
std::string CaseName(const Part& part) {
    return CaseName(detail::CasePart(part));
}

// Name generators of a table of structs: NameOf<&Case::name> names each row by one member whose texts differ from
// row to row; NameOfRow<&Case::text> by the row's place and a member (row 3 with text "sin 1" is "3_sin_1"), for
// members that are not told apart by letters and digits alone.
template <auto Member>
struct NameOf {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return CaseName(detail::CasePart(info.param.*Member));
    }
};

template <auto Member>
struct NameOfRow {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.index, info.param.*Member);
    }
};

}  // namespace suite::testing
