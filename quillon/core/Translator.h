#pragma once
// The translator: the default and the current language, and the translation of a text from one to the
// other. Localization.h is the face the rest of the component uses.

#include "quillon/core/PLanguage.h"

#include <QString>

namespace quillon {

// The default language and the current one (class state). A text is translated by finding its ID in the
// default language and taking the text with that ID from the current language. Failures raise SilentAbort.
class Translator {
public:
    // Scans the folder for language files and loads "_Default" as both the default and the current language.
    static void Init(const QString& aLanguageFilesPath);
    static void Done();
    static bool IsInitialized();

    // Makes the named language current. It must have as many texts as the default language in total and in
    // each section; otherwise, or on any other failure, "_Default" is loaded again and the error raised.
    static void SetLanguage(const QString& aLanguageName);
    // The same for the language whose file is <language folder><aFileName>.lng ("_Default" when no scanned
    // file matches).
    static void SetLanguageByFileName(const QString& aFileName);

    static QString Translate(PSection aSection, const QString& aString);

    // The languages, or null before Init.
    static const PLanguage* DefaultLanguage();
    static const PLanguage* CurrentLanguage();
};

}  // namespace quillon
