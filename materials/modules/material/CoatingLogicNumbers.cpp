// The numbers typed into a coating designation's cell: what the editor lets through, reading, the value record
// and the text the cell shows.
#include "materials/modules/material/CoatingLogic.h"

#include "materials/foundation/ValueFormater.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QIcon>

#include <algorithm>
#include <set>

namespace materials {

// ---- numbers ----

const QRegularExpression& CoatingNumberPattern() {
    // A number needs digits on both sides of its separator, so "-1,5", "2e3" and "1 - 5" match
    // while "5." and ".5" do not. A range needs one space on each side of the dash.
    static const QString number = QStringLiteral("-?[0-9]+([.,][0-9]+)?([eE][-+]?[0-9]+([.,][0-9]+)?)?");
    static const QRegularExpression pattern(QStringLiteral("^%1( - %1)?$").arg(number));
    return pattern;
}

// Reads one number or a range; number is assigned only on success, so a refused text leaves the
// caller's value alone.
bool ParseCoatingNumber(const QString& text, TCoatingNumber& number) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 254) return false;
    // The spaces set the range dash apart from a minus sign: "-5 - -2" is cut at position 2 and
    // gives -5 and -2.
    const qsizetype cut = trimmed.indexOf(QStringLiteral(" - "));
    TCoatingNumber read;
    if (cut < 0) {
        if (!TryParseFloat(trimmed, read.Low)) return false;
        read.High = read.Low;
    } else {
        read.Range = true;
        if (!TryParseFloat(trimmed.left(cut), read.Low) || !TryParseFloat(trimmed.mid(cut + 3), read.High)) return false;
        // The ends must rise, so "5 - 5" and "7 - 3" are refused; written as a negation, the test
        // also refuses NaN.
        if (!(read.Low < read.High)) return false;
    }
    number = read;
    return true;
}

QString FormatCoatingNumber(const TCoatingNumber& number, const QString& decimalSeparator) {
    const auto one = [&](double value) {
        QString text = FormatFloatValue(value);
        // A separator that is not exactly one character leaves the formatted text as it is.
        if (decimalSeparator.size() == 1)
            for (QChar& c : text)
                if (c == u'.' || c == u',') c = decimalSeparator.front();
        return text;
    };
    return number.Range ? one(number.Low) + QStringLiteral(" - ") + one(number.High) : one(number.Low);
}

TPropValueRec CoatingRecord(const TCoatingNumber& number, TMeasurementUnit* unit) {
    TPropValueRec record;
    record.FormatType = number.Range ? 2 : 1;
    // For a single number read by ParseCoatingNumber, High equals Low, so origin, minimum and
    // maximum all agree.
    record.Origin = record.MinValue = number.Low;
    record.MaxValue = number.High;
    record.MUnit = unit;
    record.Scale = unit ? 0 : 1;
    return record;
}

bool CoatingCellText(const QString& typed, const QString& decimalSeparator, QString& shown) {
    const QString trimmed = typed.trimmed();
    TCoatingNumber number;
    if (!CoatingNumberPattern().match(trimmed).hasMatch() || !ParseCoatingNumber(trimmed, number)) return false;
    shown = FormatCoatingNumber(number, decimalSeparator);
    TCoatingNumber back;
    // The tidied text must read back as the same kind. If it does not, for example because both
    // ends of a range were rounded to one number, the typed text is kept.
    if (!ParseCoatingNumber(shown, back) || back.Range != number.Range) shown = trimmed;
    return true;
}

}  // namespace materials
