/*
 * Keeps the typo-size list of one sortament-material link, together with its focused row,
 * selection, text filter and four actions. The link is the list's root, and a locator supplies the
 * expression that picks the rows: allowed typo-sizes, or the narrower base with instances,
 * optionally filtered by text. Filter and base changes run through ApplyFilter, which re-evaluates
 * the list, drops the selection and tries to keep the focus. Focus changes end in FocusObject,
 * which notifies the owner and updates the actions. Typo-sizes made in this run are handed to the
 * list as a variable, so it has to be renewed before the list is refreshed.
 */
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"

#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/ProgramClipboard.h"

#include <unordered_set>

namespace materials {

TTypoSizeFrameLogic::TTypoSizeFrameLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent), space_(space), list_(space, QString::fromLatin1(kWithInstances)) {
    list_.SetColumns({TListColumnDef{QStringLiteral("Типоразмеры"), QStringLiteral("itemValue"), {}}});
    UpdateMade();
    // After the list changes, the focused object may no longer be among the rows; focus then moves
    // to the first row, or to none if the list is empty.
    connect(&list_, &TExpressionListModel::ListChanged, this, [this] {
        const std::vector<om::Object*> rows = Rows();
        if (std::find(rows.begin(), rows.end(), focused_) == rows.end()) FocusRow(0);
    });
    connect(&GetClipBoard(), &TProgramClipboard::CountChanged, this, [this] { UpdateActions(); });
    // The listener captures this, so the destructor has to remove it by the stored handle.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
    ownLocator_.Loaded();
    SetLocator(&ownLocator_);
}

// Null selects the frame's own locator. The base expression and active state are carried over from
// the locator in use until now, so a swap keeps the current mode.
void TTypoSizeFrameLogic::SetLocator(TlxLocatorLogic* locator) {
    TlxLocatorLogic& l = locator ? *locator : ownLocator_;
    l.SetAttribute(QStringLiteral("itemValue"));
    l.SetArgument(QStringLiteral("varArgument"));
    // Must be read before locator_ is reassigned below. An empty base, as on first use, becomes
    // the with-instances one.
    l.SetBaseExpression(locator_->BaseExpression().isEmpty() ? QString::fromLatin1(kWithInstances)
                                                             : locator_->BaseExpression());
    l.SetActive(locator_->Active());
    l.SetLocatorButton(false);
    l.OnValueChange = [this] { ApplyFilter(); };
    l.OnMethodChange = [this] { ApplyFilter(); };
    locator_ = &l;
}

TTypoSizeFrameLogic::~TTypoSizeFrameLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Drops the raw pointers held here to an object being deleted, so that later calls don't use them.
void TTypoSizeFrameLogic::Forget(om::Object* object) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), object), selected_.end());
    if (object == sortament_) sortament_ = nullptr;
    if (object == focused_) FocusRow(0);
}

// Null for a position beyond the list, so callers can work with a shorter action list.
QAction* TTypoSizeFrameLogic::At(int position) const {
    return position < actions_.size() ? actions_[position].data() : nullptr;
}

// Position decides the role: 0 toggles the filter, 1 switches the base, 2 opens the typo-size
// window, 3 pastes.
void TTypoSizeFrameLogic::SetActionList(const QList<QAction*>& actions) {
    actions_.clear();
    for (QAction* a : actions) actions_.push_back(a);
    if (QAction* a = At(0)) BindToggle(a, this, [this](bool on) { ShowFilter(on); });
    if (QAction* a = At(1)) BindToggle(a, this, [this](bool on) { SwitchBase(on); });
    if (QAction* a = At(2)) BindAction(a, this, [this] { EditTypoSizes(); });
    if (QAction* a = At(3)) BindAction(a, this, [this] {
        const QString message = Paste();
        if (ShowInformation && !message.isEmpty()) ShowInformation(message);
    });
    UpdateActions();
}

namespace {

// A snapshot: objects made later are not in it until it is built again.
om::ocl::Value TypoSizesMadeInThisRun(const TCatalogSpace& space) {
    om::ocl::ValueList made;
    for (om::Object* object : space.MadeInThisRun())
        if (IsKindOf(object, u"TypoSizeValue")) made.push_back(TCatalogSpace::ValueOf(object));
    return om::ocl::Value(std::move(made));
}

}  // namespace

void TTypoSizeFrameLogic::UpdateMade() {
    list_.SetVariable(QStringLiteral("varMadeTSV"), TypoSizesMadeInThisRun(space_));
}

bool TTypoSizeFrameLogic::WithInstancesOnly() const {
    return locator_->BaseExpression() == QLatin1String(kWithInstances);
}

// Evaluates both base expressions itself instead of counting the list's rows, so typo-sizes
// removed by the text filter are not reported as hidden. With 5 allowed and 3 of them having
// instances, the notice says 2. A failed evaluation gives no notice.
QString TTypoSizeFrameLogic::HiddenNotice() const {
    om::Object* pair = list_.Root();
    if (!pair || !WithInstancesOnly()) return QString();
    int hidden = 0;
    try {
        om::ocl::Variables vars;
        vars.set(QStringLiteral("varMadeTSV"), TypoSizesMadeInThisRun(space_));
        const std::vector<om::Object*> listed = space_.EvaluateList(QString::fromLatin1(kWithInstances), pair, vars);
        const std::unordered_set<om::Object*> shown(listed.begin(), listed.end());
        for (om::Object* allowed : space_.EvaluateList(QString::fromLatin1(kAllowed), pair))
            if (!shown.count(allowed)) ++hidden;
    } catch (const std::exception&) {
        return QString();
    }
    if (hidden == 0) return QString();
    return QStringLiteral("Типоразмеры без экземпляров сортамента не показаны (%1): включен режим \"Показать "
                          "типоразмеры с экземплярами сортамента\" (контекстное меню типоразмеров)")
        .arg(hidden);
}

void TTypoSizeFrameLogic::SetSortamentMaterial(om::Object* sortamentMaterial) {
    UpdateMade();
    list_.SetRoot(sortamentMaterial);
    SetSortament(LinkOf(sortamentMaterial, u"sortament"));
    selected_.clear();
    FocusRow(0);
    UpdateActions();
}

void TTypoSizeFrameLogic::SetFilterText(const QString& text) {
    locator_->SetActive(true);
    locator_->TextChanged(text);
    if (locator_->LocatorButton()) ApplyFilter();  // a locator with a search button filters only when asked
}

void TTypoSizeFrameLogic::ApplyFilter() {
    om::Object* keep = focused_;
    const om::ocl::Variables vars = locator_->ArgumentVariables();
    // The argument's value goes in before the expression that may refer to it.
    if (const om::ocl::Value* value = vars.find(locator_->Argument())) list_.SetVariable(locator_->Argument(), *value);
    list_.SetExpression(locator_->Active() ? locator_->ListExpression() : locator_->BaseExpression());
    selected_.clear();
    KeepFocused(keep);
    UpdateActions();
}

// Falls back to the first row when the object is gone, and to no focus when there are no rows.
void TTypoSizeFrameLogic::KeepFocused(om::Object* keep) {
    const std::vector<om::Object*> rows = Rows();
    if (keep && std::find(rows.begin(), rows.end(), keep) != rows.end()) FocusObject(keep);
    else FocusRow(rows.empty() ? -1 : 0);
}

void TTypoSizeFrameLogic::FocusObject(om::Object* object) {
    if (focused_ != object) {
        focused_ = object;
        // Called only on a real change, with focused_ already updated.
        if (OnFocusedChanged) OnFocusedChanged(object);
    }
    UpdateActions();
}

void TTypoSizeFrameLogic::FocusRow(int row) {
    const std::vector<om::Object*> rows = Rows();
    FocusObject(row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : nullptr);
}

void TTypoSizeFrameLogic::ShowFilter(bool on) {
    locator_->SetLocatorButton(false);
    locator_->SetActive(on);
    if (OnShowLocator) OnShowLocator(on);
    ApplyFilter();
    SetActive(true);
}

void TTypoSizeFrameLogic::SwitchBase(bool withInstances) {
    locator_->SetBaseExpression(QString::fromLatin1(withInstances ? kWithInstances : kAllowed));
    ApplyFilter();
}

void TTypoSizeFrameLogic::EditTypoSizes() {
    if (!HasOpener(space_, extid::TypoSizes) || !sortament_ || !editMode_) return;
    const std::vector<om::Object*> rows = Rows();
    const auto it = std::find(rows.begin(), rows.end(), focused_);
    const int row = it == rows.end() ? 0 : int(it - rows.begin());
    OpenSortamentTypoSizes(space_, sortament_, focused_);
    UpdateMade();
    list_.Refresh();
    selected_.clear();
    // The row number is kept, not the object, since the list may have changed in the window. If
    // row 4 was focused and 3 rows remain, row 2 gets the focus; an empty list gives -1, which
    // means none.
    FocusRow(row < list_.Count() ? row : list_.Count() - 1);
    UpdateActions();
}

// Unlike the return from the typo-size window, this follows the focused object rather than its row
// number, and leaves the selection alone.
void TTypoSizeFrameLogic::Refresh() {
    om::Object* keep = focused_;
    UpdateMade();
    list_.Refresh();
    KeepFocused(keep);
}

void TTypoSizeFrameLogic::SetEditMode(bool on) {
    editMode_ = on;
    UpdateActions();
}

void TTypoSizeFrameLogic::SetActive(bool on) {
    active_ = on;
    UpdateActions();
}

// Editing and pasting are hidden outside edit mode; the two toggles stay visible and only need an
// active frame with a link set.
void TTypoSizeFrameLogic::UpdateActions() {
    const bool bound = list_.Root() != nullptr;
    if (QAction* a = At(2)) {
        a->setVisible(editMode_);
        a->setEnabled(editMode_ && active_ && sortament_ != nullptr && HasOpener(space_, extid::TypoSizes));
    }
    if (QAction* a = At(3)) {
        a->setVisible(editMode_);
        a->setEnabled(editMode_ && active_ && bound && GetClipBoard().CountOfClass(u"SortamentEx") > 0);
    }
    if (QAction* a = At(0)) a->setEnabled(active_ && bound);
    if (QAction* a = At(1)) a->setEnabled(active_ && bound);
}

QString TTypoSizeFrameLogic::Paste() {
    om::Object* pair = list_.Root();
    if (!pair) return QString();
    std::vector<om::Object*> targets = selected_;
    // Without a selection the focused typo-size is the target.
    if (targets.empty() && focused_) targets.push_back(focused_);
    const std::vector<om::Object*> sources = GetClipBoard().GetObjectsOfClass(u"SortamentEx");
    int created = 0;
    space_.RunEdit(QStringLiteral("PasteSortamentEx"), [&] {
        for (om::Object* source : sources) created += GetClipBoard().PasteSortamentExToTypoSizes(source, pair, targets);
    });
    // Each source is to be pasted into each target: 2 targets and 3 sources expect 6, so 4 created
    // are reported with 2 cancelled.
    const int expected = int(targets.size() * sources.size());
    list_.Refresh();
    if (created == expected) return QStringLiteral("Скопировано объектов : %1").arg(created);
    return QStringLiteral("Скопировано объектов : %1\nОтменено копирование : %2\nПричина: объекты уже существуют или "
                          "несовместимы!")
        .arg(created)
        .arg(expected - created);
}

}  // namespace materials
