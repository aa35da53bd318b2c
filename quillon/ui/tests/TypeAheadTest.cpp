// Keys typed behind the one that opens a window with a field: posted back to back, without waiting, as a fast typist
// sends them, every one reaches the window the first key opened.

#include "quillon/ui/FindFrame.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/ParamTable.h"

#include "quillon/core/ClientFunctions.h"

#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/XWindows.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace quillon {
namespace {

class UiTypeAheadTest : public testing::BrowserTest {
protected:
    MainWindow& shown(MainForm& main) {
        MainWindow* window = FormsOf(&state)->MainWidget();
        EXPECT_NE(window, nullptr);
        window->show();
        EXPECT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
        (void)main;
        return *window;
    }
    // A key pressed and let go, posted behind whatever is queued.
    static void type(QWidget* to, int key, const QString& text = QString()) {
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    static void typeText(QWidget* to, const QString& text) {
        for (const QChar c : text)
            type(to, 0, QString(c));
    }
    // Until the window the keys opened is gone again (the last of them closes it). A window still up at the
    // failure's bound, because keys were lost, is closed, so that the test ends and says so. True once it was.
    static bool keysHandled() {
        const auto left = [] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal && modal->objectName() != QLatin1String("frmMain") ? modal : nullptr;
        };
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&left] {
            if (QWidget* open = left())
                open->close();
        });
        bound.start(suite::testing::kDeadlineMs);
        bool opened = false;
        return suite::testing::WaitUntil([&] {
            opened = opened || left();
            return opened && !left();
        });
    }
};

// F2 on a favourite opens the name's field with the name chosen; a new name typed at once and Enter rename it.
TEST_F(UiTypeAheadTest, ANameTypedAtOnceAfterF2RenamesTheFavourite) {
    MainForm& main = OpenBrowser();
    FavoriteNode& favourite = static_cast<FavoriteNode&>(*Content::AddNode(
        QStringLiteral("FAV_BOLT"), QStringLiteral("Болт"), QLatin1String(kFavoriteRootOID), ntFavorite));
    favourite.Location = QStringLiteral("PART:CLS_BOLT_ISO4014[]");
    MainWindow& window = shown(main);
    main.SelectTab(MainForm::tabFavorites);
    main.SelectNode(main.Tree().FindByOID(QStringLiteral("FAV_BOLT")));
    QTreeView* tree = window.TreeView();
    tree->setFocus();
    type(tree, Qt::Key_F2);
    typeText(tree, QStringLiteral("Болт М8"));
    type(tree, Qt::Key_Return);
    ASSERT_TRUE(keysHandled());
    EXPECT_EQ(favourite.InternalName(), QStringLiteral("Болт М8"));
    EXPECT_EQ(main.FirstSelected()->Node, &favourite);
}

// Enter on a parameter opens its table with the list's row at hand; the arrows and Enter typed at once pick a row.
TEST_F(UiTypeAheadTest, ArrowsAndEnterTypedAtOnceAfterEnterPickTheRow) {
    MainForm& main = OpenBrowser(QStringLiteral("PART:CLS_BOLT_GOST7798[6;1;30;18;10;4]"));
    ASSERT_NE(main.InstantizedNode(), nullptr);
    MainWindow& window = shown(main);
    QTreeView* params = window.ParamTreeView();
    params->expandAll();
    const QModelIndex keys = main.Params().index(3, 0);
    ASSERT_EQ(main.Params().data(keys, Qt::DisplayRole).toString(), QStringLiteral("Основные параметры"));
    params->setCurrentIndex(main.Params().index(2, 0, keys));
    params->setFocus();
    type(params, Qt::Key_Return);
    type(params, Qt::Key_Down);
    type(params, Qt::Key_Down);
    type(params, Qt::Key_Return);
    ASSERT_TRUE(keysHandled());
    // The third row of the bolts' table: M6 x 40.
    EXPECT_EQ(main.Params().data(main.Params().index(2, 2, keys), Qt::DisplayRole).toString(),
              DisplayValueText(QStringLiteral("40"), QStringLiteral("мм")));
}

// Enter on a search rule opens it with its value chosen; a number typed at once and Enter change the rule.
TEST_F(UiTypeAheadTest, ANumberTypedAtOnceAfterEnterChangesTheSearchRule) {
    testing::ScriptedMessages messages;
    MainForm& main = OpenBrowser();
    MainWindow& window = shown(main);
    main.mFindClick();
    FindFrame& frame = *main.Find();
    frame.SetFindWhere(FindFrame::ctxStorage);
    frame.SetKind(FindFrame::byAttrs);
    UIForms* forms = FormsOf(&state);
    testing::UserScript rule;
    rule.When([&] { return forms->AddFindCondFormLogic() && forms->AddFindCondFormLogic()->IsShowing(); },
              [&] {
                  AddFindCondForm& editor = *forms->AddFindCondFormLogic();
                  for (int c = 0; c < int(editor.Rows().size()); ++c)
                      if (editor.Rows()[std::size_t(c)].name == QStringLiteral("Болт"))
                          for (int a = 0; a < int(editor.Rows()[std::size_t(c)].attrs.size()); ++a)
                              if (editor.Rows()[std::size_t(c)].attrs[std::size_t(a)].name == QStringLiteral("Диаметр резьбы"))
                                  editor.Select(c, a);
                  editor.SetConditionIndex(2);
                  editor.SetIntVal(10);
                  editor.btOKClick();
              });
    frame.AddCondition();
    ASSERT_TRUE(rule.Finished());
    ASSERT_EQ(frame.ConditionCount(), 1);
    ASSERT_EQ(frame.Condition(0).text, QStringLiteral("(Болт)Диаметр резьбы > 10"));
    auto* rules = window.findChild<QTreeWidget*>(QStringLiteral("tlASP"));
    ASSERT_NE(rules, nullptr);
    rules->setCurrentItem(rules->topLevelItem(0));
    rules->setFocus();
    type(rules, Qt::Key_Return);
    typeText(rules, QStringLiteral("12"));
    type(rules, Qt::Key_Return);
    ASSERT_TRUE(keysHandled());
    EXPECT_EQ(frame.Condition(0).text, QStringLiteral("(Болт)Диаметр резьбы > 12"));
}

// On an X server with a window manager, as a desktop user has it: the keys typed after F2 are queued for the
// browser before the rename window has the focus, and reach it.
class UiTypeAheadOnDisplay : public UiTypeAheadTest {
protected:
    void SetUp() override {
        UiTypeAheadTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen.IsConnected())
            return;
        suite::testing::StartWindowManager(manager);
    }
    void TearDown() override {
        if (manager.state() != QProcess::NotRunning) {
            manager.terminate();
            manager.waitForFinished();
        }
        UiTypeAheadTest::TearDown();
    }
    // Runs the event loop until `done` holds, looking again after each thing the X server reports.
    bool onScreen(const std::function<bool()>& done) {
        QSocketNotifier notifier(screen.FileDescriptor(), QSocketNotifier::Read);
        const auto look = [&] {
            do {
                if (done())
                    return true;
            } while (screen.TakeEvents());
            return false;
        };
        return suite::testing::WaitForSignal(&notifier, &QSocketNotifier::activated, look);
    }
    suite::testing::XWindows screen;
    QProcess manager;
};

TEST_F(UiTypeAheadOnDisplay, ANameTypedAtOnceAfterF2RenamesTheFavourite) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(openbox, "openbox", "openbox");
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ASSERT_TRUE(screen.WindowManagerRunning());
    MainForm& main = OpenBrowser();
    FavoriteNode& favourite = static_cast<FavoriteNode&>(*Content::AddNode(
        QStringLiteral("FAV_BOLT"), QStringLiteral("Болт"), QLatin1String(kFavoriteRootOID), ntFavorite));
    favourite.Location = QStringLiteral("PART:CLS_BOLT_ISO4014[]");
    MainWindow& window = shown(main);
    window.activateWindow();
    ASSERT_TRUE(suite::testing::WaitForActive(window.windowHandle()));
    main.SelectTab(MainForm::tabFavorites);
    main.SelectNode(main.Tree().FindByOID(QStringLiteral("FAV_BOLT")));
    window.TreeView()->setFocus();
    // A millisecond between the keys: all of them are typed before the window opens.
    QProcess typist;
    typist.start(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("F2"),
                           QStringLiteral("m"), QStringLiteral("8"), QStringLiteral("x"), QStringLiteral("4"),
                           QStringLiteral("0"), QStringLiteral("Return")});
    // Should a key be lost, the window the others opened stays: it is closed at the failure's bound.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    bound.start(suite::testing::kDeadlineMs);
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return favourite.InternalName() != QStringLiteral("Болт"); }));
    typist.waitForFinished();
    EXPECT_EQ(favourite.InternalName(), QStringLiteral("m8x40"));
}

}  // namespace
}  // namespace quillon
