/*
 * Drives the list of sortament instances for one material link and one typo-size. The host
 * supplies the actions by position, the link, the typo-size and the selection, and learns of
 * changes through callbacks. SetSortamentMaterial has to come before SetTypoSizeValue, because the
 * list gets a root only while a link is set. Current instance and selection are kept here as raw
 * pointers, which a deletion listener cleans up, and changes to them end in UpdateActions.
 * Commands that alter data refresh the list and then put the focus on a sensible row.
 */
#include "materials/catalog/sortament/SortamentExFrameLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/ColorUtils.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/SortamentExDrawing.h"
#include "materials/model/ModelCast.h"
#include "materials/properties/DesignationPatternEditor.h"

#include <QMetaObject>

namespace materials {

TSortamentExFrameLogic::TSortamentExFrameLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent), space_(space), list_(space, QString::fromLatin1(kListExpression)) {
    // The logic owns a default drawing so that drawing_ is never null; the column callbacks use it
    // without a check.
    defaultDrawing_ = std::make_unique<TSortamentExDrawing>();
    defaultDrawing_->ResetToDefaults();
    drawing_ = defaultDrawing_.get();
    // The status picture of each instance, then its designation in the colour of its status.
    TListColumnDef status{QString(), {}, [](om::Object*) { return QString(); }};
    status.Image = [this](om::Object* o) {
        const int s = IntOf(o, u"options");
        return drawing_->GetEnabled() && drawing_->GetStatusEnabled(s) ? drawing_->Picture(s) : QImage();
    };
    TListColumnDef name{QStringLiteral("Наименование"), QStringLiteral("name"), {}};
    name.Color = [this](om::Object* o) {
        if (!drawing_->GetEnabled()) return QColor();
        const TColor c = TColor(drawing_->GetStatusColor(IntOf(o, u"options")));
        // The colour value holds red in its lowest byte, then green, then blue. For example,
        // 0xFF8000 gives red 0, green 128 and blue 255.
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    list_.SetColumns({status, name});
    connect(&list_, &TExpressionListModel::ListChanged, this, [this] {
        // A refresh can drop the current instance from the list; the first row then takes over, so
        // current_ does not name something the list no longer shows.
        if (list_.IndexOf(current_) < 0) FocusRow(0);
    });
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
}

TSortamentExFrameLogic::~TSortamentExFrameLogic() { space_.RemoveDeletionListener(deletionListener_); }

// A null argument returns to the default drawing. Another drawing is stored by pointer only, so
// the caller must keep it alive while it is in use here.
void TSortamentExFrameLogic::SetDrawing(const TSortamentExDrawing* drawing) {
    drawing_ = drawing ? drawing : defaultDrawing_.get();
    list_.Refresh();
}

bool TSortamentExFrameLogic::StatusColumnVisible() const { return drawing_->StatusColumnVisible(); }

// The list model has let go of the object already (it listens first); what the frame itself keeps follows.
void TSortamentExFrameLogic::Forget(om::Object* object) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), object), selected_.end());
    // The list expression depends on the material link through its variable, so when the link is
    // deleted both the variable and the root are cleared.
    if (object == pair_) {
        pair_ = nullptr;
        list_.SetVariable(QStringLiteral("varSortamentMaterial"), nullptr);
        list_.SetRoot(nullptr);
    }
    if (object == current_) FocusRow(list_.Count() > 0 ? 0 : -1);
}

// A host may pass a shorter list: positions past its end give nullptr, and callers skip them.
QAction* TSortamentExFrameLogic::At(int position) const {
    return position < actions_.size() ? actions_[position].data() : nullptr;
}

// The position in the list is the contract with the host: 0 inserts, 1 updates, 2 deletes, 3
// copies, and so on. Position 10 is not bound here because its handler belongs to the host.
void TSortamentExFrameLogic::SetActionList(const QList<QAction*>& actions) {
    actions_.clear();
    for (QAction* a : actions) actions_.push_back(a);
    // The mapped object opens a window that is not part of the program yet: its action stays disabled.
    if (QAction* a = At(0)) BindAction(a, this, [this] { Insert(); });
    if (QAction* a = At(1)) BindAction(a, this, [this] { Update(); });
    if (QAction* a = At(2)) BindAction(a, this, [this] { Delete(); });
    if (QAction* a = At(4)) BindAction(a, this, [this] { InformObjectByClass(current_); });
    if (QAction* a = At(3)) BindAction(a, this, [this] { Copy(); });
    if (QAction* a = At(7)) BindAction(a, this, [this] { Choose(); });
    if (QAction* a = At(6)) BindAction(a, this, [this] { AddObjectToSelected(current_); });
    if (QAction* a = At(5)) BindAction(a, this, [this] { EditSortOrder(); });
    if (QAction* a = At(9))
        BindAction(a, this, [this] {
            if (current_) ShowObjectAnalogs(space_, current_, nullptr, editMode_, Locate);
        });
    UpdateActions();
}

void TSortamentExFrameLogic::SetSortamentMaterial(om::Object* sortamentMaterial) {
    pair_ = sortamentMaterial;
    // A new link may have a document, so the block that Insert put on itself is lifted.
    noDocument_ = false;
    list_.SetVariable(QStringLiteral("varSortamentMaterial"), sortamentMaterial);
    list_.Refresh();
    FocusRow(0);
}

void TSortamentExFrameLogic::SetTypoSizeValue(om::Object* typoSizeValue) {
    // Without a material link the typo-size is not used as root, and the list stays empty.
    list_.SetRoot(pair_ ? typoSizeValue : nullptr);
    FocusRow(0);
    UpdateActions();
}

void TSortamentExFrameLogic::SetCurrent(om::Object* instance) {
    if (current_ == instance) return;
    current_ = instance;
    if (OnCurrentChanged) OnCurrentChanged(instance);
}

// A row with no object, such as -1, clears both selection and current instance. Otherwise the row
// becomes the sole selection, and the host is told at once and again through the queued message.
void TSortamentExFrameLogic::FocusRow(int row) {
    om::Object* o = list_.ObjectAt(row);
    selected_.clear();
    if (o) selected_.push_back(o);
    SetCurrent(o);
    if (o) PostFocusRow(row);
    UpdateActions();
}

void TSortamentExFrameLogic::PostFocusRow(int row) {
    // The row is focused once more after the current event, when the grid has processed pending changes.
    QMetaObject::invokeMethod(this, [this, row] {
        if (list_.Count() == 0) return;
        // The list may have shrunk before the queued call runs, so the row is limited to the last
        // one: row 7 with 5 rows left becomes row 4.
        if (OnFocusRowMessage) OnFocusRowMessage(std::min(row, list_.Count() - 1));
    }, Qt::QueuedConnection);
}

// Unlike SetCurrent, this reports the instance even if it was current already, so the host can
// reread it after an edit. An instance not in the list changes nothing.
void TSortamentExFrameLogic::FocusInstance(om::Object* instance) {
    if (!instance) return;
    const int row = list_.IndexOf(instance);
    if (row < 0) return;
    selected_ = {instance};
    current_ = instance;
    PostFocusRow(row);
    if (OnCurrentChanged) OnCurrentChanged(instance);
    UpdateActions();
}

void TSortamentExFrameLogic::SetSelected(const std::vector<om::Object*>& selected) {
    selected_ = selected;
    UpdateActions();
}

void TSortamentExFrameLogic::SetEditMode(bool on) {
    editMode_ = on;
    UpdateActions();
}

void TSortamentExFrameLogic::SetActive(bool on) {
    active_ = on;
    UpdateActions();
}

void TSortamentExFrameLogic::SetTypoSizesActive(bool on) {
    typoSizesActive_ = on;
    UpdateActions();
}

void TSortamentExFrameLogic::UpdateActions() {
    // Several selected instances leave deletion and copying available, while commands that open or
    // choose one object need exactly one.
    const bool current = current_ != nullptr;
    const bool one = selected_.size() == 1;
    auto set = [this](int position, bool visible, bool enabled) {
        if (QAction* a = At(position)) {
            a->setVisible(visible);
            a->setEnabled(visible && enabled);
        }
    };
    // Without a select action from the host, choosing counts as visible and does not depend on
    // which list is active.
    const bool chooseVisible = selectAction_ ? selectAction_->isVisible() : true;
    set(7, chooseVisible, current && one && (!selectAction_ || active_ || typoSizesActive_));
    set(0, editMode_, (active_ || typoSizesActive_) && TypoSizeValue() != nullptr && !noDocument_);
    // Update and inform open the instance's own window, once its subsystem has registered one.
    set(1, editMode_, HasObjectWindow(current_, true) && active_ && current && one);
    set(2, editMode_, active_ && current);
    set(3, editMode_, active_ && !selected_.empty());
    set(4, true, HasObjectWindow(current_, false) && active_ && current && one);
    set(5, true, active_ && SortOrderPattern() != nullptr);
    set(6, true, current && one);
    if (QAction* a = At(8)) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    set(9, true, active_ && current && one && CanShowObjectAnalogs(space_, current_));
    // The category assignment is the host's command; it needs its window and an instance.
    set(10, editMode_,
        current && At(10) && HasActionHandler(At(10)) && HasOpener(space_, extid::CategoriesAssign));
}

void TSortamentExFrameLogic::Delete() {
    if (!current_) return;
    const QString question = selected_.size() <= 1
                                 ? QStringLiteral("Удалить \"%1\"?").arg(TextOf(current_, u"name"))
                                 : QStringLiteral("Удалить выделенные объекты?");
    if (Confirm && !Confirm(question)) return;
    // The row is noted before deletion so that the focus can return to the same place.
    const int index = list_.IndexOf(current_);
    // A copy is needed: Forget erases deleted objects from selected_ while the loop runs, which
    // would upset iteration over the member itself.
    std::vector<om::Object*> doomed = selected_.size() < 2 ? std::vector<om::Object*>{current_} : selected_;
    int remaining = list_.Count();
    space_.RunEdit(QStringLiteral("DeleteSortamentEx"), [&] {
        for (om::Object* o : doomed) {
            // An instance already deleted is skipped and not counted, so remaining falls only for
            // deletions made here.
            if (o->isDeleted()) continue;
            DeleteSortamentInstance(o);
            --remaining;
        }
    });
    current_ = nullptr;
    list_.Refresh();
    // The row that moved up takes the focus, or the new last row if the end was deleted: index 4
    // with 4 rows left becomes 3.
    if (list_.Count() > 0) FocusRow(index >= list_.Count() ? list_.Count() - 1 : std::max(index, 0));
    else FocusRow(-1);
    // The last instance of the typo-size went: the host's typo-size list may drop that typo-size.
    if (remaining <= 0 && typoSizes_) typoSizes_->Refresh();
    UpdateActions();
}

void TSortamentExFrameLogic::MarkMaterialApplicable(om::Object* instance) {
    // An instance that may be used makes its material applicable.
    if (!IsLiving(instance) || IntOf(instance, u"options") == 2) return;
    if (om::Object* material = LinkOf(pair_, u"material"))
        space_.RunEdit(QStringLiteral("Applicable"), [&] { material->set(u"ability", qint32(1)); });
}

void TSortamentExFrameLogic::Insert() {
    om::Object* typoSize = TypoSizeValue();
    if (!pair_ || !typoSize) return;
    if (!LinkOf(pair_, u"gost_TU")) {
        ShowErrorMessage(Tr(QStringLiteral("Невозможно создать экземпляр сортамента!\nОтсутствует ГОСТ на ТУ."),
                            QStringLiteral("TframeSortamentEx")));
        // Keeps the insert action disabled until another material link is set, so the same error
        // is not offered again.
        noDocument_ = true;
        UpdateActions();
        return;
    }
    om::Object* made = ExecuteNewSortamentExWizard(space_, pair_, typoSize);
    list_.Refresh();
    // A wizard that yields no living instance leaves only a refreshed list; a new instance makes
    // its material applicable and gets the focus.
    if (IsLiving(made)) {
        MarkMaterialApplicable(made);
        FocusInstance(made);
    }
    UpdateActions();
}

void TSortamentExFrameLogic::Update() {
    // Held in a local because the refresh below can move current_ to another row.
    om::Object* instance = current_;
    if (!instance) return;
    const int count = list_.Count();
    const int index = list_.IndexOf(instance);
    if (!EditObjectByClass(instance)) return;
    MarkMaterialApplicable(instance);
    if (typoSizes_) typoSizes_->Refresh();
    list_.Refresh();
    // The edited instance keeps the focus if still listed. If it left and the count changed, its
    // old row is used when it lies strictly between the first and last: index 3 of 5 rows stays 3,
    // index 4 goes to 0.
    if (list_.IndexOf(instance) >= 0) FocusInstance(instance);
    else if (list_.Count() != count) FocusRow(index > 0 && index < list_.Count() - 1 ? index : 0);
    else FocusRow(0);
    UpdateActions();
}

// The sort order belongs to the document of the material link, so instances of links that share
// the document share its pattern.
om::Object* TSortamentExFrameLogic::SortOrderPattern() const {
    return LinkOf(LinkOf(pair_, u"gost_TU"), u"designationPattern");
}

void TSortamentExFrameLogic::EditSortOrder() {
    auto* pattern = ModelCast<TDesignationPattern>(SortOrderPattern());
    if (!pattern) return;
    ExecuteDesignationPatternEditor(1, pattern, pekSortOrder, true, PatternEditorTools(space_));
    // Tells the host there is no current instance while the order changes; current_ itself is
    // untouched, and the focus calls below report an instance again.
    if (OnCurrentChanged) OnCurrentChanged(nullptr);
    // The instances take their new order.
    om::Object* focused = current_;
    list_.Refresh();
    if (focused && list_.IndexOf(focused) >= 0) FocusInstance(focused);
    else FocusRow(0);
}

// Copies the whole selection, not just the current instance.
void TSortamentExFrameLogic::Copy() { GetClipBoard().CopyObjects(selected_); }

void TSortamentExFrameLogic::Choose() {
    if (!current_) return;
    GetFormManager().ChooseObject(current_);
    UpdateActions();
}

}  // namespace materials
