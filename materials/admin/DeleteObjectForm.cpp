/*
 * Runs a planned deletion from inside a modal dialog and shows how far it has come.
 * DeleteObjectWithDetails hands the object to the window and enters exec(); showing the window
 * starts the timer, whose timeout calls Run. Run passes the window to TObjectDetail as its
 * progress receiver, so the deletion calls back into BeginDelete, BeginGroup, Step, EndGroup and
 * EndDelete. SetObject has to come before the window is shown, because Run deletes whatever
 * detail_ holds.
 */
#include "materials/admin/DeleteObjectForm.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/Localizer.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kDeleteObjectSection = QStringLiteral("TfrmDeleteObject");

std::function<void(TfrmDeleteObject&)>& deleteStepHook() {
    static std::function<void(TfrmDeleteObject&)> hook;
    return hook;
}

}  // namespace

TfrmDeleteObject::TfrmDeleteObject(QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmDeleteObject"));
    setWindowTitle(Tr(QStringLiteral("Удаление объекта"), kDeleteObjectSection));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    panel_ = new QLabel(this);
    panel_->setObjectName(QStringLiteral("pnGroup"));
    layout->addWidget(panel_);
    bar_ = MakeStepBar(this);
    layout->addWidget(bar_);
    // Single shot, so one showing starts one deletion; going through the event loop lets the
    // dialog appear before the long work blocks it.
    timer_.setSingleShot(true);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { Run(); });
}

void TfrmDeleteObject::SetStepHook(std::function<void(TfrmDeleteObject&)> hook) { deleteStepHook() = std::move(hook); }

void TfrmDeleteObject::SetObject(om::Object* object) {
    setWindowTitle(Tr(QStringLiteral("Удаление объекта \"%1\""), kDeleteObjectSection).arg(DeletionObjectText(object)));
    detail_.SetObject(object);
    // Without this option DeleteWithDetails returns at once and deletes nothing, not even the
    // object itself.
    detail_.Options = TObjectDetail::odDeleteGroups;
}

void TfrmDeleteObject::DoShow() {
    TObjectSpaceForm::DoShow();
    timer_.start();
}

void TfrmDeleteObject::reject() {
    // While the deletion runs, a request to close is ignored, so the window that receives the
    // progress calls stays open until Run accepts it.
    if (!running_) TObjectSpaceForm::reject();
}

void TfrmDeleteObject::Run() {
    running_ = true;
    try {
        detail_.DeleteWithDetails(this);
    } catch (...) {
        // The dialog is closed before the exception travels on, so a failed deletion does not
        // leave the modal window standing.
        running_ = false;
        accept();
        throw;
    }
    running_ = false;
    accept();
}

void TfrmDeleteObject::BeginDelete() {
    repaints_ = 0;
    GetFormManager().PushCursor(Qt::WaitCursor);
}

void TfrmDeleteObject::EndDelete() { GetFormManager().PopCursor(); }

void TfrmDeleteObject::BeginGroup(const TObjectDetailGroup& group) {
    const int count = int(group.Objects.size());
    panel_->setText(QStringLiteral("%1: (%2)").arg(group.Caption).arg(count));
    // The positions run from 0 to count - 1 while Step reports 1 to count, which is why Step caps
    // the value at the maximum.
    bar_->setRange(0, std::max(0, count - 1));
    bar_->setValue(0);
    step_ = count / 100;
}

void TfrmDeleteObject::EndGroup(const TObjectDetailGroup&) {
    panel_->clear();
    bar_->setRange(0, 1);
    bar_->setValue(0);
}

void TfrmDeleteObject::Step(int done) {
    // A group of 250 gives step_ 2, so each second object repaints, 125 times in all. Below 100
    // objects step_ is 0 and the first test keeps the modulo from dividing by zero; each object
    // then repaints.
    if (step_ != 0 && done % step_ != 0) return;
    bar_->setValue(std::min(done, bar_->maximum()));
    ++repaints_;
    repaint();
    if (deleteStepHook()) deleteStepHook()(*this);
    // Painting and other events are handled in the middle of the deletion, but clicks and keys
    // wait, so the user cannot start another action on half-deleted data.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DeleteObjectWithDetails(om::Object* object) {
    if (!object || object->isDeleted()) return;
    TfrmDeleteObject window(MessageBoxOwner());
    window.SetObject(object);
    window.exec();
}

}  // namespace materials
