#include "materials/services/TextNarrowing.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace materials {

namespace {

#include "CaseClasses.inc"

// The case forms of the characters of the basic plane, as materials_case_classes_gen found them in Qt's case mappings
// when the program was built: characters that any of the mappings (upper, lower, title, folding) ties together share a
// class; a class some member of which stands in a one-to-many mapping ("ß" -> "SS", "ﬁ" -> "FI", "İ" -> "i̇") is
// marked, as the full mappings of whole strings may change lengths there.
class TCaseClasses {
public:
    TCaseClasses() {
        for (const char16_t* p = kCaseClasses; *p;) {
            const qsizetype count = *p++;
            const bool expands = *p++ != 0;
            const QString forms = QString::fromUtf16(p, count);
            p += count;
            for (QChar c : forms) classOf_.insert(c.unicode(), qsizetype(forms_.size()));
            forms_.push_back(forms);
            expands_.push_back(expands);
        }
    }

    // The case forms of the character (the character alone when it has no other).
    QString Forms(char16_t c) const {
        const auto it = classOf_.constFind(c);
        return it == classOf_.constEnd() ? QString(QChar(c)) : forms_[size_t(*it)];
    }
    bool Expands(char16_t c) const {
        const auto it = classOf_.constFind(c);
        return it != classOf_.constEnd() && expands_[size_t(*it)];
    }

private:
    QHash<char16_t, qsizetype> classOf_;  // the characters of the classes listed
    std::vector<QString> forms_;
    std::vector<bool> expands_;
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
