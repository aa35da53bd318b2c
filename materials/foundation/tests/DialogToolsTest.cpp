#include "materials/foundation/DialogTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "FoundationTestApplication.h"
#include "FoundationTestPrinters.h"

using namespace materials;

class DialogToolsTest : public ::testing::Test {
protected:
    void SetUp() override { SetDialogCaption(QStringLiteral("Справочник материалов")); }
    void TearDown() override { SetDialogCaption(QString()); }
    TScriptedMessageService service_;
    TMessageServiceScope scope_{service_};
};

TEST_F(DialogToolsTest, ConfirmDeleteWithoutAndWithAName) {
    service_.Answer(idYes);
    EXPECT_TRUE(ConfirmDelete(QString()));
    EXPECT_EQ(service_.Last().Text, QStringLiteral("Удалить?"));
    EXPECT_EQ(service_.Last().Flags, mbIconQuestion | mbYesNo);
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Справочник материалов"));

    service_.Answer(idNo);
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("Болт М8"), QStringLiteral("Группы")));
    EXPECT_EQ(service_.Last().Text, QStringLiteral("Удалить объект\n\n\"Болт М8\"?"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Группы"));
}

TEST_F(DialogToolsTest, BoxesCarryTheProgramCaptionAndTheirIcons) {
    ShowErrorMessage(QStringLiteral("Ошибка"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Справочник материалов"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconError));
    ShowInfoMessage(QStringLiteral("Готово"), QStringLiteral("Свой заголовок"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Свой заголовок"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconInformation));
    ShowWarningMessage(QStringLiteral("Внимание"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconWarning));
    EXPECT_EQ(GetDialogCaption(), QStringLiteral("Справочник материалов"));
}

TEST_F(DialogToolsTest, AnswersAreYesOnlyForYes) {
    service_.Answer(idYes);
    service_.Answer(idNo);
    service_.Answer(idOK);
    EXPECT_TRUE(AskYesNo(QStringLiteral("?")));
    EXPECT_FALSE(AskWarning(QStringLiteral("?"), QString(), mbYesNo));
    EXPECT_EQ(service_.Last().Flags, mbIconWarning | mbYesNo);
    EXPECT_EQ(ShowWarningQuery(QStringLiteral("?"), QString(), mbOKCancel), int(idOK));
    // Nobody left to answer: the cautious answer.
    EXPECT_FALSE(AskYesNo(QStringLiteral("?")));
    EXPECT_EQ(ShowWarningQuery(QStringLiteral("?")), int(idCancel));
    EXPECT_EQ(service_.Shown().size(), 5u);
}

TEST(MessageServiceTest, WithoutWindowsTheQtServiceGivesTheNegativeAnswer) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "windows exist in this process";
    TQtMessageService service;
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("?"), QStringLiteral("t"), mbYesNo | mbIconQuestion), int(idNo));
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("!"), QStringLiteral("t"), mbIconError), int(idOK));
}

// The program's service shows a real QMessageBox; a timer answers it as a user would.
TEST(MessageServiceTest, QtServiceMapsFlagsAndButtons) {
    FoundationTestApplication();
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
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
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
