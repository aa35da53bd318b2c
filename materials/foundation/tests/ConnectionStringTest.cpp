#include "platform/testing/Unprivileged.h"
#include "materials/foundation/ConnectionString.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/SecretStore.h"
#include "materials/foundation/tests/FoundationTestPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace materials {
namespace {

TEST(ScramblePasswordTest, LowHalfFirstAndBack) {
    EXPECT_EQ(ScramblePassword("abc"), QByteArray("162636"));
    EXPECT_EQ(UnscramblePassword("162636"), QByteArray("abc"));
    EXPECT_EQ(ScramblePassword(QByteArray()), QByteArray());
    // A last digit without a partner is dropped.
    EXPECT_EQ(UnscramblePassword("1626361"), QByteArray("abc"));
    EXPECT_EQ(UnscramblePassword("f6"), QByteArray("o"));
    QByteArray every;
    for (int b = 0; b < 256; ++b) {
        every.append(static_cast<char>(b));
    }
    EXPECT_EQ(UnscramblePassword(ScramblePassword(every)), every);
    EXPECT_EQ(HexDigitValue(QLatin1Char('g')), 0);
}

struct PasswordConvertCase {
    const char* stored;
    const char* plain;
};

class ConvertConnectionPasswordTest : public ::testing::TestWithParam<PasswordConvertCase> {};

TEST_P(ConvertConnectionPasswordTest, OnlyThePasswordPartChanges) {
    const QString stored = QString::fromUtf8(GetParam().stored);
    EXPECT_EQ(ConvertConnectionPassword(stored, pdUnscramble), QString::fromUtf8(GetParam().plain));
    EXPECT_EQ(ConvertConnectionPassword(QString::fromUtf8(GetParam().plain), pdScramble), stored);
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertConnectionPasswordTest, ::testing::Values(
    PasswordConvertCase{"Provider=SQLite;Data Source=a.db", "Provider=SQLite;Data Source=a.db"},
    PasswordConvertCase{"Password=162636", "Password=abc"},
    PasswordConvertCase{"Provider=PostgreSQL;password=162636;Host=h", "Provider=PostgreSQL;password=abc;Host=h"},
    PasswordConvertCase{"User ID=u;PASSWORD=;Host=h", "User ID=u;PASSWORD=;Host=h"},
    // Letters whose upper-case form is longer ("ß" is "SS", "ﬁ" is "FI") stand before the password.
    PasswordConvertCase{"User ID=Straße;Password=162636", "User ID=Straße;Password=abc"},
    PasswordConvertCase{"Database=ﬁﬁ;Host=h;Password=162636;Port=1", "Database=ﬁﬁ;Host=h;Password=abc;Port=1"}));

struct ConnectionMaskCase {
    const char* in;
    const char* out;
};

class MaskConnectionStringTest : public ::testing::TestWithParam<ConnectionMaskCase> {};

TEST_P(MaskConnectionStringTest, NoPasswordValueIsShown) {
    EXPECT_EQ(MaskConnectionString(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Table, MaskConnectionStringTest, ::testing::Values(
    ConnectionMaskCase{"Provider=PostgreSQL;Host=h;Password=secret;User ID=u",
             "Provider=PostgreSQL;Host=h;Password=***;User ID=u"},
    ConnectionMaskCase{"Password=secret", "Password=***"},
    ConnectionMaskCase{"PWD = \"se;cr\"\"et\";Host=h", "PWD = ***;Host=h"},
    ConnectionMaskCase{"Persist Security Info=False;Data Source=a.db", "Persist Security Info=False;Data Source=a.db"}));

// A keyring of the test: remembers what it was given, refuses when told to.
class ConnectionFakeSecretStore : public TSecretStore {
public:
    bool refuse = false;
    QMap<QString, QByteArray> secrets;
    bool StoreSecret(const QString& key, const QByteArray& secret) override {
        if (refuse) {
            return false;
        }
        secrets[key] = secret;
        return true;
    }
    std::optional<QByteArray> LookupSecret(const QString& key) override {
        if (!secrets.contains(key)) {
            return std::nullopt;
        }
        return secrets.value(key);
    }
    bool RemoveSecret(const QString& key) override {
        secrets.remove(key);
        return true;
    }
};

class GetConnectionStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFile_ = dir_.filePath(QStringLiteral("MaterialsLib.conf"));
        QFile file(installFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CurrentVersion=2.4\n[2.4]\nDBFullName=/srv/catalog/materials.db\n");
    }
    void Store(bool crypto, const QString& connectionString) {
        registry_.OpenKey(QStringLiteral("\\ADOConnection"));
        registry_.WriteBool(QStringLiteral("Crypto"), crypto);
        registry_.WriteString(QStringLiteral("ConnectionString"), connectionString);
    }
    QString Read(TSecretStore* store = nullptr) { return GetConnectionString(registry_, installFile_, store); }

    QTemporaryDir dir_;
    QString installFile_;
    TRegistryXML registry_;
};

TEST_F(GetConnectionStringTest, CryptoUnscramblesThePasswordAndLeavesOtherStringsAlone) {
    Store(true, QStringLiteral("Provider=PostgreSQL;Host=h;Password=162636;User ID=u"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=PostgreSQL;Host=h;Password=abc;User ID=u"));
    Store(true, QStringLiteral("Provider=SQLite;Data Source=/x/a.db"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/x/a.db"));
    Store(false, QStringLiteral("Provider=PostgreSQL;Password=162636"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=PostgreSQL;Password=162636"));
}

TEST_F(GetConnectionStringTest, StoredStringWinsOverInstallSettings) {
    Store(false, QStringLiteral("Provider=SQLite;Data Source=/home/u/own.db"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/home/u/own.db"));
}

TEST_F(GetConnectionStringTest, WithoutStoredStringTheInstalledDatabaseIsUsed) {
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/srv/catalog/materials.db"));
    // Reading adds the two values, empty and untyped.
    registry_.OpenKey(QStringLiteral("\\ADOConnection"));
    EXPECT_TRUE(registry_.ToXML().contains("<data name=\"ConnectionString\""));
}

TEST_F(GetConnectionStringTest, InstallSettingsWithoutVersionSectionAreReadFromTheTop) {
    QFile file(installFile_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# written by the installer\nCurrentVersion=3.0\nDBFullName = /opt/m/cat.db\n");
    file.close();
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/opt/m/cat.db"));
}

// The machine's install settings belong to the administrator: a user who may only read them gets the catalog.
TEST_F(GetConnectionStringTest, InstallSettingsTheUserMayOnlyReadAreRead) {
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(QFile::setPermissions(installFile_, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/srv/catalog/materials.db"));
}

TEST_F(GetConnectionStringTest, LongDatabaseNamesAreNotCutShort) {
    const QString longName = QStringLiteral("/srv/") + QString(300, QLatin1Char('d')) + QStringLiteral("/m.db");
    QFile file(installFile_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("DBFullName=" + longName.toUtf8() + "\n");
    file.close();
    TInstallParams params;
    ReadInstallParams(params, installFile_);
    EXPECT_EQ(params.DatabaseFile, longName);
    EXPECT_EQ(params.ProviderKind, pkSQLite);
}

TEST_F(GetConnectionStringTest, WithoutAnySettingsTheUsersOwnCatalogIsUsed) {
    installFile_ = dir_.filePath(QStringLiteral("missing.conf"));
    const QString result = Read();
    EXPECT_EQ(result, QStringLiteral("Provider=SQLite;Data Source=") + DefaultDatabaseFile());
    EXPECT_TRUE(DefaultDatabaseFile().endsWith(QStringLiteral("/Zorvan/MATERIALS/materials.db")));
}

TEST_F(GetConnectionStringTest, StoredPasswordGoesToTheSecretStoreAndNeverIntoTheFile) {
    ConnectionFakeSecretStore store;
    const QString quoted = QStringLiteral("Provider=PostgreSQL;Host=h;Password=\"s3cr;et\";User ID=u");
    StoreConnectionString(registry_, quoted, &store);
    EXPECT_EQ(store.secrets.value(QStringLiteral("ADOConnection")), QByteArray("s3cr;et"));
    EXPECT_FALSE(registry_.ToXML().contains("s3cr"));
    EXPECT_EQ(ParseConnectionString(Read(&store)).Password, QStringLiteral("s3cr;et"));
    EXPECT_EQ(ParseConnectionString(Read(&store)).User, QStringLiteral("u"));
}

TEST_F(GetConnectionStringTest, WithoutAKeyringThePasswordStaysScrambledInAnOwnerOnlyFile) {
    const QString fileName = dir_.filePath(QStringLiteral("config.xml"));
    TRegistryXML registry(fileName);
    ConnectionFakeSecretStore refusing;
    refusing.refuse = true;
    StoreConnectionString(registry, QStringLiteral("Provider=PostgreSQL;Password=abc;Host=h"), &refusing);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("abc"));
    EXPECT_TRUE(bytes.contains("Password=162636"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    TRegistryXML reread(fileName);
    EXPECT_EQ(ParseConnectionString(GetConnectionString(reread, installFile_, nullptr)).Password,
              QStringLiteral("abc"));
}

TEST(ParseConnectionStringTest, SQLiteAndPostgreSQLAreTakenApart) {
    const TConnectionParams sqlite = ParseConnectionString(QStringLiteral("Provider=SQLite;Data Source=/a/b c.db;"));
    EXPECT_EQ(sqlite.Kind, pkSQLite);
    EXPECT_EQ(sqlite.DataSource, QStringLiteral("/a/b c.db"));

    const TConnectionParams pg = ParseConnectionString(
        QStringLiteral("provider=PostgreSQL; host=127.0.0.1; Port=5433; Database=cat; User ID=ivanov; "
                       "Password='p;w''d'; Schema=materials"));
    EXPECT_EQ(pg.Kind, pkPostgreSQL);
    EXPECT_EQ(pg.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(pg.Port, 5433);
    EXPECT_EQ(pg.Database, QStringLiteral("cat"));
    EXPECT_EQ(pg.User, QStringLiteral("ivanov"));
    EXPECT_EQ(pg.Password, QStringLiteral("p;w'd"));
    EXPECT_EQ(pg.Schema, QStringLiteral("materials"));
}

TEST(ParseConnectionStringTest, OtherProvidersAndBrokenStringsAreClearErrors) {
    const QStringList bad = {
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data Source=c:\\m.mdb"),
        QStringLiteral("Data Source=/a.db"),
        QStringLiteral("Provider=SQLite"),
        QStringLiteral("Provider=PostgreSQL;Port=http"),
        QStringLiteral("Provider=PostgreSQL;Password=\"open"),
    };
    for (const QString& text : bad) {
        EXPECT_THROW(ParseConnectionString(text), EMaterialsError) << text.toStdString();
    }
    try {
        ParseConnectionString(bad.first());
    } catch (const EMaterialsError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
    }
}

}  // namespace
}  // namespace materials
