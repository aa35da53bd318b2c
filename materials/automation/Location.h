#pragma once
// Location strings: how other programs name a catalog object. A location is a path of "class:key" items with an
// optional leading kind number and optional marked sections (characters 2, 3 and 4 enclose a kept section, the
// prefix and the suffix; character 1 starts a tail):
//
//   "18;Material:M5;Coating:C1;PropDef:P7^CoatingEx:K9"   kind 18, four items; "^" reads as ";"
//   "\x03pre\x03" "12;Material:M5" "\x04suf\x04"           kind 12, one item whose full key is "\x03pre\x03M5\x04suf\x04"
//
// Also the location of a coating assignment (a member of a two-member assembly of the coatings application), the
// search and creation of such assemblies, and whether a coating group holds a coating the user's material filter
// shows.

#include "materials/model/BusinessModel.h"

#include <QString>

#include <vector>

namespace materials {

inline constexpr QChar kLocationTailMark = QChar(1);
inline constexpr QChar kLocationKeptMark = QChar(2);
inline constexpr QChar kLocationPrefixMark = QChar(3);
inline constexpr QChar kLocationSuffixMark = QChar(4);
// The location kind of coating assignments.
inline constexpr int kCoatingLocationKind = 18;

class TBOLocationParser;

struct TBOLocationItem {
    const TBOLocationParser* Parser = nullptr;
    QString Name;   // a class identifier
    QString Value;  // an object key
    // The value, framed by the parser's prefix and suffix sections when they are not empty.
    QString FullKey() const;
};

class TBOLocationParser {
public:
    explicit TBOLocationParser(const QString& location);

    int Kind() const { return kind_; }
    const QString& Kept() const { return kept_; }
    const QString& Prefix() const { return prefix_; }
    const QString& Suffix() const { return suffix_; }
    const QString& Tail() const { return tail_; }
    int Count() const { return int(items_.size()); }
    // None for an index out of range.
    const TBOLocationItem* Item(int index) const;
    const TBOLocationItem* LastItem() const { return items_.empty() ? nullptr : &items_.back(); }

private:
    int kind_ = -1;
    QString kept_;
    QString prefix_;
    QString suffix_;
    QString tail_;
    std::vector<TBOLocationItem> items_;
};

// The class identifier and the full key of the location's last item; both empty when it has no item.
void ParseLocationText(const QString& location, QString& classId, QString& objectId);
// The prefix and suffix sections and the rest up to the first character 1 (no kind or item handling).
void SplitLocationKey(const QString& location, QString& prefix, QString& suffix, QString& key);

// ---- coating assignments ----
// The material (or material group) and the coating among the members of a coating assignment's assembly; none
// unless the member belongs to an assembly of the coatings application.
TPropHavingObject* MaterialOfMember(TAssemblyMember* member);
TPropHavingObject* CoatingOfMember(TAssemblyMember* member);
// "18;<class>:<material>;Coating:<coating>;PropDef:<property>^CoatingEx:<member>"; empty when the assignment is
// incomplete.
QString CoatingLocationText(TAssemblyMember* member);
// The last assembly of the application that joins A and B (for A = B: one that refers to A twice); with `create`,
// a new assembly with a member for A and one for B when there is none (not saved here).
TAssembly* FindOrCreateAssembly(TExtApp* extApp, TPropHavingObject* a, TPropHavingObject* b, bool create);
// Whether any coating at any depth below the group is visible under the user's material filter.
bool CoatingGroupHasVisibleCoatings(TCoatingGroup* group);

}  // namespace materials
