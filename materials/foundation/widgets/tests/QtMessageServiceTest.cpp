/*
 * Checks the message service's answers without and with a widget application. Where none exists,
 * ShowMessageBox must return an answer by itself. Otherwise a callback queued beforehand reads the
 * open box and presses a button, and the returned id is compared. The first test runs only while
 * the process has no QApplication, so it must come before anything that creates one.
 */
#include "materials/foundation/widgets/QtMessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "materials/foundation/widgets/tests/WidgetTestApplication.h"
#include "materials/foundation/tests/FoundationTestPrinters.h"

using namespace materials;

TEST(MessageServiceTest, WithoutWindowsTheQtServiceGivesTheNegativeAnswer) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "windows exist in this process";
    TQtMessageService service;
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("?"), QStringLiteral("t"), mbYesNo | mbIconQuestion), int(idNo));
    // No button flag is given here, so the expected answer is that of a lone OK button.
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("!"), QStringLiteral("t"), mbIconError), int(idOK));
}

// The program's service shows a real QMessageBox; a timer answers it as a user would.
TEST(MessageServiceTest, QtServiceMapsFlagsAndButtons) {
    WidgetTestApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no widget application";

    struct QtBoxCase {
        int flags;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
    };
    for (const QtBoxCase c : {QtBoxCase{mbIconQuestion | mbYesNo, QMessageBox::Yes, idYes, QMessageBox::Question},
                              QtBoxCase{mbIconWarning | mbYesNo, QMessageBox::No, idNo, QMessageBox::Warning},
                              QtBoxCase{mbIconWarning | mbOKCancel, QMessageBox::Cancel, idCancel, QMessageBox::Warning},
                              QtBoxCase{mbIconError, QMessageBox::Ok, idOK, QMessageBox::Critical}}) {
        QString shownText;
        // No case expects NoIcon, so a callback that never ran fails the icon check below.
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        // Must be queued before ShowMessageBox, which returns only after the box is answered; the
        // box's own event loop runs it. The captured locals outlive that call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownIcon = box->icon();
            box->button(c.press)->click();
        });
        TQtMessageService service;
        EXPECT_EQ(service.ShowMessageBox(QStringLiteral("Текст"), QStringLiteral("Заголовок"), c.flags), c.answer);
        EXPECT_EQ(shownText, QStringLiteral("Текст"));
        EXPECT_EQ(shownIcon, c.icon);
    }
}
