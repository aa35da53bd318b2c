/*
 * Checks the window helpers against real Qt widgets: walking children from the top, ancestry,
 * stacking order, the last active popup and key state. QWidget needs an application object, so
 * TestApplication() comes first in each test. The main window and the key record live outside the
 * tests' own objects, so the popup test clears the main window at its end and the key test depends
 * on the order of its questions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/HostWindows.h"
#include "ornil2/base/tests/TestApplication.h"

using namespace ornil2;

namespace {

// A window with three children named a, b, c, made in that order (c on top).
struct ThreeChildren {
    // Declared before a, b and c, because their initialisers run in declaration order and hand
    // this widget to child(). As their parent it also deletes them.
    QWidget parent;
    QWidget* a = child("a");
    QWidget* b = child("b");
    QWidget* c = child("c");
    QWidget* child(const char* name) {
        auto* w = new QWidget(&parent);
        w->setObjectName(name);
        return w;
    }
    // Qt keeps child widgets from bottom to top, so the last letter is the topmost one; a fresh
    // set reads "abc".
    QString order() const {
        QString names;
        for (QObject* o : parent.children()) names += o->objectName();
        return names;
    }
};

TEST(Ornil2HostWindows, ChildrenAreWalkedFromTheTopAndATestMayDeleteTheOneItIsGiven) {
    ornil2::testing::TestApplication();
    ThreeChildren w;
    QString seen;
    QWidget* found = FirstThatWnd(&w.parent, [&](QWidget* child, void* data) {
        // The name is read before the child may be deleted below; afterwards the pointer is just
        // compared. The walker likewise must not touch a child once the callback has returned, and
        // still has to reach b and a.
        seen += child->objectName();
        if (child->objectName() == "c") delete child;
        return child == static_cast<QWidget*>(data);
    }, w.a);
    EXPECT_EQ(seen, QString("cba"));
    EXPECT_EQ(found, w.a);
    EXPECT_EQ(FirstThatWnd(&w.parent, [](QWidget*, void*) { return false; }, nullptr), nullptr);
    // The callback would accept anything, so null here shows that a missing parent ends the walk
    // before it starts.
    EXPECT_EQ(FirstThatWnd(nullptr, [](QWidget*, void*) { return true; }, nullptr), nullptr);
}

TEST(Ornil2HostWindows, AWindowIsWithinItselfAndItsParentsButNotAStrangers) {
    ornil2::testing::TestApplication();
    ThreeChildren w;
    // A stack widget with a heap parent: declared after w, it is destroyed first and detaches
    // itself from b. In the other order b would try to delete it.
    QWidget grandchild(w.b);
    QWidget stranger;
    EXPECT_TRUE(IsChildOrDescendant(&w.parent, &w.parent));
    EXPECT_TRUE(IsChildOrDescendant(&w.parent, &grandchild));
    EXPECT_TRUE(IsChildOrDescendant(w.b, &grandchild));
    EXPECT_FALSE(IsChildOrDescendant(w.a, &grandchild));
    EXPECT_FALSE(IsChildOrDescendant(&w.parent, &stranger));
    EXPECT_FALSE(IsChildOrDescendant(nullptr, &stranger));
}

// The callback is asked whether a child takes a given rank, rank 1 being the top. A rank that no
// child claims must not end the search, or c at rank 3 would be missed.
TEST(Ornil2HostWindows, RanksOrderTheChildrenFromTheTopAndUntakenRanksAreSkipped) {
    ornil2::testing::TestApplication();
    ThreeChildren w;
    // Rank 1 a, rank 2 nobody, rank 3 c: a on top, c below it, b where it was (at the bottom).
    SetWindowsZOrder(&w.parent, [&](QWidget* child, int rank) {
        return (rank == 1 && child == w.a) || (rank == 3 && child == w.c);
    });
    EXPECT_EQ(w.order(), QString("bca"));
    // Starts from "bca". With b on top, a next and c last, the bottom-to-top reading is "cab".
    SetWindowsZOrder(&w.parent, [&](QWidget* child, int rank) {
        return (rank == 1 && child == w.b) || (rank == 2 && child == w.a) || (rank == 3 && child == w.c);
    });
    EXPECT_EQ(w.order(), QString("cab"));
}

TEST(Ornil2HostWindows, TheLastPopupIsTheMainWindowsLastActiveOwnedWindow) {
    ornil2::testing::TestApplication();
    QWidget main;
    SetMainWindow(&main);
    main.show();
    EXPECT_EQ(GetLastPopupWindow(), &main);
    // The dialog is owned by main through its parent, while other has no parent and so is
    // unrelated to it.
    QWidget dialog(&main, Qt::Dialog), other;
    dialog.show();
    other.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(GetLastPopupWindow(), &dialog);
    // Another program window active: the dialog is still the main window's last popup.
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(GetLastPopupWindow(), &dialog);
    // A hidden dialog no longer counts, so the answer falls back to the main window itself.
    dialog.hide();
    EXPECT_EQ(GetLastPopupWindow(), &main);
    // Without a main window the answer is other, the window made active last. This also drops the
    // pointer to main before main is destroyed.
    SetMainWindow(nullptr);
    EXPECT_EQ(GetLastPopupWindow(), &other);
}

TEST(Ornil2HostWindows, AKeyIsPressedWhileDownAndOnceMoreAfterItWentUp) {
    ornil2::testing::TestApplication();
    // Must precede the events below, since the key record is built from events as they pass.
    WatchHostWindows();
    QWidget target;
    // sendEvent delivers at once, so the record is up to date when the next question is asked.
    auto send = [&](QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    };
    EXPECT_FALSE(IsPressedKey(VK_ESCAPE));
    send(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(IsPressedKey(VK_ESCAPE));
    EXPECT_TRUE(IsPressedKey(VK_ESCAPE)) << "still down";
    send(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_FALSE(IsPressedKey(VK_ESCAPE)) << "the press was told already";
    send(QEvent::KeyPress, Qt::Key_F5);
    send(QEvent::KeyRelease, Qt::Key_F5);
    // Function key codes are consecutive, so F1 + 4 is F5. The key went down and up between two
    // questions; that press is reported once and then forgotten.
    EXPECT_TRUE(IsPressedKey(VK_F1 + 4)) << "pressed since the last question";
    EXPECT_FALSE(IsPressedKey(VK_F1 + 4));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    EXPECT_TRUE(IsPressedKey(VK_LBUTTON));
    // A code outside the valid range counts as not pressed.
    EXPECT_FALSE(IsPressedKey(-1));
    // Letters and digits map to their ASCII codes: 0x41 is 'A' and 0x37 is '7'. A key without a
    // mapping gives 0.
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_A), 0x41);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_7), 0x37);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Meta), 0);
}

} // namespace
