#include "platform/qttexts/QtTexts.h"
#include "platform/testing/RequiredTool.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString russianQtTranslation() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
}

QString yes() {
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

// A program's application with Qt's texts in English, as Qt starts.
class QtTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_FILE(russianQtTranslation(), "qt6-translations-l10n");
        application = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_EQ(yes(), QStringLiteral("&Yes"));
    }
    // A library of the suite loaded from a file of its own (each copy is a library of its own to the loader).
    std::unique_ptr<QLibrary> loadLibrary(const QString& name) {
        const QString file = folder.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QTTEXTS_TEST_LIBRARY), file));
        auto library = std::make_unique<QLibrary>(file);
        EXPECT_TRUE(library->load()) << library->errorString().toStdString();
        return library;
    }
    static bool install(QLibrary& library) {
        const auto install = reinterpret_cast<bool (*)()>(library.resolve("InstallTextsOfLibrary"));
        return install && install();
    }

    int argc = 1;
    char name[16] = "qttexts_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    QTemporaryDir folder;
};

TEST_F(QtTextsTest, StandardButtonsSpeakRussianAndTheTranslationIsInstalledOnce) {
    ASSERT_TRUE(qttexts::InstallQtRussianTexts());
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
    // The file type of the file dialogs' folders, which Qt 6 asks for in a context the translation lacks.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(u"DAT"), QStringLiteral("Файл DAT"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Other"), QStringLiteral("Other"));
    EXPECT_TRUE(qttexts::InstallQtRussianTexts());
    EXPECT_EQ(application->findChildren<QTranslator*>().size(), 1) << "one translator of the application's own";
}

// Libraries loaded into a host without Qt's Russian texts bring them, share them, and take them away with the last
// of them that is unloaded.
TEST_F(QtTextsTest, LibrariesBringTheTextsAHostLacksAndTheLastOneUnloadedTakesThemAway) {
    std::unique_ptr<QLibrary> first = loadLibrary(QStringLiteral("first.so"));
    std::unique_ptr<QLibrary> second = loadLibrary(QStringLiteral("second.so"));
    ASSERT_TRUE(install(*first));
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
    ASSERT_TRUE(install(*second));
    EXPECT_EQ(application->findChildren<QTranslator*>().size(), 1) << "the libraries share one translation";
    ASSERT_TRUE(first->unload());
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Папка"));
    ASSERT_TRUE(second->unload());
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Folder"));
    EXPECT_TRUE(application->findChildren<QTranslator*>().isEmpty());
}

// A host with a Russian translation of its own keeps it: the library installs nothing, and the host's going is the
// host's affair.
TEST_F(QtTextsTest, ALibraryInAHostWithItsOwnRussianTextsInstallsNone) {
    QTranslator hosts;
    ASSERT_TRUE(hosts.load(russianQtTranslation()));
    ASSERT_TRUE(QCoreApplication::installTranslator(&hosts));
    std::unique_ptr<QLibrary> library = loadLibrary(QStringLiteral("library.so"));
    ASSERT_TRUE(install(*library));
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
    QCoreApplication::removeTranslator(&hosts);
    EXPECT_EQ(yes(), QStringLiteral("&Yes")) << "the library installed a translation of its own";
    QCoreApplication::installTranslator(&hosts);
    ASSERT_TRUE(library->unload());
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
}

// A program of the suite that installed the texts keeps them when a library that shared them is unloaded.
TEST_F(QtTextsTest, AProgramsTextsOutliveTheLibrariesThatSharedThem) {
    ASSERT_TRUE(qttexts::InstallQtRussianTexts());
    std::unique_ptr<QLibrary> library = loadLibrary(QStringLiteral("library.so"));
    ASSERT_TRUE(install(*library));
    ASSERT_TRUE(library->unload());
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
}

}  // namespace
