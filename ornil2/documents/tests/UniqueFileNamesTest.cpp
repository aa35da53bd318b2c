/*
 * Checks the creation, numbering and removal of unique temporary files. The tests call both the
 * free functions, which work on the shared list from GetTempFiles, and a local TempFiles whose
 * lifetime the test controls. Where the exact name matters, ScriptedLetters replaces the letter
 * source, so a collision can be staged with a file made beforehand. Patterns check the names that
 * stay random.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

#include "ornil2/base/FileServices.h"
#include "ornil2/documents/UniqueFileNames.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

// A null result becomes a null QString, so a test can check for no name with isEmpty.
QString text(const char16_t* s) { return s ? QString::fromStdU16String(s) : QString(); }

// Letters of a run given by the test, one after the other.
std::u16string scriptedLetters;
std::size_t scriptedAt = 0;
// The script starts again when it runs out, so one letter can fill a whole name. It must hold at
// least one letter, as the index is taken modulo its length.
char16_t scriptedLetter() { return scriptedLetters[scriptedAt++ % scriptedLetters.size()]; }

// The letter source is a plain function and its script is global, so just one of these may be
// alive at a time. The destructor removes the source again.
struct ScriptedLetters {
    explicit ScriptedLetters(std::u16string letters) {
        scriptedLetters = std::move(letters);
        scriptedAt = 0;
        TempFiles::SetLetterSource(scriptedLetter);
    }
    ~ScriptedLetters() { TempFiles::SetLetterSource(nullptr); }
};

class UniqueFileNamesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::u16string folder() const { return dir.path().toStdU16String(); }
    void touch(const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(UniqueFileNamesTest, NamesAreRandomLowerCaseLettersCreatedPrivately) {
    const QString first = text(GetUniqueFileName(folder().c_str(), false));
    const QString second = text(GetUniqueFileName(folder().c_str(), false));
    // The folder is escaped because its path may hold characters that mean something in a pattern.
    const QRegularExpression form(QRegularExpression::anchoredPattern(QRegularExpression::escape(dir.path()) +
                                                                      QStringLiteral("/vs[a-z]{6}\\.tmp")));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second) << "a second call at once still differs";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0) << "the name is taken on disk";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // A folder that already ends in a slash must not get a second one.
    const std::u16string slashed = folder() + u"/";
    EXPECT_FALSE(text(GetUniqueFileName(slashed.c_str(), false)).contains(QStringLiteral("//")));
}

struct NameTemplateCase {
    const char16_t* nameTemplate;
    const char* form;  // a pattern of the file name, or null for none
};
class UniqueNameTemplateTest : public UniqueFileNamesTest, public ::testing::WithParamInterface<NameTemplateCase> {};

TEST_P(UniqueNameTemplateTest, TemplatesGiveTheirForm) {
    const QString name = text(GetTempFiles().GetUniqueFileName(folder().c_str(), GetParam().nameTemplate, false));
    if (!GetParam().form) {
        EXPECT_TRUE(name.isEmpty()) << name.toStdString();
        return;
    }
    const QRegularExpression form(QRegularExpression::anchoredPattern(QString::fromLatin1(GetParam().form)));
    EXPECT_TRUE(form.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
}

// Six X in either case are needed; five, or none, give no name. Without an extension the third X
// becomes a dot, so abcXXXXXX may give abcde.fgh, as long as the template. A leading dot does not
// count as an extension.
INSTANTIATE_TEST_SUITE_P(Table, UniqueNameTemplateTest, ::testing::Values(
    NameTemplateCase{u"abcXXXXXX", "abc[a-z]{2}\\.[a-z]{3}"}, NameTemplateCase{u"axxxxxx.t", "a[a-z]{6}\\.t"},
    NameTemplateCase{u"vdXXXXXX.asd", "vd[a-z]{6}\\.asd"}, NameTemplateCase{u"tXXXXX.tmp", nullptr},
    NameTemplateCase{u"plain.tmp", nullptr}, NameTemplateCase{u".XXXXXX", "\\.[a-z]{2}\\.[a-z]{3}"}),
    suite::testing::NameOf<&NameTemplateCase::nameTemplate>());

TEST_F(UniqueFileNamesTest, ATakenNameIsCountedUpAndAnExhaustedRunGivesNone) {
    touch(QStringLiteral("taaaaaz.tmp"));
    {
        // Counting up works like an odometer: the last letter goes from z to a and carries one to
        // its left neighbour, so aaaaaz becomes aaaaba.
        ScriptedLetters letters(u"aaaaaz");
        EXPECT_EQ(QFileInfo(text(GetTempFiles().GetUniqueFileName(folder().c_str(), u"tXXXXXX.tmp", false))).fileName(),
                  QStringLiteral("taaaaba.tmp")) << "…aaz taken: …aba";
    }
    touch(QStringLiteral("tzzzzzz.tmp"));
    // All six letters are z and that name is taken, so there is nothing left to count up to.
    ScriptedLetters letters(u"z");
    EXPECT_EQ(GetTempFiles().GetUniqueFileName(folder().c_str(), u"tXXXXXX.tmp", false), nullptr);
}

TEST_F(UniqueFileNamesTest, ReleasingDeletesTheFileListedOrNot) {
    touch(QStringLiteral("stray.tmp"));
    const std::u16string stray = (dir.path() + QStringLiteral("/stray.tmp")).toStdU16String();
    ReleaseUniqueFileName(stray.c_str());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("stray.tmp"))));

    // The shared list may still hold names from earlier tests, so the count is compared with its
    // value before the call.
    const std::size_t before = GetTempFiles().Count();
    const std::u16string name = GetUniqueFileName(folder().c_str(), false);
    EXPECT_EQ(GetTempFiles().Count(), before + 1);
    ReleaseUniqueFileName(name.c_str());
    EXPECT_EQ(GetTempFiles().Count(), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdU16String(name)));
}

TEST_F(UniqueFileNamesTest, OnlyNamesMarkedForItGoAtUnload) {
    QString kept, dropped;
    {
        // The end of this block destroys the list and stands for the unload. The names are copied
        // into QStrings first, so they can be checked afterwards.
        TempFiles list;
        kept = text(list.GetUniqueFileName(folder().c_str(), nullptr, false));
        dropped = text(list.GetUniqueFileName(folder().c_str(), nullptr, true));
    }
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(dropped));
}

} // namespace
} // namespace ornil2
