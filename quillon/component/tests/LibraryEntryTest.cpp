#include "quillon/component/ProviderInterfaces.h"
#include "quillon/component/Quillon.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include <QLibrary>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::TcpServerProcess;
using testing::UnreachableConnectionString;

// The library as a host loads it: only through its entry points.
class ComponentLibraryEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library.setFileName(QStringLiteral(QUILLON_LIBRARY_PATH));
        ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
        create = reinterpret_cast<decltype(create)>(library.resolve("QuillonCreate"));
        release = reinterpret_cast<decltype(release)>(library.resolve("QuillonRelease"));
        connect = reinterpret_cast<decltype(connect)>(library.resolve("QuillonConnect"));
        getMethod = reinterpret_cast<decltype(getMethod)>(library.resolve("QuillonGetMethod"));
        freeString = reinterpret_cast<decltype(freeString)>(library.resolve("QuillonFreeString"));
        factory = reinterpret_cast<decltype(factory)>(library.resolve("QuillonCreateNorvexProvider"));
        ASSERT_TRUE(create && release && connect && getMethod && freeString && factory);
    }

    QString take(char16_t* text) {
        const QString result = text ? QString::fromUtf16(text) : QString();
        freeString(text);
        return result;
    }

    QLibrary library;
    decltype(&QuillonCreate) create = nullptr;
    decltype(&QuillonRelease) release = nullptr;
    decltype(&QuillonConnect) connect = nullptr;
    decltype(&QuillonGetMethod) getMethod = nullptr;
    decltype(&QuillonFreeString) freeString = nullptr;
    decltype(&QuillonCreateNorvexProvider) factory = nullptr;
};

TEST_F(ComponentLibraryEntryTest, CEntryReportsAnUnreachableServer) {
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
    TcpServerProcess server;
    const QString string = server.ConnectionString();
    auto* provider = static_cast<INorvexProvider*>(factory(reinterpret_cast<const char16_t*>(string.utf16())));
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->Supports(QLatin1String(kINorvexProviderId)));
    EXPECT_NE(provider->SetConnectionParams(QStringLiteral("ConnectionType=1|Host=h|Port=x"), false), kSOk);
    EXPECT_FALSE(provider->ErrorInfo().isEmpty());

    char16_t* xml = nullptr;
    const QString location = QStringLiteral("PART:CLS_NUT_GOST5915[8]");
    const QString method = QStringLiteral("ВАНТРЕЛ 3D");
    EXPECT_EQ(getMethod(reinterpret_cast<QuillonProvider*>(provider), reinterpret_cast<const char16_t*>(location.utf16()),
                        reinterpret_cast<const char16_t*>(method.utf16()), &xml),
              0);
    EXPECT_TRUE(take(xml).contains("<classid>Method</classid>"));
    provider->Release();
}

}  // namespace
}  // namespace quillon
