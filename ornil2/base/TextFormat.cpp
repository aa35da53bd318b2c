/*
 * Builds text from a printf-like format and a typed argument list, and compares the conversions of
 * two formats. FormatSignature and FormatChecked walk a format the same way: readSpec takes one
 * conversion apart into a FormatSpec, kindOf says which kind of argument it needs, and the walk
 * goes on at spec.end. The format itself never reaches snprintf; formatNumber hands it only a
 * conversion put together again from the parts that were read. Arguments are used up strictly in
 * order, and their type is checked before formatNumber fetches them.
 */
#include "ornil2/base/TextFormat.h"

#include <cstdio>

namespace ornil2 {

namespace {

struct FormatSpec {
    std::string flags;
    std::string width;
    // Holds its dot too: ".2" for "%.2f", a lone "." for "%.f", empty when there is none.
    std::string precision;
    // Read so that "%ld" is accepted, but not passed on: formatNumber sets "ll" itself to match
    // what it hands over.
    std::string length;
    char conversion = 0;
    std::size_t end = 0;  // index after the conversion letter
};

bool isFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0'; }
bool isDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads one conversion starting after its '%'; false for one the formatter does not know, or for
// a '*' width or precision (an argument the caller never meant to give).
bool readSpec(std::u16string_view f, std::size_t i, FormatSpec& spec) {
    while (i < f.size() && isFlag(f[i])) spec.flags += char(f[i++]);
    while (i < f.size() && isDigit16(f[i])) spec.width += char(f[i++]);
    if (i < f.size() && f[i] == u'.') {
        spec.precision += '.';  // appended, not assigned: gcc 12 takes the assignment of "." for an overlapping copy
        ++i;
        while (i < f.size() && isDigit16(f[i])) spec.precision += char(f[i++]);
    }
    while (i < f.size() && (f[i] == u'l' || f[i] == u'h')) spec.length += char(f[i++]);
    // Width and precision stop at three digits each, so "%1000d" is refused and std::stoul cannot
    // overflow later. A text that ends inside a conversion, such as "100%", fails here too.
    if (i >= f.size() || spec.width.size() > 3 || spec.precision.size() > 4 || spec.length.size() > 2) return false;
    const char16_t c = f[i];
    switch (c) {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
    case u'f': case u'e': case u'E': case u'g': case u'G': case u's': case u'S':
        spec.conversion = char(c);
        spec.end = i + 1;
        return true;
    default:
        return false;
    }
}

// A character has a kind of its own although it takes a whole number like "%d", so a translation
// cannot swap the two.
char kindOf(char conversion) {
    switch (conversion) {
    case 's': case 'S': return 's';
    case 'f': case 'e': case 'E': case 'g': case 'G': return 'f';
    case 'c': return 'c';
    default: return 'd';
    }
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string pad(std::u16string text, const FormatSpec& spec) {
    const std::size_t width = spec.width.empty() ? 0 : std::stoul(spec.width);
    if (text.size() >= width) return text;
    const std::u16string fill(width - text.size(), u' ');
    return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::u16string formatNumber(const FormatSpec& spec, const FormatArg& arg) {
    char out[512];
    const std::string head = "%" + spec.flags + spec.width + spec.precision;
    if (spec.conversion == 'c') {
        // Goes around snprintf, whose "%c" would write a single byte, where this gives one UTF-16
        // unit.
        const long long v = std::get<long long>(arg);
        return pad(std::u16string(1, char16_t(v)), spec);
    }
    if (kindOf(spec.conversion) == 'f') {
        std::snprintf(out, sizeof out, (head + spec.conversion).c_str(), std::get<double>(arg));
        return widen(out);
    }
    const long long v = std::get<long long>(arg);
    // "%ld" of the host is 32 bits: the value is taken as the host would have passed it.
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    // 4294967295 prints as -1 through "%d", and -1 prints as ffffffff through "%x". The casts back
    // to 64 bits match the "ll" in the rebuilt conversion.
    if (isSigned)
        std::snprintf(out, sizeof out, (head + "lld").c_str(), (long long)std::int32_t(v));
    else
        std::snprintf(out, sizeof out, (head + "ll" + spec.conversion).c_str(), (unsigned long long)std::uint32_t(v));
    return widen(out);
}

} // namespace

std::u16string FormatSignature(std::u16string_view format, bool* known) {
    std::u16string sig;
    if (known) *known = true;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') continue;
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            ++i;
            continue;
        }
        FormatSpec spec;
        if (!readSpec(format, i + 1, spec)) {
            if (known) *known = false;
            return {};
        }
        sig += char16_t(kindOf(spec.conversion));
        // The loop's own ++i then lands on spec.end: for "%5d" end is 3, so i becomes 2 and then
        // 3.
        i = spec.end - 1;
    }
    return sig;
}

// Only the kinds and their order count: "%5d" may stand for "%x", but "%d %s" not for "%s %d".
bool SameConversions(std::u16string_view original, std::u16string_view translation) {
    bool knownA = false, knownB = false;
    const std::u16string a = FormatSignature(original, &knownA);
    const std::u16string b = FormatSignature(translation, &knownB);
    return knownA == knownB && a == b;
}

std::optional<std::u16string> FormatChecked(std::u16string_view format, const std::vector<FormatArg>& args) {
    std::u16string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        FormatSpec spec;
        if (!readSpec(format, i + 1, spec) || next >= args.size()) return std::nullopt;
        const FormatArg& arg = args[next++];
        const char kind = kindOf(spec.conversion);
        if (kind == 's') {
            const auto* text = std::get_if<std::u16string_view>(&arg);
            if (!text) return std::nullopt;
            std::u16string piece(*text);
            // More than the dot alone means that digits follow. The cut comes before the padding,
            // so "%5.3s" turns "abcdef" into two spaces and "abc".
            if (spec.precision.size() > 1) piece = piece.substr(0, std::stoul(spec.precision.substr(1)));
            out += pad(piece, spec);
        } else if (kind == 'f') {
            if (!std::holds_alternative<double>(arg)) return std::nullopt;
            out += formatNumber(spec, arg);
        } else {
            if (!std::holds_alternative<long long>(arg)) return std::nullopt;
            out += formatNumber(spec, arg);
        }
        i = spec.end - 1;
    }
    if (next != args.size()) return std::nullopt;
    return out;
}

} // namespace ornil2
