/*
 * Runs the designation rebuild behind a small modal window. Start opens the modal loop, DoShow
 * starts a one-shot timer, and TimerFired does the whole run on the same thread and then closes
 * the window. While it works, the rebuild reports to indicator_, whose handler passes the reports
 * to OnBuilderProgress to move the bar.
 */
#include "materials/properties/DesignationBuilderWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace materials {

namespace {

// One hook serves every window of the process; it is made on the first call, so it can be set
// before a window exists.
std::function<void(TfrmDesignationBuilder&)>& beforeCloseHook() {
    static std::function<void(TfrmDesignationBuilder&)> hook;
    return hook;
}

}  // namespace

TfrmDesignationBuilder::TfrmDesignationBuilder(std::vector<om::Object*> queue, TUndoManager* undo, bool updateDatabase,
                                               QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      queue_(std::move(queue)),
      undo_(undo),
      updateDatabase_(updateDatabase) {
    setObjectName(QStringLiteral("frmDesignationBuilder"));
    setWindowTitle(DesignationBuilderCaption());
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    wait_ = new QLabel(QStringLiteral("Ждите..."), this);
    wait_->setObjectName(QStringLiteral("lbWait"));
    layout->addWidget(wait_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbProgress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_);
    timer_.setSingleShot(true);
    // The delay gives the event loop time to paint the window before the run occupies the thread.
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, [this] { TimerFired(); });
    indicator_.SetHandler(false, [this](TProgressCode code, int value, const QString&) {
        return OnBuilderProgress(code, value);
    });
}

void TfrmDesignationBuilder::SetBeforeCloseHook(std::function<void(TfrmDesignationBuilder&)> hook) {
    beforeCloseHook() = std::move(hook);
}

void TfrmDesignationBuilder::Start(int mode) {
    if (mode == 1) return;
    mode_ = mode;
    setWindowTitle(DesignationBuilderCaption());
    exec();
}

void TfrmDesignationBuilder::DoShow() {
    TObjectSpaceForm::DoShow();
    // Centred on the screen, above whatever is open.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    timer_.start();
}

void TfrmDesignationBuilder::TimerFired() {
    // Any other mode skips the rebuild and just closes the window, with failed_ unchanged.
    if (mode_ == 2) {
        TDesignationRebuild rebuild;
        rebuild.Progress = &indicator_;
        failed_ = rebuild.Run(queue_, undo_, updateDatabase_);
    }
    if (beforeCloseHook()) beforeCloseHook()(*this);
    accept();
}

bool TfrmDesignationBuilder::OnBuilderProgress(TProgressCode code, int value) {
    switch (code) {
    case pcStart:
        // A count of 0 still gives the range 1 to 1, so the maximum does not fall below the
        // minimum.
        progress_->setRange(1, std::max(1, value));
        progress_->setValue(0);
        break;
    case pcPosition:
        progress_->setValue(value);
        // The run blocks the modal loop, so waiting events are handled here, once per position.
        QApplication::processEvents();
        break;
    case pcEnd:
        progress_->setValue(0);
        break;
    default:
        break;
    }
    progress_->repaint();
    repaint();
    return true;
}

}  // namespace materials
