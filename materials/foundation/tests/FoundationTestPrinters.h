#pragma once

// Shows QString values readably in failed assertions of the foundation's tests.
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
