#include "platform/qttexts/QtTexts.h"
#include "platform/testing/RequiredTool.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(QtTexts, StandardButtonsSpeakRussianAndTheTranslationIsInstalledOnce) {
    SUITE_REQUIRE_FILE(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm"),
                       "qt6-translations-l10n");
    int argc = 1;
    char name[] = "qttexts_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    ASSERT_TRUE(qttexts::InstallQtRussianTexts());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    // The file type of the file dialogs' folders, which Qt 6 asks for in a context the translation lacks.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(u"DAT"), QStringLiteral("Файл DAT"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Other"), QStringLiteral("Other"));
    EXPECT_TRUE(qttexts::InstallQtRussianTexts());
    EXPECT_EQ(application.findChildren<QTranslator*>().size(), 1) << "one translator of the application's own";
}

}  // namespace
