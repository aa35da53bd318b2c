// Designation texts: fields, sequences, the four modes, sort keys, schema texts and captions of fields.

#include "materials/properties/Designations.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/ModelServicesBinding.h"
#include "materials/model/PropValueText.h"
#include "materials/services/UserConfig.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace materials {

namespace {

// Both the registration below and TranslateDesignationText look texts up under this section, so
// the two must keep using the same name.
const char* const kDesignationsSection = "Designations";

const TResourceString rsDesignationNotFormed{"Обозначение не сформировано"};
const TResourceString rsAuxiliaryProperty{"Вспомогательное"};
const TResourceString rsPatternNotSetUp{"Не настроен шаблон обозначения!"};
const TResourceStringRegistration designationTexts{
    kDesignationsSection, {&rsDesignationNotFormed, &rsAuxiliaryProperty, &rsPatternNotSetUp}};

// The texts taken when an object space becomes active; the resource texts until then.
struct TPreparedTexts {
    // An empty member means the text was not prepared yet; the getters then translate the resource
    // text on each call.
    QString NotFormed;
    QString Auxiliary;
    QString NotSetUp;
};

// One instance serves the whole program, so preparing the texts for a newly active object space
// replaces those of the previous one.
TPreparedTexts& preparedTexts() {
    static TPreparedTexts texts;
    return texts;
}

// Blanks and control characters at both ends go, as designations have always been trimmed.
QString trimBlanks(const QString& text) {
    // Only codes up to 32 are cut, so a non-breaking space (code 160) stays, which
    // QString::trimmed() would remove. For "  M8 " begin stops at 2 and end at 4, and mid(2, 2)
    // gives "M8".
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ') ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ') --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Shared by the four sequence getters and the sort key, which pass the derived list to read as a
// member pointer. A missing pattern gives an empty vector, and an error halfway drops the fields
// already read, so callers get a whole sequence or none.
template <class List> std::vector<TFieldDef*> fieldsOf(TDesignationPattern* pattern, List (TDesignationPattern::*list)()) {
    std::vector<TFieldDef*> fields;
    if (!pattern) return fields;
    try {
        for (TFieldDef* field : (pattern->*list)()) fields.push_back(field);
    } catch (const om::Error&) {
        fields.clear();  // a system without the expression interpreter derives no sequences
    }
    return fields;
}

// The mask texts of the system configuration, in list order.
QStringList designationMasks(om::System& system) {
    // The object space's own mask list is taken only when that space belongs to this very system;
    // otherwise the masks are read from the configuration objects below.
    if (TObjectSpace* space = GetObjectSpace(&system); space && space->GetSystem() == &system)
        return space->GetDesignationPatternMasks();
    QStringList masks;
    const om::ClassInfo* configs = system.typeSystem().classInfo(u"UserConfig");
    for (om::Object* config : system.allInstances(*configs)) {
        if (config->get(u"ID").toString() != QString::fromLatin1(kSysConfigId)) continue;
        if (om::Object* key = FindUserConfigKey(config, QStringLiteral("designationPatternMasks")))
            for (om::Object* part : key->list(u"parts").items()) masks << part->get(u"id").toString();
        // The first configuration with the system identifier decides, even when it has no mask
        // key; later ones are not looked at.
        break;
    }
    return masks;
}

// Reading the link may raise a model error; the null returned then leaves both pattern flags of
// the plan false.
TDesignationPattern* patternOfField(TFieldDef* field) {
    try {
        return field->designationPattern();
    } catch (const om::Error&) {
        return nullptr;
    }
}

// What a designation reads of one field, read once: the fields of a pattern stay as they are while its
// designations are built, only the designated objects differ.
struct TFieldPlan {
    // No case of fieldText matches -1, so a default plan yields an empty text; GetFieldText relies
    // on this for a missing field.
    int Type = -1;
    int Order = 0;  // numb in sort-key mode, nativeNumb otherwise
    QString Expression;
    TPropDef* Prop = nullptr;
    QString PropId;
    bool PropNumeric = false;
    QString Prefix;
    QChar Separator = u',';
    TMeasurementUnit* Unit = nullptr;
    bool Masked = false;
    bool DeleteLeadingPrefix = false;
    bool HideEmptySizes = false;
};

// Copies what the field's type needs, so that fieldText works from the plan without going back to
// the field. A new setting that affects the text has to be added here and in TFieldPlan, or the
// text builders won't see it.
TFieldPlan planOf(TFieldDef* field, int mode) {
    TFieldPlan plan;
    plan.Type = field->fieldType();
    plan.Order = mode == dmSortKey ? field->numb() : field->nativeNumb();
    plan.Prefix = field->prefix();
    switch (plan.Type) {
    case 0:
        plan.Expression = field->expression();
        plan.Masked = field->masked();
        break;
    case 1:
    case 5:
        plan.Prop = field->propDef();
        // The identifier is kept beside the pointer because ownValueOf also accepts a different
        // definition object that carries the same identifier.
        plan.PropId = plan.Prop ? plan.Prop->objectID() : QString();
        plan.PropNumeric = plan.Prop && plan.Prop->propType() == 0;
        plan.Separator = field->decimalSeparatorPoint() ? u'.' : u',';
        plan.Unit = field->measurementUnit();
        break;
    default:
        plan.Expression = field->expression();
        break;
    }
    // The two flags belong to the pattern but are copied into each plan, so a sequence can be
    // built from plans alone.
    if (TDesignationPattern* pattern = patternOfField(field)) {
        plan.DeleteLeadingPrefix = pattern->deleteLeadingPrefix();
        plan.HideEmptySizes = pattern->hideEmptySizes();
    }
    return plan;
}

// The plans of a sequence, in the order of the mode (stable: equal numbers keep the list's order).
std::vector<TFieldPlan> plansOf(const std::vector<TFieldDef*>& fields, int mode) {
    std::vector<TFieldPlan> plans;
    plans.reserve(fields.size());
    for (TFieldDef* field : fields) plans.push_back(planOf(field, mode));
    // Orders 2, 1, 2 become 1, 2, 2, with the two fields numbered 2 staying in the order the list
    // gave them.
    std::stable_sort(plans.begin(), plans.end(), [](const TFieldPlan& a, const TFieldPlan& b) { return a.Order < b.Order; });
    return plans;
}

// Evaluates the field's expression with the designated object as its context and returns the
// result as trimmed text. No interpreter or a failing expression gives an empty text, which makes
// sequenceText leave the field out together with its prefix.
QString attributeFieldText(om::Object* object, const TFieldPlan& field) {
    om::ocl::Interpreter* ocl = om::ocl::InterpreterOf(object->objectSystem());
    if (!ocl) return QString();
    QString text;
    try {
        text = om::ocl::ValueAsText(*ocl, ocl->evaluate(field.Expression, om::ocl::RuntimeModel::value(object)));
    } catch (const std::exception&) {
        return QString();  // a field that cannot be evaluated shows nothing
    }
    // Masks are cut out wherever they occur, one after another, so a later mask sees what the
    // earlier ones left. With the mask "abc", "ABC 8732" becomes " 8732", and the trimming that
    // follows removes the leftover blank; it has to come after the masks.
    if (!text.isEmpty() && field.Masked)
        for (const QString& mask : designationMasks(object->objectSystem()))
            if (!mask.isEmpty()) text.remove(mask, Qt::CaseInsensitive);
    return trimBlanks(text);
}

// Whether the value shows in designations. A number 0 or a range 0-0 of a typo-size or coating member hides
// itself first when the pattern hides empty sizes (the value keeps that mark).
bool visibleAtDesignation(om::Object* object, const TFieldPlan& field, TPropValue* value) {
    const bool visible = value->visibleAtDesignation();
    if (!visible || !field.HideEmptySizes || !field.PropNumeric) return visible;
    // Objects of other classes keep their zero sizes visible, whatever the pattern's flag says.
    if (!dynamic_cast<TTypoSizeValue*>(object) && !dynamic_cast<TAssemblyMember*>(object)) return visible;
    const qint32 format = value->formatType();
    // Both ends of a range must be 0: a range 0-5 stays visible. Other formats never count as
    // empty.
    const bool empty = (format == 1 && value->bu_Origin() == 0) ||
                       (format == 2 && value->bu_Min() == 0 && value->bu_Max() == 0);
    if (!empty) return true;
    // Building a text thus writes to the model. Once the mark is set, later calls return at the
    // first test without looking at the number again.
    value->setVisibleAtDesignation(false);
    return false;
}

// The object's own value of the property: the first of its values whose definition has the property's
// identifier. The identifier is compared as a value, in code; it never becomes part of an expression.
TPropValue* ownValueOf(om::Object* object, const TFieldPlan& field) {
    // Callers must make sure field.Prop is set: with a null Prop, the comparison below would match
    // the first value that has no definition.
    auto* owner = dynamic_cast<TPropHavingObject*>(object);
    if (!owner) return nullptr;
    // Read by position: a designation reads these two members of every value of every designated object.
    static const int valuesAt = owner->M_propValue().index;
    for (om::Object* value : owner->list(valuesAt)) {
        // Deleted values may still be in the list; without this test one of them could be taken
        // before the live value.
        if (value->isDeleted()) continue;
        static const int propDefAt = static_cast<TPropValue*>(value)->M_propDef().index;
        auto* own = static_cast<TPropDef*>(value->link(propDefAt));
        if (own == field.Prop || (own && own->objectID() == field.PropId)) return static_cast<TPropValue*>(value);
    }
    return nullptr;
}

// Finds the object's value, checks that it may show, then formats it in the field's unit. A
// missing property, a missing or hidden value and an error all end in an empty text.
QString propertyFieldText(om::Object* object, const TFieldPlan& field) {
    if (!field.Prop) return QString();
    try {
        TPropValue* value = ownValueOf(object, field);
        if (!value) return QString();
        if (!visibleAtDesignation(object, field, value)) return QString();
        // The scope object has to live until FormatPropValue has returned, so that the field's
        // separator applies to that one call and doesn't leak into other formatting.
        const TDecimalSeparatorScope separator(field.Separator);
        return FormatPropValue(value, field.Unit);
    } catch (const std::exception&) {
        return QString();
    }
}

// Plain text and sort keys get nothing for a special symbol. In dmExchange an expression parsed
// into font "F" and code 110 gives "#(F)110~".
QString specialSymbolFieldText(const TFieldPlan& field, int mode) {
    if (mode == dmMeasure) return QStringLiteral("Wg");
    if (mode != dmExchange) return QString();
    QString font;
    quint8 code = 0;
    ParseSpecialSymbolExpression(field.Expression, font, code);
    return QStringLiteral("#(%1)%2~").arg(font).arg(code);
}

// Picks the text source by field type; type 3 is literal text taken from the expression as it
// stands. The prefix is not added here but in sequenceText, which knows whether anything precedes
// the field.
QString fieldText(om::Object* object, const TFieldPlan& field, int mode) {
    QString text;
    if (object) {
        switch (field.Type) {
        case 0: text = attributeFieldText(object, field); break;
        case 1:
        case 5: text = propertyFieldText(object, field); break;
        case 2: text = specialSymbolFieldText(field, mode); break;
        case 3: text = field.Expression; break;
        default: break;
        }
    }
    if (mode == dmSortKey) {
        // Fixed blocks of 12, empty fields after every filled one.
        if (text.isEmpty()) text = QString(12, QChar(0xFF));
        else text = text.leftJustified(12, u' ', true);
    }
    return text;
}

// Joins the texts of the plans in the order given. Texts "20", "" and "3" with prefixes "", "-"
// and "x" give "20x3": an empty field takes its prefix with it. If the first two are empty,
// DeleteLeadingPrefix decides between "3" and "x3". In sort-key mode no field is empty, so keys
// built from the same plans keep their blocks at the same positions.
QString sequenceText(om::Object* object, const std::vector<TFieldPlan>& plans, int mode) {
    QString result;
    for (const TFieldPlan& field : plans) {
        const QString text = fieldText(object, field, mode);
        if (text.isEmpty()) continue;
        if (!result.isEmpty() || !field.DeleteLeadingPrefix) result += field.Prefix;
        result += text;
    }
    return result;
}

// The plans of a pattern's four sequences in one mode.
struct TPatternPlan {
    std::vector<TFieldPlan> Left, Top, Bottom, Right;
};

// With leftOnly the other three sequences stay empty and their derived lists are not evaluated.
TPatternPlan patternPlan(TDesignationPattern* pattern, int mode, bool leftOnly) {
    TPatternPlan plan;
    plan.Left = plansOf(LeftSequence(pattern), mode);
    if (!leftOnly) {
        plan.Top = plansOf(TopSequence(pattern), mode);
        plan.Bottom = plansOf(BottomSequence(pattern), mode);
        plan.Right = plansOf(RightSequence(pattern), mode);
    }
    return plan;
}

// The plans kept while a TDesignationPlanScope lives, by pattern, mode and whether only the left part is read.
struct TPlanCache {
    // Counts the living scopes; 0 switches the cache off.
    int Depth = 0;
    // Keys hold bare pattern addresses and the plans hold bare property and unit pointers, so
    // these objects must neither be changed nor deleted while a scope lives.
    std::map<std::tuple<const om::Object*, int, bool>, TPatternPlan> Plans;
};

TPlanCache& planCache() {
    static TPlanCache cache;
    return cache;
}

// Outside any scope the plan is built into the caller's `own`, and the reference returned points
// there, so `own` must live as long as the plan is used. Inside a scope the reference points into
// the cache.
const TPatternPlan& cachedPatternPlan(TDesignationPattern* pattern, int mode, bool leftOnly, TPatternPlan& own) {
    TPlanCache& cache = planCache();
    if (cache.Depth == 0) return own = patternPlan(pattern, mode, leftOnly);
    const auto key = std::make_tuple(static_cast<const om::Object*>(pattern), mode, leftOnly);
    auto it = cache.Plans.find(key);
    // Adding entries to a std::map does not move the existing ones, so references handed out
    // earlier stay valid until the last scope clears the map.
    if (it == cache.Plans.end()) it = cache.Plans.emplace(key, patternPlan(pattern, mode, leftOnly)).first;
    return it->second;
}

}  // namespace

QString TranslateDesignationText(const QString& text) { return Tr(text, QString::fromLatin1(kDesignationsSection)); }

QString DesignationNotFormedText() {
    const QString& prepared = preparedTexts().NotFormed;
    return prepared.isEmpty() ? Tr(rsDesignationNotFormed) : prepared;
}

QString AuxiliaryPropertyText() {
    const QString& prepared = preparedTexts().Auxiliary;
    return prepared.isEmpty() ? Tr(rsAuxiliaryProperty) : prepared;
}

QString PatternNotSetUpText() {
    const QString& prepared = preparedTexts().NotSetUp;
    return prepared.isEmpty() ? Tr(rsPatternNotSetUp) : prepared;
}

namespace {
// A text of the model as the program's localizer gives it (the model's section), whichever object space made it.
QString modelText(const QString& text) {
    return Tr(text, QString::fromLatin1(TModelServicesBinding::kModelTextSection));
}
}  // namespace

bool DesignationFormed(const QString& designation) {
    // The whole trimmed text is compared with the messages; a designation that merely contains one
    // of them counts as formed.
    const QString text = trimBlanks(designation);
    if (text.isEmpty()) return false;
    for (const TResourceString* message : {&rsDesignationNotFormed, &rsPatternNotSetUp})
        if (text == message->Loaded() || text == Tr(*message) || text == modelText(message->Loaded()))
            return false;
    // The prepared texts are tested as well, since they were translated when the object space
    // became active and may differ from what Tr answers now.
    return text != DesignationNotFormedText() && text != PatternNotSetUpText();
}

// From this call on the getters return the stored translations, so it has to be repeated when the
// translations change.
void InitDesignationTexts() {
    TPreparedTexts& texts = preparedTexts();
    texts.NotFormed = Tr(rsDesignationNotFormed);
    texts.Auxiliary = Tr(rsAuxiliaryProperty);
    texts.NotSetUp = Tr(rsPatternNotSetUp);
}

// Scopes may be nested: inner ones share the plans already read, and only the end of the outermost
// one drops them.
TDesignationPlanScope::TDesignationPlanScope() { ++planCache().Depth; }

TDesignationPlanScope::~TDesignationPlanScope() {
    if (--planCache().Depth == 0) planCache().Plans.clear();
}

// Returns the field's text without its prefix. A missing field is passed on as a missing object,
// which gives an empty text, or in sort-key mode the 12-character block of an empty field.
QString GetFieldText(om::Object* object, TFieldDef* field, int mode) {
    return fieldText(field ? object : nullptr, field ? planOf(field, mode) : TFieldPlan{}, mode);
}

// The fields are read anew on each call; a living TDesignationPlanScope only helps
// BuildDesignation.
QString GetSequenceText(om::Object* object, const std::vector<TFieldDef*>& fields, int mode) {
    return sequenceText(object, plansOf(fields, mode), mode);
}

// Joins the left sequence, the fraction and the right sequence, then trims and checks the length.
// A typo-size value uses the left sequence alone.
QString BuildDesignation(om::Object* object, int mode) {
    TDesignationPattern* pattern = DesignationPatternOf(object);
    if (!pattern) return QString();
    const bool typoSize = dynamic_cast<TTypoSizeValue*>(object) != nullptr;
    // Declared before the reference below because that reference may point to it.
    TPatternPlan own;
    const TPatternPlan& plan = cachedPatternPlan(pattern, mode, typoSize, own);
    QString result = sequenceText(object, plan.Left, mode);
    if (!typoSize) {
        const QString top = sequenceText(object, plan.Top, mode);
        const QString bottom = sequenceText(object, plan.Bottom, mode);
        // One filled half is enough for a fraction. Left "A", top "B", bottom "C" and right "D"
        // give "A$dB;C$D" in dmExchange and "A B/C D" in dmPlain; with an empty bottom the latter
        // is "A B/ D". The other modes leave the fraction out.
        if (!top.isEmpty() || !bottom.isEmpty()) {
            if (mode == dmExchange) result += QStringLiteral("$d") + top + u';' + bottom + u'$';
            else if (mode == dmPlain) result += u' ' + top + u'/' + bottom + u' ';
        }
        result += sequenceText(object, plan.Right, mode);
    }
    result = trimBlanks(result);
    // The length is taken after trimming: 255 characters pass, 256 are replaced by the message.
    // Callers that store the result can recognize that message with DesignationFormed.
    if (result.size() > kMaxDesignationLength) return DesignationNotFormedText();
    return result;
}

// Objects that have no properties and those whose derived `dp` cannot be evaluated are treated
// like objects without a pattern.
TDesignationPattern* DesignationPatternOf(om::Object* object) {
    auto* owner = dynamic_cast<TPropHavingObject*>(object);
    if (!owner) return nullptr;
    try {
        return owner->dp();
    } catch (const om::Error&) {
        return nullptr;
    }
}

std::vector<TFieldDef*> LeftSequence(TDesignationPattern* pattern) { return fieldsOf(pattern, &TDesignationPattern::leftSequence); }
std::vector<TFieldDef*> TopSequence(TDesignationPattern* pattern) { return fieldsOf(pattern, &TDesignationPattern::topSequence); }
std::vector<TFieldDef*> BottomSequence(TDesignationPattern* pattern) {
    return fieldsOf(pattern, &TDesignationPattern::bottomSequence);
}
std::vector<TFieldDef*> RightSequence(TDesignationPattern* pattern) { return fieldsOf(pattern, &TDesignationPattern::rightSequence); }


QString GetSortamentExOrderKey(TSortamentEx* instance) {
    if (!instance) return QString();
    // The name is the key unless the pattern asks for custom ordering, in which case the blocks of
    // its ordered fields replace it.
    QString key = instance->name();
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    if (pattern && pattern->orderingCustom())
        key = GetSequenceText(instance, fieldsOf(pattern, &TDesignationPattern::fieldDefOrdered), dmSortKey);
    // The status goes in front, so it outranks the rest of the key: options 2 and key "X" give
    // "2X".
    if (pattern && pattern->orderingUseStatus()) key.prepend(QString::number(instance->options()));
    return key;
}

// Shows the pattern itself, not an object's values, so a property field appears as the placeholder
// "<>". Types outside 0 to 3, such as 5, add no text.
QString GetFieldDefSchemaText(TFieldDef* field) {
    if (!field) return QString();
    switch (field->fieldType()) {
    case 0:
    case 2:
    case 3: return field->expression();
    case 1: return QStringLiteral("<>");
    default: return QString();
    }
}

QString GetFieldListSchemaText(const std::vector<TFieldDef*>& fields) {
    QString text;
    // Field prefixes are not part of the schema.
    for (TFieldDef* field : fields) text += GetFieldDefSchemaText(field);
    return text;
}

// Follows the plain layout of BuildDesignation: left "<>", top "A" and an empty bottom give "<>
// A/". For a pattern owned by a coating the schema ends after the left sequence.
QString GetDesignationSchema(TDesignationPattern* pattern) {
    if (!pattern) return QString();
    QString schema = GetFieldListSchemaText(LeftSequence(pattern));
    om::Object* owner = nullptr;
    try {
        owner = pattern->owner();
    } catch (const om::Error&) {
    }
    // An owner that is missing or could not be read is treated as not a coating, so the full
    // schema is shown.
    if (!owner || !owner->isA(u"Coating")) {
        const QString top = GetFieldListSchemaText(TopSequence(pattern));
        const QString bottom = GetFieldListSchemaText(BottomSequence(pattern));
        if (!top.isEmpty() || !bottom.isEmpty()) schema += u' ' + top + u'/' + bottom + u' ';
        schema += GetFieldListSchemaText(RightSequence(pattern));
    }
    return trimBlanks(schema);
}

int GetFieldDefAttributeKind(TFieldDef* field) {
    // The model's 255 stands for no attribute kind, and a missing field is given the same value,
    // so both come out as -1.
    const qint32 kind = field ? FieldDefAttributeType(field) : 255;
    return kind == 255 ? -1 : kind;
}

// The translation function is handed in, so the parts of the caption are looked up under the
// "Designations" section.
QString GetFieldDefShortName(TFieldDef* field) { return field ? FieldDefShortName(field, &TranslateDesignationText) : QString(); }

QString GetFieldDefFullName(TFieldDef* field) { return field ? FieldDefFullName(field, &TranslateDesignationText) : QString(); }

// Attribute fields get their picture by attribute kind, other fields by type. Kind 7 and fields
// without a kind have no picture and give -1, as does a missing field.
int GetFieldDefImageIndex(TFieldDef* field) {
    if (!field) return -1;
    switch (field->fieldType()) {
    case 0:
        switch (GetFieldDefAttributeKind(field)) {
        case 1: return 72;
        case 2:
        case 3: return 31;
        case 4:
        case 5:
        case 6: return 85;
        case 8: return 73;
        default: return -1;
        }
    case 1: return 17;
    case 2: return 95;
    case 3:
    case 5: return 94;
    default: return -1;
    }
}

}  // namespace materials
