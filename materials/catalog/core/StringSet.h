#pragma once
// Sets of enumeration item codes in their text form: "[A,B]" one group, "[A,B],[C]" a set value of groups.

#include <QString>
#include <QStringList>

namespace materials {

class TStringSet {
public:
    // One bracketed group: the first and last characters are dropped, the rest split at commas; items trimmed of
    // blanks and control characters, upper-cased, held once each (letter case ignored), sorted.
    void SetAsText(const QString& text);
    bool Contains(const QString& item) const;
    // Every item of this set is in the other; the empty set is a subset of any set.
    bool IsSubsetOf(const TStringSet& other) const;
    const QStringList& Items() const { return items_; }

    // The groups of a set value, in text order: split at "],[" only, each piece bracketed anew.
    static QStringList SplitSetText(const QString& text);

private:
    QStringList items_;
};

}  // namespace materials
