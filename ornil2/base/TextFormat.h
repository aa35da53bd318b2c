#pragma once
// A printf-like formatter for texts that a language dictionary may have replaced. A translation is
// free text from a file: used as a format it must never read an argument that is not there or
// read one as another type. Every conversion is checked against the arguments given, and a
// translated format is taken only when its conversions are those of the original.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ornil2 {

// One argument: a text (for %s), a whole number (%d %i %u %x %X %o %c) or a real one (%f %e %g).
using FormatArg = std::variant<std::u16string_view, long long, double>;

// The conversions of a format in order, each as its kind letter ('s', 'd', 'f', 'c'); "%%" is
// none. Empty for a format with a conversion that the formatter does not know.
std::u16string FormatSignature(std::u16string_view format, bool* known = nullptr);

// Formats with the given arguments; nullopt when a conversion is unknown, an argument is missing
// or of the wrong kind, or arguments are left over.
std::optional<std::u16string> FormatChecked(std::u16string_view format, const std::vector<FormatArg>& args);

// Whether a translation may stand for an original that is used as a format.
bool SameConversions(std::u16string_view original, std::u16string_view translation);

} // namespace ornil2
