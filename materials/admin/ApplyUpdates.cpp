#include "materials/admin/ApplyUpdates.h"

#include "materials/admin/ApplyAbility.h"
#include "materials/admin/CompositeTools.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DesignationBuilder.h"

#include "platform/objectmodel/ocl/Interpreter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace materials {

namespace {

bool& applyRunning() {
    static bool running = false;
    return running;
}

std::function<void(TfrmApplyUpdates&)>& applyBeforeClose() {
    static std::function<void(TfrmApplyUpdates&)> hook;
    return hook;
}

}  // namespace

bool TApplyUpdatesRun::Running() { return applyRunning(); }

void TApplyUpdatesRun::Run(TCustomProgressIndicator& indicator) {
    if (applyRunning()) return;
    applyRunning() = true;
    TApplyAbilityList& ability = GetApplyAbilityList();
    TApplyCompositeVisibleList& composites = GetApplyCompositeList();
    try {
        const std::vector<om::Object*> dirty = system_.dirtyObjects();
        ability.ReviewMaterials(dirty);
        TDesignationBuilder& builder = GetDesignationBuilder();
        if (builder.Count() > 0) {
            // The save this run belongs to writes the designations.
            builder.UpdateDatabase = false;
            builder.Execute(system_, undo_, 2);
            builder.Clear();
        }
        indicator.Start(int(dirty.size()), Tr(QStringLiteral("Формирование списка изменений. Ждите..."),
                                              QStringLiteral("TfrmApplyUpdates")));
        TRenameSortamentExList& renames = RenameSortamentExList();
        int position = 0;
        for (om::Object* object : dirty) {
            // Deleted objects too: a deleted mask key renames the instances of every masked pattern (the list
            // ignores the other deleted objects).
            if (renames.Active) {
                try {
                    renames.CollectAffected(object, false);
                } catch (const om::ocl::Error&) {
                    // an expression the catalog's objects cannot answer: no instance to rename through them
                }
            }
            if (!object->isDeleted()) {
                if (ability.Enabled && ModelCast<TPropHavingObject>(object)) {
                    ability.AddChanged(object);
                    composites.AddChanged(object);
                }
            }
            indicator.Progress(++position);
        }
        indicator.Finish();
        renames.ApplyRenames(&indicator);
        renames.Clear();
        if (ability.Enabled) {
            ability.Apply(&indicator, false, false);
            composites.Apply();
        }
    } catch (...) {
        ability.Clear();
        composites.Clear();
        RenameSortamentExList().Clear();
        applyRunning() = false;
        throw;
    }
    ability.Clear();
    composites.Clear();
    applyRunning() = false;
}

// ---- the window ----

TfrmApplyUpdates::TfrmApplyUpdates(om::System& system, TUndoManager* undo, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      system_(system),
      undo_(undo) {
    setObjectName(QStringLiteral("frmApplyUpdates"));
    setWindowTitle(Tr(QStringLiteral("Анализ изменений"), QStringLiteral("TfrmApplyUpdates")));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lbStatus"));
    layout->addWidget(label_);
    progress_ = MakeStepBar(this);
    progress_->setVisible(false);
    layout->addWidget(progress_);
    // Coarse: the bar moves at each hundredth of the run. Each position repaints the window at once, and a save of
    // ten thousand objects (a favourites file loaded) spent most of its time repainting the bar.
    indicator_.SetHandler(true, [this](TProgressCode code, int value, const QString& text) {
        return OnProgress(code, value, text);
    });
}

void TfrmApplyUpdates::SetBeforeCloseHook(std::function<void(TfrmApplyUpdates&)> hook) {
    applyBeforeClose() = std::move(hook);
}

void TfrmApplyUpdates::DoShow() {
    TObjectSpaceForm::DoShow();
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    if (QWidget* client = GetFormManager().Client(); client && client->isVisible()) client->repaint();
    if (started_) return;
    started_ = true;
    QMetaObject::invokeMethod(this, [this] { RunSteps(); }, Qt::QueuedConnection);
}

void TfrmApplyUpdates::RunSteps() {
    busy_ = true;
    try {
        TApplyUpdatesRun(system_, undo_).Run(indicator_);
    } catch (...) {
        busy_ = false;
        accept();
        throw;
    }
    busy_ = false;
    if (applyBeforeClose()) applyBeforeClose()(*this);
    accept();
}

void TfrmApplyUpdates::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    TObjectSpaceForm::closeEvent(event);
}

void TfrmApplyUpdates::reject() {
    if (!busy_) TObjectSpaceForm::reject();
}

bool TfrmApplyUpdates::OnProgress(TProgressCode code, int value, const QString& text) {
    switch (code) {
    case pcStart:
        progress_->setRange(1, std::max(1, value));
        progress_->setValue(0);
        progress_->setVisible(true);
        break;
    case pcPosition:
        progress_->setValue(value);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    case pcEnd:
        progress_->setValue(0);
        progress_->setVisible(false);
        break;
    case pcStatusText:
        label_->setText(text);
        break;
    case pcMaxGrows:
        progress_->setMaximum(progress_->maximum() + value);
        break;
    default:
        break;
    }
    repaint();
    return true;
}

void ExecuteApplyUpdates(om::System& system, TUndoManager* undo) {
    if (TApplyUpdatesRun::Running()) return;
    const auto done = [] {
        GetApplyAbilityList().Clear();
        // A save that skipped the mask keys on the user's word watches them again.
        RenameSortamentExList().Clear();
        RenameSortamentExList().WatchMaskKeys = true;
    };
    if (GetFormManager().Automation()) {
        // A client's save: nobody watches the progress, and the window's event loop would let the next client's
        // request run inside this one. A question the follow-up must ask still opens its box.
        TProgressIndicator unseen;
        try {
            TApplyUpdatesRun(system, undo).Run(unseen);
        } catch (...) {
            done();
            throw;
        }
    } else {
        TfrmApplyUpdates window(system, undo, MessageBoxOwner());
        window.exec();
    }
    done();
}

void ExecuteApplyUpdates(TObjectSpace& space) {
    if (!space.GetSystem()) return;
    ExecuteApplyUpdates(*space.GetSystem(), space.UndoManager());
}

}  // namespace materials
