#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace materials {

// A decimal number written as [sign] digits [separator digits] [e|E [sign] digits], nothing else
// (no blanks, no group separators, no "inf" or "nan"); the separator is the one given.
std::optional<double> ParseDecimalText(QStringView text, QChar separator);

// The shortest text that reads back as the same double, with a point: the form numbers are stored in.
QString StorageNumberText(double value);

}  // namespace materials
