/*
 * Keeps the default and the current language in one state shared by the static methods. Init has
 * to run first, because SetLanguage and Translate raise SilentAbort while either language is
 * absent. An ID found in the default language is used to index the current one, so a language
 * becomes current after its word counts have matched the default's. A failed switch falls back to
 * a freshly loaded default.
 */
#include "quillon/core/Translator.h"

#include "quillon/core/Errors.h"

#include <memory>

namespace quillon {

namespace {

// Both pointers are empty before Init and after Done. The two are separate objects even when both
// hold the default language, so replacing the current one leaves the default alone.
struct TranslatorState {
    std::unique_ptr<PLanguage> defaultLanguage;
    std::unique_ptr<PLanguage> currentLanguage;
};

TranslatorState& translatorState() {
    static TranslatorState state;
    return state;
}

// The new language is built before the assignment, so if loading throws, the previous one stays in
// place.
void reloadDefaultAsCurrent() {
    translatorState().currentLanguage = std::make_unique<PLanguage>(QLatin1String(kDefaultLanguageName), true);
}

void checkWordCounts(const PLanguage& language, const PLanguage& reference) {
    if (language.Count() != reference.Count())
        throw SilentAbort(QStringLiteral("Language \"%1\" has %2 words (default has %3 words)")
                              .arg(language.Name())
                              .arg(language.Count())
                              .arg(reference.Count()));
    // Equal totals don't prove equal sections: 10 + 5 and 9 + 6 words both make 15, yet the IDs
    // would no longer line up.
    for (PSection section : {PSection::psData, PSection::psInterface})
        if (language.SectionCount(section) != reference.SectionCount(section))
            throw SilentAbort(QStringLiteral("Language \"%1\" has %2 words in section \"%3\" (default has %4 words)")
                                  .arg(language.Name())
                                  .arg(language.SectionCount(section))
                                  .arg(SectionName(section))
                                  .arg(reference.SectionCount(section)));
}

}  // namespace

void Translator::Init(const QString& aLanguageFilesPath) {
    TranslatorState& state = translatorState();
    PLanguages::Scan(aLanguageFilesPath);
    state.defaultLanguage = std::make_unique<PLanguage>(QLatin1String(kDefaultLanguageName), true);
    reloadDefaultAsCurrent();
}

void Translator::Done() {
    translatorState().currentLanguage.reset();
    translatorState().defaultLanguage.reset();
}

// Testing one pointer is enough: Init fills the current language last and Done clears it first.
bool Translator::IsInitialized() {
    return translatorState().currentLanguage != nullptr;
}

void Translator::SetLanguage(const QString& aLanguageName) {
    TranslatorState& state = translatorState();
    if (!state.currentLanguage || !state.defaultLanguage)
        throw SilentAbort(QStringLiteral("Call TTranslator.Init first"));
    if (state.currentLanguage->Name() == aLanguageName)
        return;
    try {
        // The language is loaded and checked in a local and moved into the state at the end, so
        // one with wrong counts never becomes current.
        auto language = std::make_unique<PLanguage>(aLanguageName, true);
        checkWordCounts(*language, *state.defaultLanguage);
        state.currentLanguage = std::move(language);
    } catch (const SilentAbort&) {
        // SilentAbort is rethrown as it is; the handler below turns other standard exceptions into
        // SilentAbort with the same text.
        reloadDefaultAsCurrent();
        throw;
    } catch (const std::exception& error) {
        reloadDefaultAsCurrent();
        throw SilentAbort(QString::fromStdString(error.what()));
    }
}

void Translator::SetLanguageByFileName(const QString& aFileName) {
    try {
        // Both paths are upper-cased, so the match ignores case. The file name is appended
        // directly, so the folder path must end with a separator.
        const QString path = (PLanguages::LanguageFilesPath() + aFileName + QStringLiteral(".lng")).toUpper();
        QString name = QLatin1String(kDefaultLanguageName);
        for (int i = 0; i < PLanguages::LanguageCount(); ++i)
            if (PLanguages::LanguageFileName(i).toUpper() == path) {
                name = PLanguages::LanguageName(i);
                break;
            }
        SetLanguage(name);
    } catch (...) {
        // Before Init there is no default language, and the check keeps this handler from loading
        // one.
        if (translatorState().defaultLanguage)
            reloadDefaultAsCurrent();
        throw;
    }
}

QString Translator::Translate(PSection aSection, const QString& aString) {
    const TranslatorState& state = translatorState();
    if (aString.trimmed().isEmpty())
        throw SilentAbort(QStringLiteral("Try to translate empty string"));
    if (!state.currentLanguage || !state.defaultLanguage)
        throw SilentAbort(QStringLiteral("Set the language first"));
    const int id = state.defaultLanguage->IDByToken(aSection, aString);
    // A text the default language doesn't know comes back unchanged rather than raising an error.
    if (id == -1)
        return aString;
    return state.currentLanguage->GetTokenByID(id);
}

const PLanguage* Translator::DefaultLanguage() {
    return translatorState().defaultLanguage.get();
}

const PLanguage* Translator::CurrentLanguage() {
    return translatorState().currentLanguage.get();
}

}  // namespace quillon
