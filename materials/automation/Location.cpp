/*
 * Takes location strings apart, builds the one for a coating assignment, and searches assemblies
 * and coating groups for the objects behind them. TBOLocationParser first cuts out the marked
 * sections, then reads the kind, the tail and the "class:key" items, in that order. Its items
 * point back to the parser, because FullKey puts the parser's prefix and suffix around the item's
 * value. An item must therefore not be used after its parser is gone.
 */
#include "materials/automation/Location.h"

#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

namespace materials {

namespace {

// Cuts the section between the first two occurrences of the mark out of the text (marks included).
QString cutSection(QString& text, QChar mark) {
    // With the mark "\x03", the text "\x03pre\x03M5" returns "pre" and becomes "M5". If the mark
    // is missing or has no partner, the text stays as it is and the result is empty.
    const qsizetype first = text.indexOf(mark);
    if (first < 0) return QString();
    const qsizetype second = text.indexOf(mark, first + 1);
    if (second < 0) return QString();
    const QString section = text.mid(first + 1, second - first - 1);
    text.remove(first, second - first + 1);
    return section;
}

// The object of the member's assembly whose class is one of the wanted ones, first in member order.
TPropHavingObject* memberPartner(TAssemblyMember* member, std::initializer_list<const char16_t*> classes) {
    if (!member) return nullptr;
    TAssembly* assembly = member->assembly();
    // An assembly without an application is refused first, so it can't match the comparison below
    // even if that lookup finds none.
    if (!assembly || !assembly->extApp()) return nullptr;
    if (assembly->extApp() != GetCoatingExtApp(member->objectSystem())) return nullptr;
    for (TAssemblyMember* part : assembly->members()) {
        TPropHavingObject* ref = part->refPHO();
        if (!ref) continue;
        for (const char16_t* name : classes)
            if (ref->isA(name)) return ref;
    }
    return nullptr;
}

}  // namespace

QString TBOLocationItem::FullKey() const {
    QString key = Value;
    // The prefix goes in front and the suffix behind, each with its own marks, so SplitLocationKey
    // can take the key apart again.
    if (Parser && !Parser->Prefix().isEmpty()) key = kLocationPrefixMark + Parser->Prefix() + kLocationPrefixMark + key;
    if (Parser && !Parser->Suffix().isEmpty()) key += kLocationSuffixMark + Parser->Suffix() + kLocationSuffixMark;
    return key;
}

TBOLocationParser::TBOLocationParser(const QString& location) {
    QString text = location;
    // The sections go first, so that a ";", "^" or ":" inside them isn't taken for a separator.
    kept_ = cutSection(text, kLocationKeptMark);
    prefix_ = cutSection(text, kLocationPrefixMark);
    suffix_ = cutSection(text, kLocationSuffixMark);
    text.replace(u'^', u';');
    const qsizetype semicolon = text.indexOf(u';');
    if (semicolon >= 0) {
        bool ok = false;
        const int kind = text.left(semicolon).toInt(&ok, 10);
        // Text before the first semicolon that isn't a decimal number gives kind -1. A text with
        // no semicolon, such as "Material:M5", also keeps -1 and yields one item.
        kind_ = ok ? kind : -1;
        text.remove(0, semicolon + 1);
    }
    const qsizetype tail = text.indexOf(kLocationTailMark);
    if (tail >= 0) {
        tail_ = text.mid(tail + 1);
        text.truncate(tail);
    }
    if (text.isEmpty()) return;
    for (const QString& segment : text.split(u';')) {
        const qsizetype colon = segment.indexOf(u':');
        // A segment without a colon ends the list: "12;Material:M5;;Coating:C1" gives only the
        // Material item. The split is at the first colon, so later ones stay in the value.
        if (colon < 0) break;
        items_.push_back(TBOLocationItem{this, segment.left(colon), segment.mid(colon + 1)});
    }
}

const TBOLocationItem* TBOLocationParser::Item(int index) const {
    return index >= 0 && index < Count() ? &items_[size_t(index)] : nullptr;
}

void ParseLocationText(const QString& location, QString& classId, QString& objectId) {
    classId.clear();
    objectId.clear();
    const TBOLocationParser parser(location);
    // The last item is the most specific: for a coating assignment it is the CoatingEx item, which
    // names the member. The key is copied while the parser still exists.
    if (const TBOLocationItem* last = parser.LastItem()) {
        classId = last->Name;
        objectId = last->FullKey();
    }
}

void SplitLocationKey(const QString& location, QString& prefix, QString& suffix, QString& key) {
    key = location;
    prefix = cutSection(key, kLocationPrefixMark);
    suffix = cutSection(key, kLocationSuffixMark);
    const qsizetype tail = key.indexOf(kLocationTailMark);
    if (tail >= 0) key.truncate(tail);
}

TPropHavingObject* MaterialOfMember(TAssemblyMember* member) {
    return memberPartner(member, {u"Material", u"MaterialGroup"});
}

TPropHavingObject* CoatingOfMember(TAssemblyMember* member) { return memberPartner(member, {u"Coating"}); }

QString CoatingLocationText(TAssemblyMember* member) {
    TPropHavingObject* material = MaterialOfMember(member);
    auto* coating = ModelCast<TCoating>(CoatingOfMember(member));
    TPropDefEnumItem* item = member ? member->enumItem() : nullptr;
    // Each part is needed for the text, so a single missing one gives an empty string.
    if (!material || !coating || !item || !item->propDef()) return QString();
    return QStringLiteral("%1;%2:%3;Coating:%4;PropDef:%5^CoatingEx:%6")
        .arg(kCoatingLocationKind)
        .arg(material->classID(), material->derivedObjectID(), coating->objectID(), item->propDef()->objectID(),
             member->derivedObjectID());
}

TAssembly* FindOrCreateAssembly(TExtApp* extApp, TPropHavingObject* a, TPropHavingObject* b, bool create) {
    return FindOrCreateExtAppAssembly(extApp, a, b, create);
}

bool CoatingGroupHasVisibleCoatings(TCoatingGroup* group) {
    if (!group) return false;
    // A std::function is used because the lambda calls itself. The search goes depth first and
    // stops at the first visible coating; a group that is empty at all levels gives false.
    std::function<bool(TAbsTreeNode*)> any = [&](TAbsTreeNode* node) {
        for (TAbsTreeElement* part : node->parts()) {
            if (auto* coating = ModelCast<TCoating>(part); coating && coating->visibleForMaterial()) return true;
            if (auto* sub = ModelCast<TAbsTreeNode>(part); sub && any(sub)) return true;
        }
        return false;
    };
    return any(group);
}

}  // namespace materials
