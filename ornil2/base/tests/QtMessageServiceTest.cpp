#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "ornil2/base/QtMessageService.h"
#include "ornil2/base/tests/TestApplication.h"

using namespace ornil2;

namespace {

// The host's main window: it records the box and balloon events it is sent.
class RecordingMainWindow : public QWidget {
public:
    std::vector<bool> modalStates;
    std::vector<std::u16string> balloons;
protected:
    bool event(QEvent* e) override {
        if (e->type() == ModalBoxEvent::kType) {
            modalStates.push_back(static_cast<ModalBoxEvent*>(e)->Ended());
            return true;
        }
        if (e->type() == BalloonEvent::kType) {
            balloons.push_back(static_cast<BalloonEvent*>(e)->Request().text);
            return true;
        }
        return QWidget::event(e);
    }
};

// Answers the next box that opens by clicking the button with the given role.
void answerNextBox(QMessageBox::StandardButton button, QString* seenText) {
    QTimer::singleShot(0, [button, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenText = box->text();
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
    auto window = std::make_unique<RecordingMainWindow>();
    QtMessageService service(window.get());
    SetMessageService(&service);
    SysMessageBallon(u"Сохранено", u"Vantrel", MB_ICONINFORMATION, 0, 0, nullptr);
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
    QApplication::setActiveWindow(&dialog);
    QtMessageService service(&window);
    SetMessageService(&service);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(SysMessageBox(u"Файл сохранен", u"Vantrel", MB_OK, 0), IDOK);
    EXPECT_EQ(owner, &dialog);
    SetMessageService(nullptr);
}

} // namespace
