/*
 * Parses the text form of code sets into sorted, upper-case items and answers membership and
 * subset questions on them. A value of several groups is first cut by SplitSetText, whose pieces
 * have the bracketed form SetAsText expects.
 */
#include "materials/catalog/core/StringSet.h"

#include "platform/objectmodel/ocl/Semantics.h"

#include <algorithm>

namespace materials {

namespace {

// Blanks and the control characters (codes 1 to 32) at both ends go.
QString TrimControls(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() >= 1 && text[from].unicode() <= 32) ++from;
    while (to > from && text[to - 1].unicode() >= 1 && text[to - 1].unicode() <= 32) --to;
    return text.mid(from, to - from);
}

}  // namespace

void TStringSet::SetAsText(const QString& text) {
    items_.clear();
    if (text.size() < 2) return;
    const QString inner = text.mid(1, text.size() - 2);
    if (inner.trimmed().isEmpty()) return;
    // For "[b, a,B]" the pieces become B, A and B, and the second B is dropped.
    for (const QString& piece : inner.split(u',')) {
        const QString item = TrimControls(piece).toUpper();
        if (!Contains(item)) items_ << item;
    }
    // Values that cannot be compared count as equal, and the stable sort keeps their text order.
    std::stable_sort(items_.begin(), items_.end(), [](const QString& a, const QString& b) {
        return om::ocl::OclCompare(om::ocl::Value(a), om::ocl::Value(b)).value_or(0) < 0;
    });
}

bool TStringSet::Contains(const QString& item) const { return items_.contains(item, Qt::CaseInsensitive); }

bool TStringSet::IsSubsetOf(const TStringSet& other) const {
    return std::all_of(items_.begin(), items_.end(), [&](const QString& item) { return other.Contains(item); });
}

QStringList TStringSet::SplitSetText(const QString& text) {
    QStringList groups;
    const QString trimmed = TrimControls(text);
    if (trimmed.isEmpty()) return groups;
    // "[A,B],[C]" splits into "[A,B" and "C]"; stripping the leftover brackets and adding new ones
    // gives "[A,B]" and "[C]".
    for (QString piece : trimmed.split(QStringLiteral("],["))) {
        piece.remove(u'[').remove(u']');
        groups << u'[' + piece + u']';
    }
    return groups;
}

}  // namespace materials
