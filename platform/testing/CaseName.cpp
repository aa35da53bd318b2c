/*
 * Builds a test case's name in one pass over the text: each character adds a part, adds nothing,
 * or leaves a gap pending. Latin and IsDigit sort the characters for CaseName, and CasePart writes
 * a double as text for it to read.
 */
#include "platform/testing/CaseName.h"

namespace suite::testing {

namespace {

// Lower-case Cyrillic from "а" to "я", then "ё".
const char* const kLatin[] = {"a", "b", "v",  "g",  "d",    "e", "zh", "z", "i", "y", "k",  "l", "m",
                              "n", "o", "p",  "r",  "s",    "t", "u",  "f", "kh", "ts", "ch", "sh", "shch",
                              "",  "y", "",   "e",  "yu",   "ya"};

QString Latin(QChar c) {
    const QChar lower = c.toLower();
    QString latin;
    if (lower == u'ё') latin = QStringLiteral("e");
    else if (lower >= u'а' && lower <= u'я') latin = QString::fromLatin1(kLatin[lower.unicode() - u'а']);
    // Only the first letter is raised, so "Щ" gives "Shch"; the signs "Ъ" and "Ь" have none to
    // raise.
    if (c != lower && !latin.isEmpty()) latin[0] = latin[0].toUpper();
    return latin;
}

// The range check lets CaseName ask about the neighbours of the first and last characters.
bool IsDigit(const QString& text, qsizetype i) { return i >= 0 && i < text.size() && text[i].isDigit() && text[i].unicode() < 128; }

}  // namespace

std::string CaseName(const QString& text) {
    QString name;
    bool gap = false;
    // A gap is written only once a part follows, so no name starts or ends with "_".
    auto append = [&](const QString& part) {
        if (part.isEmpty()) return;
        if (gap && !name.isEmpty()) name += u'_';
        gap = false;
        name += part;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Tells a hyphen from a sign: "3-5" gives "3_5", "x -5" gives "x_minus5".
        const bool afterWord = i > 0 && text[i - 1].isLetterOrNumber();
        if (c.unicode() < 128 && c.isLetterOrNumber()) append(QString(c));
        else if (!Latin(c).isEmpty()) append(Latin(c));
        else if (c == u'-' && IsDigit(text, i + 1) && !afterWord) append(QStringLiteral("minus"));
        else if ((c == u'.' || c == u',') && IsDigit(text, i - 1) && IsDigit(text, i + 1)) append(QStringLiteral("p"));
        else if (c == u'ъ' || c == u'ь' || c == u'Ъ' || c == u'Ь') continue;
        else gap = true;
    }
    if (!name.isEmpty()) return name.toStdString();
    if (text.isEmpty()) return "empty";
    return text.trimmed().isEmpty() ? "blanks" : "symbols";
}

namespace detail {
// Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString CasePart(double value) { return QString::number(value, 'g', 15); }
}  // namespace detail

}  // namespace suite::testing
