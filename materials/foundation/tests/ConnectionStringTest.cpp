/*
 * Checks the way of a connection string from its sources to the database parameters: it is found
 * in the stored configuration, the install settings, a file, an argument or the environment, then
 * unscrambled, parsed or masked. The text functions are tested by tables and by generated strings.
 * GetConnectionStringTest keeps a registry and an install settings file, so a test stores first
 * and then reads through the same members. ExplicitConnectionTest works with real file permissions
 * and with the process environment, which it puts back at the end.
 */
#include "platform/testing/CaseName.h"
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

#include <cstdint>

#include <unistd.h>

namespace materials {
namespace {

// Each byte becomes two hexadecimal digits with the low half in front: "a" is 0x61 and is written
// "16", so "abc" gives 162636.
TEST(ScramblePasswordTest, LowHalfFirstAndBack) {
    EXPECT_EQ(ScramblePassword("abc"), QByteArray("162636"));
    EXPECT_EQ(UnscramblePassword("162636"), QByteArray("abc"));
    EXPECT_EQ(ScramblePassword(QByteArray()), QByteArray());
    // A last digit without a partner is dropped.
    EXPECT_EQ(UnscramblePassword("1626361"), QByteArray("abc"));
    // Lower-case digits are read too: "f6" is low half 15 and high half 6, that is 0x6F, the
    // letter "o".
    EXPECT_EQ(UnscramblePassword("f6"), QByteArray("o"));
    // The round trip must hold for all 256 byte values, zero and those above 127 included, because
    // a password's UTF-8 bytes are not limited to ASCII.
    QByteArray every;
    for (int b = 0; b < 256; ++b) {
        every.append(static_cast<char>(b));
    }
    EXPECT_EQ(UnscramblePassword(ScramblePassword(every)), every);
    // A character that is no hexadecimal digit counts as 0 and raises no error.
    EXPECT_EQ(HexDigitValue(QLatin1Char('g')), 0);
}

// One connection string in its two forms. The test converts each row both ways, so a row must be
// reversible: scrambling the plain form has to give exactly the stored one.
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

// The key is found in whatever case it is written and keeps its spelling. An empty password stays
// empty, and a string without a password comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ConvertConnectionPasswordTest, ::testing::Values(
    PasswordConvertCase{"Provider=SQLite;Data Source=a.db", "Provider=SQLite;Data Source=a.db"},
    PasswordConvertCase{"Password=162636", "Password=abc"},
    PasswordConvertCase{"Provider=PostgreSQL;password=162636;Host=h", "Provider=PostgreSQL;password=abc;Host=h"},
    PasswordConvertCase{"User ID=u;PASSWORD=;Host=h", "User ID=u;PASSWORD=;Host=h"},
    // Letters whose upper-case form is longer ("ß" is "SS", "ﬁ" is "FI") stand before the password.
    PasswordConvertCase{"User ID=Straße;Password=162636", "User ID=Straße;Password=abc"},
    PasswordConvertCase{"Database=ﬁﬁ;Host=h;Password=162636;Port=1", "Database=ﬁﬁ;Host=h;Password=abc;Port=1"}),
    suite::testing::NameOfRow<&PasswordConvertCase::plain>());

struct ConnectionMaskCase {
    const char* in;
    const char* out;
};

class MaskConnectionStringTest : public ::testing::TestWithParam<ConnectionMaskCase> {};

// The expected text is the whole string, so the test also fails when something other than the
// password value changes.
TEST_P(MaskConnectionStringTest, NoPasswordValueIsShown) {
    EXPECT_EQ(MaskConnectionString(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

// In the third row the quoted value runs over its semicolon and its doubled quote up to ";Host",
// and all of it becomes three asterisks, while the blanks around the equals sign stay. "Persist
// Security Info" is no password key and is left alone.
INSTANTIATE_TEST_SUITE_P(Table, MaskConnectionStringTest, ::testing::Values(
    ConnectionMaskCase{"Provider=PostgreSQL;Host=h;Password=secret;User ID=u",
             "Provider=PostgreSQL;Host=h;Password=***;User ID=u"},
    ConnectionMaskCase{"Password=secret", "Password=***"},
    ConnectionMaskCase{"PWD = \"se;cr\"\"et\";Host=h", "PWD = ***;Host=h"},
    ConnectionMaskCase{"Persist Security Info=False;Data Source=a.db", "Persist Security Info=False;Data Source=a.db"},
    // The parser takes the last password; a quote closed early leaves the rest of its piece to the same value.
    ConnectionMaskCase{"Provider=PostgreSQL;Pwd=\"a\"pwd=\"b;Pwd=\"TopSecret9\"", "Provider=PostgreSQL;Pwd=***;Pwd=***"},
    // A string the parser refuses (a quote left open) hides every text after a password key.
    ConnectionMaskCase{"Host=\"h;Password=secret", "Host=\"h;Password=***"},
    ConnectionMaskCase{"Password=\"sec;ret", "Password=***"}),
    suite::testing::NameOfRow<&ConnectionMaskCase::in>());

// Strings made of the pieces that matter to the two readers (keys, quotes, separators, blanks): whenever the
// parser finds a password, the masked string parses to the mask, and its text is nowhere in the masked one.
TEST(MaskConnectionStringTest, AgreesWithTheParserOnGeneratedStrings) {
    static const char* const pieces[] = {"Pwd=", "pwd=", "Password=", " PASSWORD = ", "Host=", "User ID=", "\"",
                                         "'", "\"\"", ";", ";", "=", " ", "a", "b9", "S3cr", "x;y", "Pw", "d="};
    constexpr int kPieces = int(sizeof(pieces) / sizeof(pieces[0]));
    std::uint32_t state = 2463534242u;  // xorshift: the same strings on every run
    // The state must start at a value other than zero, since shifts and exclusive ors of zero
    // would give zero for ever.
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int withPassword = 0;
    for (int n = 0; n < 200000; ++n) {
        // The string starts with a provider because the parser refuses one without it, and then
        // few generated strings would get as far as the mask.
        QString text = QStringLiteral("Provider=PostgreSQL;");
        const int count = 1 + int(next() % 12);
        for (int i = 0; i < count; ++i) text += QString::fromUtf8(pieces[next() % kPieces]);
        TConnectionParams params;
        try {
            params = ParseConnectionString(text);
        } catch (const EMaterialsError&) {
            // A string that the parser refuses has no password to compare with; the table above
            // covers the masking of such strings.
            continue;
        }
        if (params.Password.isEmpty()) continue;
        ++withPassword;
        const QString masked = MaskConnectionString(text);
        TConnectionParams again;
        // Masking must leave the string parseable: if it cut a quote in half, the second parse
        // would throw here.
        ASSERT_NO_THROW(again = ParseConnectionString(masked)) << text.toStdString() << " -> " << masked.toStdString();
        ASSERT_EQ(again.Password, QStringLiteral("***")) << text.toStdString() << " -> " << masked.toStdString();
        // The same text may stand elsewhere as well (a host "b9"): at least the password's own place is hidden.
        // (A quoted password with doubled quotes is not written as it reads.)
        if (params.Password != QStringLiteral("***") && text.count(params.Password) > 0) {
            // The count has to drop, not reach zero: with the host "b9" and the password "b9" the
            // text holds it twice and the masked string may still hold it once.
            ASSERT_LT(masked.count(params.Password), text.count(params.Password))
                << text.toStdString() << " -> " << masked.toStdString();
        }
    }
    // Guards against a test that passes by skipping: at least 10001 of the 200000 strings must
    // have reached the comparisons.
    EXPECT_GT(withPassword, 10000);
}

// A keyring of the test: remembers what it was given, refuses when told to.
class ConnectionFakeSecretStore : public TSecretStore {
public:
    // Affects StoreSecret alone; looking up and removing still work while the store refuses.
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
            // No value means that the key is unknown, which differs from a secret that was stored
            // empty.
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
    // CurrentVersion names the section that holds the settings, so the database file is looked up
    // under [2.4]. The local QFile closes at the end of SetUp, which puts the text on disk before
    // a test reads it.
    void SetUp() override {
        installFile_ = dir_.filePath(QStringLiteral("MaterialsLib.conf"));
        QFile file(installFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CurrentVersion=2.4\n[2.4]\nDBFullName=/srv/catalog/materials.db\n");
    }
    // Writes the two values that GetConnectionString reads: the string itself and the flag that
    // says whether its password is scrambled.
    void Store(bool crypto, const QString& connectionString) {
        registry_.OpenKey(QStringLiteral("\\ADOConnection"));
        registry_.WriteBool(QStringLiteral("Crypto"), crypto);
        registry_.WriteString(QStringLiteral("ConnectionString"), connectionString);
    }
    // Takes installFile_ at the time of the call, so a test may rewrite that file or point the
    // member elsewhere first. Without an argument there is no secret store.
    QString Read(TSecretStore* store = nullptr) { return GetConnectionString(registry_, installFile_, store); }

    QTemporaryDir dir_;
    QString installFile_;
    TRegistryXML registry_;
};

// The flag decides, not the look of the password: with Crypto on, 162636 is read as "abc"; with
// Crypto off the same digits are the password itself. A string without a password passes unchanged
// either way.
TEST_F(GetConnectionStringTest, CryptoUnscramblesThePasswordAndLeavesOtherStringsAlone) {
    Store(true, QStringLiteral("Provider=PostgreSQL;Host=h;Password=162636;User ID=u"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=PostgreSQL;Host=h;Password=abc;User ID=u"));
    Store(true, QStringLiteral("Provider=SQLite;Data Source=/x/a.db"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/x/a.db"));
    Store(false, QStringLiteral("Provider=PostgreSQL;Password=162636"));
    EXPECT_EQ(Read(), QStringLiteral("Provider=PostgreSQL;Password=162636"));
}

// SetUp has already written install settings naming another database, so this result shows the
// order of the sources.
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

// The version 3.0 has no section of its own here, so the key is taken from the lines above any
// section. The comment line and the blanks around the equals sign must not disturb it.
TEST_F(GetConnectionStringTest, InstallSettingsWithoutVersionSectionAreReadFromTheTop) {
    QFile file(installFile_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# written by the installer\nCurrentVersion=3.0\nDBFullName = /opt/m/cat.db\n");
    // The QFile is still in scope, so without this close the text could remain in its buffer when
    // Read opens the file.
    file.close();
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/opt/m/cat.db"));
}

// The machine's install settings belong to the administrator: a user who may only read them gets the catalog.
TEST_F(GetConnectionStringTest, InstallSettingsTheUserMayOnlyReadAreRead) {
    // Root may write a file whatever its permission bits say, so the read-only case means
    // something only for an ordinary user.
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(QFile::setPermissions(installFile_, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(Read(), QStringLiteral("Provider=SQLite;Data Source=/srv/catalog/materials.db"));
}

// The path is 5 + 300 + 5 = 310 characters long and must come back whole. The database file name
// alone is enough to make the provider SQLite.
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
    // With nothing stored and no install settings file, both earlier sources fail and the default
    // path remains. A missing file is no error.
    installFile_ = dir_.filePath(QStringLiteral("missing.conf"));
    const QString result = Read();
    EXPECT_EQ(result, QStringLiteral("Provider=SQLite;Data Source=") + DefaultDatabaseFile());
    EXPECT_TRUE(DefaultDatabaseFile().endsWith(QStringLiteral("/Zorvan/MATERIALS/materials.db")));
}

// The semicolon inside the password forces quotes in the string. The store must receive the bare
// value, and reading must quote it again, or the parser would end the password at "s3cr" and trip
// over the rest.
TEST_F(GetConnectionStringTest, StoredPasswordGoesToTheSecretStoreAndNeverIntoTheFile) {
    ConnectionFakeSecretStore store;
    const QString quoted = QStringLiteral("Provider=PostgreSQL;Host=h;Password=\"s3cr;et\";User ID=u");
    StoreConnectionString(registry_, quoted, &store);
    EXPECT_EQ(store.secrets.value(QStringLiteral("ADOConnection")), QByteArray("s3cr;et"));
    EXPECT_FALSE(registry_.ToXML().contains("s3cr"));
    EXPECT_EQ(ParseConnectionString(Read(&store)).Password, QStringLiteral("s3cr;et"));
    EXPECT_EQ(ParseConnectionString(Read(&store)).User, QStringLiteral("u"));
}

// A store that refuses must not lose the password: it goes into the file scrambled, and the file
// is closed to group and others.
TEST_F(GetConnectionStringTest, WithoutAKeyringThePasswordStaysScrambledInAnOwnerOnlyFile) {
    const QString fileName = dir_.filePath(QStringLiteral("config.xml"));
    TRegistryXML registry(fileName);
    ConnectionFakeSecretStore refusing;
    refusing.refuse = true;
    StoreConnectionString(registry, QStringLiteral("Provider=PostgreSQL;Password=abc;Host=h"), &refusing);
    // The registry object is still alive here, so the file's contents show that
    // StoreConnectionString itself has written them to disk.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("abc"));
    EXPECT_TRUE(bytes.contains("Password=162636"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // A second registry takes its values from the file alone. Getting "abc" back shows that the
    // Crypto flag was saved along with the scrambled password.
    TRegistryXML reread(fileName);
    EXPECT_EQ(ParseConnectionString(GetConnectionString(reread, installFile_, nullptr)).Password,
              QStringLiteral("abc"));
}

// Keys are read in any case and blanks after a semicolon are skipped, but a blank inside a value
// is kept. In single quotes a semicolon is plain text and a doubled quote stands for one, so
// 'p;w''d' reads as p;w'd.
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

// The rows are an unsupported provider, no provider at all, SQLite without a data source, a port
// that is not a number and a quote left open.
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
    // The loop above has already shown that this string throws, so here only the message matters:
    // it must name the refused provider.
    try {
        ParseConnectionString(bad.first());
    } catch (const EMaterialsError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
    }
}

}  // namespace
}  // namespace materials

namespace materials {
namespace {

// The connection string of a start comes from the command line only without a password; with one it comes
// from the user's own file, which nobody else may read, or from the environment.
class ExplicitConnectionTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // The permissions are set explicitly after writing, so the process's umask does not decide
    // them, and a read-only file can still be filled. The checks are EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    QString Write(const QString& name, const QByteArray& text, QFileDevice::Permissions permissions) {
        const QString fileName = dir_.filePath(name);
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        EXPECT_TRUE(QFile::setPermissions(fileName, permissions));
        return fileName;
    }
    // Gives the message of the refusal, or the empty text when the connection was accepted, so a
    // missing refusal fails the search for the expected words.
    static QString Refusal(const QString& argument, const QString& file) {
        try {
            ExplicitConnection(argument, file);
        } catch (const EMaterialsError& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(ExplicitConnectionTest, OwnersFileIsReadAndAnyOtherRefused) {
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The line break at the end of the file is not part of the connection string, so the result
    // below has none.
    const QString good = Write(QStringLiteral("good"), "Provider=PostgreSQL;Host=h;Password=TopSecret9\n", owner);
    EXPECT_EQ(ExplicitConnection(QString(), good).Text, QStringLiteral("Provider=PostgreSQL;Host=h;Password=TopSecret9"));
    EXPECT_EQ(ReadConnectionStringFile(Write(QStringLiteral("ro"), "Provider=SQLite;Data Source=a.db",
                                             QFileDevice::ReadOwner)),
              QStringLiteral("Provider=SQLite;Data Source=a.db"));
    // Read and write for the owner plus read for the group is 640, the number the message has to
    // quote.
    const QString shared = Write(QStringLiteral("shared"), "Provider=PostgreSQL;Password=x", owner | QFileDevice::ReadGroup);
    EXPECT_TRUE(Refusal(QString(), shared).contains(QStringLiteral("доступен другим пользователям (права 640)")));
    // A file holding only blanks and line breaks counts as empty.
    const QString empty = Write(QStringLiteral("empty"), " \n", owner);
    EXPECT_TRUE(Refusal(QString(), empty).contains(QStringLiteral("пуст")));
    EXPECT_TRUE(Refusal(QString(), dir_.path()).contains(QStringLiteral("не является файлом")));
    EXPECT_TRUE(Refusal(QString(), dir_.filePath(QStringLiteral("missing"))).contains(QStringLiteral("Не удалось открыть")));
    EXPECT_TRUE(Refusal(QString(), dir_.filePath(QStringLiteral("missing"))).contains(dir_.filePath(QStringLiteral("missing"))));
    if (::geteuid() == 0) {
        // Run as root, the test can give the file to somebody else.
        const QString foreign = Write(QStringLiteral("foreign"), "Provider=PostgreSQL;Password=x", owner);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        // The process is root and could read the file, yet it is refused, because the owner must
        // be the user who starts the program.
        EXPECT_TRUE(Refusal(QString(), foreign).contains(QStringLiteral("принадлежит другому пользователю")));
    }
}

TEST_F(ExplicitConnectionTest, PasswordOnTheCommandLineIsRefusedAndTheEnvironmentIsRead) {
    EXPECT_EQ(ExplicitConnection(QStringLiteral("Provider=SQLite;Data Source=a.db"), QString()).Text,
              QStringLiteral("Provider=SQLite;Data Source=a.db"));
    // The key alone is no reason to refuse; an empty password gives nothing away and passes.
    EXPECT_EQ(ExplicitConnection(QStringLiteral("Provider=PostgreSQL;Host=h;Password=;User ID=u"), QString()).Text,
              QStringLiteral("Provider=PostgreSQL;Host=h;Password=;User ID=u"));
    // The short key, blanks around the equals sign, a quote left open and a missing provider must
    // not let a password through: the refusal names the file option, not a parsing error.
    for (const char* argument : {"Provider=PostgreSQL;Host=h;Password=s", "Provider=PostgreSQL;pwd = \"s", "PWD=s"}) {
        EXPECT_TRUE(Refusal(QString::fromUtf8(argument), QString()).contains(QStringLiteral("--database-file")))
            << argument;
    }
    // A null array means that the variable was not set, and then it stays unset at the end.
    // Otherwise its old value is put back for the tests that follow.
    const QByteArray saved = qgetenv(kDatabaseEnvironmentVariable);
    qputenv(kDatabaseEnvironmentVariable, "Provider=PostgreSQL;Host=h;Password=s\n");
    EXPECT_EQ(ExplicitConnection(QString(), QString()).Text, QStringLiteral("Provider=PostgreSQL;Host=h;Password=s"));
    // The command line wins over the environment.
    EXPECT_EQ(ExplicitConnection(QStringLiteral("Provider=SQLite;Data Source=b.db"), QString()).Text,
              QStringLiteral("Provider=SQLite;Data Source=b.db"));
    qunsetenv(kDatabaseEnvironmentVariable);
    // With no argument, file or variable the text is empty and nothing is thrown, so the caller
    // can tell that no connection was given.
    EXPECT_TRUE(ExplicitConnection(QString(), QString()).Text.isEmpty());
    if (!saved.isNull()) qputenv(kDatabaseEnvironmentVariable, saved);
}

}  // namespace
}  // namespace materials
