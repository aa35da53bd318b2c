#pragma once

#include <QChar>

namespace materials {

// The program's decimal separator: one process-wide display setting of the program (never the system's).
// Storage never reads it: numbers written for storage always use the C locale.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// Sets the separator for the lifetime of the scope and restores the previous one on every way out.
class TDecimalSeparatorScope {
public:
    explicit TDecimalSeparatorScope(QChar separator);
    ~TDecimalSeparatorScope();
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    QChar saved_;
};

}  // namespace materials
