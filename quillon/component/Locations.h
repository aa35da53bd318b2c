#pragma once
// Readers of the location strings the instance holder builds (grammar there): the kind, and the values of a
// positional ("PART:", "KTE:"), named ("FAVLOC:") and coded ("NEWLOC:") value list. Nothing is escaped, and a
// malformed list gives empty values; reading never goes past the end of the text.

#include <QString>

namespace quillon {

// The text before the first ":": "PART" 1, "KTE" 2, "FAVLOC" 3, "NEWLOC" 4; anything else 0.
int LocationKind(const QString& location);

// The k-th value (from 1) of the list after the first "[", values separated by ";" and ended by "]".
QString PositionalValue(const QString& location, int k);

// What a named list holds for a missing entry.
inline constexpr char kValueMissed[] = "C_VALUE_MISSED";
// The value of table T, column C in a named list (entries "T{C##@value##@}" each ended by "$$&"); for a
// missing entry kValueMissed, logging the FATAL line "Can't Find param value: T.C".
QString NamedValue(const QString& location, const QString& table, const QString& column);

// The value of a code in a coded list (lines "code==value" between line feeds): the text after the first run
// of "=" up to the next "=" or the line's end; empty when no line has the code.
QString CodedValue(const QString& location, const QString& code);

}  // namespace quillon
