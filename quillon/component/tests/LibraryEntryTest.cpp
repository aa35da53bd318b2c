/*
 * Loads the built component library with QLibrary and calls it through the symbols resolved from
 * it, as a host would. The fixture loads it from the build's path and resolves six entry points
 * before each of its tests, while the language test loads a copy from a temporary folder. Text
 * goes in as UTF-16 pointers borrowed from a QString and comes back as char16_t buffers, which are
 * copied and then handed to QuillonFreeString. The two language checks judge the translator partly
 * by the lines it leaves in the session log.
 */
#include "quillon/component/ProviderInterfaces.h"
#include "quillon/component/Quillon.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"
#include "quillon/component/tests/QuotedLanguage.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::TcpServerProcess;
using testing::UnreachableConnectionString;
using testing::WriteQuotedLanguage;

// The library as a host loads it: only through its entry points.
class ComponentLibraryEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library.setFileName(QStringLiteral(QUILLON_LIBRARY_PATH));
        ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
        // decltype takes each pointer's type from the declaration in the headers, so a changed
        // signature shows up at the calls below. The name in quotes is not checked by the
        // compiler; resolve gives null when the library exports no such symbol.
        create = reinterpret_cast<decltype(create)>(library.resolve("QuillonCreate"));
        release = reinterpret_cast<decltype(release)>(library.resolve("QuillonRelease"));
        connect = reinterpret_cast<decltype(connect)>(library.resolve("QuillonConnect"));
        getMethod = reinterpret_cast<decltype(getMethod)>(library.resolve("QuillonGetMethod"));
        freeString = reinterpret_cast<decltype(freeString)>(library.resolve("QuillonFreeString"));
        factory = reinterpret_cast<decltype(factory)>(library.resolve("QuillonCreateNorvexProvider"));
        ASSERT_TRUE(create && release && connect && getMethod && freeString && factory);
    }

    // Copies up to the terminating zero before the buffer is given back, since the pointer may not
    // be read after freeString. A null text gives an empty QString and is still passed on to
    // freeString.
    QString take(char16_t* text) {
        const QString result = text ? QString::fromUtf16(text) : QString();
        freeString(text);
        return result;
    }

    // Destroying a QLibrary does not unload the library, so state held inside it can outlast one
    // test when several run in the same process.
    QLibrary library;
    decltype(&QuillonCreate) create = nullptr;
    decltype(&QuillonRelease) release = nullptr;
    decltype(&QuillonConnect) connect = nullptr;
    decltype(&QuillonGetMethod) getMethod = nullptr;
    decltype(&QuillonFreeString) freeString = nullptr;
    decltype(&QuillonCreateNorvexProvider) factory = nullptr;
};

TEST_F(ComponentLibraryEntryTest, CEntryReportsAnUnreachableServer) {
    // Kept in a named variable because utf16() points into the string's own data, which has to
    // live through the call that reads it.
    const QString string = UnreachableConnectionString();
    QuillonProvider* provider = create(reinterpret_cast<const char16_t*>(string.utf16()));
    ASSERT_NE(provider, nullptr);
    int32_t value = -1;
    char16_t* errorText = nullptr;
    EXPECT_EQ(connect(provider, &value, &errorText), 0);
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(take(errorText).endsWith("Host: \"nowhere\""));
    EXPECT_EQ(connect(nullptr, &value, nullptr), kEFail);
    release(provider);
}

TEST_F(ComponentLibraryEntryTest, CppFactoryGivesTheProviderAndCEntryTheMethodAnswer) {
    // Declared before the provider is made, so the server process still runs when Release is
    // called and stops only at the end of the test.
    TcpServerProcess server;
    const QString string = server.ConnectionString();
    auto* provider = static_cast<INorvexProvider*>(factory(reinterpret_cast<const char16_t*>(string.utf16())));
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->Supports(QLatin1String(kINorvexProviderId)));
    // "x" is no port number, so the parameters are refused with an error text. The GetMethod call
    // below still gets its answer, which shows that the refusal did not cost the provider the
    // connection it was created with.
    EXPECT_NE(provider->SetConnectionParams(QStringLiteral("ConnectionType=1|Host=h|Port=x"), false), kSOk);
    EXPECT_FALSE(provider->ErrorInfo().isEmpty());

    char16_t* xml = nullptr;
    const QString location = QStringLiteral("PART:CLS_NUT_GOST5915[8]");
    const QString method = QStringLiteral("ВАНТРЕЛ 3D");
    // The C handle is the INorvexProvider pointer reinterpreted, with no change of address, so
    // this call depends on both entry styles meaning the same object by it.
    EXPECT_EQ(getMethod(reinterpret_cast<QuillonProvider*>(provider), reinterpret_cast<const char16_t*>(location.utf16()),
                        reinterpret_cast<const char16_t*>(method.utf16()), &xml),
              0);
    EXPECT_TRUE(take(xml).contains("<classid>Method</classid>"));
    provider->Release();
}

// The component's session log as the library wrote it.
QStringList sessionLog() {
    // A log that does not exist yet reads as an empty list, so callers can filter it without a
    // check of their own.
    const QString file = SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName);
    return QFile::exists(file) ? ReadUtf16Lines(file) : QStringList();
}

// The build installs the default language beside the component, where its translator looks when a host loads it.
TEST_F(ComponentLibraryEntryTest, TheComponentFindsTheDefaultLanguageTheBuildInstalledBesideIt) {
    const QString string = UnreachableConnectionString();
    QuillonProvider* provider = create(reinterpret_cast<const char16_t*>(string.utf16()));
    ASSERT_NE(provider, nullptr);
    release(provider);
    const QStringList log = sessionLog();
    // The two checks for absent messages would also pass on an empty log. The count of exactly one
    // "Language set to" line is what proves that the translator ran and logged.
    EXPECT_TRUE(log.filter(QStringLiteral("Language files are not found")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("Error in initTranslator")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("Translator: Language set to: _Default")).size(), 1) << log.join('\n').toStdString();
}

// A translator's language is made from the installed default one: the same IDs with texts of its own. Named by the
// machine-wide "Language" value, it becomes the component's language, and the component's texts come from it.
TEST(ComponentLanguageTest, ALanguageMadeFromTheInstalledDefaultOneIsTheComponentsLanguage) {
    QTemporaryDir folder;
    const QString built = QFileInfo(QStringLiteral(QUILLON_LIBRARY_PATH)).absolutePath();
    const QString library = folder.filePath(QFileInfo(QStringLiteral(QUILLON_LIBRARY_PATH)).fileName());
    // The copy sits in a folder of its own, so the language file found beside it is the one
    // written next and not the build's _Default.lng.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_LIBRARY_PATH), library));
    // A fatal failure inside the helper would only leave the helper; the macro makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(WriteQuotedLanguage(built + QStringLiteral("/_Default.lng"), folder.path()));
    // Has to be in place before the component is created from the copy, and is deleted below so
    // that components created later do not ask for "Quoted".
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("Language"), QStringLiteral("Quoted"));

    QLibrary translated(library);
    ASSERT_TRUE(translated.load()) << translated.errorString().toStdString();
    const auto create = reinterpret_cast<decltype(&QuillonCreate)>(translated.resolve("QuillonCreate"));
    const auto setParams = reinterpret_cast<decltype(&QuillonSetConnectionParams)>(translated.resolve("QuillonSetConnectionParams"));
    const auto errorInfo = reinterpret_cast<decltype(&QuillonErrorInfo)>(translated.resolve("QuillonErrorInfo"));
    const auto release = reinterpret_cast<decltype(&QuillonRelease)>(translated.resolve("QuillonRelease"));
    const auto freeString = reinterpret_cast<decltype(&QuillonFreeString)>(translated.resolve("QuillonFreeString"));
    ASSERT_TRUE(create && setParams && errorInfo && release && freeString);
    const QString string = UnreachableConnectionString();
    QuillonProvider* provider = create(reinterpret_cast<const char16_t*>(string.utf16()));
    ASSERT_NE(provider, nullptr);
    // A web connection to an address that is no URL: the component's own message.
    const QString web = QStringLiteral("ConnectionType=2|Host=nowhere");
    EXPECT_NE(setParams(provider, reinterpret_cast<const char16_t*>(web.utf16()), 0), 0);
    // errorInfo takes no provider, so the text is fetched straight after the refused call and
    // before anything else could change it.
    char16_t* info = errorInfo();
    const QString text = info ? QString::fromUtf16(info) : QString();
    freeString(info);
    release(provider);
    SettingsStore::Machine().DeleteValue(QLatin1String(kNorvexKey), QStringLiteral("Language"));

    // The expected start includes the opening «, so the same message without the quotation mark
    // fails the check.
    EXPECT_TRUE(text.startsWith(QStringLiteral("«Уникальный указатель ресурса (URL) должен быть введен по образцу"))) << text.toStdString();
    const QStringList log = sessionLog();
    EXPECT_EQ(log.filter(QStringLiteral("Translator: Language set to: Quoted")).size(), 1) << log.join('\n').toStdString();
}

}  // namespace
}  // namespace quillon
