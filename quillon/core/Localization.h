#pragma once
// The component's translation as the rest of the code uses it: start-up and unloading, the translation of
// interface and catalog texts, and the decimal separator of numbers.
//
//   item.Description = TranslateDataString(node->Description());

#include <QChar>
#include <QString>

namespace quillon {

// Start-up of translation, done once when the component is loaded: scans the language files in
// aLanguageFilesPath (empty: the folder of the component's own library), takes the language named by the
// machine-wide value "Language" of "Software\Zorvan\Norvex" ("_Default" when absent; a name holding a path
// separator is refused), falls back to "_Default" when that language can't be set, and turns translation
// on. Any failure leaves translation off and writes the warning "Error in initTranslator: <message>" to the
// session log. Never raises.
void InitLocalization(const QString& aLanguageFilesPath = QString());
// Unloading: translation off, languages freed.
void DoneLocalization();
bool IsTranslationOn();

// Every user-visible text of the component passes here. S itself while translation is off, for a single
// blank, or on any failure.
QString TranslateInterfaceString(const QString& s);
// Every catalog text (names, descriptions, parameter values) passes here. S itself while translation is
// off, for an empty S, and when S (with "," read as ".") is a number in the component's number format.
QString TranslateDataString(const QString& s);

// The component's decimal separator for numbers it reads and shows: "." until a caller sets another.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
// S is a floating-point number written with the component's decimal separator.
bool IsFloatInCurrentFormat(const QString& s);

}  // namespace quillon
