// The keys typed while a modal window opens: the key that opens it is followed, before the window has the focus, by
// keys to the window typed in, and every one reaches the modal window's field in the order typed.

#include "platform/typing/TypeAhead.h"
#include "platform/typing/tests/TypingApplication.h"

#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace suite::typing {
namespace {

// The window typed in, its field with the focus and a button beside it; the first key pressed in the field opens a
// dialog with a field of its own, as an editor a key opens does, under `scopes` type-ahead scopes. A dialog that
// never gets its keys is closed at the failure's bound, so that the test ends and says so.
class TypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        field->installEventFilter(&opener);
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] {
            while (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
        bound.start(suite::testing::kDeadlineMs);
    }
    void TearDown() override { TypeAhead::SetDeliveredHook({}); }
    bool Focused() {
        window.show();
        window.activateWindow();
        if (!suite::testing::WaitForActive(window.windowHandle())) return false;
        field->setFocus();
        return true;
    }
    // Each key of the text pressed and released, posted to `to` one after the other.
    static void PostKeys(QWidget* to, const QString& text) {
        for (const QChar c : text)
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(to, new QKeyEvent(type, c.toUpper().unicode(), Qt::NoModifier, QString(c)));
    }

    class Opener : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress || opened) return false;
            opened = true;
            QDialog dialog;
            auto* edit = new QLineEdit(&dialog);
            (new QVBoxLayout(&dialog))->addWidget(edit);
            edit->setFocus();
            if (beforeShow) beforeShow(dialog);
            const TypeAhead outer;
            const TypeAhead inner;
            if (whileOpen) QTimer::singleShot(0, &dialog, [&] { whileOpen(dialog); });
            result = dialog.exec();
            return true;
        }
        bool opened = false;
        int result = -1;
        std::function<void(QDialog&)> whileOpen;
        std::function<void(QDialog&)> beforeShow;
    };

    QApplication& application = TypingApplication();  // before the widgets
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Кнопка"), &window);
    int clicks = 0;
    Opener opener;
    QTimer bound;
};

// Keys posted back to back to the field typed in, and a click on the window typed in: the keys reach the dialog's
// field in their order once it has the focus; the click does nothing, as the dialog's blocking has it.
TEST_F(TypeAheadTest, KeysTypedWhileADialogOpensReachItsFieldAndAClickBesideItIsDropped) {
    ASSERT_TRUE(Focused());
    QString typed;
    TypeAhead::SetDeliveredHook([&typed](QWidget& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
        static_cast<QDialog&>(dialog).accept();
    });
    PostKeys(field, QStringLiteral("785"));
    const QPoint inside = button->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(button, new QMouseEvent(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(opener.result, int(QDialog::Accepted));
    EXPECT_EQ(typed, QStringLiteral("785"));
    EXPECT_EQ(clicks, 0) << "a click on the window the dialog blocks";
    EXPECT_TRUE(field->text().isEmpty()) << "no key stayed with the window typed in";
    // With the dialog gone the window takes its input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("12"));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
}

// Once the dialog has its keys, a key that still reaches a widget of the window it blocks (posted to it) is typed
// into the dialog's field, behind the others, and does nothing in the blocked window.
TEST_F(TypeAheadTest, AKeyPostedToTheBlockedWindowAfterTheDialogHasItsKeysGoesToItsField) {
    ASSERT_TRUE(Focused());
    QString typed;
    TypeAhead::SetDeliveredHook([this](QWidget&) { PostKeys(field, QStringLiteral("9")); });
    opener.whileOpen = [&typed](QDialog& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        suite::testing::WaitUntil([&] { return edit && edit->text().size() >= 2; });
        typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
        dialog.accept();
    };
    PostKeys(field, QStringLiteral("4"));
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(opener.result, int(QDialog::Accepted));
    EXPECT_EQ(typed, QStringLiteral("49"));
    EXPECT_TRUE(field->text().isEmpty()) << "no key acted in the blocked window";
}

// A dialog kept above the window typed in that opens a second dialog before it has the focus itself (a save's
// progress run at once by its first command): once both are gone, every window belongs where it did, and no chain
// of owners went round meanwhile (Qt walks such a chain for ever when a window's owner changes).
TEST_F(TypeAheadTest, ADialogOpenedBeforeItsOpenerHasTheFocusLeavesTheOwnersAsTheyWere) {
    ASSERT_TRUE(Focused());
    QWindow* typedIn = window.windowHandle();
    QWindow* firstOwner = nullptr;
    opener.beforeShow = [&](QDialog& dialog) {
        dialog.winId();
        dialog.windowHandle()->setTransientParent(typedIn);
        // The window system gives it no focus: the second dialog takes it first.
        dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    };
    int second = -1;
    opener.whileOpen = [&](QDialog& first) {
        QDialog progress(&first);
        QTimer::singleShot(0, &progress, [&] {
            suite::testing::WaitUntil([&] { return progress.isActiveWindow(); });
            progress.accept();
        });
        const TypeAhead scope;
        second = progress.exec();
        firstOwner = first.windowHandle()->transientParent();
        first.accept();
    };
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(second, int(QDialog::Accepted));
    EXPECT_EQ(opener.result, int(QDialog::Accepted));
    EXPECT_EQ(firstOwner, typedIn) << "the first dialog is the typed-in window's again";
    EXPECT_EQ(typedIn->transientParent(), nullptr) << "the window typed in belongs to no dialog";
}

// On an X server, as a user types: the keys typed back to back (xdotool, no pause between them) are read from the
// server for the window typed in before the dialog the first one opens has the focus, and Qt chose their window when
// it read them; every one reaches the dialog's field.
class TypeAheadOnDisplay : public TypeAheadTest {};

TEST_F(TypeAheadOnDisplay, KeysTypedBackToBackAllReachTheDialogTheFirstOpens) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ASSERT_TRUE(Focused());
    QProcess typist;
    QString typed;
    // The keys the server has not yet sent when the dialog has the focus come straight to it: the dialog is read
    // once the typist is done and its keys have come.
    opener.whileOpen = [&](QDialog& dialog) {
        if (typist.state() != QProcess::NotRunning)
            suite::testing::WaitForSignal(&typist, &QProcess::finished, [&] { return typist.state() == QProcess::NotRunning; });
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        if (edit) suite::testing::WaitUntil([&] { return edit->text() == QStringLiteral("2250"); });
        typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
        dialog.accept();
    };
    typist.start(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("a"),
                           QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0")});
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !typed.isEmpty(); }));
    EXPECT_EQ(typed, QStringLiteral("2250"));
    EXPECT_TRUE(field->text().isEmpty()) << "no key stayed with the window typed in";
    typist.waitForFinished();
}

}  // namespace
}  // namespace suite::typing
