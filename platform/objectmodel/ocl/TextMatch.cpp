#include "platform/objectmodel/ocl/TextMatch.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <optional>

namespace om::ocl {

namespace {

// Characters whose caseless matching by folding is known to be PCRE's (its caseless sets are the classes of
// simple case folding, as Qt folds): ASCII and Cyrillic.
bool FoldsAsPcre(char16_t u) { return u < 0x80 || (u >= 0x0400 && u <= 0x052F); }

bool IsSpecialInPattern(char16_t u) {
    switch (u) {
    case u'\\': case u'^': case u'$': case u'.': case u'[': case u']': case u'|': case u'(': case u')':
    case u'?': case u'*': case u'+': case u'{': case u'}':
        return true;
    default:
        return false;
    }
}

bool IsAsciiLetterOrDigit(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// A pattern that only stands for a text (each special character escaped, as QRegularExpression::escape writes
// a text), of characters folded as PCRE folds them: that text folded. False for any other pattern.
bool LiteralOf(QStringView pattern, QString& folded) {
    folded.clear();
    folded.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        char16_t u = pattern[i].unicode();
        if (u == u'\\') {
            // A backslash before anything but an ASCII letter or digit takes that character as it stands.
            if (++i == pattern.size()) return false;
            u = pattern[i].unicode();
            if (IsAsciiLetterOrDigit(u)) return false;
        } else if (IsSpecialInPattern(u)) {
            return false;
        }
        if (!FoldsAsPcre(u)) return false;
        folded += QChar(char16_t(QChar::toCaseFolded(char32_t(u))));
    }
    return true;
}

// Whether the text holds the folded literal, ignoring case as PCRE does; nothing when the text has characters outside
// the basic plane (the expression itself is asked then).
std::optional<bool> HoldsFolded(QStringView text, QStringView folded) {
    QVarLengthArray<char16_t, 256> own(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isSurrogate(u)) return std::nullopt;
        own[i] = char16_t(QChar::toCaseFolded(char32_t(u)));
    }
    return QStringView(own.constData(), own.size()).indexOf(folded) >= 0;
}

struct CompiledPattern {
    bool literal = false;
    QString folded;  // the text a literal pattern stands for, folded
    std::optional<QRegularExpression> expression;  // compiled when first needed
};

}  // namespace

bool RegExpMatch(const QString& text, const QString& pattern) {
    // Filters evaluate one pattern over many rows: compiled patterns are kept, a bounded number of them. A pattern
    // that only stands for a text (as the searches write them) is looked for as that text: compiling an
    // expression (and translating it to machine code on its first match) costs more than a search's few
    // matches take.
    thread_local QHash<QString, CompiledPattern> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        if (compiled.size() >= 256) compiled.clear();
        CompiledPattern made;
        made.literal = LiteralOf(pattern, made.folded);
        it = compiled.insert(pattern, std::move(made));
    }
    if (it->literal) {
        if (const std::optional<bool> holds = HoldsFolded(text, it->folded)) return *holds;
    }
    if (!it->expression)
        it->expression.emplace(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return it->expression->isValid() && it->expression->match(text).hasMatch();
}

bool SqlLike(const QString& text0, const QString& pattern0, Qt::CaseSensitivity cs) {
    const QString text = cs == Qt::CaseInsensitive ? text0.toCaseFolded() : text0;
    const QString pattern = cs == Qt::CaseInsensitive ? pattern0.toCaseFolded() : pattern0;
    // Greedy matching that returns to the last "%" on a mismatch: linear in practice, never exponential.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'_' || (pattern[p] != u'%' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%') ++p;
    return p == pattern.size();
}

}  // namespace om::ocl
