/*
 * Makes a test translation out of the default language: it copies the installed file, loads the
 * copy and saves every text in quotes under its old section and ID.
 */
#include "quillon/component/tests/QuotedLanguage.h"

#include "quillon/core/PLanguage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillon::testing {

void WriteQuotedLanguage(const QString& installedDefault, const QString& folder) {
    const QString copy = QDir(folder).filePath(QStringLiteral("_Default.lng"));
    // A failed ASSERT returns from this function only, so the caller's test goes on unless it
    // checks for the failure itself.
    ASSERT_TRUE(QFile::copy(installedDefault, copy)) << "no " << installedDefault.toStdString();
    PLanguage original(QStringLiteral("_Default"));
    original.LoadFromFile(copy);
    ASSERT_GT(original.SectionCount(PSection::psInterface), 300);
    PLanguage quoted{QString::fromLatin1(kQuotedLanguage)};
    for (int i = 0; i < original.Count(); ++i) {
        const int id = original.GetID(i);
        quoted.AddTokenWithID(original.GetSection(i), QStringLiteral("«") + original.GetTokenByID(id) + QStringLiteral("»"), id);
    }
    quoted.SaveToFile(QDir(folder).filePath(QString::fromLatin1(kQuotedLanguage) + QStringLiteral(".lng")));
}

}  // namespace quillon::testing
