#include "platform/objectmodel/ocl/TextMatch.h"

#include <QHash>
#include <QRegularExpression>

namespace om::ocl {

bool RegExpMatch(const QString& text, const QString& pattern) {
    // Filters evaluate one pattern over many rows: compiled patterns are kept, a bounded number of them.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        if (compiled.size() >= 256) compiled.clear();
        it = compiled.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                                      QRegularExpression::UseUnicodePropertiesOption));
    }
    return it->isValid() && it->match(text).hasMatch();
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
