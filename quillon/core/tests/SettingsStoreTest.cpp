/*
 * Tests the settings store on files under the test root: typed values, ordered lists, key trees,
 * the separate user and machine files, damaged files, and writes from several processes. Keys are
 * paths joined by backslashes, and a key holds an ordered list of names with their data. The
 * damage teller is set by a static call and shared between stores, so the tests that use it set it
 * back to null before they end.
 */
#include "TestEnvironment.h"

#include "quillon/core/Errors.h"
#include "quillon/core/SettingsStore.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Zorvan\\Norvex\\RNXClient\\SETTINGS");
const QString kRecentKey = kSettingsKey + QStringLiteral("\\RecentItems");

}  // namespace

TEST(QuillonSettingsStoreTest, ValuesReadBackTypedAndKeepTheirOrder) {
    SettingsStore store = SettingsStore::User();
    EXPECT_TRUE(store.FilePath().startsWith(quillon::testing::TestRoot()));
    // Without a default the result is an empty optional when the value is missing; with one, as on
    // the next line, the default comes back.
    EXPECT_FALSE(store.ReadString(kSettingsKey, QStringLiteral("FindContext")).has_value());
    EXPECT_EQ(store.ReadInteger(kSettingsKey, QStringLiteral("test_mode"), -1), -1);

    store.WriteInteger(kSettingsKey, QStringLiteral("test_mode"), 1);
    store.WriteString(kSettingsKey, QStringLiteral("FindContext"), QStringLiteral("Болт"));
    store.WriteString(kSettingsKey, QStringLiteral("DesPartType"), QStringLiteral("12"));
    // Names are matched without regard to case, so this replaces the value of "test_mode". The
    // list of names below shows that the first spelling and the first position are kept.
    store.WriteInteger(kSettingsKey, QStringLiteral("TEST_MODE"), 0);

    EXPECT_EQ(store.ReadInteger(kSettingsKey, QStringLiteral("test_mode")), 0);
    // A number stored as text can be read as an integer. Text that isn't a number, as on the next
    // line, counts as missing.
    EXPECT_EQ(store.ReadInteger(kSettingsKey, QStringLiteral("DesPartType")), 12);
    EXPECT_FALSE(store.ReadInteger(kSettingsKey, QStringLiteral("FindContext")).has_value());
    // The key path ignores case as well, not just the value name.
    EXPECT_EQ(store.ReadString(QStringLiteral("software\\zorvan\\norvex\\rnxclient\\settings"),
                               QStringLiteral("findcontext"), QString()),
              QStringLiteral("Болт"));
    EXPECT_EQ(store.ValueNames(kSettingsKey),
              (QStringList{QStringLiteral("test_mode"), QStringLiteral("FindContext"), QStringLiteral("DesPartType")}));

    EXPECT_TRUE(store.DeleteValue(kSettingsKey, QStringLiteral("FindContext")));
    // The result tells whether there was something to delete, so the second call gives false.
    EXPECT_FALSE(store.DeleteValue(kSettingsKey, QStringLiteral("FindContext")));
}

TEST(QuillonSettingsStoreTest, ListsKeepOrderDuplicatesAndSlashes) {
    SettingsStore store = SettingsStore::User();
    // The first and third entries share a name and must both survive. The slash and the backslash
    // in the names must stay part of them, although a backslash separates keys in a path.
    const QList<SettingsValue> recent{
        {QStringLiteral("Болт М8х20 ГОСТ 7798-70"), QStringLiteral("PART:A[d=8]")},
        {QStringLiteral("Шайба 8/10 ГОСТ 11371"), QStringLiteral("PART:B[d=8]")},
        {QStringLiteral("Болт М8х20 ГОСТ 7798-70"), QStringLiteral("PART:A[d=8][l=20]")},
        {QStringLiteral("a\\b"), QStringLiteral("x")}};
    store.ReplaceValues(kRecentKey, recent);
    EXPECT_EQ(SettingsStore::User().Values(kRecentKey), recent);
    EXPECT_EQ(store.ReadString(kRecentKey, QStringLiteral("Шайба 8/10 ГОСТ 11371"), QString()), "PART:B[d=8]");
    // An empty list removes the values but leaves the key itself, as KeyExists shows below.
    store.ReplaceValues(kRecentKey, {});
    EXPECT_TRUE(store.Values(kRecentKey).isEmpty());
    EXPECT_TRUE(store.KeyExists(kRecentKey));
}

TEST(QuillonSettingsStoreTest, SubKeysAndDeletingAKeyWithEverythingBelow) {
    SettingsStore store = SettingsStore::User();
    // The write creates the missing keys on the way, here "UI" and "Main".
    store.WriteString(kSettingsKey + QStringLiteral("\\UI\\Main"), QStringLiteral("Left"), QStringLiteral("10"));
    store.CreateKey(kSettingsKey + QStringLiteral("\\TKRDefaults"));
    store.WriteString(kSettingsKey + QStringLiteral("\\UI\\Table"), QStringLiteral("Left"), QStringLiteral("20"));
    // Keys come in the order of creation, not of the alphabet. "UI" is listed once although it was
    // written below twice.
    EXPECT_EQ(store.SubKeys(kSettingsKey), (QStringList{QStringLiteral("UI"), QStringLiteral("TKRDefaults")}));
    EXPECT_TRUE(store.DeleteKey(kSettingsKey + QStringLiteral("\\UI")));
    EXPECT_FALSE(store.KeyExists(kSettingsKey + QStringLiteral("\\UI\\Main")));
    EXPECT_TRUE(store.KeyExists(kSettingsKey + QStringLiteral("\\TKRDefaults")));
    EXPECT_FALSE(store.DeleteKey(kSettingsKey + QStringLiteral("\\UI")));
}

TEST(QuillonSettingsStoreTest, MachineStoreIsAnotherFileNamedByTheEnvironment) {
    SettingsStore::Machine().WriteString(QStringLiteral("Software\\Zorvan\\Norvex"), QStringLiteral("Language"),
                                         QStringLiteral("english"));
    EXPECT_EQ(SettingsStore::Machine().FilePath(), quillon::testing::TestRoot() + QStringLiteral("/machine/settings.json"));
    // Reading the same key and name from the user store finds nothing, so a machine value doesn't
    // show through there.
    EXPECT_FALSE(SettingsStore::User().ReadString(QStringLiteral("Software\\Zorvan\\Norvex"), QStringLiteral("Language")));
}

// A damaged settings file would refuse every later write (window places, recent parts and defaults lost in every
// session after): it is kept aside whole, the user is told once, reads find the defaults, and the next write
// stores fresh settings in its place. A second damaged file later is kept aside too, under a name of its own.
TEST(QuillonSettingsStoreTest, ADamagedFileIsKeptAsideToldOnceAndFreshSettingsAreWritten) {
    SettingsStore store(quillon::testing::TestRoot() + QStringLiteral("/damaged/settings.json"));
    // Replaces the store's file with JSON that breaks off inside an array, so it can't be parsed.
    const auto damage = [&] {
        QDir().mkpath(QFileInfo(store.FilePath()).absolutePath());
        QFile file(store.FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"keys\": [");
    };
    damage();
    QStringList told;
    // The lambda holds a reference to the local list, so the teller has to be cleared before the
    // test ends; a later notice would otherwise write to a list that is gone.
    SettingsStore::SetDamageTeller([&told](const QString& text) { told << text; });
    EXPECT_EQ(store.ReadString(kSettingsKey, QStringLiteral("x"), QStringLiteral("default")), u"default"_qs);
    store.WriteString(kSettingsKey, QStringLiteral("x"), QStringLiteral("y"));
    store.WriteInteger(kSettingsKey, QStringLiteral("n"), 5);
    EXPECT_EQ(store.ReadString(kSettingsKey, QStringLiteral("x"), QString()), u"y"_qs);
    EXPECT_EQ(store.ReadInteger(kSettingsKey, QStringLiteral("n"), 0), 5);
    ASSERT_EQ(told.size(), 1);
    const QString kept = store.FilePath() + QStringLiteral(".bak");
    EXPECT_TRUE(told.front().contains(kept)) << told.front().toStdString();
    QFile aside(kept);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy must hold the damaged bytes unchanged.
    EXPECT_EQ(aside.readAll(), "{\"keys\": [");
    // The fresh settings are now damaged in turn, and this time a write is the first call to meet
    // the damage.
    damage();
    store.WriteString(kSettingsKey, QStringLiteral("x"), QStringLiteral("z"));
    EXPECT_EQ(store.ReadString(kSettingsKey, QStringLiteral("x"), QString()), u"z"_qs);
    // The name ending in ".bak" is already taken by the first copy, so the second one gets
    // ".bak.1".
    EXPECT_TRUE(QFile::exists(kept + QStringLiteral(".1"))) << "the earlier copy is never replaced";
    EXPECT_EQ(told.size(), 1) << "told once a run";
    SettingsStore::SetDamageTeller(nullptr);
}

// A notice that came before anybody could show it waits for the teller; a store that cannot be set aside (one the
// user may not change) is read as the defaults and refuses writes.
TEST(QuillonSettingsStoreTest, ANoticeWaitsForItsTellerAndAStoreThatCannotBeMovedKeepsItsFile) {
    // Folder permissions don't stop root, so the locked folder below has an effect only for an
    // ordinary user.
    SUITE_RUN_UNPRIVILEGED();
    const QString folder = quillon::testing::TestRoot() + QStringLiteral("/readonly");
    QDir().mkpath(folder);
    SettingsStore store(folder + QStringLiteral("/settings.json"));
    {
        // The inner block closes the file, so its bytes are on disk before the store reads it.
        QFile file(store.FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[1, 2");
    }
    SettingsStore::SetDamageTeller(nullptr);
    {
        // Without write permission on the folder the file can't be renamed and no new one can be
        // created beside it. The lock ends with this block.
        const suite::testing::ReadOnlyFolder locked(folder);
        EXPECT_EQ(store.ReadInteger(kSettingsKey, QStringLiteral("n"), 7), 7);
        EXPECT_THROW(store.WriteInteger(kSettingsKey, QStringLiteral("n"), 1), Error);
    }
    QFile file(store.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[1, 2");
    QStringList told;
    SettingsStore::SetDamageTeller([&told](const QString& text) { told << text; });
    // No store call lies between setting the teller and this check, so the waiting notice must
    // have been delivered by SetDamageTeller itself.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(u"Используются настройки по умолчанию"_qs)) << told.front().toStdString();
    SettingsStore::SetDamageTeller(nullptr);
}

// Hosts load the component into several processes, each writing the same per-user store.
TEST(QuillonSettingsStoreTest, WritesOfSeveralProcessesAreAllKept) {
    const QString path = quillon::testing::TestRoot() + QStringLiteral("/shared/settings.json");
    // Four processes with 200 writes make 800 values, and each has a name of its own such as
    // "p3-199". A write lost when two processes overlap therefore shows as a smaller count.
    constexpr int kProcesses = 4;
    constexpr int kWrites = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A failure recorded inside the child wouldn't reach the parent's test result, so the
            // child reports through its exit code. It leaves with _exit, which skips the exit
            // handlers inherited from the parent and keeps the child from running the rest of the
            // test.
            int rc = 0;
            try {
                // Created after the fork, so each child works with its own store object on the
                // shared path.
                SettingsStore store(path);
                for (int i = 0; i < kWrites; ++i)
                    store.WriteInteger(kRecentKey, QStringLiteral("p%1-%2").arg(p).arg(i), i);
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
        children.push_back(child);
    }
    // The parent reads the file after the children have ended, when no write can still be under
    // way.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<SettingsValue> values = SettingsStore(path).Values(kRecentKey);
    EXPECT_EQ(values.size(), kProcesses * kWrites);
    EXPECT_EQ(SettingsStore(path).ReadInteger(kRecentKey, QStringLiteral("p3-199")), 199);
}
