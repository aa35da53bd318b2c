/*
 * Search conditions on catalog objects: a context holds an ordered list of conditions, tests an
 * object against them, and is saved to and restored from XML. A test starts at the context, which
 * joins the results of its enabled conditions by "and" or "or"; each condition then picks a text,
 * number range, set or external-value comparison by its search type and the property's type.
 * Conditions reach the model and the kind of object searched through their context, so it has to
 * outlive them. Numeric tests read CompareValue, while captions and the XML use NumberValue, so
 * CompareValue must be set before matching. Loading resolves object references first and refuses
 * units that do not fit the property.
 */
#include "materials/catalog/search/SearchConditions.h"

#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/core/StringSet.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueText.h"
#include "materials/model/ModelServices.h"
#include "materials/space/ObjectSpace.h"
#include "platform/files/ReplacingFile.h"

#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace materials {

namespace {

// The loader compares with exactly "true", so other spellings such as "TRUE" or "1" are read back
// as false.
QString XmlBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A number for the file: C locale, up to 10 significant digits; "0" for zero.
QString XmlNumber(double value) { return value == 0 ? QStringLiteral("0") : QString::number(value, 'g', 10); }

// Reads an attribute the file cannot do without. "12" gives 12; a missing, empty or non-integer
// value such as "1.5" is refused as a bad file.
int RequiredInt(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    bool ok = false;
    // For a missing attribute toInt is not called, ok stays false and the check below throws, so 0
    // is never taken for a value that was read.
    const int value = a ? QString::fromUtf8(a.value()).toInt(&ok) : 0;
    if (!ok) throw EMaterialsError(SearchText(stxBadFile));
    return value;
}

// A missing attribute reads as an empty string, the same as an empty one. A caller that must tell
// them apart has to test the attribute itself, as LoadFromXML does for asAnd.
QString Attribute(const pugi::xml_node& node, const char* name) { return QString::fromUtf8(node.attribute(name).value()); }

QString ConditionsText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("SearchConditions")); }

// The unit of a condition read from a file: one of the catalogue that measures the condition's property. An
// unknown unit, or one of another quantity, would compare the number in units it is not in ("σв > 500 мм" found
// every material), so the file is refused instead.
om::Object* ConditionUnit(TObjectSpace* space, const QString& id, om::Object* propDef, om::Object* externalPropDef) {
    // Without an object space there is no unit catalogue, so the unit counts as not found and the
    // load is refused.
    TMeasurementManager* units = space ? space->MeasurementManager() : nullptr;
    auto* unit = ModelCast<TMeasurementUnit>(units ? units->FindUnitById(id) : nullptr);
    if (!unit) throw EMaterialsError(ConditionsText("Единица измерения не найдена: %1").arg(id));
    TMeasurementElement* measured = nullptr;
    QString property;
    if (auto* definition = ModelCast<TPropDef>(propDef)) {
        // The quantity comes from whichever definition the condition has, the catalog's own one
        // first; the name is kept only for the error message.
        measured = PropDefMeasurementEntity(definition);
        property = definition->name();
    } else if (auto* external = ModelCast<TExternalPropDef>(externalPropDef)) {
        measured = external->measurementUnit();
        property = external->name();
    } else {
        return unit;  // the condition lost its property: the check of the context drops it
    }
    // A property without a measurement entity accepts no unit at all, so a unit given for it is
    // refused like an incompatible one.
    if (!measured || !unit->compatible(measured))
        throw EMaterialsError(
            ConditionsText("Единица измерения %1 не подходит для свойства \"%2\"").arg(unit->designation(), property));
    return unit;
}

// The text content of an element: its text and CDATA children together.
QString ElementText(const pugi::xml_node& node) {
    // The pieces are joined as UTF-8 bytes and decoded once, which puts a text that
    // WriteConditionText split over several CDATA sections back together.
    QByteArray text;
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return QString::fromUtf8(text);
}

// A text with markup characters goes into CDATA sections; "]]>" inside it is split over two sections.
void WriteConditionText(pugi::xml_node& element, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A text containing "]]>" has a ">" and so always takes the CDATA way below.
    if (!text.contains(u'<') && !text.contains(u'>') && !text.contains(u'&')) {
        element.append_child(pugi::node_pcdata).set_value(utf8.constData());
        return;
    }
    // For "a]]>b" the first pass finds the end at 1 and writes "a]]"; from becomes 3, no further
    // "]]>" is found, and the rest ">b" closes the loop. ElementText joins them to "a]]>b" again.
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = utf8.indexOf("]]>", from);
        // Everything up to "]]" in one section, the ">" opens the next one.
        const QByteArray part = end < 0 ? utf8.mid(from) : utf8.mid(from, end + 2 - from);
        element.append_child(pugi::node_cdata).set_value(part.constData());
        if (end < 0) break;
        from = end + 2;
    }
}

// Accepts the localizer's word for true in any case, or "1". Everything else, an empty or misspelt
// text included, counts as false.
bool IsTrueWord(const QString& text) {
    return text.compare(GetLocalizer()->BoolToText(true), Qt::CaseInsensitive) == 0 || text == u"1";
}

}  // namespace

// ---- conditions ----

void TSearchCondition::Assign(const TSearchCondition& source) {
    // The context is taken over too, so afterwards this condition works with the source's space
    // and object type, and that context must stay alive. Enabled and CompareValue are not copied
    // and keep the target's values.
    context_ = source.context_;
    Priority = source.Priority;
    SearchType = source.SearchType;
    Operation = source.Operation;
    PropDef = source.PropDef;
    ExternalPropDef = source.ExternalPropDef;
    NumberValue = source.NumberValue;
    MUnit = source.MUnit;
    RangeStrong = source.RangeStrong;
    Text = source.Text;
}

// Builds the caption in one of two forms. Conditions compared as text become a prefix, "->" and a
// phrase with the text put in for "%s"; the others become property name, operation, value and
// unit. The result is empty when neither a prefix nor a definition is there.
QString TSearchCondition::Presentation() const {
    QString prefix;
    switch (SearchType) {
    case stName: prefix = SearchText(context_->ObjectType == sotDocuments ? stxDesignation : stxName); break;
    case stDescription: prefix = SearchText(stxDescription); break;
    case stCode: prefix = SearchText(stxCode); break;
    case stExternalName:
    case stDocumentTitle: prefix = SearchText(stxName); break;
    case stPropValue:
    case stDefinedSize:
        // Property type 2 is the one matched through MatchesText, so it shares the text phrases.
        // Other types leave the prefix empty and fall through to the operator form below.
        if (PropDef && IntOf(PropDef, u"propType") == 2) prefix = TextOf(PropDef, u"name");
        else if (ExternalPropDef && IntOf(ExternalPropDef, u"propType") == 2) prefix = TextOf(ExternalPropDef, u"name");
        break;
    // The caption shows Text, whereas Matches compares the status with NumberValue, so the two
    // must be set together.
    case stStatus: return SearchText(stxStatus).replace(QStringLiteral("%s"), Text);
    default: break;
    }
    // Type 0 is a number and is shown formatted; all other types show their text in quotes.
    auto value = [&](int type) {
        return type == 0 ? FormatFloatValue(NumberValue) : QStringLiteral("\"%1\"").arg(Text);
    };
    auto unit = [&] { return MUnit ? u' ' + TextOf(MUnit, u"designation") : QString(); };
    if (!prefix.isEmpty()) {
        // An operation that is none of the first three gets the pattern phrase.
        const TSearchText format = Operation == toFullHit ? stxFullHit : Operation == toBeginFrom ? stxBeginFrom
                                   : Operation == toContain                        ? stxContains
                                                                                   : stxSqlLike;
        return prefix + QStringLiteral("->") + SearchText(format).replace(QStringLiteral("%s"), Text);
    }
    if (PropDef) {
        const int type = IntOf(PropDef, u"propType");
        QString text = TextOf(PropDef, u"name") + u' ' +
                       (type == 4 ? EnumOperationCaption(Operation) : OperationSymbol(Operation)) + u' ' + value(type) +
                       unit();
        // Only a catalog number can be compared partially, so the mark is added here and not for
        // external properties, where MatchesExternal compares a single number and ignores
        // RangeStrong.
        if (type == 0 && !RangeStrong) text += u' ' + SearchText(stxPartial);
        return text;
    }
    if (ExternalPropDef) {
        const int type = IntOf(ExternalPropDef, u"propType");
        return TextOf(ExternalPropDef, u"name") + u' ' + OperationSymbol(Operation) + u' ' + value(type) + unit();
    }
    return {};
}

// Compares ignoring case. An empty value never matches, whatever the operation; an empty search
// text matches every non-empty value for "begins" and "contains", but none for a full hit.
bool TSearchCondition::MatchesText(const QString& value) const {
    const QString v = value.toUpper();
    const QString t = Text.toUpper();
    if (v.isEmpty()) return false;
    switch (Operation) {
    case toFullHit: return v == t;
    case toBeginFrom: return t.isEmpty() || v.startsWith(t);
    case toContain: return t.isEmpty() || v.contains(t);
    case toSQLLike: {
        // The value and the pattern reach the expression as variables.
        QString pattern = Text;
        // The file-style wildcards are turned into SQL ones: "AB*" becomes "AB%" and "A?" becomes
        // "A_".
        pattern.replace(u'*', u'%').replace(u'?', u'_');
        om::ocl::Variables vars;
        // Passed as variables, quotes or operators in the typed text stay data and cannot change
        // the expression.
        vars.set(QStringLiteral("varValue"), om::ocl::Value(value));
        vars.set(QStringLiteral("varPattern"), om::ocl::Value(pattern));
        try {
            return context_->Space()
                .Evaluate(QStringLiteral("varValue.sqlLikeCaseInsensitive(varPattern)"), nullptr, vars)
                .toBool();
        } catch (const std::exception&) {
            // A pattern that cannot be evaluated counts as no match, so it does not break off the
            // whole search.
            return false;
        }
    }
    default: return false;
    }
}

// Compares the value's range with x by operation: 0 equal, 1 not equal, 2 greater, 3 less, 4 at
// most, 5 at least. The bounds and CompareValue must be in the same unit, since nothing is
// converted here.
bool TSearchCondition::MatchesRange(double min, double max, bool strong) const {
    const double x = CompareValue;
    // Strong: the order operations must hold for the whole range. With 400 to 600 and x = 500,
    // "greater" tests 400 > 500 and fails; "equal" needs a range that is the single point x.
    if (strong) {
        switch (Operation) {
        case 0: return min == x && max == x;
        case 1: return min != x && max != x;
        case 2: return min > x;
        case 3: return max < x;
        case 4: return max <= x;
        case 5: return min >= x;
        default: return false;
        }
    }
    // Partial: it is enough that some point of the range satisfies the operation. With 400 to 600
    // and x = 500, "greater" tests 600 > 500 and holds, and "less" tests 400 < 500 and holds as
    // well.
    switch (Operation) {
    case 0: return min <= x && x <= max;
    // The negation of the partial "Равно": x lies outside the range.
    case 1: return x < min || x > max;
    case 2: return max > x;
    case 3: return min < x;
    case 4: return min <= x;
    case 5: return max >= x;
    default: return false;
    }
}

bool TSearchCondition::MatchesSet(const QString& valueFormat) const {
    const QStringList mine = TStringSet::SplitSetText(Text);
    const QStringList theirs = TStringSet::SplitSetText(valueFormat);
    auto equal = [&] {
        if (mine.size() != theirs.size()) return false;
        return std::all_of(mine.begin(), mine.end(), [&](const QString& g) { return valueFormat.contains(g); });
    };
    // Every group of the condition must lie within at least one group of the value. Several may
    // fit into the same group, and the number of groups need not agree. A condition without groups
    // is a subset of anything, so operation 2 then always matches and 3 never does.
    auto subset = [&] {
        if (mine.isEmpty()) return true;
        return std::all_of(mine.begin(), mine.end(), [&](const QString& g) {
            TStringSet group;
            group.SetAsText(g);
            return std::any_of(theirs.begin(), theirs.end(), [&](const QString& h) {
                TStringSet other;
                other.SetAsText(h);
                return group.IsSubsetOf(other);
            });
        });
    };
    switch (Operation) {
    case 0: return equal();
    case 1: return !equal();
    case 2: return subset();
    case 3: return !subset();
    default: return false;
    }
}

// Chooses the comparison by the type of the value's own definition. It does not check that this is
// the condition's definition; the caller does that first.
bool TSearchCondition::MatchesValue(om::Object* value) const {
    om::Object* definition = LinkOf(value, u"propDef");
    if (!definition) return false;
    switch (IntOf(definition, u"propType")) {
    case 0: return MatchesRange(value->get(u"bu_Min").toDouble(), value->get(u"bu_Max").toDouble(), RangeStrong);
    case 1: {
        om::Object* item = LinkOf(value, u"enumItem");
        // A value without an enumeration item matches nothing, not even "not equal".
        if (!item || (Operation != 0 && Operation != 1)) return false;
        const bool same = TextOf(item, u"itemValue").compare(Text, Qt::CaseInsensitive) == 0;
        return Operation == 0 ? same : !same;
    }
    case 2: return MatchesText(TextOf(value, u"textValue"));
    // A logical value is true when its number is not zero. Operation plays no part: the condition
    // holds when both sides are true or both are false.
    case 3: return IsTrueWord(Text) == (value->get(u"bu_Origin").toDouble() != 0);
    case 4: return MatchesSet(TextOf(value, u"format"));
    default: return false;
    }
}

// Tests a leaf of the external classifier, whose values hang on its own property objects and not
// on catalog values. Search types other than property value, code and name never match here.
bool TSearchCondition::MatchesExternal(om::Object* leaf) const {
    TCatalogSpace& space = context_->Space();
    switch (SearchType) {
    case stPropValue: {
        om::Object* property = nullptr;
        // The property is found by the external key of its definition, not by object identity; the
        // first one with that key decides.
        const QString key = TextOf(ExternalPropDef, u"extKey");
        for (om::Object* p : space.ListOf(leaf, u"externalProp"))
            if (TextOf(LinkOf(p, u"externalPropDef"), u"extKey") == key) {
                property = p;
                break;
            }
        if (!property) return false;
        switch (IntOf(ExternalPropDef, u"propType")) {
        case 0: {
            double v = property->get(u"numberOriginal").toDouble();
            // The stored number is brought to the basic unit before comparing, so CompareValue has
            // to be in the basic unit too. If there is no unit or the conversion fails, the number
            // is compared as stored.
            if (om::Object* unit = LinkOf(ExternalPropDef, u"measurementUnit")) {
                double basic = v;
                if (ModelServicesOf(*unit).Units().ToBasicUnit(*unit, v, basic)) v = basic;
            }
            const double c = CompareValue;
            switch (Operation) {
            case 0: return v == c;
            case 1: return v != c;
            case 2: return v > c;
            case 3: return v < c;
            case 4: return v <= c;
            case 5: return v >= c;
            default: return false;
            }
        }
        case 1: {
            try {
                const bool same = TextOf(LinkOf(property, u"enumValue"), u"value").compare(Text, Qt::CaseInsensitive) == 0;
                return Operation == 0 ? same : Operation == 1 ? !same : false;
            } catch (const std::exception&) {
                return false;
            }
        }
        case 2: return MatchesText(TextOf(property, u"value"));
        // Logical values are stored as the texts "1" and "0". A property with an empty text
        // therefore matches neither a true nor a false condition.
        case 3: return TextOf(property, u"value") == (IsTrueWord(Text) ? u"1" : u"0");
        default: return false;
        }
    }
    case stCode: return MatchesText(TextOf(leaf, u"code"));
    case stExternalName: return MatchesText(TextOf(leaf, u"designation"));
    default: return false;
    }
}

bool TSearchCondition::Matches(om::Object* object) const {
    // A disabled condition lets everything through, which makes it neutral when conditions are
    // joined by "and". For "or" the caller has to leave it out itself.
    if (!Enabled) return true;
    if (!object) return false;
    // This comes before the class test below, so objects of the external classifier are not
    // subject to it.
    if (ExternalPropDef || context_->ObjectType == sotExternal) return MatchesExternal(object);
    if (!IsKindOf(object, u"PropHavingObject")) return false;
    TCatalogSpace& space = context_->Space();
    switch (SearchType) {
    case stPropValue:
        // An object may have several values of one definition, and one that matches is enough.
        for (om::Object* value : space.EvaluateList(QStringLiteral("inhPropValue"), object))
            if (LinkOf(value, u"propDef") == PropDef && MatchesValue(value)) return true;
        return false;
    case stName: return MatchesText(TextOf(object, u"reallyName"));
    case stDescription:
        try {
            return MatchesText(TextOf(object, u"descriptionAsString"));
        } catch (const std::exception&) {
            return false;
        }
    case stCode: return MatchesText(TextOf(object, u"persistentCode"));
    case stDefinedSize: {
        om::Object* value = nullptr;
        // Here only the first value of the definition is judged, unlike the property search above,
        // where any may match.
        for (om::Object* v : space.EvaluateList(QStringLiteral("typoSizeValue.propValue"), object))
            if (LinkOf(v, u"propDef") == PropDef) {
                value = v;
                break;
            }
        if (!value) return false;
        switch (IntOf(PropDef, u"propType")) {
        // A defined size is always compared strongly, whatever RangeStrong says.
        case 0: return MatchesRange(value->get(u"bu_Min").toDouble(), value->get(u"bu_Max").toDouble(), true);
        case 1: {
            om::Object* item = LinkOf(value, u"enumItem");
            if (!item) return false;
            const bool same = TextOf(item, u"itemValue").compare(Text, Qt::CaseInsensitive) == 0;
            return Operation == 0 ? same : Operation == 1 ? !same : false;
        }
        case 2: return MatchesText(TextOf(value, u"textValue"));
        default: return false;
        }
    }
    case stDocumentTitle:
        if (context_->ObjectType == sotDocuments && IsKindOf(object, u"GOST_Proxy"))
            return MatchesText(TextOf(LinkOf(object, u"gost"), u"title"));
        return false;
    case stStatus: return IntOf(object, u"options") == int(NumberValue);
    default: return false;
    }
}

// ---- contexts ----

TSearchCondition* TSearchContext::AddCondition() {
    // Each condition is held through its own pointer, so the returned address stays valid when the
    // list grows or is reordered, until the condition is deleted. The list keeps ownership.
    conditions_.push_back(std::make_unique<TSearchCondition>(*this));
    return conditions_.back().get();
}

// An index outside the list is ignored. Deleting destroys the condition, so pointers to it must
// not be used afterwards.
void TSearchContext::DeleteCondition(int index) {
    if (index >= 0 && index < Count()) conditions_.erase(conditions_.begin() + index);
}

void TSearchContext::RemoveCondition(TSearchCondition* condition) {
    for (int i = 0; i < Count(); ++i)
        if (conditions_[size_t(i)].get() == condition) return DeleteCondition(i);
}

// The target is the index the condition has after the move. With A B C D, moving 0 to 2 first
// leaves B C D and then inserts at 2, giving B C A D. Invalid indexes change nothing.
void TSearchContext::MoveCondition(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto moved = std::move(conditions_[size_t(from)]);
    conditions_.erase(conditions_.begin() + from);
    conditions_.insert(conditions_.begin() + to, std::move(moved));
}

int TSearchContext::EnabledCount() const {
    return int(std::count_if(conditions_.begin(), conditions_.end(), [](const auto& c) { return c->Enabled; }));
}

// Maps context type and object type to a view number. Types 1, 4, 6 and 7 settle it alone; for 0,
// 2 and 3 the row is the context type and the column comes from the object type. Context type 2
// with object type 3 takes column 2 of row 2, which is 6.
int TSearchContext::ResultView() const {
    static const int table[5][5] = {{1, 9, 5, 10, 14}, {17, 17, 17, 17, 17}, {3, 7, 6, 12, 16},
                                    {2, 8, 4, 11, 15},  {13, 13, 13, 13, 13}};
    auto column = [&]() -> int {
        switch (ObjectType) {
        case 0: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        // An object type without a column gives -1, which must be caught before the table is
        // indexed; the result is then 0.
        default: return -1;
        }
    };
    switch (ContextType) {
    case 6: return 19;
    case 7: return 18;
    case 1: return 17;
    case 4: return 13;
    case 0:
    case 2:
    case 3: {
        const int c = column();
        return c < 0 ? 0 : table[ContextType][c];
    }
    default: return 0;
    }
}

// Drops what refers to deleted model objects. As conditions keep plain pointers to definitions,
// this has to run before they are used once the model may have changed.
void TSearchContext::Validate() {
    for (om::Object** node : {&ContextNode1, &ContextNode2})
        if (*node && (*node)->isDeleted()) *node = nullptr;
    // Runs from the end, because deleting an entry shifts those after it and a forward loop would
    // skip one.
    for (int i = Count() - 1; i >= 0; --i) {
        TSearchCondition* c = conditions_[size_t(i)].get();
        // A condition on the external classifier's values has its external definition in place of a definition.
        om::Object* definition = c->PropDef ? c->PropDef : c->ExternalPropDef;
        // With a definition, the condition goes if that definition is deleted. Without one, it
        // goes only if its search type needs a property; name or code conditions stay.
        if (definition ? definition->isDeleted() : (c->SearchType == stPropValue || c->SearchType == stDefinedSize))
            DeleteCondition(i);
    }
}

bool TSearchContext::Matches(om::Object* object) const {
    const int enabled = EnabledCount();
    const bool pair = IsKindOf(object, u"Assembly") && space_.Evaluate(QStringLiteral("isPairProperties"), object).toBool();
    if (pair && AsAnd) {
        // With no enabled condition a pair assembly does not match, whereas any other object does.
        // With conditions, all enabled ones must hold.
        if (enabled == 0) return false;
        return std::all_of(conditions_.begin(), conditions_.end(), [&](const auto& c) { return !c->Enabled || c->Matches(object); });
    }
    if (enabled == 0) return true;
    if (AsAnd && Count() > 1)
        return std::all_of(conditions_.begin(), conditions_.end(), [&](const auto& c) { return !c->Enabled || c->Matches(object); });
    // Enabled is tested first because a disabled condition reports true and would let every object
    // through. This also serves a list of one condition under "and", where both ways of joining
    // give the same result.
    return std::any_of(conditions_.begin(), conditions_.end(), [&](const auto& c) { return c->Enabled && c->Matches(object); });
}

// Writes the reference that FindReferencedObject reads: class, colon and key. External definitions
// and classification nodes are keyed by "EK_" and their external key, other objects by their
// object id; anything else gives an empty reference.
QString TSearchContext::ObjectReference(om::Object* object) {
    if (!object) return {};
    if (IsKindOf(object, u"ExternalPropDef") || IsKindOf(object, u"ClassificationNode"))
        return TextOf(object, u"classID") + QStringLiteral(":EK_") + TextOf(object, u"extKey");
    if (IsKindOf(object, u"IDAbleObject")) return TextOf(object, u"classID") + u':' + TextOf(object, u"objectID");
    return {};
}

om::Object* TSearchContext::FindReferencedObject(TCatalogSpace& space, const QString& reference) {
    if (reference.isEmpty()) return nullptr;
    const qsizetype colon = reference.indexOf(u':');
    // The class ends at the first colon, so the key may contain further ones. No colon, or nothing
    // before it, means no object.
    if (colon <= 0) return nullptr;
    try {
        return FindObjectByKey(space.System(), reference.left(colon), reference.mid(colon + 1).left(255));
    } catch (const std::exception&) {
        // A reference that cannot be resolved gives null and does not stop the load. A property
        // condition left without its definition is removed later by Validate.
        return nullptr;
    }
}

// Writes the whole list, disabled conditions included. CompareValue is not stored, so it has to be
// set again after loading.
QString TSearchContext::AsXML() const {
    pugi::xml_document document;
    pugi::xml_node list = document.append_child("conditionList");
    list.append_attribute("objectType") = ObjectType;
    list.append_attribute("contextType") = ContextType;
    list.append_attribute("contextNode1") = ObjectReference(ContextNode1).toUtf8().constData();
    list.append_attribute("contextNode2") = ObjectReference(ContextNode2).toUtf8().constData();
    // Written as a constant; LoadFromXML does not read it.
    list.append_attribute("documentType") = -1;
    list.append_attribute("rangeContext") = XmlBool(RangeContext).toUtf8().constData();
    list.append_attribute("asAnd") = XmlBool(AsAnd).toUtf8().constData();
    for (const auto& c : conditions_) {
        pugi::xml_node node = list.append_child("condition");
        node.append_attribute("searchType") = c->SearchType;
        node.append_attribute("operation") = c->Operation;
        node.append_attribute("priority") = c->Priority;
        node.append_attribute("propDef") = ObjectReference(c->PropDef).toUtf8().constData();
        node.append_attribute("externalPropDef") = ObjectReference(c->ExternalPropDef).toUtf8().constData();
        node.append_attribute("mUnitID") = TextOf(c->MUnit, u"ID").toUtf8().constData();
        node.append_attribute("numberValue") = XmlNumber(c->NumberValue).toUtf8().constData();
        node.append_attribute("rangeStrong") = XmlBool(c->RangeStrong).toUtf8().constData();
        node.append_attribute("enabled") = XmlBool(c->Enabled).toUtf8().constData();
        WriteConditionText(node, c->Text);
    }
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

// Fills the context straight from the text and adds to any conditions already there, so it is
// meant for a new context. An error midway leaves it partly filled; LoadSearchContext discards it
// in that case.
void TSearchContext::LoadFromXML(const QString& xml) {
    pugi::xml_document document;
    const QByteArray utf8 = xml.toUtf8();
    if (!document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        throw EMaterialsError(SearchText(stxBadFile));
    const pugi::xml_node root = document.document_element();
    if (!root) throw EMaterialsError(SearchText(stxBadFile));
    ObjectType = RequiredInt(root, "objectType");
    // A type this program does not know would search nothing under another type's caption.
    if (ObjectType < sotMaterials || ObjectType > sotExternal)
        throw EMaterialsError(
            Tr(QStringLiteral("Тип объектов поиска не распознан: %1"), QStringLiteral("SearchConditions")).arg(ObjectType));
    ContextType = RequiredInt(root, "contextType");
    ContextNode1 = FindReferencedObject(space_, Attribute(root, "contextNode1"));
    ContextNode2 = FindReferencedObject(space_, Attribute(root, "contextNode2"));
    RangeContext = Attribute(root, "rangeContext") == u"true";
    // A file without this attribute means "and"; if it is there, only "true" does.
    AsAnd = !root.attribute("asAnd") || Attribute(root, "asAnd") == u"true";
    TObjectSpace* objectSpace = GetObjectSpace(&space_.System());
    for (const pugi::xpath_node& found : document.select_nodes("//condition")) {
        const pugi::xml_node node = found.node();
        TSearchCondition* c = AddCondition();
        c->SearchType = RequiredInt(node, "searchType");
        c->Operation = RequiredInt(node, "operation");
        c->Priority = RequiredInt(node, "priority");
        c->PropDef = FindReferencedObject(space_, Attribute(node, "propDef"));
        // A reference to nothing is accepted, but one to an object of another class is refused,
        // since the code after this treats it as a property definition.
        if (c->PropDef && !c->PropDef->isA(u"PropDef")) throw EMaterialsError(SearchText(stxBadFile));
        c->ExternalPropDef = FindReferencedObject(space_, Attribute(node, "externalPropDef"));
        if (c->ExternalPropDef && !c->ExternalPropDef->isA(u"ExternalPropDef")) throw EMaterialsError(SearchText(stxBadFile));
        const QString unit = Attribute(node, "mUnitID");
        // Both definitions must be resolved by now, because the unit is checked against the
        // property's quantity.
        if (!unit.isEmpty()) c->MUnit = ConditionUnit(objectSpace, unit, c->PropDef, c->ExternalPropDef);
        double number = 0;
        // Unlike the required integers, a missing or unreadable number becomes 0 and does not
        // refuse the file.
        c->NumberValue = TryParseFloat(Attribute(node, "numberValue"), number) ? number : 0;
        c->RangeStrong = Attribute(node, "rangeStrong") == u"true";
        c->Enabled = Attribute(node, "enabled") == u"true";
        c->Text = ElementText(node);
    }
}

void TSearchContext::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EMaterialsError(SearchText(stxBadFile));
    // Conditions are typed by hand: a file far larger than any list of them is no condition list.
    if (file.size() > kMaxConditionFileBytes)
        throw EMaterialsError(ConditionsText("Файл больше %1 байт").arg(kMaxConditionFileBytes));
    // The read is bounded as well, so a file that grows after the size check still cannot bring in
    // more than one byte over the limit.
    LoadFromXML(QString::fromUtf8(file.read(kMaxConditionFileBytes + 1)));
}

void TSearchContext::SaveToFile(const QString& fileName) const {
    QString error;
    if (!suite::files::WriteFileWhole(fileName, AsXML().toUtf8(), &error)) throw EMaterialsError(error);
}

// Returns a context only when the whole file was loaded; on any error the half-filled one is
// destroyed and an exception naming the file is thrown.
std::unique_ptr<TSearchContext> LoadSearchContext(TCatalogSpace& space, const QString& fileName) {
    auto context = std::make_unique<TSearchContext>(space);
    try {
        context->LoadFromFile(fileName);
    } catch (const std::exception& e) {
        // The file is named, and so is what was wrong with it when more than its structure is known.
        const QString bad = SearchText(stxBadFile);
        const QString reason = ErrorMessageOf(e);
        // The reason is added only when it differs from the general "bad file" text, which would
        // otherwise appear twice.
        throw EMaterialsError(fileName + QStringLiteral("\n\n") + bad + (reason == bad ? QString() : u'\n' + reason));
    }
    return context;
}

}  // namespace materials
