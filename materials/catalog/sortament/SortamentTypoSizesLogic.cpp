// The typo sizes window's logic (TSortamentTypoSizesLogic): the typo sizes of the sortament and their values,
// the filter and the extended mode, the field menus, and adding, changing and deleting typo sizes.
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentTypoSizesShared.h"

#include "materials/catalog/core/EditString.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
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

using typosizes::trw;
using typosizes::makeAction;
using typosizes::ensureValidDesignation;

// ---- the window's logic ----

TSortamentTypoSizesLogic::TSortamentTypoSizesLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      typoSizes_(space, QString::fromLatin1(kBaseExpression)),
      values_(space, TypoSizeValuesExpression()),
      selection_(&typoSizes_) {
    // These two columns show the same pair of texts that SetShowDiffering makes ApplyFilter
    // compare.
    typoSizes_.SetColumns({{trw("Обозначение по шаблону"), QStringLiteral("itemValue"), {}, {}, {}},
                           {trw("Унаследованное обозначение"), QStringLiteral("hiddenPropValue.textValue"), {}, {}, {}}});
    // This column has no text; its picture comes from the designationStatus of the value.
    TListColumnDef status{QString(), QString(), [](om::Object*) { return QString(); },
                          [](om::Object* value) { return TypoSizeStatusImage(IntOf(value, u"designationStatus")); }};
    values_.SetColumns({status,
                        {trw("Размер"), QStringLiteral("propDef.name"), {}, {}, {}},
                        {trw("Значение"), QStringLiteral("hintOfSize"), {}, {}, {}},
                        {trw("Ед.изм."), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}, {}, {}}});
    // Starts in the plain mode; SetExtended binds the variable again and refreshes the list.
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(false));
    // Bound now so that the variable exists before ApplyFilter first copies the locator's value
    // into it.
    typoSizes_.SetVariable(QStringLiteral("varArgument"), om::ocl::Value(QString()));
    locator_.SetAttribute(QStringLiteral("itemValue"));
    // Must be the variable name bound on typoSizes_ above, since ApplyFilter carries the filter
    // text over under this name.
    locator_.SetArgument(QStringLiteral("varArgument"));
    locator_.SetBaseExpression(QString::fromLatin1(kBaseExpression));
    locator_.SetLocatorButton(false);
    locator_.Loaded();

    // The other methods address these actions by index, so a change of order here has to be
    // followed in SetExtended, SetShowDiffering, Update and UpdateActions.
    actions_[0] = makeAction(this, "ActionInsert", trw("Добавить..."), QStringLiteral("Ins"));
    actions_[1] = makeAction(this, "ActionUpdate", trw("Изменить..."), QStringLiteral("F4"));
    actions_[2] = makeAction(this, "ActionDelete", trw("Удалить"), QStringLiteral("Del"));
    actions_[3] = makeAction(this, "ActionExtended", trw("Расширенный режим"), {}, true);
    actions_[4] = makeAction(this, "ActionShow", trw("Показать поле"), {});
    actions_[5] = makeAction(this, "ActionHide", trw("Скрыть поле"), {});
    actions_[6] = makeAction(this, "ActionPrefix", trw("Префикс..."), {});
    actions_[7] = makeAction(this, "ActionSuffix", trw("Суффикс..."), {});
    actions_[8] = makeAction(this, "ActionFilter", trw("Показать отличающиеся"), {}, true);
    actions_[9] = makeAction(this, "ActionDesignPattern", trw("Шаблон обозначения"), {});
    // Show 2, Hide 3, Prefix 0, Suffix 1.
    const int kinds[4] = {gkPrefix, gkSuffix, gkShow, gkHide};
    // Runs parallel to kinds: at i = 2 the kind is gkShow, so the menu goes to menus_[2] and is
    // attached to actions_[4].
    QAction* menuActions[4] = {actions_[6], actions_[7], actions_[4], actions_[5]};
    for (int i = 0; i < 4; ++i) {
        // Made without a parent, and setMenu does not take ownership, so the destructor deletes
        // these menus.
        auto* menu = new QMenu;
        menu->setObjectName(menuActions[i]->objectName() + QStringLiteral("Menu"));
        menus_[size_t(kinds[i])] = menu;
        menuActions[i]->setMenu(menu);
    }
    // The field actions and the filter for differing designations belong to the extended mode and
    // stay hidden until SetExtended(true).
    for (int i : {4, 5, 6, 7, 8}) actions_[size_t(i)]->setVisible(false);
    connect(actions_[0], &QAction::triggered, this, [this] { Insert(); });
    connect(actions_[1], &QAction::triggered, this, [this] { Update(); });
    connect(actions_[2], &QAction::triggered, this, [this] { Delete(); });
    connect(actions_[9], &QAction::triggered, this, [this] { EditDesignPattern(); });
    // Both toggled handlers also set the check state of their own action, which is why they block
    // its signals while doing so.
    connect(actions_[3], &QAction::toggled, this, [this](bool on) { SetExtended(on); });
    connect(actions_[8], &QAction::toggled, this, [this](bool on) { SetShowDiffering(on); });
    // The current row decides whose values are shown, the selection decides which actions are
    // enabled; the two can change separately.
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] { FocusChanged(); });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(&typoSizes_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    // These are plain pointers into the model, so a deleted object must be dropped from each place
    // that keeps it. Insert relies on this for lastReported_ and FocusChanged for underChange_.
    // Removing a definition from menuDefs_ also matters to UpdateActions, which disables a menu
    // action once its list is empty.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == lastReported_) lastReported_ = nullptr;
        if (object == underChange_) underChange_ = nullptr;
        if (object == sortament_) sortament_ = nullptr;
        for (auto& defs : menuDefs_) defs.erase(std::remove(defs.begin(), defs.end(), object), defs.end());
    });
}

// The listener captures this and goes first; then the parentless menus are deleted.
TSortamentTypoSizesLogic::~TSortamentTypoSizesLogic() {
    space_.RemoveDeletionListener(deletionListener_);
    for (QMenu* menu : menus_) delete menu;
}

// The sortament and the list root must be set before ApplyFilter, which activates the locator by
// sortament_ and refreshes the list. ApplyFilter would keep an earlier focus where it can, so the
// first row is focused explicitly afterwards. The field menus are not touched here;
// BuildFieldMenus does that.
void TSortamentTypoSizesLogic::SetSortament(om::Object* sortament) {
    TCursorScope cursor(Qt::BusyCursor);
    sortament_ = sortament;
    typoSizes_.SetRoot(sortament);
    ApplyFilter();
    FocusRow(0);
}

QString TSortamentTypoSizesLogic::StatusText() const {
    if (!sortament_) return QString();
    return TextOf(sortament_, u"displayName") + QStringLiteral(": ") + TextOf(sortament_, u"nameAndDocument");
}

// Goes by the current row, not by the selection. After clearSelection there can still be a focused
// typo size while SelectedTypoSizes returns an empty list.
om::Object* TSortamentTypoSizesLogic::Focused() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? typoSizes_.ObjectAt(current.row()) : nullptr;
}

// A row outside the list, such as -1, clears both the selection and the current row.
void TSortamentTypoSizesLogic::FocusRow(int row) {
    if (row < 0 || row >= typoSizes_.Count()) {
        selection_.clear();
        FocusChanged();
        return;
    }
    const QModelIndex index = typoSizes_.index(row, 0);
    selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called explicitly because the selection model signals only a change of row. After a refresh,
    // row 0 can hold another typo size while the current row is still 0, and the values would
    // otherwise stay those of the old one.
    FocusChanged();
}

// Null only refreshes the list. Otherwise the refresh comes before the search, so that a typo size
// just made can be found. One that the filter leaves out gets no focus, and the selection stays
// cleared.
void TSortamentTypoSizesLogic::FocusTypoSizeValue(om::Object* typoSize) {
    if (!typoSize) {
        typoSizes_.Refresh();
        return;
    }
    selection_.clearSelection();
    typoSizes_.Refresh();
    const int row = typoSizes_.IndexOf(typoSize);
    if (row >= 0) FocusRow(row);
}

// The selection model gives rows in no promised order, so they are sorted: rows picked as 5, 1, 3
// come back as the typo sizes of rows 1, 3, 5. Deleted objects still standing in the list are left
// out.
std::vector<om::Object*> TSortamentTypoSizesLogic::SelectedTypoSizes() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<om::Object*> list;
    for (int row : rows)
        if (om::Object* object = typoSizes_.ObjectAt(row); IsLiving(object)) list.push_back(object);
    return list;
}

void TSortamentTypoSizesLogic::SetFilterText(const QString& text) {
    filterText_ = text;
    ApplyFilter();
}

// The one place where the list's expression is put together, from the sortament, the filter text
// and the differing switch. SetSortament, SetFilterText, SetShowDiffering and EditDesignPattern
// all end up here.
void TSortamentTypoSizesLogic::ApplyFilter() {
    // Kept as an object because row numbers do not survive the new expression.
    om::Object* focused = Focused();
    // The locator's "contains" condition on the designation; its condition is active only with a sortament.
    locator_.SetActive(sortament_ != nullptr);
    locator_.TextChanged(filterText_);
    const om::ocl::Variables vars = locator_.ArgumentVariables();
    // The expression refers to the filter text by variable, so the value has to reach the list
    // before the refresh below.
    if (const om::ocl::Value* value = vars.find(locator_.Argument())) typoSizes_.SetVariable(locator_.Argument(), *value);
    QString expression = locator_.ListExpression();
    // Appended to the locator's expression, so the differing typo sizes are sought among those the
    // text filter lets through.
    if (differing_) expression += QStringLiteral("->select(hiddenPropValue.textValue <> itemValue)");
    typoSizes_.SetExpression(expression);
    typoSizes_.Refresh();
    // A focused typo size that moved from row 7 to row 2 is focused at row 2. If it was filtered
    // out, the first row takes the focus, and with an empty list FocusRow(-1) clears it together
    // with the values.
    const int row = typoSizes_.IndexOf(focused);
    if (row >= 0) FocusRow(row);
    else if (typoSizes_.Count() > 0) FocusRow(0);
    else FocusRow(-1);
    UpdateActions();
}

// Serves both the action's toggled signal and direct calls, so the action's check is brought into
// line first.
void TSortamentTypoSizesLogic::SetExtended(bool on) {
    extended_ = on;
    if (actions_[3]->isChecked() != on) {
        // Without the blocker setChecked would emit toggled and run this method a second time.
        const QSignalBlocker block(actions_[3]);
        actions_[3]->setChecked(on);
    }
    for (int i : {4, 5, 6, 7, 8}) actions_[size_t(i)]->setVisible(on);
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(on));
    values_.Refresh();
    // The switch for differing designations is hidden outside the extended mode. Left on, it would
    // keep the list filtered with no visible way to turn it off.
    if (!on && differing_) {
        const QSignalBlocker block(actions_[8]);
        actions_[8]->setChecked(false);
        SetShowDiffering(false);
    }
    if (OnChanged) OnChanged();
}

// Like SetExtended, this can come from the action or from code; in both cases the list is rebuilt
// through ApplyFilter.
void TSortamentTypoSizesLogic::SetShowDiffering(bool on) {
    differing_ = on;
    if (actions_[8]->isChecked() != on) {
        const QSignalBlocker block(actions_[8]);
        actions_[8]->setChecked(on);
    }
    if (on && sortament_) {
        // The comparison reads every typo-size's values: they are read once, with progress.
        const std::vector<om::Object*> sizes = LivingOf(space_.ListOf(sortament_, u"typoSizeValue"));
        TProgressIndicator& indicator = GetProgressIndicator();
        indicator.Start(int(sizes.size()));
        int done = 0;
        for (om::Object* size : sizes) {
            space_.ListOf(size, u"propValue");
            indicator.Progress(++done);
        }
        indicator.Finish();
    }
    ApplyFilter();
}

// Refills the four field menus from the properties used in the designation pattern. menuDefs_
// keeps the definitions behind each menu, and UpdateActions enables a menu action only if its list
// is not empty. Without a sortament all four stay empty.
void TSortamentTypoSizesLogic::BuildFieldMenus() {
    for (auto& defs : menuDefs_) defs.clear();
    for (QMenu* menu : menus_) menu->clear();
    if (sortament_) {
        std::vector<om::Object*> defs;
        // If the expression cannot be evaluated, the definitions stay empty, and the field actions
        // end up disabled instead of the error reaching the caller.
        try {
            defs = UniqueLivingOf(space_.EvaluateList(
                QStringLiteral("designationPattern.fieldDef->select(propDef<>nil)->orderby(nativeNumb).propDef->asSet"),
                sortament_));
        } catch (const std::exception&) {
        }
        om::Object* hidden = GetHiddenPropDef(space_.System());
        for (om::Object* def : defs) {
            // Definitions of property type 2 and the hidden definition are offered for showing and
            // hiding but not for a prefix or suffix. Such a definition gets two menu items, any
            // other gets four.
            const bool textual = IntOf(def, u"propType") == 2 || def == hidden;
            for (int kind : {gkShow, gkHide, gkPrefix, gkSuffix}) {
                if (textual && (kind == gkPrefix || kind == gkSuffix)) continue;
                menuDefs_[size_t(kind)].push_back(def);
                QAction* item = menus_[size_t(kind)]->addAction(TextOf(def, u"name"));
                // The kind and the definition are captured by value, since both loop variables are
                // gone when the item is triggered.
                connect(item, &QAction::triggered, this, [this, kind, def] { GroupOperation(kind, def); });
            }
        }
    }
    UpdateActions();
}

void TSortamentTypoSizesLogic::FocusChanged() {
    om::Object* focused = Focused();
    // A typo-size under change keeps the focus.
    if (underChange_ && focused != underChange_ && typoSizes_.IndexOf(underChange_) >= 0) {
        // FocusRow calls back into this method, this time with underChange_ focused, so the
        // condition fails and the values are loaded. The IndexOf test matters: a typo size that
        // the filter has dropped from the list cannot hold the focus.
        FocusRow(typoSizes_.IndexOf(underChange_));
        return;
    }
    values_.SetRoot(focused);
    values_.Refresh();
    UpdateActions();
}

// The editor reports null when it discards a new typo size. lastReported_ then becomes null too,
// and Insert just refreshes the list after the editor closes.
void TSortamentTypoSizesLogic::TypoSizeReported(om::Object* typoSize) {
    typoSizes_.Refresh();
    FocusTypoSizeValue(typoSize);
    lastReported_ = typoSize;
}

void TSortamentTypoSizesLogic::Insert() {
    if (!sortament_) return;
    // The starting point is the present focus, so an editor that reports nothing leaves the user
    // on the same row.
    lastReported_ = Focused();
    // A new typo-size has no instance yet: the lists that show only typo-sizes with instances show it all the
    // same, so that its first instance can be made where the user looks for it.
    const auto reported = [this](om::Object* typoSize) {
        space_.NoteMade(typoSize);
        TypoSizeReported(typoSize);
    };
    // RunEditor, when set, takes the place of the built-in editor. Mode 0 can report several typo
    // sizes in one run; the last one is kept.
    if (RunEditor) RunEditor(0, nullptr, reported);
    else ExecuteTypoSizeEditor(space_, 0, nullptr, extended_, reported, sortament_);
    // lastReported_ can have become null through a discard or through the deletion listener.
    if (lastReported_) FocusTypoSizeValue(lastReported_);
    else typoSizes_.Refresh();
    UpdateActions();
}

void TSortamentTypoSizesLogic::EditDesignPattern() {
    auto* sortament = ModelCast<TPropHavingObject>(sortament_);
    if (!sortament) return;
    // Has to precede the reading of the pattern, so that a sortament without one gets it first.
    EnsureDesignationPattern(sortament);
    TDesignationPattern* pattern = sortament->designationPattern();
    if (!pattern) return;
    const bool changed = RunPatternEditor ? RunPatternEditor(pattern)
                                          : ExecuteDesignationPatternEditor(1, pattern, pekDesign, true,
                                                                            PatternEditorTools(space_));
    // The designations are recalculated and the filter applied whether or not the editor reports a
    // change. The filter is needed because it tests the designation text, so typo sizes may enter
    // or leave the list.
    RecalculatePatternDesignations(pattern, false);
    ApplyFilter();
    // The menus list the pattern's fields, so an unchanged pattern leaves them valid.
    if (changed) BuildFieldMenus();
    UpdateActions();
}

void TSortamentTypoSizesLogic::Update() {
    om::Object* focused = Focused();
    // The enabled state is asked as well, so a direct call obeys the same conditions as the
    // action: a selection, and the locator without the focus.
    if (!focused || !actions_[1]->isEnabled()) return;
    // Pins the focus during the editor's run, because each report refreshes the list and could
    // move the current row. It must be reset before the focusing below, or FocusChanged would go
    // on forcing this typo size.
    underChange_ = focused;
    const auto reported = [this](om::Object*) { typoSizes_.Refresh(); };
    if (RunEditor) RunEditor(1, focused, reported);
    else ExecuteTypoSizeEditor(space_, 1, focused, extended_, reported, sortament_);
    underChange_ = nullptr;
    // The typo size may have been deleted while the editor was open.
    if (IsLiving(focused)) FocusTypoSizeValue(focused);
    // Needed even after the focusing above, which does not reach the values if the typo size is
    // gone or filtered out.
    values_.Refresh();
    UpdateActions();
}

// Nothing is deleted until both the question and ConfirmDeleteTypoSizes have agreed. Then the
// instances of the selected typo sizes go first and the typo sizes after them, each stage with its
// own progress.
void TSortamentTypoSizesLogic::Delete() {
    const std::vector<om::Object*> selected = SelectedTypoSizes();
    if (selected.empty()) return;
    om::Object* focused = Focused() ? Focused() : selected.front();
    const QString question =
        selected.size() == 1
            ? trw("Удаление типоразмера приведет к удалению экземпляров сортамента.\nУдалить типоразмер: \"%1\"?")
                  .arg(TextOf(focused, u"itemValue"))
            : trw("Удаление типоразмеров приведет к удалению экземпляров сортамента.\nУдалить выбранные типоразмеры (%1 шт.)?")
                  .arg(selected.size());
    if (AskYesNo(question)) {
        // Reversed list order: typo sizes selected in rows 1, 3, 5 are deleted as 5, 3, 1.
        std::vector<om::Object*> doomed(selected.rbegin(), selected.rend());
        if (ConfirmDeleteTypoSizes(space_, doomed)) {
            // All instances are gathered before the first deletion, so no list is walked while its
            // members are being deleted, and the total for the progress is known.
            std::vector<om::Object*> instances;
            for (om::Object* size : doomed)
                for (om::Object* instance : LivingOf(space_.ListOf(size, u"sortamentEx"))) instances.push_back(instance);
            TProgressIndicator& indicator = GetProgressIndicator();
            indicator.Start(int(instances.size()));
            int done = 0;
            for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
                DeleteSortamentInstance(*it);
                indicator.Progress(++done);
            }
            indicator.Finish();
            indicator.Start(int(doomed.size()));
            done = 0;
            for (om::Object* size : doomed) {
                // Its instances are gone (their material links went to the applicability follow-up).
                if (IsLiving(size)) size->deleteObject();
                indicator.Progress(++done);
            }
            indicator.Finish();
            typoSizes_.Refresh();
            // With 5 rows left this is min(4, 0) = 0, the first row; with none left it is min(-1,
            // 0) = -1, which clears the focus.
            FocusRow(std::min(typoSizes_.Count() - 1, 0));
        }
    }
    UpdateActions();
}

// Applies one menu choice to the values of a single property definition in all selected typo
// sizes. The text for a prefix or suffix is asked once, before the loop, so cancelling leaves
// everything unchanged.
void TSortamentTypoSizesLogic::GroupOperation(int kind, om::Object* propDef) {
    if (!propDef) return;
    QString text;
    if (kind == gkPrefix || kind == gkSuffix) {
        // AskText, when set, replaces the built-in input; a false result from either one means
        // cancelled.
        if (AskText) {
            if (!AskText(kind, propDef, text)) return;
        } else {
            const QString caption = (kind == gkPrefix ? trw("Префикс для \"%1\"") : trw("Суффикс для \"%1\""))
                                        .arg(TextOf(propDef, u"name"));
            if (!EditPrefixSuffix(caption, kind, text, 50)) return;
        }
    }
    const std::vector<om::Object*> sizes = SelectedTypoSizes();
    TProgressIndicator& indicator = GetProgressIndicator();
    indicator.Start(int(sizes.size()));
    int failed = 0;
    int done = 0;
    for (om::Object* size : sizes) {
        // A typo-size without a value of the definition has nothing to change.
        if (TPropValue* value = FindPropValue(size, ModelCast<TPropDef>(propDef), QString())) {
            switch (kind) {
            case gkPrefix: value->set(u"prefix", text); break;
            case gkSuffix: value->set(u"suffix", text); break;
            case gkShow: value->set(u"visibleAtDesignation", true); break;
            default: value->set(u"visibleAtDesignation", false); break;
            }
            // The designation is formed again for each typo size touched. Failures are only
            // counted, so the user gets one message with the number, and the changed values stay
            // as set.
            if (!ensureValidDesignation(size)) ++failed;
        }
        indicator.Progress(++done);
    }
    indicator.Finish();
    typoSizes_.Refresh();
    values_.Refresh();
    if (failed > 0)
        ShowErrorMessage(trw("Не сформировано обозначение для %1 типоразмеров.\nПревышена допустимая длина обозначения.")
                             .arg(failed));
    // This drops the selection but not the current row: the values remain on display, while Update
    // and Delete are disabled until a row is selected again.
    selection_.clearSelection();
    UpdateActions();
}

// Goes through all typo sizes of the sortament, not the filtered list, so one hidden by the filter
// still blocks the saving. It stops at the first failure, and without a sortament the answer is
// true.
bool TSortamentTypoSizesLogic::CheckDesignations() {
    TCursorScope cursor;
    if (sortament_)
        for (om::Object* size : LivingOf(space_.ListOf(sortament_, u"typoSizeValue")))
            // Whatever kept the designation from being formed (too long, a pattern never set up, no value it
            // shows), the text in its place is no designation to store.
            if (!DesignationFormed(TextOf(size, u"itemValue"))) {
                ShowErrorMessage(trw("Невозможно сохранить изменения.\nНе сформировано обозначение для одного или более типоразмеров."));
                return false;
            }
    return true;
}

// While the user types in the locator, Update and Delete are disabled, so their keys F4 and Del do
// not act on the selected typo sizes.
void TSortamentTypoSizesLogic::SetLocatorFocused(bool on) {
    locatorFocused_ = on;
    UpdateActions();
}

// Adding needs just a sortament, changing and deleting need a selection. The field actions depend
// on their menus alone; with nothing selected GroupOperation finds no typo size to change.
// OnChanged is raised on each call, whether or not a state has changed.
void TSortamentTypoSizesLogic::UpdateActions() {
    const bool selected = selection_.hasSelection() && !locatorFocused_;
    actions_[2]->setEnabled(selected);
    actions_[1]->setEnabled(selected);
    actions_[0]->setEnabled(sortament_ != nullptr);
    actions_[4]->setEnabled(!menuDefs_[gkShow].empty());
    actions_[5]->setEnabled(!menuDefs_[gkHide].empty());
    actions_[6]->setEnabled(!menuDefs_[gkPrefix].empty());
    actions_[7]->setEnabled(!menuDefs_[gkSuffix].empty());
    if (OnChanged) OnChanged();
}

}  // namespace materials
