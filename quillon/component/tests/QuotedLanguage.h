#pragma once
// A translation as a translator makes one from the default language the build installs: the same IDs, each text
// between « and » (a text shown through it is told at a glance).

#include <QString>

namespace quillon::testing {

inline constexpr char kQuotedLanguage[] = "Quoted";

// Copies the default language file into the folder and writes "Quoted.lng" beside it.
void WriteQuotedLanguage(const QString& installedDefault, const QString& folder);

}  // namespace quillon::testing
