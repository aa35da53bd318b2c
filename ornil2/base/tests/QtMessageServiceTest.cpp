/*
 * Runs the Qt message service with real message boxes and checks the answer, the owner, the
 * displayed text and the events sent to the main window. A box blocks its caller, so the click is
 * queued on a zero timer beforehand and fires inside the box's own event loop. The service under
 * test is a local installed through SetMessageService, so each test uninstalls it before
 * returning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "ornil2/base/QtMessageService.h"
#include "ornil2/base/tests/TestApplication.h"
#include "platform/testing/DamagedPictures.h"

using namespace ornil2;

namespace {

// The host's main window: it records the box and balloon events it is sent.
class RecordingMainWindow : public QWidget {
public:
    std::vector<bool> modalStates;
    std::vector<std::u16string> balloons;
protected:
    // The type is checked before the cast, since event() receives the widget's ordinary events
    // too. The two recorded kinds are consumed here and the rest must go on to QWidget, or the
    // window would stop working.
    bool event(QEvent* e) override {
        if (e->type() == ModalBoxEvent::kType) {
            modalStates.push_back(static_cast<ModalBoxEvent*>(e)->Ended());
            return true;
        }
        if (e->type() == BalloonEvent::kType) {
            // Copies the text, because Qt deletes a posted event after delivering it.
            balloons.push_back(static_cast<BalloonEvent*>(e)->Request().text);
            return true;
        }
        return QWidget::event(e);
    }
};

// Answers the next box that opens by clicking the button with the given role.
void answerNextBox(QMessageBox::StandardButton button, QString* seenText) {
    // Call this before opening the box. The lambda runs later, so the string behind seenText must
    // live until the box has closed.
    QTimer::singleShot(0, [button, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenText = box->text();
        // The click ends the box's event loop, which lets the blocked SysMessageBox call return.
        box->button(button)->click();
    });
}

TEST(Ornil2QtMessageServiceTest, ShowsTheBoxAndMapsTheButtonToTheAnswer) {
    ornil2::testing::TestApplication();
    RecordingMainWindow window;
    QtMessageService service(&window);
    SetMessageService(&service);
    QString seen;
    answerNextBox(QMessageBox::No, &seen);
    EXPECT_EQ(SysMessageBox(u"Перечитать?", u"Vantrel", MB_YESNO | MB_ICONQUESTION, 0), IDNO);
    EXPECT_EQ(seen, QString("Перечитать?"));
    EXPECT_EQ(window.modalStates, (std::vector<bool>{false, true}));
    answerNextBox(QMessageBox::Retry, &seen);
    EXPECT_EQ(SysMessageBox(u"Повторить?", u"Vantrel", MB_RETRYCANCEL, 0), IDRETRY);
    SetMessageService(nullptr);
}

TEST(Ornil2QtMessageServiceTest, BalloonsArePostedToTheMainWindow) {
    ornil2::testing::TestApplication();
    // Held by pointer so that the window can be destroyed while the service is still alive.
    auto window = std::make_unique<RecordingMainWindow>();
    QtMessageService service(window.get());
    SetMessageService(&service);
    SysMessageBallon(u"Сохранено", u"Vantrel", MB_ICONINFORMATION, 0, 0, nullptr);
    // A balloon is posted rather than sent, and no event loop runs here, so the delivery is
    // forced.
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_EQ(window->balloons, (std::vector<std::u16string>{u"Сохранено"}));
    window.reset();
    EXPECT_FALSE(service.HasMainWindow()) << "a closed main window is no window";
    SetMessageService(nullptr);
}

TEST(Ornil2QtMessageServiceTest, ABoxGoesAboveTheMainWindowsLastActivePopup) {
    ornil2::testing::TestApplication();
    RecordingMainWindow window;
    window.show();
    QWidget dialog(&window, Qt::Dialog);
    dialog.show();
    // The dialog is a child of the main window and now active, so it should own the box instead of
    // the main window.
    QApplication::setActiveWindow(&dialog);
    QtMessageService service(&window);
    SetMessageService(&service);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Read while the box is open; once the call has returned the box may be gone, but the
        // dialog still exists.
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(SysMessageBox(u"Файл сохранен", u"Vantrel", MB_OK, 0), IDOK);
    EXPECT_EQ(owner, &dialog);
    SetMessageService(nullptr);
}

// A box's text names files and documents: a name holding markup (a heading, a picture named by its file) is shown as
// written, and the picture is never read, within 64 MiB of memory while the box is shown and painted.
TEST(Ornil2QtMessageServiceTest, ABoxShowsFileNamesAsWritten) {
    ornil2::testing::TestApplication();
    QTemporaryDir folder;
    QString picture;
    // Picks out the MNG sample; the others are not written. The assertion below catches a sample
    // list without one.
    for (const suite::testing::DamagedPicture& damaged : suite::testing::DamagedPictures())
        if (QByteArray(damaged.mime) == "video/x-mng")
            picture = suite::testing::WriteDamagedPicture(folder.path(), damaged, QStringLiteral(".mng"));
    ASSERT_FALSE(picture.isEmpty());
    const QString name = QStringLiteral("<h1>План</h1><img src=\"%1\">.txt").arg(picture);
    const std::u16string text = (QStringLiteral("Файл \"%1\"\nизменен другой программой.\nПеречитать?").arg(name)).toStdU16String();
    RecordingMainWindow window;
    QtMessageService service(&window);
    SetMessageService(&service);
    // Starts at a value the test does not expect, so a callback that failed early cannot pass for
    // a plain-text label.
    Qt::TextFormat format = Qt::AutoText;
    QString written;
    double grown = 0;
    bool shown = false;
    // Taken before the box exists, so the growth covers building and painting it.
    const suite::testing::PeakMemory peak;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        (void)box->grab();
        // Set after grab() has painted the box, which is the point by which a rich-text label
        // would have loaded its picture.
        shown = true;
        grown = peak.GrownMiB();
        // The object name Qt gives to the label holding a message box's main text.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        format = label->textFormat();
        written = label->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(SysMessageBox(text.c_str(), u"Vantrel", MB_YESNO | MB_ICONQUESTION, 0), IDNO);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(written, QString::fromStdU16String(text));
    EXPECT_TRUE(shown);
    EXPECT_LT(grown, 64);
    SetMessageService(nullptr);
}

} // namespace
