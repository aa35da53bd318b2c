/*
 * Drives the spring plug-in through its whole call without a user: start-up, the check of the
 * tables, the form's modal loop, the result code and shut-down. The fixture lays out an installed
 * folder and a per-user folder, and a recording prompter takes the place of message boxes. Forms
 * come from a factory set by each test, whose action is queued and runs once the modal loop has
 * started. The tests after the fixture's own cover copying a path into a caller's buffer and the
 * real message boxes, which are answered by timers queued before the blocking call.
 */
#include "plugins/spring/SpringPlugin.h"

#include "platform/testing/RequiredTool.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/widgets/MessageBoxWindows.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/Translator.h"
#include "plugins/common/tests/DbfTestTables.h"
#include "plugins/common/tests/TestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace plugins;
using namespace plugins::spring;
using plugins::testing::FixturePath;

namespace {

// Takes the place of the message boxes, which would block the run. Caption and text are joined by
// " | " so that one string comparison covers both, and questions are kept apart from messages
// because a test may expect one kind and not the other.
class RecordingPrompter : public Prompter {
public:
    void ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon icon) override {
        messages.push_back(caption + QStringLiteral(" | ") + text);
        icons.push_back(icon);
    }
    // The caption and the default answer are not recorded; the reply is whatever the test put into
    // answerYes.
    bool AskYesNo(QWidget*, const QString&, const QString& text, MessageIcon, DefaultAnswer) override {
        questions.push_back(text);
        return answerYes;
    }
    QStringList messages;
    QList<MessageIcon> icons;
    QStringList questions;
    bool answerYes = true;
};

// A plug-in folder with the nine tables (LibreOffice's table serves for each) and a per-user data home.
class SpringPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugins::testing::TestApplication();
        savedData = qgetenv("XDG_DATA_HOME");
        // The data home has to be redirected before StartUp and the first table check, or the
        // copies would land in the real user's folder.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        pluginFolder = install.path() + u'/';
        // The separator at the end is needed, since table names are appended directly.
        userFolder = dataHome.path() + QStringLiteral("/Zorvan/Vantrel-3D/HELVO/");
        for (int n = 0; n < SpringTableCount; ++n) {
            installTable(n);
        }
        // Set before StartUp, so that a message given during start-up is recorded as well.
        SetPrompter(&prompter);
        plugin.StartUp(pluginFolder);
    }
    void TearDown() override {
        plugin.ShutDown();
        // The prompter is a member of the fixture and dies with it, so the global pointer is
        // cleared, but only after ShutDown, which may still want to report something.
        SetPrompter(nullptr);
        qputenv("XDG_DATA_HOME", savedData);
    }
    void installTable(int n) {
        const QString target = pluginFolder + SpringTableName(n);
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("lo-cp1251.dbf")), target));
        // Installed tables are read-only.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    // A factory whose form runs `action` once its modal loop is running.
    void onShown(std::function<void(QDialog*)> action) {
        plugin.SetFormFactory([this, action](SpringRoad road, QWidget* owner) {
            ++formsMade;
            lastRoad = road;
            auto form = std::make_unique<QDialog>(owner);
            QDialog* raw = form.get();
            QTimer::singleShot(0, raw, [raw, action] { action(raw); });
            return form;
        });
    }

    QByteArray savedData;
    QTemporaryDir install;
    QTemporaryDir dataHome;
    QString pluginFolder;
    QString userFolder;
    RecordingPrompter prompter;
    SpringPlugin plugin{SpringPluginDefinition{QStringLiteral("Pressel"), QStringLiteral(". Проектный расчет пружины сжатия"),
                                               QStringLiteral(". Проверочный расчет пружины сжатия"), true},
                        nullptr};
    int formsMade = 0;
    SpringRoad lastRoad = SpringRoad::Verify;
};

// The check does more than look: it copies each installed table to the user's folder, and from
// then on SpringTablePath leads to that copy.
TEST_F(SpringPluginTest, TablesOnlyInThePluginFolderAreCopiedForTheUser) {
    ASSERT_TRUE(plugin.CheckSpringTables());
    EXPECT_TRUE(prompter.messages.isEmpty());
    for (int n = 0; n < SpringTableCount; ++n) {
        const QFileInfo copy(userFolder + SpringTableName(n));
        ASSERT_TRUE(copy.exists()) << n;
        EXPECT_TRUE(copy.permissions() & QFileDevice::WriteOwner) << "the user's copy is writable";
        EXPECT_EQ(plugin.SpringTablePath(n), copy.filePath());
    }
}

TEST_F(SpringPluginTest, FirstMissingTableIsNamedOnceAndTheCallEndsWithZero) {
    QFile::remove(pluginFolder + SpringTableName(4));
    // Were the check to go on, the damaged table 5 would give a second message.
    QFile::remove(pluginFolder + SpringTableName(5));
    // The installed table is read-only, so it had to be removed above before a damaged one could
    // be written under its name.
    ASSERT_TRUE(plugins::testing::WriteFile(pluginFolder + SpringTableName(5), "damaged"));
    // A form, if one were made, would be confirmed and give 1, so the 0 below can only come from
    // the failed check.
    onShown([](QDialog* d) { d->accept(); });

    EXPECT_EQ(plugin.Run(SpringRoad::Project, nullptr, "/tmp"), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Pressel | База spces004.DBF не доступна\n"))) << prompter.messages[0].toStdString();
    EXPECT_EQ(prompter.icons[0], MessageIcon::Exclamation);
    EXPECT_EQ(formsMade, 0);
    // The host's folder is taken over only after the tables have passed.
    EXPECT_TRUE(plugin.dataFolder.isEmpty()) << "nothing else changes";
}

// A damaged per-user copy hides the intact installed table: the message keeps its first line and adds
// the file that failed, why, and the installed copy that would open; the call still ends with 0.
TEST_F(SpringPluginTest, DamagedUserCopyNamesItsPathAndTheIntactInstalledOne) {
    // The first check is what creates the user's copies, one of which is then damaged.
    ASSERT_TRUE(plugin.CheckSpringTables());
    const QString copy = userFolder + SpringTableName(1);
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 150 bytes hold the 32 bytes of the DBF header, three field descriptors of 32 bytes each, and
    // 22 bytes of a fourth, so the field list breaks off in the middle.
    const QByteArray cut = file.readAll().left(150);  // the header and part of the descriptors
    file.close();
    ASSERT_TRUE(plugins::testing::WriteFile(copy, cut));
    onShown([](QDialog* d) { d->accept(); });

    EXPECT_EQ(plugin.Run(SpringRoad::Verify, nullptr, "/tmp"), 0);
    EXPECT_EQ(formsMade, 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    const QStringList lines = prompter.messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 3) << prompter.messages[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Pressel | База spces001.DBF не доступна"));
    EXPECT_TRUE(lines[1].startsWith(copy + QStringLiteral(": "))) << lines[1].toStdString();
    // The 2 stands for the colon and the blank after the path; anything longer means that a reason
    // follows.
    EXPECT_TRUE(lines[1].size() > copy.size() + 2) << "with the reason";
    EXPECT_TRUE(lines[2].contains(pluginFolder + SpringTableName(1))) << lines[2].toStdString();
}

// The strength tables are not shipped: a missing one is reported the same way, with the folder where a
// user puts it.
TEST_F(SpringPluginTest, MissingTableSaysWhereAUserPutsIt) {
    QFile::remove(pluginFolder + SpringTableName(3));
    EXPECT_FALSE(plugin.CheckSpringTables());
    ASSERT_EQ(prompter.messages.size(), 1);
    const QStringList lines = prompter.messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Pressel | База spces003.DBF не доступна"));
    // With no copy in the user's folder, the path named is the one in the plug-in folder, where
    // the table was expected.
    EXPECT_EQ(lines[1], pluginFolder + SpringTableName(3) + QStringLiteral(": файл не найден"));
    EXPECT_EQ(lines[2], QStringLiteral("Таблицу spces003.DBF помещают в папку ") + userFolder);
}

TEST_F(SpringPluginTest, UsersOwnTableWinsOverTheInstalledOne) {
    QFile::remove(pluginFolder + SpringTableName(2));
    // The failing check is needed for its side effect: it has copied tables 0 and 1 by then and so
    // created the user's folder. QFile::copy below does not create folders.
    EXPECT_FALSE(plugin.CheckSpringTables());
    prompter.messages.clear();
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("lo-cp866.dbf")), userFolder + SpringTableName(2)));
    EXPECT_TRUE(plugin.CheckSpringTables());
    EXPECT_EQ(plugin.SpringTablePath(2), userFolder + SpringTableName(2));
}

// Run gives 1 for a confirmed form, 0 for a cancelled one and -1 when the user breaks off with
// Alt+X and answers Yes. Only Alt+X asks the question, so the number of questions tells a plain
// cancel from a refused abort, which both end with 0.
TEST_F(SpringPluginTest, ResultTellsHowTheDialogueEnded) {
    struct Case {
        const char* what;
        std::function<void(QDialog*)> action;
        bool answerYes;
        int result;
        int questions;
    };
    const Case cases[] = {
        {"confirmed", [](QDialog* d) { d->accept(); }, true, 1, 0},
        {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, true, 0, 0},
        {"Alt+X answered Yes",
         [](QDialog* d) { QTest::keyClick(d, Qt::Key_X, Qt::AltModifier); }, true, -1, 1},
        {"Alt+X answered No",
         [](QDialog* d) {
             QTest::keyClick(d, Qt::Key_X, Qt::AltModifier);
             // After the answer No the form stays open, and without this the modal loop would not
             // end.
             d->reject();
         },
         false, 0, 1},
        {"Ctrl+X and Alt+Shift+X",
         [](QDialog* d) {
             // Neither combination may count as Alt+X: the modifiers have to be Alt alone. No
             // question is expected, and the form is then closed by hand.
             QTest::keyClick(d, Qt::Key_X, Qt::ControlModifier);
             QTest::keyClick(d, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
             d->reject();
         },
         true, 0, 0},
    };
    // A data folder that exists: one that does not is refused before any form.
    const QByteArray data = dataHome.path().toUtf8();
    for (const Case& c : cases) {
        prompter.questions.clear();
        prompter.answerYes = c.answerYes;
        onShown(c.action);
        EXPECT_EQ(plugin.Run(SpringRoad::Verify, nullptr, data.constData()), c.result) << c.what;
        EXPECT_EQ(prompter.questions.size(), c.questions) << c.what;
        EXPECT_EQ(lastRoad, SpringRoad::Verify);
    }
    EXPECT_EQ(prompter.questions.value(0), QString());
    // The host passed the folder without a separator; the plug-in keeps it with one.
    EXPECT_EQ(plugin.dataFolder, dataHome.path() + u'/');
    EXPECT_EQ(plugin.helpFile, pluginFolder + QStringLiteral("Helvo.hlp"));
}

// The abort is remembered by the plug-in and not only by the form that received the key. The inner
// dialogue closes first, its exec returns, and the outer form is then confirmed, yet the call
// gives -1 instead of 1. The user is asked once, not once per form.
TEST_F(SpringPluginTest, AbortFromANestedFormClosesEveryFormEvenAConfirmedOne) {
    bool innerClosed = false;
    onShown([&innerClosed](QDialog* d) {
        QDialog inner(d);
        // Queued before exec, which does not return until the dialogue is closed.
        QTimer::singleShot(0, &inner, [&inner] { QTest::keyClick(&inner, Qt::Key_X, Qt::AltModifier); });
        inner.exec();
        innerClosed = true;
        // The input form had been confirmed by the time its loop ends.
        d->accept();
    });
    EXPECT_EQ(plugin.Run(SpringRoad::Project, nullptr, "/tmp"), -1);
    EXPECT_TRUE(innerClosed);
    EXPECT_EQ(prompter.questions, QStringList{QStringLiteral("Прервать работу программы ?")});
}

TEST_F(SpringPluginTest, ExceptionsNeverLeaveTheCall) {
    // The body only throws, so without the written return type the lambda would return void and
    // not fit the factory.
    plugin.SetFormFactory([](SpringRoad, QWidget*) -> std::unique_ptr<QDialog> {
        throw PluginError(QStringLiteral("Ошибка создания формы"));
    });
    EXPECT_EQ(plugin.Run(SpringRoad::Project, nullptr, "/tmp"), 0);
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Pressel | Ошибка создания формы")});

    prompter.messages.clear();
    // Guard is the way in for code that runs outside Run, such as a form's handlers. It adds its
    // own prefix to the text, whereas Run shows the text alone.
    plugin.Guard([] { throw PluginError(QStringLiteral("Деление на ноль")); });
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Pressel | My Handler caught: Деление на ноль")});
}

// A separator is added only where one is missing, so "/" stays as it is, and an empty text stays
// empty instead of becoming the root folder. The empty case follows a filled one and so shows that
// the old value is replaced. The Cyrillic name shows that the host's bytes are read as UTF-8.
TEST_F(SpringPluginTest, HostFolderTextGetsOneSeparator) {
    onShown([](QDialog* d) { d->reject(); });
    const struct {
        const char* host;
        QString kept;
    } cases[] = {{"/home/u/Data", QStringLiteral("/home/u/Data/")},
                 {"/home/u/Data/", QStringLiteral("/home/u/Data/")},
                 {"/", QStringLiteral("/")},
                 {"", QString()},
                 {"/home/u/Чертежи", QStringLiteral("/home/u/Чертежи/")}};
    for (const auto& c : cases) {
        // The result is left unchecked, since these folders need not exist; the text is kept
        // either way.
        plugin.Run(SpringRoad::Project, nullptr, c.host);
        EXPECT_EQ(plugin.dataFolder, c.kept) << c.host;
    }
}

TEST_F(SpringPluginTest, ShownFormsAndMaterialListsAreTranslated) {
    // The fixture's plug-in is closed before a second one starts in the same folder. TearDown
    // closes it again, so ShutDown has to bear a second call.
    plugin.ShutDown();
    QStringEncoder encoder("windows-1251");
    // The dictionary has to be there before StartUp, because the material lists are already
    // translated when it returns. It is windows-1251 text with one quoted pair per line, original
    // first.
    ASSERT_TRUE(plugins::testing::WriteFile(
        pluginFolder + QStringLiteral("Helvo.Dic"),
        encoder.encode(QStringLiteral("\"Отмена\"=\"Cancel\"\r\n\"Другой материал\"=\"Other material\"\r\n"))));
    SpringPlugin translated(SpringPluginDefinition{QStringLiteral("Tensel"), QStringLiteral(" A"),
                                                   QStringLiteral(" B")},
                            nullptr);
    translated.StartUp(pluginFolder);
    EXPECT_EQ(translated.materialLists[0].last(), QStringLiteral("Other material"));
    // The entry of this list ends with a blank, and the translation keeps it although the
    // dictionary pair has none.
    EXPECT_EQ(translated.materialLists[2].last(), QStringLiteral("Other material "));

    QString shownText;
    translated.SetFormFactory([&shownText](SpringRoad, QWidget* owner) {
        auto form = std::make_unique<QDialog>(owner);
        auto* button = new QPushButton(QStringLiteral("Отмена"), form.get());
        QDialog* raw = form.get();
        // The text is read inside the modal loop because the factory returns the form still
        // untranslated; the plug-in translates it between the two.
        QTimer::singleShot(0, raw, [raw, button, &shownText] {
            shownText = button->text();
            raw->reject();
        });
        return form;
    });
    EXPECT_EQ(translated.Run(SpringRoad::Project, nullptr, "/tmp"), 0);
    EXPECT_EQ(shownText, QStringLiteral("Cancel"));
    translated.ShutDown();
}

}  // namespace

namespace {

// The size is counted in UTF-8 bytes, not letters: the path has 22 characters, but its six
// Cyrillic letters take two bytes each, which makes 28, and the closing zero needs a 29th.
TEST(PluginHostTest, PathsGoBackWholeOrNotAtAll) {
    const QString path = QStringLiteral("/tmp/Привод.drivax_dat");
    const qsizetype bytes = path.toUtf8().size();
    std::vector<char> buffer(size_t(bytes) + 1, 'x');
    EXPECT_TRUE(CopyPathToBuffer(path, buffer.data(), buffer.size()));
    EXPECT_EQ(QString::fromUtf8(buffer.data()), path);
    // 28 bytes hold the text but not its closing zero, so the copy is refused and the buffer gets
    // an empty string.
    EXPECT_FALSE(CopyPathToBuffer(path, buffer.data(), buffer.size() - 1));
    EXPECT_EQ(buffer[0], '\0') << "a path that does not fit is not cut";
    EXPECT_FALSE(CopyPathToBuffer(path, nullptr, 100));
    char one = 'x';
    // With a size of 0 not even the closing zero may be written, so the byte keeps its value.
    EXPECT_FALSE(CopyPathToBuffer(path, &one, 0));
    EXPECT_EQ(one, 'x');
}

// The real message box of a plug-in: Qt's buttons speak Russian once the plug-in runs, and Enter gives the
// question's default answer (Yes only for the questions that finish what the user asked for).
TEST(PluginMessageBoxes, EnterGivesTheDefaultAnswerAndTheButtonsSpeakRussian) {
    SUITE_REQUIRE_FILE(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm"),
                       "qt6-translations-l10n");
    plugins::testing::TestApplication();
    // The scope has to live as long as the boxes are used, as it stands for the running plug-in.
    ApplicationScope scope;
    QtPrompter boxes;
    for (const DefaultAnswer answer : {DefaultAnswer::Yes, DefaultAnswer::No}) {
        QString yesText;
        // AskYesNo blocks until the box closes, so the reply is queued first. The button's text is
        // read before Enter, since the box is gone afterwards.
        QTimer::singleShot(0, [&yesText] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            yesText = box->button(QMessageBox::Yes)->text();
            // Enter presses the default button, so the result shows which button the box had made
            // the default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(boxes.AskYesNo(nullptr, QStringLiteral("Pressel"), QStringLiteral("Закончить расчет?"),
                                 MessageIcon::Information, answer),
                  answer == DefaultAnswer::Yes);
        EXPECT_EQ(yesText, QStringLiteral("&Да"));
    }
}

// A box asked for without naming a window belongs to the plug-in's modal window that is up (the form's own dialog
// here): the window manager keeps it above that window and that window above the form and the host's window. A box
// of no window would be kept above the whole program and raise the host's window over the form.
TEST(PluginMessageBoxes, ABoxNamedForNoWindowBelongsToTheModalWindowUp) {
    plugins::testing::TestApplication();
    ApplicationScope scope;
    QtPrompter boxes;
    QWidget host;
    host.show();
    QDialog form(&host);
    QDialog dialog(&form);
    // The order matters: the dialogue is shown last and is therefore the active modal window when
    // a box is asked for.
    for (QDialog* window : {&form, &dialog}) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    std::vector<QWidget*> owners;
    // Queues one reply and has to be called before each box. The callback notes the box's parent
    // and closes it with Enter, which makes the dialogue the active modal window again for the
    // next box.
    const auto answer = [&owners] {
        QTimer::singleShot(0, [&owners] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            owners.push_back(box->parentWidget());
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    answer();
    boxes.ShowMessage(nullptr, QStringLiteral("Pressel"), QStringLiteral("Невозможно произвести расчет!"),
                      MessageIcon::Error);
    answer();
    boxes.AskYesNo(nullptr, QStringLiteral("Pressel"), QStringLiteral("Прервать работу программы ?"),
                   MessageIcon::Information);
    // Both boxes belong to the innermost dialogue, not to the form or the host, whether they show
    // a message or ask a question.
    EXPECT_EQ(owners, (std::vector<QWidget*>{&dialog, &dialog}));
}

}  // namespace
