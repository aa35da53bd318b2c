#include "materials/services/TextNarrowing.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace materials {

namespace {

#include "CaseClasses.inc"

// The case forms of the characters of the basic plane, as materials_case_classes_gen found them in Qt's case mappings
// when the program was built: characters that any of the mappings (upper, lower, title, folding) ties together share a
// class; a class some member of which stands in a one-to-many mapping ("ß" -> "SS", "ﬁ" -> "FI", "İ" -> "i̇") is
// marked, as the full mappings of whole strings may change lengths there. Each class of the list is its size, its mark
// and its characters; a character is found by a table of the places of their classes in the list, a page of 256
// characters made only where some character has a class, so that making it is one pass over the list (the first
// search of a program waits for it).
class TCaseClasses {
public:
    TCaseClasses() {
        static_assert(std::size(kCaseClasses) < 0xFFFF, "the places of the classes are kept in 16 bits");
        for (const char16_t* p = kCaseClasses; *p; p += 2 + *p) {
            const auto at = quint16(p - kCaseClasses + 1);  // 0 marks a character of no class
            for (const char16_t* c = p + 2; c != p + 2 + *p; ++c) {
                std::unique_ptr<Page>& page = pages_[*c >> 8];
                if (!page) page = std::make_unique<Page>();
                (*page)[*c & 0xFF] = at;
            }
        }
    }

    // The case forms of the character (the character alone when it has no other).
    QString Forms(char16_t c) const {
        const char16_t* cls = classOf(c);
        return cls ? QString::fromRawData(reinterpret_cast<const QChar*>(cls + 2), qsizetype(cls[0])) : QString(QChar(c));
    }
    bool Expands(char16_t c) const {
        const char16_t* cls = classOf(c);
        return cls && cls[1] != 0;
    }

private:
    using Page = std::array<quint16, 256>;  // value-initialised: no class
    const char16_t* classOf(char16_t c) const {
        const std::unique_ptr<Page>& page = pages_[c >> 8];
        const quint16 at = page ? (*page)[c & 0xFF] : 0;
        return at ? kCaseClasses + at - 1 : nullptr;
    }
    std::array<std::unique_ptr<Page>, 256> pages_;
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
