/*
 * Checks the program's message boxes in three ways. A box is built by CreateMessageBox and
 * inspected without being run. Real modal boxes are raised through a message service, while a zero
 * timer queued beforehand plays the user, because the call that opens a box does not return until
 * the box is closed. Finally MessageBoxOwner is asked which window a box would belong to as owner
 * scopes nest, windows hide and the form manager's client is shown. The tests share process-wide
 * state (application, caption, form manager), so they create the application first and put the
 * rest back at the end.
 */
#include "materials/forms/FormManager.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "platform/testing/CaseName.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace materials;

namespace {

// One row of the button table: the flags given to CreateMessageBox and the icon, button texts and
// default button expected of the box. The order of the texts does not matter, since the test sorts
// both sides.
struct BoxButtonsCase {
    int flags;
    QMessageBox::Icon icon;
    std::vector<QString> buttons;
    QString defaultButton;
};
// GoogleTest finds this overload by argument type and names a failing row by its flags; without it
// the struct would be printed as raw bytes.
void PrintTo(const BoxButtonsCase& c, std::ostream* os) { *os << "flags " << c.flags; }
class FormsMessageBoxTest : public ::testing::TestWithParam<BoxButtonsCase> {
protected:
    void SetUp() override { formstest::EnsureApplication(); }
};

TEST_P(FormsMessageBoxTest, ButtonsSpeakRussianAndTheDefaultIsTheFirst) {
    const auto box = CreateMessageBox(QStringLiteral("text"), QStringLiteral("Велмира"), GetParam().flags, nullptr);
    EXPECT_EQ(box->icon(), GetParam().icon);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Велмира"));
    std::vector<QString> texts;
    for (QAbstractButton* button : box->buttons()) texts.push_back(button->text());
    // QMessageBox arranges its buttons by the platform's layout rules, so the texts are compared
    // as sorted lists.
    std::sort(texts.begin(), texts.end());
    std::vector<QString> expected = GetParam().buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), GetParam().defaultButton);
}
// The icon alone goes into a row's name, and GoogleTest refuses duplicate names, so a further row
// with an icon already listed needs something more in its name.
INSTANTIATE_TEST_SUITE_P(Table, FormsMessageBoxTest, ::testing::Values(
    BoxButtonsCase{mbIconError, QMessageBox::Critical, {"OK"}, "OK"},
    BoxButtonsCase{mbIconQuestion | mbYesNo, QMessageBox::Question, {"Да", "Нет"}, "Да"},
    BoxButtonsCase{mbIconWarning | mbOKCancel, QMessageBox::Warning, {"OK", "Отмена"}, "OK"},
    BoxButtonsCase{mbIconInformation, QMessageBox::Information, {"OK"}, "OK"}),
    [](const auto& info) { return suite::testing::CaseName("icon", int(info.param.icon)); });

// Presses a button of the box that is about to open, by its text.
void PressWhenShown(const QString& buttonText) {
    // The timer cannot fire before an event loop runs, and the next one is the modal loop of the
    // box itself, so this must be queued before the call that opens the box. The text is captured
    // by value because the function has returned by then.
    QTimer::singleShot(0, [buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) button->click();
        }
    });
}

// Each answer is queued just before its question: "Нет" makes ConfirmDelete false, "Да" makes
// AskYesNo true, and "Отмена" comes back from ShowWarningQuery as idCancel.
TEST(FormsMessageDialogs, AnswersComeFromTheRealDialogUnderTheProgramCaption) {
    formstest::EnsureApplication();
    TDialogMessageService service;
    TMessageServiceScope scope(service);
    SetDialogCaption(QStringLiteral("Велмира"));
    PressWhenShown(QStringLiteral("Нет"));
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("Сталь 20")));
    PressWhenShown(QStringLiteral("Да"));
    EXPECT_TRUE(AskYesNo(QStringLiteral("?")));
    PressWhenShown(QStringLiteral("Отмена"));
    EXPECT_EQ(ShowWarningQuery(QStringLiteral("!")), idCancel);
    // The caption outlives the test, so it is emptied again for the tests that follow.
    SetDialogCaption({});
}

// A text whose first line looks like markup (a damaged file's root "<html>", a name holding "<b>") is shown as it
// stands, every character and every line of it, by the program's boxes and by the plain ones.
TEST(FormsMessageDialogs, TextIsShownAsItStandsNeverAsMarkup) {
    formstest::EnsureApplication();
    const QString text = QStringLiteral("Файл настроек \"config.xml\" повреждён: корневой элемент <html> вместо <config>.\n\n"
                                        "Сохранить его как \"config.xml.bak\" и начать новые настройки?");
    TDialogMessageService program;
    TQtMessageService plain;
    for (TMessageService* service : std::initializer_list<TMessageService*>{&program, &plain}) {
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        // Capturing the locals by reference works because ShowMessageBox returns only after the
        // click below has closed the box. AutoText and the empty string are starting values that
        // fail the expectations if the label is not found.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // This is the object name Qt itself gives to the text label of a QMessageBox.
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                format = label->textFormat();
                shown = label->text();
            }
            // Which button is pressed does not matter here; one has to be, or the modal loop would
            // not end.
            box->buttons().front()->click();
        });
        service->ShowMessageBox(text, QStringLiteral("Велмира"), mbYesNo | mbIconWarning);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, text);
    }
}

// The boxes of a window's command belong to that window while it is shown, whichever window the system holds
// active; a window that is hidden meanwhile leaves them to the active one.
TEST(FormsMessageDialogs, BoxBelongsToTheWindowWhoseCommandRaisedIt) {
    formstest::EnsureApplication();
    QWidget main, tool;
    main.show();
    tool.show();
    main.activateWindow();
    // Activation arrives as an event, so it is given its turn before the owner is asked for.
    QApplication::processEvents();
    {
        TMessageBoxOwnerScope owner(&tool);
        EXPECT_EQ(MessageBoxOwner(), &tool);
        {
            // Scopes nest like a stack: the innermost one names the owner, and leaving it brings
            // back the window of the scope around it.
            TMessageBoxOwnerScope inner(&main);
            EXPECT_EQ(MessageBoxOwner(), &main);
        }
        EXPECT_EQ(MessageBoxOwner(), &tool);
        tool.hide();
        EXPECT_NE(MessageBoxOwner(), &tool);
    }
}

TEST(FormsMessageDialogs, BoxBelongsToTheShownMainWindow) {
    formstest::EnsureApplication();
    GetFormManager().Reset();
    QWidget main;
    GetFormManager().SetClient(&main);
    // The client is set but not shown yet, so it is passed over and the active window, possibly
    // none, is the answer.
    EXPECT_EQ(MessageBoxOwner(), QApplication::activeWindow());
    main.show();
    QWidget* owner = MessageBoxOwner();
    // Whether a window just shown is already active depends on the platform, so either answer is
    // accepted.
    EXPECT_TRUE(owner == &main || owner == QApplication::activeWindow());
    // The client is a local widget; the manager lets go of it before it is destroyed.
    GetFormManager().Reset();
}

}  // namespace
