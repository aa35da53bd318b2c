/*
 * Exercises the replaceable file services: the answers of the defaults, a recording stub put in
 * place of the unique-name service, and smart names resolved and sent through an in-memory stream.
 * The services are reached through free functions and so are shared by the whole process. A test
 * that installs its own must therefore put the default back before its stub is destroyed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ornil2/base/FileServices.h"

namespace ornil2 {
namespace {

struct RecordingNames : UniqueFileNameService {
    std::u16string folder, templ;
    std::vector<std::u16string> released;
    const char16_t* GetUniqueFileName(const char16_t* f, const char16_t* t, bool) override {
        folder = f ? f : u"";
        // A null template is recorded as a marker, so it can be told from an empty one; a null
        // folder is simply stored as empty.
        templ = t ? t : u"<null>";
        // A literal outlives the call, so the returned pointer needs no owner.
        return u"/x/vsabcdef.tmp";
    }
    void ReleaseUniqueFileName(const char16_t* name) override { released.push_back(name); }
};

TEST(FileServices, DefaultsWatchNothingConfirmEveryWriteAndHandOutNoNames) {
    SyFileObserver& observer = GetSyFileObserver();
    EXPECT_TRUE(observer.ConfirmWrite(u"/any/file.cfg"));
    EXPECT_EQ(observer.GetAnswerMode(), 0);
    EXPECT_TRUE(observer.AreMessagesEnabled());
    EXPECT_EQ(GetUniqueFileName(u"/tmp", false), nullptr);
    EXPECT_EQ(GetFileAutosaveService().GetAutosaveNameTemplate(u"Tmp", false), nullptr);
}

TEST(FileServices, InstalledServiceIsUsedUntilNullBringsTheDefaultBack) {
    RecordingNames names;
    SetUniqueFileNameService(&names);
    EXPECT_EQ(std::u16string(GetUniqueFileName(u"/tmp/p", false)), u"/x/vsabcdef.tmp");
    EXPECT_EQ(names.folder, u"/tmp/p");
    EXPECT_EQ(names.templ, u"<null>");
    // Empty and null names must be dropped before they reach the service; the stub would otherwise
    // record the first and build a string from null for the second.
    ReleaseUniqueFileName(u"");
    ReleaseUniqueFileName(nullptr);
    ReleaseUniqueFileName(u"/x/vsabcdef.tmp");
    EXPECT_EQ(names.released, std::vector<std::u16string>{u"/x/vsabcdef.tmp"});
    // The stub is a local, so it is uninstalled before it goes out of scope.
    SetUniqueFileNameService(nullptr);
    EXPECT_EQ(GetUniqueFileName(u"/tmp/p", false), nullptr);
}

TEST(FileServices, PlainSmartNamesFindOnlyTheStoredFileAndRoundTripTheirRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.vpl");
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough for Resolve to succeed.
    QFile(path).open(QIODevice::WriteOnly);
    const std::u16string name = path.toStdU16String();
    std::u16string resolved;
    EXPECT_TRUE(GetSmartFileNameService().Resolve(name.c_str(), u"1253469", resolved));
    EXPECT_EQ(resolved, name);
    EXPECT_FALSE(GetSmartFileNameService().Resolve(u"/no/such/lib.vpl", u"1253469", resolved));

    outside::ornil1::membuf buffer;
    {
        // The inner scope ends the writer before the buffer is rewound for reading.
        outside::ornil1::writer out(buffer, outside::ornil1::defaultVersion());
        GetSmartFileNameService().Write(out, name.c_str());
    }
    buffer.seek(0);
    outside::ornil1::reader in(buffer, outside::ornil1::defaultVersion());
    std::u16string back;
    ASSERT_TRUE(GetSmartFileNameService().Read(in, back));
    EXPECT_EQ(back, name);
    EXPECT_FALSE(GetSmartFileNameService().Read(in, back));  // nothing left: the stream fails
}

} // namespace
} // namespace ornil2
