// Behaviour of property values, their set sub-values, property definitions, the objects that own values and the
// measurement units the values are converted with.

#include "materials/model/AdminCategories.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/PropValueText.h"

#include <algorithm>
#include <optional>
#include <cmath>

namespace materials {

namespace {

bool memberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// A number of the record taken to the basic unit: multiplied by a non-zero scale, else converted from the
// record's unit, else as it is.
double recordToBasic(const TPropValueRec& pvr, double number) {
    // The scale wins over the unit: with Scale 1000 a number 2 becomes 2000 whatever MUnit says. A
    // Scale of 1 therefore marks numbers that are already basic.
    if (pvr.Scale != 0) return number * pvr.Scale;
    return pvr.MUnit ? pvr.MUnit->ToBasicUnit(number) : number;
}

// The display-unit number of a basic one; the basic number itself when the conversion is not possible.
double valueToDisplay(TPropValue* value, double basic) {
    TMeasurementUnit* unit = PropValueUserUnit(value);
    return unit ? unit->FromBasicUnit(basic) : basic;
}

// Codes of a one-set text "[a, b]": first and last character dropped, split at commas, trimmed, upper-cased,
// sorted, duplicates dropped.
QStringList setCodesOf(const QString& text) {
    QStringList codes;
    // The two outer characters are dropped without a look at them, so the text must come wrapped,
    // as splitSetText delivers it. "[b, A,a]" gives A and B; a text shorter than two characters
    // gives no codes.
    const QString inner = text.size() >= 2 ? text.mid(1, text.size() - 2) : QString();
    for (const QString& part : inner.split(u',')) {
        const QString code = part.trimmed().toUpper();
        if (!code.isEmpty() && !codes.contains(code)) codes << code;
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Sub-value texts of a set text: split at "],[", each part stripped of brackets and wrapped again; sorted without
// regard to case, duplicates dropped.
QStringList splitSetText(const QString& text) {
    const QString trimmed = text.trimmed();
    QStringList parts;
    if (trimmed.isEmpty()) return parts;
    // The split eats the inner brackets, which is why each part is stripped and wrapped anew.
    // "[b],[A],[B]" splits into "[b", "A" and "B]"; the last repeats the first but for case and is
    // dropped, and sorting leaves "[A]", "[b]".
    for (QString part : trimmed.split(QStringLiteral("],["))) {
        part.remove(u'[');
        part.remove(u']');
        part = u'[' + part + u']';
        const bool known = std::any_of(parts.begin(), parts.end(), [&](const QString& p) {
            return p.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (!known) parts << part;
    }
    std::sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return parts;
}

// A code of a canonical set text: quoted when it holds a blank, a comma, a double quote or a control character.
QString canonicalCode(const QString& code) {
    // Quoting keeps a comma inside a code apart from the commas between codes.
    const bool quote = std::any_of(code.begin(), code.end(), [](QChar c) {
        return c == u' ' || c == u',' || c == u'"' || c.unicode() < 32;
    });
    if (!quote) return code;
    QString inner = code;
    // Inner quotes are doubled, so the code a"b becomes "a""b".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

}  // namespace

// ---- TPropValue ----

void TPropValue::CompleteCreate() {
    TBusinessClassesRoot::CompleteCreate();
    // Bit 0x1 set means hidden from the designation, so clearing it makes a new value start out
    // visible.
    setOptions(options() & ~0x1);
}

void TPropValue::PrepareDelete() {
    TBusinessClassesRoot::PrepareDelete();
    TPropHavingObject* owner = propHavingObject();
    // The hook runs only when the value goes by itself; with its owner already deleted, or with no
    // owner, it is skipped.
    if (owner && !owner->isDeleted()) PrepareDeleteHook(*this);
}

// Answers a derived member by its name and leaves names it does not know to the base class. The
// stored sources are format type, text, options and the bu_ numbers; ReverseDeriveMember writes
// back to the same ones.
bool TPropValue::DeriveMember(om::Derivation& d) {
    const om::MemberInfo& m = d.member;
    const qint32 type = formatType();
    // Type 6 keeps its Boolean in bu_Origin, so it counts for du_Origin; du_Min and du_Max ask for
    // a numeric value alone.
    const bool numberLike = PropValueIsNumeric(this) || type == 6;
    if (memberIs(m, u"format")) {
        // Only a numeric value is given a unit to format with; the others get none.
        d.value = om::Value(FormatPropValue(this, PropValueIsNumeric(this) ? PropValueUserUnit(this) : nullptr));
    } else if (memberIs(m, u"formatBasic")) {
        d.value = om::Value(FormatPropValueBasic(this));
    } else if (memberIs(m, u"derivedFormatType")) {
        d.value = om::Value(GetDerivedFormatType(this));
    } else if (memberIs(m, u"hintOfSize")) {
        d.value = om::Value(GetHintOfSize(this));
    } else if (memberIs(m, u"du_Origin")) {
        // Values that are neither numeric nor Boolean keep what the member held.
        if (numberLike) d.value = om::Value(valueToDisplay(this, bu_Origin()));
    } else if (memberIs(m, u"du_Min")) {
        if (PropValueIsNumeric(this)) d.value = om::Value(valueToDisplay(this, bu_Min()));
    } else if (memberIs(m, u"du_Max")) {
        if (PropValueIsNumeric(this)) d.value = om::Value(valueToDisplay(this, bu_Max()));
    } else if (memberIs(m, u"visibleAtDesignation")) {
        d.value = om::Value((options() & 0x1) == 0);
    } else if (memberIs(m, u"prefix") || memberIs(m, u"suffix")) {
        QString prefix, suffix;
        // Prefix and suffix are packed together in the one stored text, so both are decoded and
        // the requested one is taken.
        DecodePrefixSuffix(textValue(), 255, 255, prefix, suffix);
        d.value = om::Value(memberIs(m, u"prefix") ? prefix : suffix);
    } else if (memberIs(m, u"asBoolean")) {
        // The exact comparison works because the setter stores exactly 1.0 or 0.0. Any other
        // number reads as false.
        d.value = om::Value(bu_Origin() == 1.0);
    } else if (memberIs(m, u"asText") || memberIs(m, u"asColor")) {
        d.value = om::Value(textValue());
    } else {
        return TBusinessClassesRoot::DeriveMember(d);
    }
    return true;
}

// The setting side of the derived members. Members such as format or du_Origin are not handled
// here and go to the base class.
bool TPropValue::ReverseDeriveMember(const om::MemberInfo& member, const om::Value& value) {
    if (memberIs(member, u"visibleAtDesignation")) {
        // Only bit 0x1 changes, with inverted sense; the other option bits stay as they are.
        setOptions(value.toBool() ? (options() & ~0x1) : (options() | 0x1));
    } else if (memberIs(member, u"prefix")) {
        // The whole text is rewritten, so the current suffix is read and packed again; otherwise
        // setting a prefix would lose it.
        setTextValue(EncodePrefixSuffix(value.toString(), suffix()));
    } else if (memberIs(member, u"suffix")) {
        setTextValue(EncodePrefixSuffix(prefix(), value.toString()));
    } else if (memberIs(member, u"asBoolean")) {
        setBu_Origin(value.toBool() ? 1.0 : 0.0);
    } else if (memberIs(member, u"asText") || memberIs(member, u"asColor")) {
        setTextValue(value.toString());
    } else {
        return TBusinessClassesRoot::ReverseDeriveMember(member, value);
    }
    return true;
}

double RoundedDifference(double a, double b) {
    const double difference = a - b;
    const double magnitude = std::max(std::abs(a), std::abs(b));
    // Zero, infinite and NaN differences go back untouched, and the logarithm below never sees a
    // magnitude of 0.
    if (difference == 0 || magnitude == 0 || !std::isfinite(difference)) return difference;
    // Powers of ten up to 1e22 are exact doubles: the scale multiplies and divides without a rounding of its own.
    const int digits = 14 - int(std::floor(std::log10(magnitude)));
    // From 1e14 upwards the rounding place is at the units or above them. For 3e15 digits is -1,
    // so the quantum is 10 and the result a multiple of ten.
    if (digits <= 0) {
        const double quantum = std::pow(10.0, -digits);
        return std::round(difference / quantum) * quantum;
    }
    // This is reached for magnitudes below 1e-8, where the power of ten would no longer be exact;
    // the plain difference is returned.
    if (digits > 22) return difference;
    const double scale = std::pow(10.0, digits);
    return std::round(difference * scale) / scale;
}

// Works out what LoadFromRecord will store, without touching an object, so UnstorableNumber can
// test the very same numbers beforehand. A single number fills all three fields, and a range uses
// its minimum as origin. Other format types keep the defaults of TStoredNumbers.
TStoredNumbers StoredNumbersOf(const TPropValueRec& pvr) {
    TStoredNumbers stored;
    switch (pvr.FormatType) {
    case 1: stored.Origin = stored.Min = stored.Max = recordToBasic(pvr, pvr.Origin); break;
    case 2:
        stored.Origin = stored.Min = recordToBasic(pvr, pvr.MinValue);
        stored.Max = recordToBasic(pvr, pvr.MaxValue);
        break;
    case 3: {
        const auto toBasic = [&pvr](double number) { return recordToBasic(pvr, number); };
        stored.Origin = recordToBasic(pvr, pvr.Origin);
        // Deviations are not put straight through toBasic: in a unit with an offset, a deviation
        // of 5 degrees Celsius would turn into 278.15 kelvin. The sum is an absolute limit, so
        // DeltaLower must be negative for a minimum beneath the origin.
        stored.Min = stored.Origin + ConvertDeviation(toBasic, pvr.Origin, pvr.DeltaLower);
        stored.Max = stored.Origin + ConvertDeviation(toBasic, pvr.Origin, pvr.DeltaUpper);
        break;
    }
    default: break;
    }
    return stored;
}

// Finite input can still overflow on conversion: 1e308 with a scale of 1000 becomes infinite. The
// first such number is named, in the order origin, minimum, maximum. Format types outside 1 to 3
// store no converted numbers and always pass.
TRecordNumber UnstorableNumber(const TPropValueRec& pvr) {
    if (pvr.FormatType < 1 || pvr.FormatType > 3) return TRecordNumber::None;
    const TStoredNumbers stored = StoredNumbersOf(pvr);
    // A range's origin is its minimum: it is named as the minimum.
    if (pvr.FormatType != 2 && !std::isfinite(stored.Origin)) return TRecordNumber::Origin;
    if (!std::isfinite(stored.Min)) return TRecordNumber::Min;
    if (!std::isfinite(stored.Max)) return TRecordNumber::Max;
    return TRecordNumber::None;
}

// Takes over format type and text for every kind, then only the members that kind uses; the others
// keep what they held. The record's PropDef is not assigned to the value: it serves only to look
// up the codes of a set, so the caller must link the definition itself.
void TPropValue::LoadFromRecord(const TPropValueRec& pvr) {
    setFormatType(pvr.FormatType);
    setTextValue(pvr.Text);
    switch (pvr.FormatType) {
    case 1:
    case 2:
    case 3: {
        const TStoredNumbers stored = StoredNumbersOf(pvr);
        setBu_Origin(stored.Origin);
        setBu_Min(stored.Min);
        setBu_Max(stored.Max);
        break;
    }
    case 4:
    case 8: setTextValue(pvr.Text); break;
    case 5: setEnumItem(pvr.EnumItem); break;
    // Any non-zero origin counts as true and is stored as 1.0.
    case 6: setAsBoolean(pvr.Origin != 0); break;
    case 7: AssignFromTemplate(pvr.SetText, pvr.PropDef); break;
    default: break;
    }
}

// Fills the record so that LoadFromRecord can rebuild the value from it; AssignFrom depends on
// this pair agreeing.
void TPropValue::SaveToRecord(TPropValueRec& pvr) {
    pvr.MUnit = PropValueUserUnit(this);
    pvr.PropDef = propDef();
    pvr.EnumItem = enumItem();
    pvr.FormatType = formatType();
    pvr.Text = textValue();
    pvr.Origin = bu_Origin();
    pvr.MinValue = bu_Min();
    pvr.MaxValue = bu_Max();
    // Deviations are the differences from the origin: stored numbers of 20, 19 and 22 give -1
    // below and 2 above.
    pvr.DeltaUpper = bu_Max() - bu_Origin();
    pvr.DeltaLower = bu_Min() - bu_Origin();
    // The numbers above are in basic units although MUnit names the user's unit. A scale of 1
    // makes recordToBasic keep them; with 0 they would be converted a second time.
    pvr.Scale = 1.0;
    pvr.SetText = format();
}

// Copies by way of a record, so the target keeps its own definition, owner and context. The codes
// of a set are looked up in the source's definition.
void TPropValue::AssignFrom(TPropValue* source) {
    TPropValueRec record;
    source->SaveToRecord(record);
    LoadFromRecord(record);
    tag = source->tag;
}

// The copy has no owner yet; attaching it to a property-having object is left to the caller.
TPropValue* TPropValue::CreateFrom(TPropValue* source) {
    auto* value = source->objectSystem().create<TPropValue>();
    value->setPropDef(source->propDef());
    value->setTextValue(source->textValue());
    value->setFormatType(source->formatType());
    value->setBu_Origin(source->bu_Origin());
    value->setBu_Min(source->bu_Min());
    value->setBu_Max(source->bu_Max());
    value->setContext(source->context());
    value->setEnumItem(source->enumItem());
    // Sub-values belong to one value each, so a set is not shared but built again from its text.
    if (source->formatType() == 7) value->AssignFromTemplate(source->format(), source->propDef());
    return value;
}

// Replaces all sub-values by those the text describes; an empty text leaves none. A definition
// passed in takes precedence over the value's own.
void TPropValue::AssignFromTemplate(const QString& templateText, TPropDef* inputPropDef) {
    TPropDef* definition = inputPropDef ? inputPropDef : propDef();
    const QStringList parts = splitSetText(templateText);
    // Works on a copy of the list, since deleting sub-values changes the list itself. The deleted
    // check skips one that has already gone along with another.
    std::vector<om::Object*> old = propSubValue().list().items();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        if (!(*it)->isDeleted()) (*it)->deleteObject();
    for (const QString& part : parts) {
        auto* sub = objectSystem().create<TPropSubValue>();
        // The owner is linked first, because AssignByTemplate falls back to the owner's definition
        // when it is given none.
        sub->setOwnerPropValue(this);
        sub->AssignByTemplate(part, definition);
    }
}

// ---- TPropSubValue ----

bool TPropSubValue::DeriveMember(om::Derivation& d) {
    // Gives equal sets equal texts whatever the order of their items: codes b, A and a become
    // "[A,b]". The object checksum relies on this.
    if (memberIs(d.member, u"canonical")) {
        QStringList codes;
        for (TPropDefEnumItem* enumItem : item()) {
            const QString code = enumItem->code();
            const bool known = std::any_of(codes.begin(), codes.end(), [&](const QString& c) {
                return c.compare(code, Qt::CaseInsensitive) == 0;
            });
            if (!known) codes << code;
        }
        std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        // Quoting comes after sorting, so the added quote marks have no influence on the order.
        for (QString& code : codes) code = canonicalCode(code);
        d.value = om::Value(u'[' + codes.join(u',') + u']');
        return true;
    }
    if (memberIs(d.member, u"format")) {
        // Unlike the canonical text, this one keeps the item order, repeated codes and unquoted
        // codes.
        QStringList codes;
        for (TPropDefEnumItem* enumItem : item()) {
            enumItem->itemValue();  // the text follows the item's value too
            codes << enumItem->code();
        }
        d.value = om::Value(u'[' + codes.join(u',') + u']');
        return true;
    }
    return TBusinessClassesRoot::DeriveMember(d);
}

void TPropSubValue::AssignByTemplate(const QString& templateText, TPropDef* propDef) {
    // The old items go first, so without a definition the set ends up empty. Codes the definition
    // does not know are passed over silently.
    item().Clear();
    TPropDef* definition = propDef ? propDef : (ownerPropValue() ? ownerPropValue()->propDef() : nullptr);
    if (!definition) return;
    for (const QString& code : setCodesOf(templateText))
        if (TPropDefEnumItem* found = definition->GetItemByCode(code)) item().Add(found);
}

// ---- TPropDef ----

bool TPropDef::DeriveMember(om::Derivation& d) {
    if (memberIs(d.member, u"asEnumSet")) {
        QString text;
        // Type 4 is the one PrepareDefaultRecord gives format type 7, a set. With items x and y
        // the text is "[x,y]"; other types give an empty text.
        if (propType() == 4) {
            QStringList codes;
            for (TPropDefEnumItem* enumItem : items()) codes << enumItem->code();
            text = u'[' + codes.join(u',') + u']';
        }
        d.value = om::Value(text);
        return true;
    }
    if (memberIs(d.member, u"visible")) {
        d.value = om::Value(IsPropDefVisibleByCategories(this));
        return true;
    }
    return TAbsTreeLeaf::DeriveMember(d);
}

void TPropDef::PrepareDelete() {
    TAbsTreeLeaf::PrepareDelete();
    PrepareDeleteHook(*this);
}

// Case does not count, which AssignByTemplate needs because its codes arrive in upper case. Among
// equal codes the first in item order is returned.
TPropDefEnumItem* TPropDef::GetItemByCode(const QString& code) {
    for (TPropDefEnumItem* enumItem : items())
        if (enumItem->code().compare(code, Qt::CaseInsensitive) == 0) return enumItem;
    return nullptr;
}

TPropDefEnumItem* TPropDef::GetItemByValue(const QString& itemValue) {
    for (TPropDefEnumItem* enumItem : items())
        if (enumItem->itemValue().compare(itemValue, Qt::CaseInsensitive) == 0) return enumItem;
    return nullptr;
}

// Resets the whole record for a new value of this definition, so nothing of an earlier use
// remains, apart from the format type when the property type is unknown.
void TPropDef::PrepareDefaultRecord(TPropValueRec& pvr) {
    TMeasurementEntity* entity = PropDefMeasurementEntity(this);
    pvr.MUnit = entity ? entity->userUnit() : nullptr;
    pvr.PropDef = this;
    pvr.EnumItem = nullptr;
    // Indexed by property type: 0 gives format 1, 1 gives 5, 2 gives 4, 3 gives 6, 4 gives 7 and 5
    // gives 8.
    static const qint32 defaultFormat[] = {1, 5, 4, 6, 7, 8};
    const qint32 kind = propType();
    // The range check guards the array; a type outside 0 to 5 leaves the caller's format type in
    // place.
    if (kind >= 0 && kind <= 5) pvr.FormatType = defaultFormat[kind];
    pvr.Text.clear();
    pvr.Origin = pvr.MinValue = pvr.MaxValue = pvr.DeltaUpper = pvr.DeltaLower = 0;
    // With a scale of 1 the numbers are taken as basic even though a unit is set. A caller that
    // enters numbers in MUnit must set the scale to 0 or to the unit's factor.
    pvr.Scale = 1.0;
    pvr.SetText.clear();
}

// Makes an independent copy of a definition in the target group: descriptions and enumeration
// items are duplicated, while the measurement entity is shared by reference.
TPropDef* TPropDef::CreateFrom(TPropDef* source, TPropDefGroup* targetGroup) {
    om::System& system = source->objectSystem();
    auto* copy = system.create<TPropDef>();
    copy->setPartOf(targetGroup);
    QString name = source->name();
    // The copy already sits in the group, so it is left out of the comparison. Without a group
    // every name is free.
    const auto taken = [&](const QString& candidate) {
        if (!targetGroup) return false;
        for (TAbsTreeElement* part : targetGroup->parts())
            if (part != copy && part->isA(u"PropDef") && part->name().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The suffix is added once per clash: if "Size" and "Size (копия)" are both taken, the result
    // is "Size (копия) (копия)", with the word in the user's language.
    const QString suffix = u' ' + TranslateModelText(*copy, QStringLiteral("(копия)"));
    while (taken(name)) name += suffix;
    copy->setName(name);
    const auto copyDescription = [&](TBusinessClassesRoot* from, TBusinessClassesRoot* to) {
        if (TDescription* description = from->description()) {
            // A description of its own keeps a later edit of the copy from changing the source's
            // text.
            auto* duplicate = system.create<TDescription>();
            duplicate->setStrings(description->strings());
            to->setDescription(duplicate);
        }
    };
    copyDescription(source, copy);
    copy->setPropType(source->propType());
    copy->setCode(source->code());
    copy->setOptions(source->options());
    copy->setMEntityReference(source->MEntityReference());
    for (TPropDefEnumItem* enumItem : source->items()) {
        auto* duplicate = copy->items().AddNew();
        duplicate->setItemValue(enumItem->itemValue());
        duplicate->setCode(enumItem->code());
        copyDescription(enumItem, duplicate);
    }
    return copy;
}

// ---- TPropHavingObject ----

TPropValue* TPropHavingObject::EnsurePropValue(TPropDef* propDef, TContext* context, const TPropValueRec& pvr) {
    // An existing value for this definition and context is reused and overwritten, which avoids a
    // second one for the same pair. Only when none is found is a new one created and linked.
    TPropValue* value = FindPropValueByContext(this, propDef, context);
    if (!value) {
        value = objectSystem().create<TPropValue>();
        value->setPropHavingObject(this);
        value->setPropDef(propDef);
    }
    value->setContext(context);
    TPropValueRec copy = pvr;
    // The record's definition is replaced in a local copy, so set codes are looked up in the
    // definition asked for and the caller's record stays as it was.
    copy.PropDef = propDef;
    value->LoadFromRecord(copy);
    return value;
}

bool TPropHavingObject::HasPropValue(TPropDef* propDef, TContext* context) {
    return FindPropValueByContext(this, propDef, context) != nullptr;
}

namespace {

// A value with its definition, the link read once: a read while the list is derived is also a subscription.
using TValueWithDef = std::pair<TPropValue*, TPropDef*>;

std::vector<TPropValue*> valuesByDefinitionName(const std::vector<TValueWithDef>& values) {
    // Each definition's name is read once, not at every comparison.
    std::vector<std::pair<QString, TPropValue*>> named;
    named.reserve(values.size());
    for (const auto& [value, propDef] : values) named.emplace_back(propDef ? propDef->name() : QString(), value);
    // The stable sort keeps values of equal name in their list order. The comparison is
    // case-sensitive, and values without a definition come first because their name is empty.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TPropValue*> result;
    result.reserve(named.size());
    for (const auto& entry : named) result.push_back(entry.second);
    return result;
}

// The member must be a list of property values, as the elements are cast unchecked.
std::vector<TValueWithDef> valuesOfList(om::Object& object, const char16_t* member) {
    std::vector<TValueWithDef> values;
    for (om::Object* value : object.list(member)) {
        auto* propValue = static_cast<TPropValue*>(value);
        values.emplace_back(propValue, propValue->propDef());
    }
    return values;
}

// The designation domain's stored identifier (its derived `isDesignation` compares with it).
constexpr char16_t kDesignationDomainID[] = u"V6F7EA94BE08055419B20000420C60FC3";

// Which values' definitions belong to the designation domain, read as the derived `propDefDomain` and
// `isDesignation` define it (the domain stored on the topmost property group above the definition; none when a step
// up is not a property group) but from the stored links themselves, each group's answer found once: listing a
// thousand values for the first time would otherwise evaluate two expressions for each definition.
class TDesignationValues {
public:
    // The answer is remembered per direct parent, so definitions in the same group climb the tree
    // once. Nothing refreshes it, so an instance is to be used for one listing and then dropped.
    bool contains(TPropDef* propDef) {
        TAbsTreeNode* partOf = propDef ? propDef->partOf() : nullptr;
        for (const auto& [group, designation] : groups_)
            if (group == partOf) return designation;
        // A parent that is not a property group casts to null and counts as not in the domain.
        const bool designation = groupIsDesignation(ModelCast<TPropDefGroup>(partOf));
        groups_.emplace_back(partOf, designation);
        return designation;
    }

private:
    static bool groupIsDesignation(TPropDefGroup* group) {
        while (group) {
            TAbsTreeNode* above = group->partOf();
            if (!above) {
                // Only the topmost group is asked for its domain; one stored on a lower group has
                // no effect.
                TPropDefDomain* domain = group->propDefDomainNative();
                return domain && domain->objectID() == QStringView(kDesignationDomainID);
            }
            group = ModelCast<TPropDefGroup>(above);
        }
        return false;
    }
    std::vector<std::pair<TAbsTreeNode*, bool>> groups_;  // the groups met, few in a catalog
};

}  // namespace

bool TPropHavingObject::DeriveMember(om::Derivation& d) {
    // The designation its pattern (dp) builds: a coating assignment's member is named by it.
    if (memberIs(d.member, u"designation")) {
        d.value = om::Value(ModelServicesOf(*this).Designations().BuildDesignation(*this, 1));
        return true;
    }
    if (!memberIs(d.member, u"coPropValues")) return TSelectedAbleObject::DeriveMember(d);
    // The user's order: "A" for one list by definition name, else characters 2-4 name the groups in turn
    // (I inherited, O own, D designation) and a "+" in character 5 puts designation values in pattern order.
    QString order = QStringLiteral("AIOD+");
    bool viewInherited = false;
    if (TConfigKey* key = customOrdering()) {
        // A configured key replaces both defaults, the order and whether inherited values are
        // shown.
        order = key->data();
        viewInherited = key->coViewInherited();
    }
    // Inherited values depend on the place in the tree, so the list has to be derived again when
    // the element gets another parent.
    if (isA(u"AbsTreeElement")) d.subscribe(u"partOf");
    std::vector<TPropValue*> result;
    const auto append = [&](const std::vector<TPropValue*>& values) { result.insert(result.end(), values.begin(), values.end()); };
    auto* instance = ModelCast<TSortamentEx>(this);
    // An instance's own values split into its designation values and the others, once for both groups.
    std::optional<std::pair<std::vector<TValueWithDef>, std::vector<TValueWithDef>>> split;
    const auto ownSplit = [&]() -> auto& {
        if (!split) {
            split.emplace();
            TDesignationValues designation;
            // Only an instance has designation values. For every other object all values land in
            // the second list, so the O group shows them all.
            for (TPropValue* value : propValue()) {
                TPropDef* propDef = value->propDef();
                (instance && designation.contains(propDef) ? split->first : split->second).emplace_back(value, propDef);
            }
        }
        return *split;
    };
    // The default order starts with "A", so its remaining characters are not read and one list
    // sorted by name results.
    if (order.startsWith(u'A')) {
        append(valuesByDefinitionName(valuesOfList(*this, viewInherited ? u"inhPropValue" : u"propValue")));
    } else {
        // Another first character selects grouping: "XOD+" lists own values by name, then
        // designation values in pattern order. Unknown letters are skipped, and an empty order
        // lists nothing.
        for (qsizetype i = 1; i <= 3 && i < order.size(); ++i) {
            const QChar group = order[i];
            if (group == u'I') {
                if (viewInherited) append(valuesByDefinitionName(valuesOfList(*this, u"onlyInhPropValue")));
            } else if (group == u'O') {
                append(valuesByDefinitionName(ownSplit().second));
            } else if (group == u'D' && instance) {
                if (order.size() > 4 && order[4] == u'+') {
                    // The pattern is reached through the material link and its document; if a step
                    // is missing there are no fields and the group stays empty.
                    TSortamentMaterial* link = instance->sortamentMaterial();
                    TGOST_TU* document = link ? link->gost_TU() : nullptr;
                    TDesignationPattern* pattern = document ? document->designationPattern() : nullptr;
                    std::vector<TFieldDef*> fields;
                    if (pattern)
                        for (TFieldDef* field : pattern->fieldDef())
                            if (field->fieldType() != 4 && field->propDef()) fields.push_back(field);
                    // Fields follow their nativeNumb, and those with equal numbers keep the
                    // pattern's list order.
                    std::stable_sort(fields.begin(), fields.end(), [](TFieldDef* a, TFieldDef* b) {
                        return a->nativeNumb() < b->nativeNumb();
                    });
                    // The fields drive this listing: a value appears through the field naming its
                    // definition, and a field without a value is skipped.
                    for (TFieldDef* field : fields)
                        if (TPropValue* value = FindPropValue(this, field->propDef(), QString())) result.push_back(value);
                } else {
                    append(valuesByDefinitionName(ownSplit().first));
                }
            }
        }
    }
    d.list.assign(result.begin(), result.end());
    return true;
}

// ---- measurement ----

double TMeasurementUnit::ToBasicUnit(double value) {
    // When the service reports that it could not convert, the input number comes back unchanged.
    // Callers cannot tell this from a conversion that changes nothing.
    double result = value;
    return ModelServicesOf(*this).Units().ToBasicUnit(*this, value, result) ? result : value;
}

double TMeasurementUnit::FromBasicUnit(double value) {
    double result = value;
    return ModelServicesOf(*this).Units().FromBasicUnit(*this, value, result) ? result : value;
}

// Goes by way of the basic unit: with the metre as basic, 5 cm becomes 0.05 and then 50 in mm.
// Without a target the basic number is returned. Nothing here tests that the units fit together;
// compatible() does that.
double TMeasurementUnit::ToUnit(TMeasurementUnit* unit, double value) {
    const double basic = ToBasicUnit(value);
    return unit ? unit->FromBasicUnit(basic) : basic;
}

namespace {
// Climbs to the entity without a parent; a null entity gives null.
TMeasurementEntity* rootEntityOf(TMeasurementEntity* entity) {
    while (entity && entity->partOf()) entity = entity->partOf();
    return entity;
}

// The units of an entity: those of its top entity.
std::vector<TMeasurementUnit*> unitsOfEntity(TMeasurementEntity* entity) {
    // The entity must not be null, since the root found is dereferenced at once.
    std::vector<TMeasurementUnit*> units;
    for (TMeasurementUnit* unit : rootEntityOf(entity)->unitsNative()) units.push_back(unit);
    return units;
}
}  // namespace

// Takes either an entity or a unit, the latter standing for its entity. Two are compatible when
// they share the top entity; a unit without an entity is compatible with nothing.
bool TMeasurementUnit::compatible(TMeasurementElement* element) {
    TMeasurementEntity* entity = ModelCast<TMeasurementEntity>(element);
    if (!entity)
        if (auto* unit = ModelCast<TMeasurementUnit>(element)) entity = unit->partOf();
    TMeasurementEntity* own = partOf();
    return entity && own && rootEntityOf(entity) == rootEntityOf(own);
}

bool TMeasurementEntity::DeriveMember(om::Derivation& d) {
    if (memberIs(d.member, u"userUnit")) {
        // An empty identifier selects the basic unit. One that matches no unit of the top entity
        // gives none, and valueToDisplay then shows the basic number when it gets no unit.
        const QString id = userUnitID();
        TMeasurementUnit* found = nullptr;
        for (TMeasurementUnit* unit : unitsOfEntity(this))
            if (id.isEmpty() ? unit->isBasic() : unit->ID() == id) {
                found = unit;
                break;
            }
        d.value = om::Value(static_cast<om::Object*>(found));
        return true;
    }
    return TMeasurementElement::DeriveMember(d);
}

}  // namespace materials
