#include "materials/model/services/TextNarrowing.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace materials {

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The case forms of the characters of the basic plane: characters that any of Qt's case mappings (upper, lower,
// title, folding) ties together share a class; a class some member of which stands in a one-to-many mapping
// ("ß" -> "SS", "ﬁ" -> "FI", "İ" -> "i̇") is marked, as the full mappings of whole strings may change lengths there.
class TCaseClasses {
public:
    TCaseClasses() : parent_(0x10000), expands_(0x10000, false) {
        std::iota(parent_.begin(), parent_.end(), 0);
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (IsSurrogate(u)) continue;
            for (char32_t m : {QChar::toCaseFolded(u), QChar::toUpper(u), QChar::toLower(u), QChar::toTitleCase(u)})
                if (m != u && m < 0x10000 && !IsSurrogate(m)) Unite(u, m);
        }
        std::vector<char16_t> marked;
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (IsSurrogate(u) || !(QChar::isLower(u) || QChar::isUpper(u) || QChar::isTitleCase(u))) continue;
            const QString one{QChar(char16_t(u))};
            for (const QString& mapped : {one.toUpper(), one.toLower(), one.toCaseFolded()}) {
                if (mapped.size() == 1) continue;
                marked.push_back(char16_t(u));
                for (QChar c : mapped) marked.push_back(c.unicode());
            }
        }
        for (char16_t c : marked) expands_[Find(c)] = true;
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (IsSurrogate(u)) continue;
            const char16_t root = Find(u);
            if (root != u || forms_.contains(root)) forms_[root] += QChar(char16_t(u));
        }
        // Classes of one character hold none; the roots of larger ones get themselves in code order.
        for (auto it = forms_.begin(); it != forms_.end(); ++it) {
            QString& f = it.value();
            if (!f.contains(QChar(it.key()))) f.prepend(QChar(it.key()));
            std::sort(f.begin(), f.end());
        }
    }

    // The case forms of the character (the character alone when it has no other).
    QString Forms(char16_t c) const {
        const auto it = forms_.constFind(Find(c));
        return it == forms_.constEnd() ? QString(QChar(c)) : it.value();
    }
    bool Expands(char16_t c) const { return expands_[Find(c)]; }

private:
    char16_t Find(char32_t c) const {
        char16_t at = char16_t(c);
        while (parent_[at] != at) at = parent_[at];
        return at;
    }
    void Unite(char32_t a, char32_t b) {
        const char16_t ra = Find(a), rb = Find(b);
        if (ra != rb) parent_[std::max(ra, rb)] = std::min(ra, rb);
    }
    std::vector<char16_t> parent_;
    std::vector<bool> expands_;  // by class root
    QHash<char16_t, QString> forms_;  // by class root, classes of more than one character
};

const TCaseClasses& CaseClasses() {
    static const TCaseClasses classes;
    return classes;
}

// One place of the pattern: a character with its case forms, or any run of characters (possibly none).
struct TPlace {
    bool Any = false;
    QString Forms;
};

std::vector<TPlace> Places(TTextMatch match, const QString& text, TTextCase cases) {
    const TCaseClasses& classes = CaseClasses();
    std::vector<TPlace> places;
    auto any = [&] {
        if (places.empty() || !places.back().Any) places.push_back({true, {}});
    };
    if (match == TTextMatch::Contains) any();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (match == TTextMatch::Like && (u == u'%' || u == u'_')) any();
        else if (c.isSurrogate() || (cases == TTextCase::Full && classes.Expands(u))) any();
        else places.push_back({false, classes.Forms(u)});
    }
    if (match == TTextMatch::Contains || match == TTextMatch::BeginsWith) any();
    return places;
}

bool NarrowsNothing(const std::vector<TPlace>& places) {
    return places.size() == 1 && places.front().Any;
}

}  // namespace

QString TextNarrowingGlob(TTextMatch match, const QString& text, TTextCase cases) {
    const std::vector<TPlace> places = Places(match, text, cases);
    if (NarrowsNothing(places)) return QStringLiteral("*");
    QString glob;
    for (const TPlace& p : places) {
        if (p.Any) glob += u'*';
        else if (p.Forms.size() > 1) glob += u'[' + p.Forms + u']';
        // The characters GLOB itself reads stand in a class of their own.
        else if (p.Forms == u"*" || p.Forms == u"?" || p.Forms == u"[") glob += u'[' + p.Forms + u']';
        else glob += p.Forms;
    }
    return glob;
}

QString TextNarrowingRegex(TTextMatch match, const QString& text, TTextCase cases) {
    std::vector<TPlace> places = Places(match, text, cases);
    if (NarrowsNothing(places)) return {};
    if (places.empty()) return QStringLiteral("^$");
    QString regex;
    if (!places.front().Any) regex += u'^';
    else places.erase(places.begin());
    const bool open = places.back().Any;
    if (open) places.pop_back();
    for (const TPlace& p : places) {
        if (p.Any) regex += QStringLiteral(".*");
        else if (p.Forms.size() > 1) regex += u'[' + p.Forms + u']';
        else if (p.Forms[0].unicode() < 128 && !p.Forms[0].isLetterOrNumber()) regex += u'\\' + p.Forms;
        else regex += p.Forms;
    }
    if (!open) regex += u'$';
    if (regex.isEmpty()) return {};
    return regex;
}

QString TextNarrowingLiteral(TTextMatch match, const QString& text, TTextCase cases) {
    QString longest, run;
    for (const TPlace& p : Places(match, text, cases)) {
        if (!p.Any && p.Forms.size() == 1) {
            run += p.Forms;
            continue;
        }
        if (run.size() > longest.size()) longest = run;
        run.clear();
    }
    return run.size() > longest.size() ? run : longest;
}

}  // namespace materials
