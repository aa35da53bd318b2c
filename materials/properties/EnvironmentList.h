#pragma once
// The named attributes a designation pattern of a given owner may use in its attribute fields, and the field kinds
// and fraction the owner allows. Kind 1 (a TU document: sortament instances) offers the eight attributes; kind 2
// (a sortament: typo-size values) and kind 3 (a coating: coating assignments) offer none.

#include "platform/objectmodel/Object.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace materials {

struct TEnvironmentItem {
    int Code = 0;        // the attribute kind
    QString Caption;     // translated
    QString Expression;  // evaluated on the designated object
};

class TEnvironmentList {
public:
    enum TKind : int { ekOther = 0, ekTechnicalConditions = 1, ekSortament = 2, ekCoating = 3 };

    // The list for a pattern owned by `owner`: kind 1 for a GOST_TU, 2 for a Sortament, 3 for a Coating, else 0.
    static std::unique_ptr<TEnvironmentList> CreateFor(om::Object* owner);
    explicit TEnvironmentList(int kind);

    int Kind() const { return kind_; }
    int Count() const { return int(items_.size()); }
    bool AllowsFieldType(int fieldType) const;
    bool FractionForbidden() const { return kind_ != ekTechnicalConditions; }
    // None for an index out of range.
    const TEnvironmentItem* ItemAt(int index) const;
    // Replaces the strings with the items' captions (the item of each is the one at the same index).
    void FillStrings(QStringList& strings) const;
    // The first item whose expression equals the text without regard to case; -1 when none does.
    int IndexOfExpression(const QString& text) const;

private:
    int kind_;
    std::vector<TEnvironmentItem> items_;
};

}  // namespace materials
