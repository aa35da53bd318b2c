// Behaviour of sortaments, typo-sizes, sortament instances, shapes, designation patterns, field definitions and
// the codification tables and attributes.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"

#include <algorithm>

namespace materials {

namespace {

// The localizer of the object's services, as the field names take it.
std::function<QString(const QString&)> translateIn(om::Object& object) {
    return [&object](const QString& text) { return TranslateModelText(object, text); };
}

bool sortMemberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// Holds the untranslated text, built once at first use; callers pass it through TranslateModelText
// themselves.
const QString& notSetUpText() {
    static const QString text = QStringLiteral("Не настроен шаблон обозначения!");
    return text;
}

// The fields of a pattern but the fraction line, in their native order.
std::vector<TFieldDef*> nativeOrderedFields(TDesignationPattern* pattern) {
    std::vector<TFieldDef*> fields;
    if (!pattern) return fields;
    for (TFieldDef* field : pattern->fieldDef())
        if (field->fieldType() != 4) fields.push_back(field);
    // The stable sort keeps fields with equal native numbers in the pattern's order, so the key
    // GetItemKey builds from them does not vary between calls.
    std::stable_sort(fields.begin(), fields.end(), [](TFieldDef* a, TFieldDef* b) { return a->nativeNumb() < b->nativeNumb(); });
    return fields;
}

}  // namespace

// ---- TSortament ----

void TSortament::CompleteCreate() {
    TAbsTreeLeaf::CompleteCreate();
    om::System& system = objectSystem();
    CreateAuxiliaryPattern(this);
    const QString notSetUp = TranslateModelText(system, notSetUpText());
    // A sortament without typo-sizes gets one whose hidden value and item value both show the "not
    // set up" text. Existing typo-sizes are left alone.
    if (typoSizeValue().Count() == 0) {
        auto* size = system.create<TTypoSizeValue>();
        size->setSortament(this);
        TPropValue* hidden = CreateHiddenPropValue(size);
        hidden->setTextValue(notSetUp);
        size->setItemValue(notSetUp);
    }
    // The hidden table holds the codes of the sortament's typo-sizes under the typo-size topic's first attribute.
    // A table cannot be stored without its attribute: a catalog without that topic gets no table.
    TCodificationAttribute* attribute = nullptr;
    for (om::Object* topic : system.allInstances(*system.typeSystem().classInfo(u"CodificationTopic"))) {
        auto* codificationTopic = static_cast<TCodificationTopic*>(topic);
        // Only the first topic of type 2 counts. The break ends the search even when that topic
        // has no attributes, and then no table is made.
        if (codificationTopic->topic() != 2) continue;
        TCodificationAttributeList attributes = codificationTopic->attributes();
        if (attributes.Count() > 0) attribute = attributes[0];
        break;
    }
    if (!attribute) return;
    auto* table = system.create<TCodificationTable>();
    table->setTableOwner(this);
    table->setStatus(1);
    table->setAttribute(attribute);
    table->setCodeSize(defaultCodeSize());
}

bool TSortament::DeriveMember(om::Derivation& d) {
    if (sortMemberIs(d.member, u"nilCode")) {
        d.value = om::Value(QString(std::max(0, codeSize()), u'?'));
        return true;
    }
    return TAbsTreeLeaf::DeriveMember(d);
}

TTypoSizeValue* TSortament::GetTypoSizeValueByItemValue(const QString& itemValue) {
    // Case is ignored, so of two sizes that differ only in case the first is returned. Null when
    // none matches.
    for (TTypoSizeValue* size : typoSizeValue())
        if (size->itemValue().compare(itemValue, Qt::CaseInsensitive) == 0) return size;
    return nullptr;
}

// A sortament is prepared once its pattern has a field for a property other than the hidden one.
// Until then typo-sizes sort by their text, afterwards by their numbers; GetItemKey and the
// itemOrder derivation both choose by this answer.
bool TSortament::IsNotPrepared() {
    TDesignationPattern* pattern = designationPattern();
    if (!pattern) return true;
    for (TFieldDef* field : pattern->fieldDef())
        if (TPropDef* propDef = field->propDef(); propDef && propDef->objectID() != QString::fromUtf16(kHiddenPropDefObjectID))
            return false;
    return true;
}

// ---- TTypoSizeValue ----

QString TTypoSizeValue::GetItemKey() {
    TSortament* owner = sortament();
    if (!owner || owner->IsNotPrepared()) {
        try {
            // Without usable size fields the key comes from the text alone. A text that raises an
            // object model error gives an empty key instead of failing the caller.
            return TextSortKey(itemValue()).left(80);
        } catch (const om::Error&) {
            return QString();
        }
    }
    QString key;
    // The key is one number segment for each numeric field, in native order, followed by the item
    // value. Numbers 20 and 6000 give NumberSortKey(20), NumberSortKey(6000) and then the text,
    // which tells sizes with equal numbers apart.
    for (TFieldDef* field : nativeOrderedFields(owner->designationPattern())) {
        TPropDef* propDef = field->propDef();
        if (!propDef || propDef->propType() != 0) continue;
        // A size without a value for the field counts as 0 and still adds a segment. Skipping it
        // would shift the later numbers and compare them with the wrong field.
        double number = 0;
        if (TPropValue* value = FindPropValue(this, propDef, QString())) {
            number = value->bu_Origin();
            // The stored number is in the basic unit and is converted to the field's own unit;
            // without a unit it is used as stored.
            if (TMeasurementUnit* unit = field->measurementUnit()) number = unit->FromBasicUnit(number);
        }
        key += NumberSortKey(number);
    }
    key += itemValue();
    // The cut to 80 characters takes from the end, so the text goes before the numbers do.
    return key.left(80);
}

bool TTypoSizeValue::DeriveMember(om::Derivation& d) {
    if (sortMemberIs(d.member, u"itemOrder")) {
        TSortament* owner = sortament();
        QString order;
        // Makes the same choice as GetItemKey, but the text order is not cut to 80 characters. The
        // prepared case reads the itemKey member instead of building the key again.
        if (!owner || owner->IsNotPrepared()) {
            try {
                order = TextSortKey(itemValue());
            } catch (const om::Error&) {
                order.clear();
            }
        } else {
            order = itemKey();
        }
        d.value = om::Value(order);
        return true;
    }
    return TPropHavingObject::DeriveMember(d);
}

// ---- TSortamentEx ----

void TSortamentEx::CompleteCreate() {
    TNameAbleObject::CompleteCreate();
    QueueFollowUp(TFollowUpList::Applicability, *this);
}

void TSortamentEx::PrepareDelete() {
    TNameAbleObject::PrepareDelete();
    TSortamentMaterial* link = sortamentMaterial();
    // The hook runs only while the instance still has a live link. When the link is already
    // deleted, or was never set, only the base step is done.
    if (link && !link->isDeleted()) PrepareDeleteHook(*this);
}

bool TSortamentEx::DeriveMember(om::Derivation& d) {
    if (sortMemberIs(d.member, u"derivedName")) {
        // Name and order both come from the designation services of the object's own model, so
        // services installed there decide the result.
        d.value = om::Value(ModelServicesOf(*this).Designations().BuildDesignation(*this, 1));
        return true;
    }
    if (sortMemberIs(d.member, u"derivedOrder")) {
        d.value = om::Value(ModelServicesOf(*this).Designations().SortamentExOrder(*this));
        return true;
    }
    return TNameAbleObject::DeriveMember(d);
}

QByteArray DesignationServices::SortamentExOrder(om::Object& object) {
    // The instances sort by name; a pattern that orders by status puts the status digits in front.
    auto* instance = ModelCast<TSortamentEx>(&object);
    // An object of another class gives empty bytes rather than an error.
    if (!instance) return QByteArray();
    TSortamentMaterial* link = instance->sortamentMaterial();
    // A missing link, document or pattern is passed on as null, and the order is then the plain
    // name.
    TGOST_TU* document = link ? link->gost_TU() : nullptr;
    TDesignationPattern* pattern = document ? document->designationPattern() : nullptr;
    QString order = instance->name();
    // With options 1 and the name "A5" the order becomes "1A5", so instances group by these digits
    // first and by name within them.
    if (pattern && pattern->orderingUseStatus()) order = QString::number(instance->options()) + order;
    return order.toUtf8();
}

// Keeps one value for each property definition: an existing value is changed to the new item, and
// only a missing one is created. The item must not be null, since it is read at once.
TPropValue* TSortamentEx::AddEnumPropValue(TPropDefEnumItem* item) {
    TPropDef* propDef = item->propDef();
    TPropValue* value = FindPropValue(this, propDef, QString());
    if (!value) {
        value = objectSystem().create<TPropValue>();
        value->setPropDef(propDef);
    }
    value->setEnumItem(item);
    value->setFormatType(5);
    value->setTextValue(item->itemValue());
    // The value joins the instance last, when its definition, item, format and text are already
    // set.
    value->setPropHavingObject(this);
    return value;
}

// Null means either that the instance has no value for the property or that its value has no enum
// item.
TPropDefEnumItem* TSortamentEx::GetEnumPropValue(TPropDef* propDef) {
    TPropValue* value = FindPropValue(this, propDef, QString());
    return value ? value->enumItem() : nullptr;
}

void TSortamentEx::DeleteEnumPropValue(TPropDef* propDef) {
    // Does nothing when the instance has no value for the property.
    if (TPropValue* value = FindPropValue(this, propDef, QString())) value->deleteObject();
}

// ---- TShape ----

void TShape::PrepareDelete() {
    TSortamentMember::PrepareDelete();
    PrepareDeleteHook(*this);
}

// ---- TDesignationPattern ----

void TDesignationPattern::CompleteCreate() {
    TSelectedAbleObject::CompleteCreate();
    setDeleteLeadingPrefix(true);
    setHideEmptySizes(true);
    // A new pattern starts with one field that shows the "not set up" text.
    // TFieldDef::CompleteCreate gives a field type 3 and an empty expression, so the text has to
    // be set after the field is created.
    auto* field = objectSystem().create<TFieldDef>();
    field->setDesignationPattern(this);
    field->setAlignment(0);
    field->setBasedOn(nullptr);
    field->setNumb(0);
    field->setNativeNumb(0);
    field->setExpression(TranslateModelText(*this, notSetUpText()));
}

bool TDesignationPattern::DeriveMember(om::Derivation& d) {
    // The numbers are the ones FieldDefAttributeType returns, so a change to one table needs the
    // same change in the other.
    static const std::pair<const char16_t*, qint32> contentMembers[] = {
        {u"hasMatName", 1}, {u"hasSortamentName", 2}, {u"hasTypoSizeValue", 3}, {u"hasGostMatName", 4},
        {u"hasGostSortName", 5}, {u"hasGostTUName", 6}, {u"hasSortamentExCode", 7}, {u"hasShapeName", 8}};
    for (const auto& [name, attributeType] : contentMembers)
        if (sortMemberIs(d.member, name)) {
            bool has = false;
            // Only fields of type 0 count. One with the expression "code" has attribute type 7 and
            // makes hasSortamentExCode true; a pattern without fields answers false.
            for (TFieldDef* field : fieldDef())
                if (field->fieldType() == 0 && field->attributeType() == attributeType) has = true;
            d.value = om::Value(has);
            return true;
        }
    return TSelectedAbleObject::DeriveMember(d);
}

// ---- TFieldDef ----

qint32 FieldDefAttributeType(TFieldDef* field) {
    TDesignationPattern* pattern = field->designationPattern();
    // In a pattern owned by a report template the expression is not looked at, and 255 stands for
    // "none of the known attributes".
    if (pattern && pattern->owner() && pattern->owner()->isA(u"ReportTemplate")) return 255;
    // The whole expression must match, ignoring case. Two expressions give 2, because a
    // sortament's name can be reached directly or through the link.
    static const std::pair<const char16_t*, qint32> kinds[] = {
        {u"sortamentMaterial.material.name", 1},
        {u"sortamentMaterial.sortament.name", 2},
        {u"sortament.name", 2},
        {u"typoSizeValue.itemValue", 3},
        {u"sortamentMaterial.material.gost_MAT.gost.name", 4},
        {u"sortamentMaterial.sortament.gost_SORT.gost.name", 5},
        {u"sortamentMaterial.gost_TU.gost.name", 6},
        {u"code", 7},
        {u"sortamentMaterial.sortament.shape.name", 8}};
    const QString expression = field->expression();
    for (const auto& [text, kind] : kinds)
        if (expression.compare(QStringView(text), Qt::CaseInsensitive) == 0) return kind;
    return 255;
}

void ParseSpecialSymbolExpression(const QString& expression, QString& fontName, quint8& code) {
    // "font:code"; a code that is not a number from 0 to 255 stands for "?".
    const qsizetype colon = expression.indexOf(u':');
    // Without a colon the font is empty and the whole text is read as the code, because mid then
    // starts at 0. "Symbol:65" gives "Symbol" and 65, "65" gives an empty font and 65, and
    // "Symbol:300" gives code 63.
    fontName = colon >= 0 ? expression.left(colon) : QString();
    bool ok = false;
    const int number = expression.mid(colon + 1, 255).trimmed().toInt(&ok);
    code = ok && number >= 0 && number <= 255 ? quint8(number) : quint8(63);
}

QString FieldDefShortName(TFieldDef* field, const std::function<QString(const QString&)>& translate) {
    switch (field->fieldType()) {
    case 0: {
        static const char16_t* const names[] = {u"Материал", u"Сортамент", u"Типоразмер", u"Документ на материал",
                                                u"Документ на сортамент", u"Документ на ТУ", u"Код", u"Форма"};
        const qint32 kind = FieldDefAttributeType(field);
        // The range test keeps 255 from indexing the table. Kinds start at 1, so kind 3 takes
        // names[2].
        return kind >= 1 && kind <= 8 ? translate(QString::fromUtf16(names[kind - 1])) : QString();
    }
    case 1: return translate(field->propDef() ? field->propDef()->name() : QString());
    case 2: {
        QString font;
        quint8 code = 0;
        ParseSpecialSymbolExpression(field->expression(), font, code);
        // The font and code are filled in before translating, so the translator receives the
        // finished text.
        return translate(QStringLiteral("Спецсимвол (%1)#%2").arg(font).arg(code));
    }
    case 3: return translate(field->expression());
    case 5: return translate(QStringLiteral("Вспомогательное"));
    // The fraction line, type 4, and unknown types have no name.
    default: return QString();
    }
}

QString FieldDefFullName(TFieldDef* field, const std::function<QString(const QString&)>& translate) {
    // Only a field with a property gets a longer name, the property's name and then its group, as
    // in "Width. Sizes". A property without a group leaves the part after the dot empty. Other
    // fields fall back to the short name.
    if (field->fieldType() == 1 && field->propDef()) {
        TAbsTreeNode* group = field->propDef()->partOf();
        return QStringLiteral("%1. %2").arg(field->propDef()->name(), group ? group->name() : QString());
    }
    return FieldDefShortName(field, translate);
}

void TFieldDef::CompleteCreate() {
    TBusinessClassesRoot::CompleteCreate();
    // Type 3 is plain text, whose expression is shown as it stands, so a new field starts as an
    // empty text.
    setFieldType(3);
    setExpression(QString());
}

void TFieldDef::PrepareDelete() {
    TBusinessClassesRoot::PrepareDelete();
    PrepareDeleteHook(*this);
}

bool TFieldDef::DeriveMember(om::Derivation& d) {
    if (sortMemberIs(d.member, u"attributeType")) {
        d.value = om::Value(FieldDefAttributeType(this));
    } else if (sortMemberIs(d.member, u"shortName")) {
        d.value = om::Value(FieldDefShortName(this, translateIn(*this)));
    } else if (sortMemberIs(d.member, u"fullName")) {
        d.value = om::Value(FieldDefFullName(this, translateIn(*this)));
    } else {
        // Members not handled here go to the base class, whose answer tells whether the member was
        // derived at all.
        return TBusinessClassesRoot::DeriveMember(d);
    }
    return true;
}

// The copy is made in the source's object system and refers to the same property and unit. The
// pattern, the field it is based on and both order numbers are not copied, so the caller has to
// place the new field.
TFieldDef* TFieldDef::CreateFrom(TFieldDef* source) {
    auto* field = source->objectSystem().create<TFieldDef>();
    field->setAlignment(source->alignment());
    field->setExpression(source->expression());
    // Set after creation, because CompleteCreate has already given the copy type 3.
    field->setFieldType(source->fieldType());
    field->setOptions(source->options());
    field->setPrefix(source->prefix());
    field->setPropDef(source->propDef());
    field->setMeasurementUnit(source->measurementUnit());
    return field;
}

// ---- codification ----

bool TCodificationTable::DeriveMember(om::Derivation& d) {
    if (sortMemberIs(d.member, u"nilCode")) {
        // Follows the same rule as the nilCode of a sortament, so a table and a sortament with
        // equal code sizes have equal empty codes.
        d.value = om::Value(QString(std::max(0, codeSize()), u'?'));
        return true;
    }
    return TCodificationNamedObject::DeriveMember(d);
}

void TCodificationAttribute::CompleteCreate() {
    TCodificationNamedObject::CompleteCreate();
    // A new attribute starts with one item whose value is the empty text, added after the base
    // class has finished its own creation step.
    items().AddNew()->setItemValue(QString());
}

}  // namespace materials
