#include "materials/foundation/DecimalSeparator.h"

namespace materials {

namespace {
// The program runs its model and windows on one GUI thread; the separator is that thread's setting.
QChar g_decimalSeparator = QLatin1Char(',');
}  // namespace

QChar DecimalSeparator() { return g_decimalSeparator; }

void SetDecimalSeparator(QChar separator) { g_decimalSeparator = separator; }

TDecimalSeparatorScope::TDecimalSeparatorScope(QChar separator) : saved_(g_decimalSeparator) {
    g_decimalSeparator = separator;
}

TDecimalSeparatorScope::~TDecimalSeparatorScope() { g_decimalSeparator = saved_; }

}  // namespace materials
