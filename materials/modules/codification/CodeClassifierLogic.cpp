/*
 * Keeps the state behind the classifier window: the current group, its object list, the focused
 * and selected rows and the chosen objects. It touches no widgets; the window is reached through
 * callbacks such as OnSelectNode and OnClose. A run goes from Prepare through FormShow and the
 * user's selection to FormClose, and its result survives only if Choose ran. Changes of group,
 * focus or selection end in UpdateActions, which sets the commands and then tells the window.
 */
#include "materials/modules/codification/CodeClassifierLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/model/ModelCast.h"
#include "materials/model/SavedObject.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/CodificationLists.h"

#include <QCursor>
#include <QGuiApplication>

namespace materials {

namespace {

const QString kCodeClassifierLogicSection = QStringLiteral("TfrmCodification2");
// The start text is read up to this length after its kind letter.
constexpr int kStartTextLimit = 255;

om::Object* codificationObjectOf(om::Object* native) { return LinkOf(native, u"codificationObject"); }

}  // namespace

// The object list is evaluated from the group that ShowGroup sets as its root. It is ordered by
// displayValue, and the sort commands rearrange the tree alone.
TCodeClassifierLogic::TCodeClassifierLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent), space_(space),
      objects_(space, QStringLiteral("codificationObjects.nativeObject->select(visible)->orderby(displayValue)"), this) {
    objects_.SetColumns({
        {QStringLiteral("Код"), QStringLiteral("codificationCode"), {}, {},
         [](om::Object* o) {
             // An object marked inComplete has its code in red; the default QColor is invalid and
             // means no special colour.
             om::Object* coded = codificationObjectOf(o);
             return coded && coded->get(u"inComplete").toBool() ? QColor(Qt::red) : QColor();
         }},
        {QStringLiteral("Объект"), QStringLiteral("reallyName"), {}, {}, {}},
    });
    tree_ = std::make_unique<TCatalogTreeModel>(space_, CodificationGroupTreeDescription(orderByCode_, false), this);
    actionSelect_ = MakeModuleAction(this, "ActionSelect", QStringLiteral("Выбрать"), kCodeClassifierLogicSection, QStringLiteral("Ctrl+Return"));
    actionShowObject_ = MakeModuleAction(this, "ActionShowObject", QStringLiteral("Показать объект в справочнике"), kCodeClassifierLogicSection,
                                         QStringLiteral("Alt+F"));
    actionInform_ = MakeModuleAction(this, "ActionInformObj", QStringLiteral("Подробнее..."), kCodeClassifierLogicSection, QStringLiteral("F3"));
    actionAddToSelected_ = MakeModuleAction(this, "ActionAddToSelected", QStringLiteral("Включить в избранное"), kCodeClassifierLogicSection,
                                            QStringLiteral("Shift+Ins"));
    actionSortByName_ = MakeModuleAction(this, "ActionSortByName", QStringLiteral("По имени"), kCodeClassifierLogicSection,
                                         QStringLiteral("Alt+N"), true);
    actionSortByCode_ = MakeModuleAction(this, "ActionSortByCode", QStringLiteral("По коду"), kCodeClassifierLogicSection,
                                         QStringLiteral("Alt+C"), true);
    // This sets only the check mark. The tree above was built from orderByCode_, so the two have
    // to agree from the start.
    actionSortByCode_->setChecked(true);
    actionCollapse_ = MakeModuleAction(this, "ActionCollapse", QStringLiteral("Свернуть дерево"), kCodeClassifierLogicSection, QStringLiteral("F5"));
    actionExit_ = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), kCodeClassifierLogicSection, QStringLiteral("Esc"));
    BindAction(actionSelect_, this, [this] { Choose(); });
    BindAction(actionShowObject_, this, [this] { ShowInCatalog(); });
    BindAction(actionInform_, this, [this] { Inform(); });
    BindAction(actionAddToSelected_, this, [this] { AddToFavorites(); });
    BindAction(actionSortByName_, this, [this] { SetOrderByCode(false); });
    BindAction(actionSortByCode_, this, [this] { SetOrderByCode(true); });
    // Collapsing and closing are the window's work. The callbacks are tested when the command
    // runs, so the window can set them after this constructor.
    BindAction(actionCollapse_, this, [this] {
        if (OnCollapse) OnCollapse();
    });
    BindAction(actionExit_, this, [this] {
        if (OnClose) OnClose();
    });
    connect(&objects_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    // group_ and result_ are plain pointers into the model. The listener forgets an object as it
    // is deleted, so neither can point to one that is gone.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* o) {
        if (o == group_) group_ = nullptr;
        result_.erase(std::remove(result_.begin(), result_.end(), o), result_.end());
    });
    UpdateActions();
}

// The listener captures this and has to be removed before the object goes.
TCodeClassifierLogic::~TCodeClassifierLogic() { space_.RemoveDeletionListener(deletionListener_); }

void TCodeClassifierLogic::Prepare(bool selectMode, const QString& startText,
                                   std::function<bool(const QString&)> showInCatalog) {
    selectMode_ = selectMode;
    startText_ = startText;
    showInCatalog_ = std::move(showInCatalog);
    // From here on FormClose clears the list, including one left by an earlier run, unless this
    // run chooses again.
    chosen_ = false;
    // A run starts from its own start text, not from where the last one ended.
    ShowGroup(nullptr);
    // An invalid index takes the selection off the tree, to match the group dropped just above.
    if (OnSelectNode) OnSelectNode(QModelIndex());
    UpdateActions();
}

void TCodeClassifierLogic::FormShow() {
    // An empty start text opens the window without a group; the return also keeps front() from
    // being called on an empty string.
    if (startText_.isEmpty()) {
        UpdateActions();
        return;
    }
    // The first letter tells how to read the rest: "C12.3" looks for the code "12.3", "L" is
    // followed by a location. Any other letter finds nothing and leaves the tree unselected.
    const QChar kind = startText_.front();
    const QString text = startText_.mid(1, kStartTextLimit);
    om::System& system = space_.System();
    om::Object* group = nullptr;
    om::Object* object = nullptr;
    if (kind == u'C') {
        group = FindCodificationGroupByCode(system, text);
        // The object is the one of the group whose full code is exactly the code; the code reaches the expression as
        // a variable, so that no text of a caller becomes part of it.
        if (group)
            object = LinkOf(space_.ObjectOf(space_.Evaluate(
                                QStringLiteral("codificationObjects->select(fullCode=varCode)->first"), group,
                                {{QStringLiteral("varCode"), om::ocl::Value(text)}})),
                            u"nativeObject");
    } else if (kind == u'L') {
        QString location = text;
        object = ResolveObjectReference(system, location);
        // The group comes from the object's codification, so an object without a code opens no
        // group even when its location was found.
        group = LinkOf(codificationObjectOf(object), u"codificationGroup");
    }
    if (group) {
        const QModelIndex node = tree_->Locate(group);
        if (node.isValid() && OnSelectNode) OnSelectNode(node);
        // Called directly as well as through the view, so that the list is filled with the group's
        // objects before IndexOf searches it, even when no view is attached.
        SetCurrentNode(node);
        // A negative row means that only the group was found: the group opens, and no row is
        // focused or selected.
        const int row = objects_.IndexOf(object);
        SetFocusedRow(row);
        SetSelectedRows(row >= 0 ? std::vector<int>{row} : std::vector<int>{});
        if (OnFocusRow) OnFocusRow(row);
    }
    UpdateActions();
}

void TCodeClassifierLogic::FormClose() {
    // Can be called more than once in a run, as the result of a choice is never touched.
    if (!chosen_) result_.clear();
}

void TCodeClassifierLogic::SetCurrentNode(const QModelIndex& node) {
    ShowGroup(node.isValid() ? tree_->ObjectAt(node) : nullptr);
}

void TCodeClassifierLogic::ShowGroup(om::Object* group) {
    // A tree node that isn't a codification group counts as no group and empties the list.
    if (!IsKindOf(group, u"CodificationGroup")) group = nullptr;
    // Showing the same group again keeps the focus and the selection.
    if (group != group_) {
        group_ = group;
        // The row numbers belong to the old list, so they are dropped before the root changes; a
        // ListChanged signal on the way would otherwise apply them to the new objects.
        focusedRow_ = -1;
        selectedRows_.clear();
        objects_.SetRoot(group);
    }
    UpdateActions();
}

void TCodeClassifierLogic::SetFocusedRow(int row) {
    focusedRow_ = row;
    UpdateActions();
}

void TCodeClassifierLogic::SetSelectedRows(const std::vector<int>& rows) {
    selectedRows_ = rows;
    UpdateActions();
}

// The object is looked up by its row each time and not stored, so it follows the list as it is
// now.
om::Object* TCodeClassifierLogic::FocusedObject() const { return objects_.ObjectAt(focusedRow_); }

int TCodeClassifierLogic::FocusedState() const {
    auto* coded = ModelCast<TCodificationObject>(codificationObjectOf(FocusedObject()));
    // With no focused object, or one without a codification, there is nothing to report as
    // incomplete.
    return coded ? GetCodificationState(coded) : csComplete;
}

QString TCodeClassifierLogic::PathText() const {
    QStringList names;
    // Climbs from the group to the root and puts each parent in front. Group B inside A with the
    // object X focused gives A\B\X.
    for (om::Object* g = group_; g; g = LinkOf(g, u"partOf")) names.prepend(TextOf(g, u"name"));
    if (om::Object* focused = FocusedObject()) names << TextOf(focused, u"reallyName");
    return names.join(u'\\');
}

void TCodeClassifierLogic::SetOrderByCode(bool byCode) {
    // Both marks are set before the early return, because a click on the order already in use has
    // just toggled its mark off.
    actionSortByCode_->setChecked(byCode);
    actionSortByName_->setChecked(!byCode);
    if (byCode == orderByCode_) return;
    orderByCode_ = byCode;
    // The group is held in a local because swapping the model may empty the tree's selection and
    // with it group_.
    om::Object* group = group_;
    ReplaceTreeModel(tree_, std::make_unique<TCatalogTreeModel>(space_, CodificationGroupTreeDescription(byCode, false), this),
                     OnTreeReplaced);
    if (group) {
        // Indexes of the old model mean nothing in the new one, so the group is located again.
        const QModelIndex node = tree_->Locate(group);
        if (node.isValid() && OnSelectNode) OnSelectNode(node);
    }
}

void TCodeClassifierLogic::UpdateActions() {
    const bool focused = FocusedObject() != nullptr;
    actionSelect_->setVisible(selectMode_);
    actionSelect_->setEnabled(selectMode_ && focused);
    actionShowObject_->setEnabled(bool(showInCatalog_) && focused);
    // Details need a focused object that is coded and a window registered to show them.
    actionInform_->setEnabled(focused && codificationObjectOf(FocusedObject()) &&
                              HasOpener(space_, extid::CodificationInfo));
    actionAddToSelected_->setEnabled(focused);
    // Comes last, so that the window reads the commands in their new state.
    if (OnStateChanged) OnStateChanged();
}

void TCodeClassifierLogic::DoubleClick() {
    // Choosing goes before showing in the catalog. Going through the actions means a double click
    // does nothing when both are disabled.
    if (actionSelect_->isEnabled()) actionSelect_->trigger();
    else if (actionShowObject_->isEnabled()) actionShowObject_->trigger();
}

void TCodeClassifierLogic::Choose() {
    if (!selectMode_ || !FocusedObject()) return;
    result_.clear();
    std::vector<int> rows = selectedRows_;
    // With no row selected the focused one is taken, so a choice needs only the cursor on a row.
    if (rows.empty()) rows.push_back(focusedRow_);
    // Rows arrive in the order of selection; sorted, a selection of 5 and then 2 gives the objects
    // of rows 2 and 5.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (om::Object* o = objects_.ObjectAt(row)) result_.push_back(o);
    // Must be set before OnClose, since closing leads to FormClose, which would otherwise clear
    // the list just built.
    chosen_ = true;
    if (OnClose) OnClose();
}

void TCodeClassifierLogic::ShowInCatalog() {
    om::Object* object = FocusedObject();
    // The caller gets the location as text, and its answer is not used.
    if (object && showInCatalog_) showInCatalog_(TextOf(object, u"simpleLocation"));
}

void TCodeClassifierLogic::AddToFavorites() {
    // Takes the focused object only, even when several rows are selected.
    if (om::Object* object = FocusedObject()) AddObjectToSelected(object);
}

void TCodeClassifierLogic::Inform() {
    om::Object* coded = codificationObjectOf(FocusedObject());
    if (!coded) return;
    TOpenRequest request(space_);
    // The details open on the codification object, not on the listed object itself.
    request.Start = coded;
    OpenRegistered(extid::CodificationInfo, request);
}

}  // namespace materials
