#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ornil2/base/options/tests/OptionsFixture.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

class IniOptTest : public OptionsTest {
protected:
    // Has to run before the first getter of a test, or after restart(), because the container
    // reads the file when it is built.
    void ini(const QByteArray& text) { writeFile(userConfig() + "/vantrel.ini", text); }
};

// The folders are added from the weakest place to the strongest and earlier ones stay on disk, so
// each new answer proves precedence: user configuration, then system configuration, then the
// application's parent.
TEST_F(IniOptTest, WithoutAnIniTheParentFoldersSysIsFound) {
    QDir().mkpath(parent() + "/Sys");
    EXPECT_EQ(qs(GetSystemSysPath()), parent() + "/Sys");
    restart();
    QDir().mkpath(systemConfig() + "/Sys");
    EXPECT_EQ(qs(GetSystemSysPath()), systemConfig() + "/Sys");
    restart();
    QDir().mkpath(userConfig() + "/Sys");
    EXPECT_EQ(qs(GetSystemSysPath()), userConfig() + "/Sys");
    // Nobody has set a current Sys folder here, so it follows the resolved one.
    EXPECT_EQ(qs(GetCurrSysPath()), userConfig() + "/Sys");
}

// Folders fall back to the application folder, but files the program would write are placed in the
// user's configuration folder, although none of them exists yet.
TEST_F(IniOptTest, NothingFoundFallsBackToTheApplicationFolder) {
    EXPECT_EQ(qs(GetSystemSysPath()), app());
    EXPECT_EQ(qs(GetSystemLibsPath()), app());
    EXPECT_EQ(qs(GetApplPath()), app());
    EXPECT_EQ(qs(GetConfigFileName()), userConfig() + "/vantrel.cfg");
    EXPECT_EQ(qs(GetProjectFileName()), userConfig() + "/vantrel.prj");
    EXPECT_EQ(qs(GetDesktopFileName()), userConfig() + "/vantrel.dsk");
    EXPECT_EQ(qs(GetExprCollectionName()), userConfig() + "/collection.vxc");
    // This path carries a closing slash, while the application folder results above come without
    // one.
    EXPECT_EQ(qs(GetSystemCfgPath()), userConfig() + "/");
    EXPECT_EQ(qs(GetUserImageBmpFileName()), userConfig() + "/vantrelImg");
    EXPECT_TRUE(IsShowSplash());
}

// One row of the fallback table: which candidate folders exist, and which one must win.
struct WorkCase {
    bool dataExists;
    bool documentsExist;
    const char* expected;  // below the test's root
};
class RelativeWork : public IniOptTest, public ::testing::WithParamInterface<WorkCase> {};

// The relative text is joined to the application folder, so ..\Data below vantrel/bin means
// vantrel/Data. If that is missing, the stored text is dropped altogether and the home Documents
// folder is tried, then the current folder.
TEST_P(RelativeWork, IsTakenFromTheApplicationFolderThenDocumentsThenTheCurrentFolder) {
    ini("[Directories]\nWork=..\\Data\n");
    if (GetParam().dataExists) QDir().mkpath(parent() + "/Data");
    if (GetParam().documentsExist) QDir().mkpath(path("home/Documents"));
    EXPECT_EQ(qs(GetSystemWorkPath()), path(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(Table, RelativeWork,
                         ::testing::Values(WorkCase{true, true, "vantrel/Data"}, WorkCase{false, true, "home/Documents"},
                                           WorkCase{false, false, "cwd"}),
    suite::testing::NameOf<&WorkCase::expected>());

// A Sys folder beside the application exists, yet it is not picked: once the ini names a folder,
// the usual search is skipped and a missing name leads straight to the application folder.
TEST_F(IniOptTest, SysNamingAMissingFolderIsTheApplicationFolder) {
    QDir().mkpath(parent() + "/Sys");
    ini("[Directories]\nSys=" + path("nowhere").toUtf8() + "\n");
    EXPECT_EQ(qs(GetSystemSysPath()), app());
}

// Section and key match without regard to case, %HOME% expands to the fixture's home folder, and
// the closing backslash of Templates does not survive in the result.
TEST_F(IniOptTest, StoredPathsMayUseEitherSeparatorAndEnvironmentVariables) {
    QDir().mkpath(path("home/libs"));
    QDir().mkpath(path("tpl"));
    ini("[DIRECTORIES]\nlibs=%HOME%\\libs\nTemplates=" + path("tpl").replace('/', '\\').toUtf8() + "\\\n");
    EXPECT_EQ(qs(GetSystemLibsPath()), path("home/libs"));
    EXPECT_EQ(qs(GetSystemTemplatesPath()), path("tpl"));
}

// Files differ from folders: an absolute name is returned even though its folder does not exist,
// and a bare name such as my.prj is joined to the application folder.
TEST_F(IniOptTest, ConfigurationFileIsUsedAsGivenEvenWhenMissing) {
    ini("[Directories]\nCfg=" + path("some/where/my.cfg").toUtf8() + "\nPrj=my.prj\n");
    EXPECT_EQ(qs(GetConfigFileName()), path("some/where/my.cfg"));
    EXPECT_EQ(qs(GetProjectFileName()), app() + "/my.prj");
    // Resolving a name must not count as a change by the user, or it would be written back.
    EXPECT_FALSE(GetIniOpt().systemCfgFName.IsModified());
}

// The current folder is stored as given, without a check that it exists, and setting it before the
// first lookup does not disturb the resolved work folder.
TEST_F(IniOptTest, CurrentFoldersMoveApartFromTheResolvedOnes) {
    QDir().mkpath(path("home/Documents"));
    SetCurrWorkPath(u"/elsewhere");
    EXPECT_EQ(qs(GetCurrWorkPath()), "/elsewhere");
    EXPECT_EQ(qs(GetSystemWorkPath()), path("home/Documents"));
}

// The fixture creates only the runtime folder, so the getter itself must have made the vantrel
// folder in it, readable by its owner alone.
TEST_F(IniOptTest, TemporaryFolderIsPrivateToTheUser) {
    const QString temp = qs(GetSystemTempPath());
    EXPECT_EQ(temp, path("run/vantrel"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(IniOptTest, TemporaryFolderOfSomebodyElseIsNotUsed) {
    // A link where the folder should be: the name may lead anywhere, so a fresh folder is made.
    QFile::link(path("cwd"), path("run/vantrel"));
    const QString temp = qs(GetSystemTempPath());
    EXPECT_NE(temp, path("run/vantrel"));
    EXPECT_FALSE(temp.isEmpty());
    QFileInfo info(temp);
    // isDir() follows links, so a link to a folder would pass it; isSymLink() is what rules the
    // link out.
    EXPECT_TRUE(info.isDir() && !info.isSymLink());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

// With no samples installed, pictures take the resolved work folder, here Documents. After
// restart() the sample maps beside the application come first.
TEST_F(IniOptTest, PicturesFallBackToTheWorkFolder) {
    QDir().mkpath(path("home/Documents"));
    EXPECT_EQ(qs(GetSystemPicturesPath()), path("home/Documents"));
    restart();
    QDir().mkpath(parent() + "/Samples/Surfaces/Maps");
    EXPECT_EQ(qs(GetSystemPicturesPath()), parent() + "/Samples/Surfaces/Maps");
}

// The ini holds a relative text while the item holds an absolute path. Saving the resolved path
// would tie the settings to one installation, so the file must come back byte for byte.
TEST_F(IniOptTest, ComputedPathsAreNeverWrittenBack) {
    ini("[Directories]\nWork=..\\Data\n");
    QDir().mkpath(parent() + "/Data");
    IniOpt& opt = GetIniOpt();
    for (ItOptionItem* item : opt.OptItemArray()) EXPECT_FALSE(item->IsModified());
    // A path that was never stored is not to be written, whereas the Work entry came from the ini
    // and may be.
    EXPECT_FALSE(opt.systemAPILogPath.NeedWrite());
    EXPECT_TRUE(opt.systemWorkPath.NeedWrite());
    // Passing false leaves direct reading and writing enabled for just two items, the work path
    // and the API log path.
    opt.ReadWriteOptionsTuning(false);
    for (ItOptionItem* item : opt.OptItemArray())
        EXPECT_EQ(item->IsEnableDirectRW(), item == &opt.systemWorkPath || item == &opt.systemAPILogPath);
    opt.WriteOptions(nullptr, false);
    EXPECT_EQ(readFile(userConfig() + "/vantrel.ini"), QByteArray("[Directories]\nWork=..\\Data\n"));
}

// Asking for logging has no effect until InitAPILogFile has opened a log named in the ini. In both
// calls here SetWriteAPILogFile returns the state from before the call: false at first, true when
// the running log is switched off.
TEST_F(IniOptTest, ApiLogStartsOnlyWhenItIsInitialised) {
    EXPECT_FALSE(SetWriteAPILogFile(true));
    EXPECT_FALSE(IsWriteAPILogFile());
    InitAPILogFile();  // no log file named: nothing
    EXPECT_FALSE(IsWriteAPILogFile());
    restart();
    ini("[Files]\nAPILogFile=" + path("api.log").toUtf8() + "\n");
    // Old text in the file shows that opening the log starts it afresh instead of appending.
    writeFile(path("api.log"), "old contents\n");
    InitAPILogFile();
    EXPECT_TRUE(IsWriteAPILogFile());
    WriteAPIMessage(u"открыт документ");
    EXPECT_TRUE(SetWriteAPILogFile(false));
    EXPECT_FALSE(IsWriteAPILogFile());
    const QByteArray log = readFile(path("api.log"));
    EXPECT_TRUE(log.startsWith("Vantrel API start - ")) << log.toStdString();
    EXPECT_FALSE(log.contains("old contents"));
    // The header's time ends with its own line break; messages are 8-bit (windows-1251) lines.
    EXPECT_TRUE(log.endsWith("\n\n\xEE\xF2\xEA\xF0\xFB\xF2 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\n")) << log.toStdString();
}

// Creates no file; it notes the arguments and hands out one predictable name. The returned pointer
// belongs to the made string, so the next call overwrites it.
struct RecordingNames : UniqueFileNameService {
    std::u16string folder, nameTemplate, made;
    std::vector<std::u16string> released;
    const char16_t* GetUniqueFileName(const char16_t* f, const char16_t* t, bool) override {
        folder = f;
        // A null template is recorded as empty text, so the test can compare it without a null
        // check.
        nameTemplate = t ? t : u"";
        made = folder + u"/vdabcdef.Tmp";
        return made.c_str();
    }
    void ReleaseUniqueFileName(const char16_t* name) override { released.push_back(name); }
};

// Supplies a template only for the non-wildcard request and remembers the extension asked for.
struct FixedTemplate : FileAutosaveService {
    void StartAutosave(int) override {}
    const char16_t* GetAutosaveNameTemplate(const char16_t* extension, bool wildcard) override {
        asked = extension;
        return wildcard ? nullptr : u"vdXXXXXX.Tmp";
    }
    std::u16string asked;
};

TEST_F(IniOptTest, UniqueNamesAreMadeInThePrivateTemporaryFolder) {
    RecordingNames names;
    FixedTemplate autosave;
    SetUniqueFileNameService(&names);
    SetFileAutosaveService(&autosave);
    EXPECT_NE(GetUniqueSystemFileName(false), nullptr);
    EXPECT_EQ(qs(names.folder.c_str()), path("run/vantrel"));
    EXPECT_EQ(names.nameTemplate, u"");
    GetUniqueSystemFileName(u"abXXXXXX.x", true);
    EXPECT_EQ(names.nameTemplate, u"abXXXXXX.x");

    // The name is built from three parts: the private folder, the template of the autosave service
    // for the extension Tmp, and the unique name service.
    Text mapping = GetFileNameForTmpMapping(1024);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(qs(mapping.get()), path("run/vantrel/vdabcdef.Tmp"));
    EXPECT_EQ(autosave.asked, u"Tmp");
    EXPECT_EQ(names.nameTemplate, u"vdXXXXXX.Tmp");
    EXPECT_TRUE(names.released.empty());
    // More than 95% of the free space: no name, and the one made goes again.
    EXPECT_FALSE(GetFileNameForTmpMapping(~0ul));
    ASSERT_EQ(names.released.size(), 1u);
    EXPECT_EQ(qs(names.released[0].c_str()), path("run/vantrel/vdabcdef.Tmp"));
}

TEST_F(IniOptTest, ExistingCatalogFilesAreWatched) {
    struct Watcher : NullFileObserver {
        std::vector<std::u16string> files;
        int access = -1;
        // Starts as a non-null marker, so the null owner expected below can only come from a
        // RegisterFile call; access starts at -1 for the same reason.
        QObject* owner = reinterpret_cast<QObject*>(1);
        void RegisterFile(QObject* o, unsigned char, bool, const char16_t* name, ObservedProcess, bool, int a, bool,
                          bool, bool, bool) override {
            files.push_back(name);
            access = a;
            owner = o;
        }
    } watcher;
    // The observer must be in place before GetIniOpt builds the container, because the files are
    // registered during that call.
    SetSyFileObserver(&watcher);
    writeFile(userConfig() + "/vantrel.cfg", "x");
    writeFile(userConfig() + "/collection.vxc", "x");
    GetIniOpt();
    // The project and desktop files are not on disk, so only the two files written above are
    // registered, the configuration first.
    ASSERT_EQ(watcher.files.size(), 2u);
    EXPECT_EQ(qs(watcher.files[0].c_str()), userConfig() + "/vantrel.cfg");
    EXPECT_EQ(qs(watcher.files[1].c_str()), userConfig() + "/collection.vxc");
    EXPECT_EQ(watcher.access, 1);
    EXPECT_EQ(watcher.owner, nullptr);
}

} // namespace
} // namespace ornil2
