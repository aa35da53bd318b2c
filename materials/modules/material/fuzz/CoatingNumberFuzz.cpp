// What a user types into a numeric designation cell of the coating assignment: any text goes through the cell's
// validator and the check; a text the check accepts is rewritten, and the rewritten text reads back the same.
#include "materials/modules/material/CoatingLogic.h"

#include <QByteArray>
#include <QRegularExpressionValidator>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace {

// Ten significant digits are shown: a number reads back within them.
bool near(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-300; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QRegularExpressionValidator validator(materials::CoatingNumberPattern());
    int position = 0;
    (void)validator.validate(text, position);
    materials::TCoatingNumber number;
    const bool accepted = materials::ParseCoatingNumber(text, number);
    if (accepted && number.Range && !(number.Low < number.High)) std::abort();
    for (const char* separator : {".", ","}) {
        QString shown;
        if (!materials::CoatingCellText(text, QString::fromLatin1(separator), shown)) continue;
        // What the cell keeps is read again when the dialog writes it: the same kind of number, the same value.
        materials::TCoatingNumber again;
        if (!accepted || !materials::ParseCoatingNumber(shown, again) || again.Range != number.Range) std::abort();
        if (!near(again.Low, number.Low) || !near(again.High, number.High)) std::abort();
    }
    return 0;
}
