// The watch window's document as the host keeps it: the observer's notice reaches the window, a save
// over another program's change asks first, backups and autosave copies are written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/documents/FileObserver.h"
#include "outside/vantrel/WatchWindow.h"
#include "platform/testing/WriteFaults.h"

namespace {

using namespace outside::vantrel;

class AnsweringMessages final : public ornil2::MessageService {
public:
    int answer = ornil2::IDNO;
    std::vector<std::u16string> asked;
    bool HasMainWindow() const override { return false; }
    bool IsMainWindowEnabled() const override { return false; }
    void ModalBoxState(bool) override {}
    int ShowBox(const std::u16string& text, const std::u16string&, unsigned, unsigned) override {
        asked.push_back(text);
        return answer;
    }
    bool PostBalloon(std::unique_ptr<ornil2::BalloonRequest>) override { return true; }
    void Beep(unsigned) override {}
    std::u16string ApplicationName() const override { return u"Vantrel"; }
};

QByteArray contents(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void write(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(WatchWindowTest, ChangeIsHeardAndOverwritingAsks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    write(file, "one");
    AnsweringMessages messages;
    ornil2::SetMessageService(&messages);
    ornil2::SyFileObserverImp& observer = ornil2::GetSyFileObserverImp();
    observer.StartChecking(1);
    QStringList reports;
    {
        WatchWindow window(file, [&](const QString& line) { reports << line; });
        EXPECT_EQ(window.Document().Text(), "one");
        // Saving an unchanged file asks nothing and leaves the previous copy beside it.
        window.Document().SetText("two");
        window.Save();
        EXPECT_TRUE(messages.asked.empty());
        EXPECT_EQ(contents(file), "two");
        EXPECT_EQ(contents(file + ".bak"), "one");
        // Another program writes; a pass tells the window.
        write(file, "three, from elsewhere");
        observer.OnTimer();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window.Status().startsWith(QString::fromUtf8("Файл изменен другой программой"))) << window.Status().toStdString();
        // Saving over it asks; no keeps the other program's text.
        window.Document().SetText("four");
        window.Save();
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_TRUE(QString::fromStdU16String(messages.asked[0]).contains(QString::fromUtf8("изменен другой программой")));
        EXPECT_EQ(contents(file), "three, from elsewhere");
        EXPECT_TRUE(window.Document().IsModified());
        // Yes writes, and the next save asks no more.
        messages.answer = ornil2::IDYES;
        window.Save();
        EXPECT_EQ(contents(file), "four");
        window.Document().SetText("five");
        window.Save();
        EXPECT_EQ(messages.asked.size(), 2u);
        EXPECT_EQ(contents(file), "five");
        // Unsaved text is autosaved.
        window.Document().SetText("six");
        window.Document().AutoSave();
        const char16_t* copy = ornil2::GetAutosaveName(window.Document(), u"txt");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(contents(QString::fromUtf16(copy)), "six");
        EXPECT_FALSE(window.Document().NeedsAutosave());
    }
    EXPECT_FALSE(reports.isEmpty());
    observer.StartChecking(-1);
    ornil2::SetMessageService(nullptr);
}

// A save the disk takes only in part says it failed and leaves the file as it was, with no temporary beside it.
TEST(WatchWindowTest, ASaveCutShortFailsAndLeavesTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    write(file, "one");
    AnsweringMessages messages;
    ornil2::SetMessageService(&messages);
    const suite::testing::ChildWrite saved = suite::testing::WriteInChildUnderFileSizeLimit(
        [&] {
            WatchDocument document(file);
            QString error;
            if (!document.Load(error)) return true;
            document.SetText(QString(20000, QLatin1Char('x')));
            return document.Save(error) != WatchDocument::SaveResult::Failed;
        },
        4096);
    ornil2::SetMessageService(nullptr);
    EXPECT_EQ(saved, std::optional<bool>(false));
    EXPECT_EQ(contents(file), "one");
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name == "a.txt" || name == "a.txt.bak") << name.toStdString();
}

// The status line names the file: a name holding markup shows as written, never as a heading.
TEST(WatchWindowTest, TheStatusLineShowsTheFileNameAsWritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("<h1>План.txt"));
    write(file, "one");
    WatchWindow window(file, [](const QString&) {});
    window.show();
    (void)window.grab();
    const QLabel* status = window.findChild<QLabel*>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(window.Status().contains(file)) << window.Status().toStdString();
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_LT(status->sizeHint().height(), 2 * status->fontMetrics().height()) << "no heading";
}

} // namespace
