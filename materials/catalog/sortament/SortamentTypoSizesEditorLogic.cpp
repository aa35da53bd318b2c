// The typo-size editor's logic (TTypoSizeEditorLogic): a typo size's values, which of them the designation shows,
// and the designation checked on Ok.
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentTypoSizesShared.h"

#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Registry.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QStyleOption>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
namespace materials {

using typosizes::kEditorSection;
using typosizes::tre;
using typosizes::makeAction;
using typosizes::ensureValidDesignation;

namespace {

// Shared by Ok and Rebuild, so a refused acceptance and a failed rebuild report the length limit
// in the same words.
QString lengthError() {
    return Tr(QStringLiteral("Не сформировано обозначение типоразмера.\nПревышена допустимая длина обозначения."), kEditorSection);
}

}  // namespace

// ---- the editor's logic ----

TTypoSizeEditorLogic::TTypoSizeEditorLogic(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                                           std::function<void(om::Object*)> reported, QObject* parent)
    : QObject(parent),
      space_(space),
      mode_(mode),
      sortament_(sortament),
      extended_(extended),
      reported_(std::move(reported)),
      values_(space, TypoSizeValuesExpression()) {
    // The check column has three states: blank for a value HasCheck turns down, otherwise a ticked
    // or an empty box taken from visibleAtDesignation.
    TListColumnDef check{QString(), QString(), [](om::Object* value) {
                             if (!HasCheck(value)) return QString();
                             return value->get(u"visibleAtDesignation").toBool() ? QStringLiteral("☑") : QStringLiteral("☐");
                         }};
    values_.SetColumns({check,
                        {tre("Размер"), QStringLiteral("propDef.name"), {}, {}, {}},
                        {tre("Значение"), QStringLiteral("hintOfSize"), {}, {}, {}},
                        {tre("Ед.изм."), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}, {}, {}},
                        {tre("Префикс"), QStringLiteral("prefix"), {}, {}, {}},
                        {tre("Суффикс"), QStringLiteral("suffix"), {}, {}, {}},
                        {QString(), QString(), [](om::Object*) { return QString(); }}});
    // Bound before Start makes the first Refresh, so the value list is evaluated with the extended
    // mode from the outset.
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(extended));
    actionUpdate_ = makeAction(this, "ActionUpdate", tre("Изменить..."), QStringLiteral("F4"));
    actionSelectAll_ = makeAction(this, "ActionSelectAll", tre("Выделить все"), {});
    actionUnSelectAll_ = makeAction(this, "ActionUnSelectAll", tre("Отменить выделение"), {});
    actionInvert_ = makeAction(this, "ActionInvertSelection", tre("Изменить выделение"), QStringLiteral("Space"));
    connect(actionUpdate_, &QAction::triggered, this, [this] { UpdateValue(); });
    connect(actionSelectAll_, &QAction::triggered, this, [this] { SelectAll(true); });
    connect(actionUnSelectAll_, &QAction::triggered, this, [this] { SelectAll(false); });
    connect(actionInvert_, &QAction::triggered, this, [this] { InvertSelection(); });
    // focused_ and typoSize_ are plain pointers to model objects that can be deleted elsewhere.
    // Clearing them here lets the null tests in Ok, Rebuild and UpdateValue stand for "still
    // there".
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == focused_) focused_ = nullptr;
        if (object == typoSize_) typoSize_ = nullptr;
    });
}

// The listener captures this, so it must be taken off before the object goes.
TTypoSizeEditorLogic::~TTypoSizeEditorLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Mode 0 makes a fresh typo size and ignores the argument; any other mode edits the one passed in.
// Either way the first value gets the focus, or none if the list is empty, and the typo size is
// reported before the user has changed anything.
void TTypoSizeEditorLogic::Start(om::Object* typoSize) {
    accepted_ = false;
    if (mode_ == 0) NewTypoSizeValue();
    else {
        typoSize_ = typoSize;
        values_.SetRoot(typoSize_);
        values_.Refresh();
        SetFocusedValue(values_.Count() > 0 ? values_.ObjectAt(0) : nullptr);
    }
    // While this stays true in mode 0, each accepted Ok goes straight on to another new typo size.
    Continue = mode_ == 0;
    if (reported_) reported_(typoSize_);
}

// The typo size is added to the sortament at once, not on Ok, which is why Discard has to delete
// it. Used by Start and again by Ok; the root must be set before Refresh, and the focus taken only
// from the refreshed list.
void TTypoSizeEditorLogic::NewTypoSizeValue() {
    typoSize_ = AddTypoSizeValue(ModelCast<TSortament>(sortament_), true);
    values_.SetRoot(typoSize_);
    values_.Refresh();
    SetFocusedValue(values_.Count() > 0 ? values_.ObjectAt(0) : nullptr);
}

QString TTypoSizeEditorLogic::Designation() const { return TextOf(typoSize_, u"itemValue"); }

// UpdateActions also raises OnChanged, so listeners hear of every call, even one that focuses the
// same value again.
void TTypoSizeEditorLogic::SetFocusedValue(om::Object* value) {
    focused_ = value;
    UpdateActions();
}

// presentAtDesignation decides whether a value has a check at all, visibleAtDesignation whether it
// is ticked. Callers pass focused_ without testing it, so the IsLiving test has to come first.
bool TTypoSizeEditorLogic::HasCheck(om::Object* value) {
    return IsLiving(value) && value->get(u"presentAtDesignation").toBool();
}

// Tells whether the check of a value is fixed: true for a numeric value of exactly 0 when the
// designation pattern hides empty sizes. With that pattern, 0 gives true and 12.5 gives false; a
// text value gives false under any pattern. The value must not be null, which InvertSelection
// ensures by asking HasCheck first.
bool TTypoSizeEditorLogic::CheckReadOnly(om::Object* value) {
    if (!value->get(u"isNumeric").toBool() || value->get(u"bu_Origin").toDouble() != 0) return false;
    om::Object* pattern = LinkOf(LinkOf(value, u"propHavingObject"), u"dp");
    return pattern && pattern->get(u"hideEmptySizes").toBool();
}

// True means the editor may close. False means either that the designation was refused or that it
// was accepted and a further new typo size has been started. Without a typo size or a sortament
// nothing is checked and the answer is true.
bool TTypoSizeEditorLogic::Ok() {
    if (!typoSize_ || !sortament_) return true;
    const QString designation = Designation();
    // A typo-size whose designation shows none of its values would be kept without a name (a blank row nobody can
    // tell apart or find): the values the designation shows are asked for.
    if (designation.trimmed().isEmpty()) {
        ShowErrorMessage(tre("Не сформировано обозначение типоразмера.\nВведите значения размеров, которые входят в "
                             "обозначение (отмечены флажком)."));
        return false;
    }
    // The text of a designation that could not be formed stands in the label; it is not kept as one.
    if (!DesignationFormed(designation)) {
        // The length failure is recognised by two texts, the common one and the one translated
        // through the typo size. Any other unformed designation sends the user to the pattern
        // settings instead.
        const bool tooLong = designation == DesignationNotFormedText() ||
                             designation == TranslateModelText(*typoSize_, QStringLiteral("Обозначение не сформировано"));
        ShowErrorMessage(tooLong ? lengthError()
                                 : tre("Не сформировано обозначение типоразмера.\nНастройте шаблон обозначения "
                                       "сортамента (\"Шаблон обозначения\")."));
        return false;
    }
    // The edited typo size is in this list too, so a unique designation counts 1. If another one
    // already reads the same, the count is 2 and Ok refuses. The comparison is exact, case and
    // spaces included.
    int same = 0;
    for (om::Object* size : LivingOf(space_.ListOf(sortament_, u"typoSizeValue")))
        if (TextOf(size, u"itemValue") == designation) ++same;
    if (same != 1) {
        ShowErrorMessage(tre("Типоразмер с таким обозначением уже присутствует в списке."));
        return false;
    }
    // Reported before NewTypoSizeValue replaces typoSize_, so the receiver gets the accepted typo
    // size and not the next blank one.
    if (reported_) reported_(typoSize_);
    // accepted_ stays false here because a new, unaccepted typo size is now current. After two
    // accepted ones, Discard therefore deletes just the third, unfinished one.
    if (mode_ == 0 && Continue) {
        NewTypoSizeValue();
        if (OnChanged) OnChanged();
        return false;
    }
    accepted_ = true;
    return true;
}

// Does nothing when an existing typo size was edited or the last new one was accepted.
void TTypoSizeEditorLogic::Discard() {
    if (mode_ != 0 || accepted_) return;
    // The list lets go of the typo size before it is deleted, so it is not left rooted at a
    // deleted object.
    values_.SetRoot(nullptr);
    if (IsLiving(typoSize_)) {
        // The fresh value goes with the values made for it.
        om::Object* doomed = typoSize_;
        // Cleared before the deletion, so code that runs during it finds no current typo size
        // here.
        typoSize_ = nullptr;
        doomed->deleteObject();
    }
    typoSize_ = nullptr;
    if (reported_) reported_(nullptr);
}

// The common last step of each edit: the designation is formed again, then the list and the
// listeners follow. A designation that is too long is reported but the edit is not rolled back; Ok
// tests the text again.
void TTypoSizeEditorLogic::Rebuild() {
    if (typoSize_ && !ensureValidDesignation(typoSize_)) ShowErrorMessage(lengthError());
    values_.Refresh();
    if (OnChanged) OnChanged();
}

// Writes only a real change on a value that has a check. It does not rebuild the designation, so
// callers run Rebuild once after their last change.
void TTypoSizeEditorLogic::SetVisible(om::Object* value, bool on) {
    if (!HasCheck(value) || value->get(u"visibleAtDesignation").toBool() == on) return;
    value->set(u"visibleAtDesignation", on);
}

void TTypoSizeEditorLogic::UpdateValue(const QString& typed) {
    IPropertyPanelProvider* values = PropertyPanels(space_);
    if (!focused_ || !typoSize_ || !values) return;
    om::Object* value = focused_;
    // Read before the dialog, since editing the value can change its options and the branch below
    // may need the earlier ones.
    const int options = IntOf(value, u"options");
    TValueDialog dialog(space_);
    dialog.Value = static_cast<TPropValue*>(value);
    dialog.Holder = typoSize_;
    dialog.Flags = 4;  // the help button alone
    dialog.Caption = Tr(QStringLiteral("Значение размера"), QStringLiteral("TfrmTypoSizeEditor"));
    dialog.HelpContext = 20;
    dialog.Typed = typed;
    if (values->EditValue(dialog)) {
        // A nonzero number is ticked to appear in the designation, even if its check was off:
        // entering 25 shows it. For 0 or a text value the options go back to what they were before
        // the dialog.
        if (value->get(u"isNumeric").toBool() && value->get(u"bu_Origin").toDouble() != 0)
            value->set(u"visibleAtDesignation", true);
        else
            value->set(u"options", options);
    }
    // Runs after a cancelled dialog as well.
    Rebuild();
}

// Flips the check of the focused value alone, and leaves it as it is when CheckReadOnly says it is
// fixed.
void TTypoSizeEditorLogic::InvertSelection() {
    if (!HasCheck(focused_) || CheckReadOnly(focused_)) return;
    SetVisible(focused_, !focused_->get(u"visibleAtDesignation").toBool());
    Rebuild();
}

// One Rebuild follows the whole loop, so the designation is formed once and a length failure gives
// one message, not one per value.
void TTypoSizeEditorLogic::SelectAll(bool on) {
    for (om::Object* value : values_.Objects())
        if (HasCheck(value)) SetVisible(value, on);
    Rebuild();
}

// The invert action depends on HasCheck alone; InvertSelection itself tests for a fixed check when
// triggered.
void TTypoSizeEditorLogic::UpdateActions() {
    actionUpdate_->setEnabled(focused_ != nullptr && PropertyPanels(space_) != nullptr);
    actionSelectAll_->setEnabled(values_.Count() > 0);
    actionUnSelectAll_->setEnabled(values_.Count() > 0);
    actionInvert_->setEnabled(HasCheck(focused_));
    if (OnChanged) OnChanged();
}

}  // namespace materials
