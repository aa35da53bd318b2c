#pragma once
// The component's own texts, read from its C++ sources, and the default language ("_Default") made of them: what
// the build writes beside the component so that the translator has the language every other one translates.
//
//   const PLanguage language = DefaultLanguageOf({ReadSource("MainForm.cpp"), ReadSource("MainForm.h")});

#include "quillon/core/PLanguage.h"

#include <QString>

#include <vector>

namespace quillon {

struct SourceText {
    QString text;
    PSection section = PSection::psInterface;
    friend bool operator==(const SourceText&, const SourceText&) = default;
};

// The texts of one source file: every string literal (adjacent literals joined, escapes resolved, comments and
// character literals skipped) that holds a Cyrillic letter, the component's texts being Russian. Each is an
// interface text; one written as the argument of TranslateDataString is a data text too, the component passing
// it as a catalog value. In the order of the file.
std::vector<SourceText> SourceTextsOf(const QString& source);

// The ID of a text in the default language: a number of eight decimal digits taken from the text itself (its
// packed token), so that a text keeps its ID from build to build while other texts come and go, and a
// translation made for one build still names the same texts in the next.
int DefaultTextID(PSection section, const QString& text);

// The default language of the texts of the given sources: each text once per section, with its ID (a text
// whose ID another text took first, in the order of their packed tokens, takes the next free number).
PLanguage DefaultLanguageOf(const std::vector<QString>& sources);

}  // namespace quillon
