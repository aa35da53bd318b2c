// Display texts of property values.

#include "materials/model/PropValueText.h"

#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"

namespace materials {

// Turns a property value into display text. One shared routine picks the layout by format type and
// reads its numbers either in the basic unit or for display, and the two public formatters differ
// only in which they request. The unit helpers go from a value to its property definition, then to
// the measurement entity and the unit the user chose there. The last two functions start from the
// value's ready `format` text: one marks uneven tolerances, the other strips a size's prefix and
// suffix.
bool PropValueIsNumeric(TPropValue* value) {
    TPropDef* propDef = value->propDef();
    // A value without a property definition counts as non-numeric, so a unit passed for it is
    // ignored when it is formatted.
    return propDef && propDef->propType() == 0;
}

bool PropValueIsSize(TPropValue* value) { return ModelCast<TTypoSizeValue>(value->propHavingObject()) != nullptr; }

TMeasurementEntity* PropDefMeasurementEntity(TPropDef* propDef) {
    if (!propDef) return nullptr;
    const QString reference = propDef->MEntityReference();
    if (reference.isEmpty()) return nullptr;
    try {
        return propDef->measurementEntity();
    } catch (const om::Error&) {
        // Without the expression interpreter the entity is looked up among the loaded ones.
        om::System& system = propDef->objectSystem();
        for (om::Object* entity : system.allInstances(*system.typeSystem().classInfo(u"MeasurementEntity")))
            if (static_cast<TMeasurementEntity*>(entity)->ID() == reference) return static_cast<TMeasurementEntity*>(entity);
        // No match gives null instead of passing the error on, so callers treat the property as
        // one without a unit.
        return nullptr;
    }
}

TMeasurementUnit* PropValueUserUnit(TPropValue* value) {
    TMeasurementEntity* entity = PropDefMeasurementEntity(value->propDef());
    return entity ? entity->userUnit() : nullptr;
}

namespace {

enum class TextNumbers { Display, Basic };
constexpr TNotation kUsual = TNotation::Usual;

QString textOfPropValue(TPropValue* value, TMeasurementUnit* unit, TextNumbers numbers) {
    // Only the numbers the format shows are read: a derived display number costs a conversion.
    const bool converted = numbers == TextNumbers::Display && unit && PropValueIsNumeric(value);
    // Takes getters rather than numbers, so nothing is read until a format asks. Basic wins over
    // everything; a given unit converts the basic number of a numeric property; otherwise the
    // value's own du_ number is used.
    const auto number = [&](double (TPropValue::*basic)(), double (TPropValue::*display)()) {
        if (numbers == TextNumbers::Basic) return (value->*basic)();
        if (converted) return unit->FromBasicUnit((value->*basic)());
        return (value->*display)();
    };
    const auto nominal = [&] { return number(&TPropValue::bu_Origin, &TPropValue::du_Origin); };
    const auto low = [&] { return number(&TPropValue::bu_Min, &TPropValue::du_Min); };
    const auto high = [&] { return number(&TPropValue::bu_Max, &TPropValue::du_Max); };
    const bool size = PropValueIsSize(value);
    QString text;
    switch (value->formatType()) {
    // A value's number reads as a usual number wherever that serves: "980000000 Па", never "9,8E+8 Па".
    case 1: text = TValueFormater::FormatFloat(nominal(), kUsual); break;
    // A size shows its nominal alone, even as a range or tolerance: with origin 10, minimum 9 and
    // maximum 11 only the 10 is formatted.
    case 2:
        text = size ? TValueFormater::FormatFloat(nominal(), kUsual) : TValueFormater::FormatRange(low(), high(), kUsual);
        break;
    case 3:
        text = size ? TValueFormater::FormatFloat(nominal(), kUsual)
                    : TValueFormater::FormatTolerance(nominal(), low(), high(), kUsual);
        break;
    case 4: text = value->textValue(); break;
    case 5: text = value->enumItem() ? value->enumItem()->itemValue() : QString(); break;
    // A yes/no value lives in the origin: zero is no, any other number is yes.
    case 6: text = value->bu_Origin() != 0 ? QStringLiteral("Да") : QStringLiteral("Нет"); break;
    case 7: {
        QStringList parts;
        for (TPropSubValue* sub : value->propSubValue()) parts << sub->canonical();
        text = parts.join(u',');
        break;
    }
    case 8: text = ColorToName(ColorFromText(value->textValue())); break;
    // An unknown format type leaves the text empty, though a size may still gain its prefix and
    // suffix below.
    default: break;
    }
    // A size keeps its prefix and suffix in its text; a size without that text has neither.
    if (size && !value->textValue().isEmpty()) text = value->prefix() + text + value->suffix();
    return text;
}

}  // namespace

QString FormatPropValue(TPropValue* value, TMeasurementUnit* unit) {
    return textOfPropValue(value, unit, TextNumbers::Display);
}

QString FormatPropValueBasic(TPropValue* value) { return textOfPropValue(value, nullptr, TextNumbers::Basic); }

QString GetDerivedFormatType(TPropValue* value) {
    QString text = value->format();
    if (value->formatType() == 3) {
        const double dHigh = value->bu_Max() - value->bu_Origin();
        const double dLow = value->bu_Min() - value->bu_Origin();
        // With origin 10, bounds 8 and 12 give -2 and 2, so no mark; 9 and 12 give -1 and 2, which
        // is marked. Bounds both at 12 give equal deviations of 2, marked too, while both at 10
        // give zeros and stay unmarked.
        if ((dHigh == dLow || std::abs(dHigh) != std::abs(dLow)) && !(dHigh == 0 && dLow == 0))
            text += QStringLiteral("\n2");
    }
    return text;
}

QString GetHintOfSize(TPropValue* value) {
    QString text = value->format();
    if (PropValueIsSize(value)) {
        // The prefix and suffix are cut by their lengths alone: format put them there.
        const qsizetype prefix = value->prefix().size();
        const qsizetype suffix = value->suffix().size();
        if (prefix > 0) text = text.mid(prefix);
        // The cap matters when cutting the prefix has left fewer characters than the suffix has.
        if (suffix > 0) text.chop(std::min(suffix, text.size()));
    }
    if (value->derivedFormatType().contains(u'\n')) text += u'\n';
    return text;
}

}  // namespace materials
