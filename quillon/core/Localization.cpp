/*
 * Puts a forgiving layer over the Translator: callers hand in a text and get it back unchanged
 * whenever translation is off or fails. InitLocalization picks the folder and language and sets
 * the on flag last; DoneLocalization clears it first, so the flag is set only while the Translator
 * is ready. The decimal separator is kept apart from this state and can be changed at any time.
 */
#include "quillon/core/Localization.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/Translator.h"

#include <QFileInfo>
#include <QLocale>

#include <atomic>

namespace quillon {

namespace {

// Both values are atomic, so a reader gets a whole value without a lock. The separator is held as
// its UTF-16 code unit.
std::atomic<bool> translationOn{false};
std::atomic<char16_t> decimalSeparator{u'.'};

// The language name becomes part of a file name: a name that could lead out of the language folder is
// refused.
QString checkedLanguageName(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw SilentAbort(QStringLiteral("Invalid language name \"%1\"").arg(name));
    return name;
}

}  // namespace

void InitLocalization(const QString& aLanguageFilesPath) {
    translationOn = false;
    try {
        const QString folder = aLanguageFilesPath.isEmpty()
                                   ? QFileInfo(GetOwnModuleFileName()).absolutePath() + QLatin1Char('/')
                                   : aLanguageFilesPath;
        Translator::Init(folder);
        const QString language = SettingsStore::Machine().ReadString(
            QLatin1String(kNorvexKey), QStringLiteral("Language"), QLatin1String(kDefaultLanguageName));
        // A refused name and a language that fails to load both end in the default language. If
        // that one fails too, the exception goes to the outer handlers and translation stays off.
        try {
            Translator::SetLanguageByFileName(checkedLanguageName(language));
        } catch (const std::exception&) {
            Translator::SetLanguage(QLatin1String(kDefaultLanguageName));
        }
        translationOn = true;
        SystemLogEvent(QStringLiteral("Translator: Language set to: ") + Translator::CurrentLanguage()->Name());
    } catch (const quillon::Error& error) {
        SystemLogWarning(QStringLiteral("Error in initTranslator: ") + error.message());
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in initTranslator: ") + QString::fromStdString(error.what()));
    }
}

void DoneLocalization() {
    translationOn = false;
    Translator::Done();
}

bool IsTranslationOn() {
    return translationOn;
}

QString TranslateInterfaceString(const QString& s) {
    if (!translationOn || s == QLatin1String(" "))
        return s;
    try {
        // An empty text is passed on to the Translator here, unlike in TranslateDataString, which
        // returns it at once.
        return Translator::Translate(PSection::psInterface, s);
    } catch (...) {
        return s;
    }
}

QString TranslateDataString(const QString& s) {
    if (!translationOn || s.isEmpty() || IsFloatInCurrentFormat(ReplaceAll(s, QStringLiteral(","), QStringLiteral("."))))
        return s;
    try {
        return Translator::Translate(PSection::psData, s);
    } catch (...) {
        return s;
    }
}

QChar DecimalSeparator() {
    return QChar(decimalSeparator.load());
}

void SetDecimalSeparator(QChar separator) {
    decimalSeparator = separator.unicode();
}

bool IsFloatInCurrentFormat(const QString& s) {
    const QChar separator = DecimalSeparator();
    QString text = s.trimmed();
    // With "," as separator, "1.5" is refused up front, because after the replacement it would
    // look the same as "1,5". "1,5" becomes "1.5" and passes; "1,2,3" becomes "1.2.3" and fails.
    if (separator != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.')))
            return false;
        text.replace(separator, QLatin1Char('.'));
    }
    bool ok = false;
    QLocale::c().toDouble(text, &ok);
    return ok;
}

}  // namespace quillon
