/*
 * Handles requests from other programs that read an object's property values, plainly or with an
 * extra XML text, and one that writes a single value. Both reads go through answerProperties,
 * which declares and validates the parameters and fills the response; the XML request then builds
 * its text from that finished response. The write works in two stages: fixed parameters name the
 * object, the property definition and the context, and the definition's type then decides which
 * value parameters are declared. The value is gathered in a TPropValueRec and reaches the model
 * only after its checks, inside one RunRequestEdit.
 */
#include "materials/automation/ComRequestProperties.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/automation/ComRequest.h"

#include <pugixml.hpp>

#include <array>
#include <sstream>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// Declares and validates the parameters of "properties"; false when the validation failed.
bool answerProperties(TComRequestEvaluator& e) {
    // Parameters are read back by their position in this list: ObjectID is 1 and Options is 3. A
    // parameter inserted earlier shifts the indexes used below.
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    p.AddParam(QStringLiteral("Action"), kParamRequired, ptText)->SetAllowedValues({bo::Variant(QStringLiteral("get"))});
    p.AddParam(QStringLiteral("Options"), 0, ptInteger)->Default = bo::Variant(3);
    p.AddParam(QStringLiteral("Properties"), 0, ptText);
    p.AddParam(QStringLiteral("FormatType"), 0, ptInteger)->SetAllowedValues({bo::Variant(0)});
    if (!p.ValidateAll()) return false;
    const int options = p.Items(3)->Value.toInt();
    // The same options steer both the choice of the root and the content of its answer. With no
    // root the request still counts as answered and the response gets no object.
    om::Object* root = LegacyRoot(p.ObjectOf(1), options);
    // The codes come from the child attributes of the request's "Properties", not from the
    // declared parameter's value. Without any, AddObjectAnswer receives an empty list rather than
    // a null pointer.
    QStringList filter;
    if (const bo::AttributePtr codes = e.GetRequest()->Attributes()->Find(QStringLiteral("Properties")))
        for (const bo::AttributePtr& code : codes->Attributes()->items()) filter << code->AsString();
    if (root) AddObjectAnswer(root, *e.GetResponse()->Objects(), nullptr, nullptr, &filter, options);
    return true;
}

// A colour value as the program reads it: decimal numbers each followed by "." (three at least; the colour
// editor's "r.g.b" without the last full stop is the same).
bool isColorText(const QString& text) {
    // Only the success of the parse matters; the numbers are thrown away. For "12.34.56" the
    // second attempt reads "12.34.56.", which supplies the last full stop.
    std::array<std::uint8_t, 9> values{};
    const QString trimmed = text.trimmed();
    return ParseColorValueText(trimmed, values) || ParseColorValueText(trimmed + u'.', values);
}

}  // namespace

void RequestProperties(TComRequestEvaluator& e) { answerProperties(e); }

// The XML is made from the attributes already in the response, so it covers the same properties as
// the plain answer. When validation fails no XML is written.
void RequestPropertiesAsXml(TComRequestEvaluator& e) {
    if (!answerProperties(e)) return;
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Properties");
    const QChar separator = DecimalSeparator();
    // The temporary UTF-8 buffer lives until the end of the statement, and pugixml copies the
    // string, so passing constData() here and below leaves no dangling pointer.
    root.append_child("Options").append_attribute("DecimalSeparator").set_value(QString(separator).toUtf8().constData());
    // These names serve twice: as the attributes looked up in the response and as the attributes
    // written to the XML, in this order.
    static const char* const kFields[] = {"PropName", "PropID", "MUnitID", "MUnitDesignation", "ContextID",
                                          "ContextName", "Inherited", "ValueType", "Value", "MinValue", "MaxValue"};
    // answerProperties adds at most the root's answer, so the first object is the one to read.
    // With no object the document holds just its "Options" element.
    if (e.GetResponse()->Count() > 0) {
        const bo::ObjectPtr answer = e.GetResponse()->Object(0);
        if (const bo::AttributePtr properties = answer->Attributes()->Find(QStringLiteral("Properties"))) {
            for (const bo::AttributePtr& entry : properties->Attributes()->items()) {
                pugi::xml_node property = root.append_child("Property");
                property.append_attribute("PropCode").set_value(entry->AsString().toUtf8().constData());
                for (const char* field : kFields) {
                    const bo::AttributePtr value = entry->Attributes()->Find(QString::fromLatin1(field));
                    // A missing field becomes an empty attribute, so each "Property" has the same
                    // set. With a comma as separator the number 2.5 is written "2,5", while a full
                    // stop inside a name stays, because only Double values are changed.
                    QString text = value ? value->AsString() : QString();
                    // Numbers are written with the separator the document declares.
                    if (value && value->Value().type() == bo::Variant::Type::Double) text.replace(u'.', separator);
                    property.append_attribute(field).set_value(text.toUtf8().constData());
                }
            }
        }
    }
    std::ostringstream text;
    // pugixml writes UTF-8 to a byte stream, which is the encoding QString::fromStdString expects.
    document.save(text, "  ");
    e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("xml"))->SetAsString(QString::fromStdString(text.str()));
}

// The first four parameters are validated together; the value parameters can be declared only once
// the definition is known, so each is validated on its own. A return on a failed check comes
// before the edit, so nothing is stored.
void RequestSetProperty(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("PropDef")), QStringLiteral("PropID"));
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("Context")), QStringLiteral("ContextID"))->SetRequired(false);
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    auto* target = ModelCast<TPropHavingObject>(object);
    if (!target) {
        if (object && object->isA(u"ClassificationLeaf")) {
            // A classification leaf holds no values itself here: the value goes to the object its
            // protoType refers to.
            target = ModelCast<TPropHavingObject>(object->get(u"protoType").toObject());
            if (!target) {
                p.AddError(8, QStringLiteral("Отсутствует сопоставленный объект"));
                return;
            }
        } else {
            // An object that holds no property values: said, not silently accepted.
            p.AddError(109, QStringLiteral("\"%1\" недопустимое имя класса.")
                                .arg(object ? object->get(u"classID").toString() : QString()));
            return;
        }
    }
    auto* def = ModelCast<TPropDef>(p.ObjectOf(2));
    // ContextID is optional, so the context is passed on without a check; only a missing
    // definition ends the request.
    auto* context = ModelCast<TContext>(p.ObjectOf(3));
    if (!def) return;
    TPropValueRec record;
    record.PropDef = def;
    // Declares and validates one value parameter after ValidateAll has already run. Null means
    // that validation failed, and the callers return on it.
    const auto value = [&](const QString& name, TBOParamType type) {
        TBOParam* param = p.AddParam(name, kParamRequired, type);
        return param->Validate() ? param : nullptr;
    };
    // What a text value may hold: the stored column's length (a longer text would make every later save fail).
    const om::MemberInfo* textMember = p.System()->typeSystem().classInfo(u"PropValue")->member(u"textValue");
    // 255 is the fallback when the type information has no such member or gives a negative length.
    // With that limit 255 characters pass and 256 are refused.
    const int textLimit = textMember && textMember->length >= 0 ? textMember->length : 255;
    const auto rejectedAs = [&](const QString& text, const QString& attribute) {
        p.AddError(4, QStringLiteral("%1. \"%2\" - недопустимое значение атрибута \"%3\"")
                          .arg(p.RequestName(), text, attribute));
    };
    const auto rejected = [&](const QString& text) { rejectedAs(text, QStringLiteral("Value")); };
    // The property type fixes FormatType: 1 gives 5, 2 gives 4, 3 gives 6, 4 gives 7, and a type
    // outside 0 to 4 gives 8. Only type 0 lets the request choose, through ValueType.
    switch (def->propType()) {
    case 0: {
        TBOParam* kind = p.AddParam(QStringLiteral("ValueType"), kParamRequired, ptText);
        kind->SetAllowedValues({bo::Variant(QStringLiteral("1")), bo::Variant(QStringLiteral("2")), bo::Variant(QStringLiteral("3"))});
        if (!kind->Validate()) return;
        record.FormatType = kind->Value.toString().trimmed().toInt();
        // The attributes the record's origin, minimum and maximum come from.
        TBOParam *origin = nullptr, *low = nullptr, *high = nullptr;
        // One number fills all three fields: Value 10 gives origin, minimum and maximum 10. The
        // three pointers share one parameter, so a refused number is reported as "Value".
        if (record.FormatType == 1) {
            if (!(origin = low = high = value(QStringLiteral("Value"), ptFloat))) return;
            record.Origin = record.MinValue = record.MaxValue = origin->Value.toDouble();
        } else if (record.FormatType == 2) {
            if (!(low = value(QStringLiteral("MinValue"), ptFloat))) return;
            if (!(high = value(QStringLiteral("MaxValue"), ptFloat))) return;
            // A range has no origin of its own, so the minimum serves: 5 to 8 gives origin 5. A
            // fault found in the origin is therefore reported as "MinValue".
            origin = low;
            record.MinValue = low->Value.toDouble();
            record.MaxValue = high->Value.toDouble();
            record.Origin = record.MinValue;
        } else {
            if (!(origin = value(QStringLiteral("Value"), ptFloat))) return;
            if (!(low = value(QStringLiteral("MinValue"), ptFloat))) return;
            if (!(high = value(QStringLiteral("MaxValue"), ptFloat))) return;
            record.Origin = origin->Value.toDouble();
            record.MinValue = low->Value.toDouble();
            record.MaxValue = high->Value.toDouble();
            // The deltas are signed offsets from the origin: origin 10 with limits 9 and 12 gives
            // -1 and 2.
            record.DeltaLower = record.MinValue - record.Origin;
            record.DeltaUpper = record.MaxValue - record.Origin;
        }
        // An infinite or NaN number (a bus double may carry one), or one the tolerance's arithmetic takes past the
        // doubles, is no value: it is refused as the attribute that gave it, and nothing is stored.
        const TRecordNumber unstorable = UnstorableNumber(record);
        if (unstorable != TRecordNumber::None) {
            TBOParam* given = unstorable == TRecordNumber::Origin ? origin : unstorable == TRecordNumber::Min ? low : high;
            rejectedAs(given->Value.toString(), given->Name);
            return;
        }
        break;
    }
    case 1: {
        TBOParam* v = value(QStringLiteral("Value"), ptText);
        if (!v) return;
        const QString text = v->Value.toString();
        // Only a value the definition already lists is accepted; the record keeps both the text
        // and the item found for it.
        TPropDefEnumItem* item = def->GetItemByValue(text);
        if (!item) {
            rejected(text);
            return;
        }
        record.FormatType = 5;
        record.Text = text;
        record.EnumItem = item;
        break;
    }
    case 2: {
        TBOParam* v = value(QStringLiteral("Value"), ptText);
        if (!v) return;
        if (v->Value.toString().length() > textLimit) {
            rejected(v->Value.toString());
            return;
        }
        record.FormatType = 4;
        record.Text = v->Value.toString();
        break;
    }
    case 3: {
        // The value helper validates at once, so it can't be used here: the allowed values must be
        // set before Validate runs.
        TBOParam* v = p.AddParam(QStringLiteral("Value"), kParamRequired, ptText);
        v->SetAllowedValues({bo::Variant(QStringLiteral("0")), bo::Variant(QStringLiteral("1"))});
        if (!v->Validate()) return;
        record.FormatType = 6;
        // The flag is kept as the number 0 or 1 in Origin, not as text.
        record.Origin = v->Value.toString().trimmed().toInt();
        break;
    }
    case 4: {
        TBOParam* v = value(QStringLiteral("Value"), ptText);
        if (!v) return;
        if (v->Value.toString().length() > textLimit) {
            rejected(v->Value.toString());
            return;
        }
        record.FormatType = 7;
        // This type fills SetText instead of Text, under the same length limit.
        record.SetText = v->Value.toString();
        break;
    }
    default: {
        TBOParam* v = value(QStringLiteral("Value"), ptText);
        if (!v) return;
        const QString text = v->Value.toString();
        if (!isColorText(text)) {
            rejected(text);
            return;
        }
        record.FormatType = 8;
        // The text is stored as it was received; the trimming and the added full stop in
        // isColorText serve the check alone.
        record.Text = text;
        break;
    }
    }
    // One edit, saved; a save that fails leaves nothing of it behind.
    RunRequestEdit(e, [&] {
        TPropValue* stored = target->EnsurePropValue(def, context, record);
        if (auto* size = ModelCast<TTypoSizeValue>(static_cast<om::Object*>(target))) {
            // The value is marked visible before the designation is brought up to date, so that
            // the update already sees it.
            if (stored) stored->setVisibleAtDesignation(true);
            size->EnsureValidDesignation();
        }
        return true;
    });
}

}  // namespace materials
