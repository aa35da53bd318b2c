/*
 * Turns C++ source text into a default language by scanning characters rather than parsing the
 * code. literalsOf finds the string literals, joined merges neighbours, SourceTextsOf keeps those
 * with Cyrillic letters and marks the ones passed as data, and DefaultLanguageOf gathers them over
 * all sources and numbers them. The numbers come from a hash of the packed token, so a change to
 * the escape handling, the joining or the hash changes the IDs of existing texts.
 */
#include "quillon/core/SourceTexts.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace quillon {

namespace {

bool hasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

bool isHex(QChar c) {
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

// One string literal of the source: where it starts (its prefix included) and ends, and its text.
struct Literal {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString text;
};

// Reads the ordinary literal whose opening quote is at `quote`; returns the position after its closing quote.
qsizetype readQuoted(const QString& s, qsizetype quote, QString& text) {
    qsizetype i = quote + 1;
    while (i < s.size() && s[i] != QLatin1Char('"') && s[i] != QLatin1Char('\n')) {
        if (s[i] != QLatin1Char('\\') || i + 1 >= s.size()) {
            text += s[i++];
            continue;
        }
        const QChar e = s[i + 1];
        // Both characters of the escape are passed at once, so an escaped quote never reaches the
        // loop's test for the closing quote.
        i += 2;
        static const std::map<char16_t, char16_t> simple = {{u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}, {u'a', 7},
                                                            {u'b', 8},     {u'f', 12},    {u'v', 11}};
        if (const auto it = simple.find(e.unicode()); it != simple.end()) {
            text += QChar(it->second);
        } else if (e == QLatin1Char('x') || e == QLatin1Char('u') || e == QLatin1Char('U')) {
            const qsizetype most = e == QLatin1Char('u') ? 4 : e == QLatin1Char('U') ? 8 : 8;
            qsizetype n = 0;
            while (n < most && i + n < s.size() && isHex(s[i + n]))
                ++n;
            const char32_t code = char32_t(s.mid(i, n).toUInt(nullptr, 16));
            text += QString::fromUcs4(&code, 1);
            i += n;
        } else if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
            qsizetype n = 0;
            while (n < 2 && i + n < s.size() && s[i + n] >= QLatin1Char('0') && s[i + n] <= QLatin1Char('7'))
                ++n;
            // The first octal digit already lies behind i, hence i - 1: for \101 n is 2, the
            // digits read are 101 and the character is 65, "A".
            text += QChar(char16_t(s.mid(i - 1, n + 1).toUInt(nullptr, 8)));
            i += n;
        } else {
            text += e;  // \" \' \\ \?
        }
    }
    return i + 1;
}

// Every string literal of the source, comments and character literals skipped.
std::vector<Literal> literalsOf(const QString& s) {
    std::vector<Literal> literals;
    qsizetype i = 0;
    // A literal is passed in one step, so the slashes in "a//b" start no comment; a comment is
    // passed in one step too, so a quote inside it starts no literal.
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('/')) {
            i = s.indexOf(QLatin1Char('\n'), i);
            if (i < 0) break;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            i = s.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0) break;
            i += 2;
        } else if (c == QLatin1Char('\'') && i > 0 && s[i - 1].isDigit()) {
            ++i;  // a digit separator (1'000)
        } else if (c == QLatin1Char('\'')) {
            // A character literal ('"', '\'').
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != QLatin1Char('\'') && s[j] != QLatin1Char('\n'))
                j += s[j] == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
        } else if (c == QLatin1Char('"')) {
            // The prefix (u8, u, U, L, R) is part of the literal.
            qsizetype begin = i;
            bool raw = false;
            while (begin > 0 && s[begin - 1].isLetterOrNumber()) {
                raw = raw || s[begin - 1] == QLatin1Char('R');
                --begin;
            }
            const QString prefix = s.mid(begin, i - begin);
            static const QSet<QString> prefixes = {QString(), QStringLiteral("u8"), QStringLiteral("u"),
                                                   QStringLiteral("U"), QStringLiteral("L"), QStringLiteral("R"),
                                                   QStringLiteral("u8R"), QStringLiteral("uR"), QStringLiteral("UR"),
                                                   QStringLiteral("LR")};
            // Letters before the quote that form no known prefix belong to something else, such as
            // a macro name; the literal then starts at the quote and is read as an ordinary one,
            // even if an R was among them.
            if (!prefixes.contains(prefix)) begin = i, raw = false;
            Literal literal;
            literal.begin = begin;
            if (raw) {
                const qsizetype open = s.indexOf(QLatin1Char('('), i);
                if (open < 0) break;
                // For R"x(abc)x" the delimiter is x and the closing mark is )x", so a quote or a
                // bare ) inside the text does not end it.
                const QString close = QLatin1Char(')') + s.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype end = s.indexOf(close, open + 1);
                if (end < 0) break;
                literal.text = s.mid(open + 1, end - open - 1);
                i = end + close.size();
            } else {
                i = readQuoted(s, i, literal.text);
            }
            literal.end = i;
            literals.push_back(std::move(literal));
        } else {
            ++i;
        }
    }
    return literals;
}

// Adjacent literals ("a" "b", with only blanks between them) are one text.
std::vector<Literal> joined(std::vector<Literal> literals, const QString& s) {
    std::vector<Literal> result;
    for (Literal& literal : literals) {
        // The merged literal keeps the begin of its first piece, which is the place isDataArgument
        // looks in front of.
        if (!result.empty() && s.mid(result.back().end, literal.begin - result.back().end).trimmed().isEmpty()) {
            result.back().text += literal.text;
            result.back().end = literal.end;
        } else {
            result.push_back(std::move(literal));
        }
    }
    return result;
}

bool isDataArgument(const QString& s, qsizetype literalBegin) {
    static const QRegularExpression call(
        QStringLiteral(R"(TranslateDataString\s*\(\s*(?:(?:QStringLiteral|QString::fromUtf8|QLatin1String)\s*\(\s*)?$)"));
    // The pattern ends with $, so the call must stand directly before the literal, within these
    // 160 characters; a literal that is a later argument does not match.
    const qsizetype from = std::max<qsizetype>(0, literalBegin - 160);
    return call.match(s.mid(from, literalBegin - from)).hasMatch();
}

std::uint32_t fnv1a(const QByteArray& bytes) {
    std::uint32_t hash = 2166136261u;
    for (char byte : bytes) {
        // The cast keeps a byte above 127 from being sign-extended, which would alter the upper
        // bits of the hash. The multiplication wraps modulo 2^32, as FNV-1a expects.
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    return hash;
}

constexpr int kIdRange = 100000000;  // eight decimal digits

}  // namespace

std::vector<SourceText> SourceTextsOf(const QString& source) {
    std::vector<SourceText> texts;
    for (const Literal& literal : joined(literalsOf(source), source)) {
        if (!hasCyrillic(literal.text)) continue;
        texts.push_back({literal.text, PSection::psInterface});
        if (isDataArgument(source, literal.begin)) texts.push_back({literal.text, PSection::psData});
    }
    return texts;
}

int DefaultTextID(PSection section, const QString& text) {
    // The remainder is below kIdRange and so fits an int: a hash of 4294967295 gives 94967295.
    return int(fnv1a(PackToken(section, text).toUtf8()) % kIdRange);
}

PLanguage DefaultLanguageOf(const std::vector<QString>& sources) {
    // Each text once, in the order of its packed token, so that a collision of IDs is settled alike in every build.
    std::map<QString, SourceText> texts;
    for (const QString& source : sources)
        for (SourceText& text : SourceTextsOf(source)) {
            // readQuoted turns the escape \a into character 7, so a text written with it gets no
            // entry, nor does one whose packed token has fewer than two characters.
            if (PackToken(text.section, text.text).size() <= 1 || text.text.contains(QChar(7))) continue;
            texts.emplace(PackToken(text.section, text.text), std::move(text));
        }
    PLanguage language{QString::fromLatin1(kDefaultLanguageName)};
    std::set<int> taken;
    for (const auto& [packed, text] : texts) {
        // Two texts hashing to 500 get 500 and 501, and a later one hashing to 501 then gets 502;
        // after 99999999 the search goes on at 0. It ends only while a number is free, so the
        // texts must not outnumber kIdRange.
        int id = DefaultTextID(text.section, text.text);
        while (taken.count(id)) id = (id + 1) % kIdRange;
        taken.insert(id);
        language.AddTokenWithID(text.section, text.text, id);
    }
    return language;
}

}  // namespace quillon
