/*
 * Builds the window that lists the offered update steps, starts the update, and displays what the
 * update reports back. RunUpdate passes the form itself to TUpdateDataBase::Run as the view, so
 * the Show and Set methods are called while Run is still on the stack. They therefore repaint at
 * once or process events themselves. The enabled state of btnCancel_ doubles as the "running"
 * flag: RunUpdate clears it before Run and restores it afterwards, and both closeEvent and reject
 * refuse to close while it is cleared.
 */
#include "materials/admin/UpdateDataBaseForm.h"

#include "materials/foundation/DialogTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace materials {

namespace {

QString TimeText(const QDateTime& time) { return time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// Sets the bar to done of total in per cent; answers whether it moved (only then the window is repainted).
bool Position(QProgressBar* bar, int done, int total) {
    bar->setRange(0, 100);
    // The product is taken in 64 bits because done * 100 leaves the int range above 21474836 rows.
    // The division rounds down: 9 of 1000 gives 0 and 10 of 1000 gives 1. A total of zero shows 0.
    const int value = total > 0 ? int(qint64(done) * 100 / total) : 0;
    if (bar->value() == value) return false;
    bar->setValue(value);
    return true;
}

}  // namespace

// The update is kept by reference and must outlive the form.
TfrmUpdateDataBase::TfrmUpdateDataBase(TUpdateDataBase& update, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      update_(update) {
    setObjectName(QStringLiteral("frmUpdateDataBase"));
    setWindowTitle(update.Caption());
    auto* layout = new QVBoxLayout(this);
    // Never narrower than its longest step title.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    gbRun_ = new QGroupBox(UpdateText(" Порядок обновления данных "), this);
    gbRun_->setObjectName(QStringLiteral("gbRun"));
    auto* grid = new QGridLayout(gbRun_);
    const QStringList titles = update.ItemTitles();
    columns_ = titles.size() > 10 ? 2 : 1;
    // Rounded up so that the first column takes the odd item: 21 titles give 11 per column, so
    // item 10 ends column 0 and item 11 opens column 1.
    const int perColumn = int((titles.size() + columns_ - 1) / columns_);
    for (int i = 0; i < int(titles.size()); ++i) {
        auto* item = new QCheckBox(titles[i], gbRun_);
        item->setTristate(true);
        // The list shows what runs; the user does not tick it.
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->setFocusPolicy(Qt::NoFocus);
        // Rows is indexed by the title's position without a check, so ItemTitles() and
        // Offered().Rows must have matching order and length.
        item->setProperty("row", update.Offered().Rows[size_t(i)]);
        grid->addWidget(item, i % perColumn, i / perColumn);
        items_.push_back(item);
    }
    layout->addWidget(gbRun_);
    lblProgress_ = new QLabel(UpdateText("Обновление не выполнено"), this);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    layout->addWidget(lblProgress_);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setVisible(false);
    layout->addWidget(progressBar_);
    pnlProgress1_ = new QWidget(this);
    pnlProgress1_->setObjectName(QStringLiteral("pnlProgress1"));
    auto* inner = new QVBoxLayout(pnlProgress1_);
    inner->setContentsMargins(0, 0, 0, 0);
    lblProgress1_ = new QLabel(pnlProgress1_);
    progressBar1_ = new QProgressBar(pnlProgress1_);
    inner->addWidget(lblProgress1_);
    inner->addWidget(progressBar1_);
    pnlProgress1_->setVisible(false);
    layout->addWidget(pnlProgress1_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk_ = new QPushButton(UpdateMessage(umRunButton), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(UpdateText("&Закрыть"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] { RunUpdate(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
    setMinimumWidth(columns_ == 2 ? 720 : 420);
    adjustSize();
    // Centring needs the final size, so this follows adjustSize().
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TfrmUpdateDataBase::RunUpdate() {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    btnCancel_->setEnabled(false);
    btnOk_->setEnabled(false);
    const bool done = update_.Run(this);
    QApplication::restoreOverrideCursor();
    btnOk_->setText(UpdateMessage(umRunButton));
    progressBar_->setVisible(false);
    btnCancel_->setEnabled(true);
    if (!done) {
        lblProgress_->setText(UpdateMessage(umNotDone));
        const QString& error = update_.ErrorText();
        // A stop by the user also arrives as an error text. It is told apart by the translated
        // message inside it and shown as information.
        if (error.contains(UpdateMessage(umStoppedByUser))) ShowInfoMessage(error, windowTitle());
        else ShowErrorMessage(error, windowTitle());
        return;
    }
    lblProgress_->setText(UpdateMessage(umDone));
    ShowInfoMessage(UpdateMessage(umDoneReport, {TimeText(update_.StartTime()), TimeText(update_.EndTime())}),
                    windowTitle());
    accept();
}

void TfrmUpdateDataBase::ShowItem(int item, Qt::CheckState state) {
    // The item is a position in items_, not the "row" property; a position outside the list is
    // ignored.
    if (item >= 0 && item < int(items_.size())) items_[size_t(item)]->setCheckState(state);
    repaint();
}

void TfrmUpdateDataBase::ShowProgressText(const QString& text) {
    lblProgress_->setText(text);
    repaint();
}

void TfrmUpdateDataBase::ShowBar(bool visible) { progressBar_->setVisible(visible); }

void TfrmUpdateDataBase::SetBar(int done, int total) {
    // Events are processed only when the percentage changes, which keeps long loops fast. User
    // input is held back, so no click can start anything in the middle of a step.
    if (Position(progressBar_, done, total)) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmUpdateDataBase::ShowInner(bool visible, const QString& text) {
    lblProgress1_->setText(text);
    // Reset before the panel appears, so it does not open with the previous bar position.
    Position(progressBar1_, 0, 1);
    pnlProgress1_->setVisible(visible);
}

void TfrmUpdateDataBase::SetInnerBar(int done, int total) {
    if (Position(progressBar1_, done, total)) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmUpdateDataBase::closeEvent(QCloseEvent* event) {
    if (!btnCancel_->isEnabled()) {
        event->ignore();
        return;
    }
    TObjectSpaceForm::closeEvent(event);
}

void TfrmUpdateDataBase::reject() {
    // Escape and the close button arrive here without passing through closeEvent first, so the
    // flag is tested here as well.
    if (btnCancel_->isEnabled()) TObjectSpaceForm::reject();
}

}  // namespace materials
