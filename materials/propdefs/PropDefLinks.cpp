/*
 * Gathers the uses of one property definition into three lists and either reports them or guards
 * the deletion. ShowPropDefLinks builds the logic, whose constructor works out the domain kind and
 * fills the lists, and then calls Prepare. Prepare settles the simple cases with a message, a
 * question or a deletion, and a window opens if it returns true. The window reads the lists as its
 * table models and asks the logic what to show, so the logic must outlive it. Use by designation
 * patterns is the condition that blocks deletion throughout, whatever the other lists hold.
 */
#include "materials/propdefs/PropDefLinks.h"

#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/model/ModelServices.h"
#include "materials/propdefs/PropDefTexts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsLinksInfo{"Объекты с указанным свойством"};
constexpr TResourceString rsLinksDelete{"Удаление объекта"};
constexpr TResourceString rsLinksObjects{"Объекты"};
constexpr TResourceString rsLinksPairs{"Пары объектов с указанным свойством"};
constexpr TResourceString rsLinksPatterns{"Участвует в шаблонах обозначения"};
constexpr TResourceString rsLinksPatternColumn{"Участвует в шаблонах обозначений"};
constexpr TResourceString rsLinksNone{"Нет объектов с указанным свойством."};
constexpr TResourceString rsLinksRefused{"Свойство не может быть удалено!"};
constexpr TResourceString rsLinksCoating{"Удаление свойства приведет к удалению связанных с ним экземпляров покрытий!"};
// A text declared above has to be added to this list as well, or it is not registered with the
// others under this section name.
const TResourceStringRegistration linksTexts{
    "TfrmPropDefProperties",
    {&rsLinksInfo, &rsLinksDelete, &rsLinksObjects, &rsLinksPairs, &rsLinksPatterns, &rsLinksPatternColumn,
     &rsLinksNone, &rsLinksRefused, &rsLinksCoating}};

// Gives an empty image for no object and for a negative image index, so a row without a picture
// still draws.
QImage ObjectImage(om::Object* object) {
    if (!object) return {};
    const int index = ModelServicesOf(*object).Presentation().ObjectImageIndex(*object);
    return index < 0 ? QImage() : CommonIcon(index).pixmap(16, 16).toImage();
}

// The first flag that is set wins: an assembly with both isGluing and isPairProperties gets icon
// 108, not 109. With none of the flags the index stays -1 and the cell is left without a picture.
QImage PairKindImage(om::Object* assembly) {
    if (!assembly) return {};
    const int index = assembly->get(u"isGluing").toBool()           ? 108
                      : assembly->get(u"isPairProperties").toBool() ? 109
                      : assembly->get(u"isCoating").toBool()        ? 110
                                                                    : -1;
    return index < 0 ? QImage() : CommonIcon(index).pixmap(16, 16).toImage();
}

// The position in the flags array is the kind that the rest of the code compares with: 1 for
// isSortament, 3 for isCoating, 4 for isSupplier. A domain with just isCoating set fails at 0, 1
// and 2 and returns 3. Reordering the array would silently change every such comparison. No
// domain, or a domain without a flag, gives -1, which Fill treats like the general kinds.
int DomainKindOf(om::Object* propDef) {
    om::Object* domain = LinkOf(propDef, u"propDefDomain");
    if (!domain) return -1;
    static const char16_t* const flags[] = {u"isCommon", u"isSortament", u"isDesignation", u"isCoating", u"isSupplier"};
    for (int kind = 0; kind < 5; ++kind)
        if (domain->get(flags[kind]).toBool()) return kind;
    return -1;
}

}  // namespace

TPropDefLinksLogic::TPropDefLinksLogic(TCatalogSpace& space, om::Object* propDef, bool deleteMode)
    : space_(space), propDef_(propDef), deleteMode_(deleteMode), domainKind_(DomainKindOf(propDef)) {
    // The three models must exist before Fill, which takes references to them. The domain kind is
    // already set by the initializer list, and Fill chooses its expressions by it.
    for (auto& list : lists_) list = std::make_unique<TExpressionListModel>(space_, QString());
    Fill();
}

// Sets up columns and expressions first and reads all three lists at the end, so variables and
// columns are in place when the rows are evaluated. Which expressions are set depends on the
// domain kind; a list left without one belongs to a page that PageVisible hides for that kind.
void TPropDefLinksLogic::Fill() {
    TExpressionListModel& objects = List(lpObjects);
    TExpressionListModel& pairs = List(lpPairs);
    TExpressionListModel& patterns = List(lpPatterns);
    // The text function returns an empty string so that the cell shows just the picture supplied
    // by Image.
    TListColumnDef image{QString(), {}, [](om::Object*) { return QString(); }, {}, {}};
    image.Image = [](om::Object* o) { return ObjectImage(o); };
    objects.SetColumns({image, TListColumnDef{Tr(rsLinksObjects), QStringLiteral("displayValue"), {}, {}, {}}});
    if (domainKind_ == 1) {
        objects.SetExpression(QStringLiteral("sortament->asSet->orderby(displayValue)"));
    } else if (domainKind_ != 3) {
        // Assemblies and their members are left out here because a value held by a pair belongs to
        // the pairs list below. asSet keeps an object with several values of the definition to one
        // row.
        objects.SetExpression(QStringLiteral(
            "values.propHavingObject->select(not (oclIsTypeOf(Assembly) or oclIsTypeOf(AssemblyMember)))->asSet->orderby(displayValue)"));
        // Rows are ordered by the left and right names joined together, so pairs with the same
        // left object stand next to each other, sorted by the right one.
        pairs.SetExpression(QStringLiteral(
            "values.propHavingObject->filterOnType(Assembly)->select(isGluing or isPairProperties)->asSet->orderby(leftPart.refPHO.displayValue+rightPart.refPHO.displayValue)"));
    }
    if (domainKind_ == 3) {
        // Coating definitions list the objects whose coating assignments use their items.
        pairs.SetExpression(QStringLiteral(
            "items.assemblyMembers.assembly->select(isCoating).leftPart.refPHO->asSet->orderby(displayValue)"));
        // These rows are single objects, not assemblies, so two columns are enough. ObjectAt
        // relies on this and returns the row object itself for kind 3.
        pairs.SetColumns({image, TListColumnDef{QString(), QStringLiteral("displayValue"), {}, {}, {}}});
    } else {
        TListColumnDef kind{QString(), {}, [](om::Object*) { return QString(); }, {}, {}};
        kind.Image = [](om::Object* o) { return PairKindImage(o); };
        TListColumnDef leftImage{QString(), {}, [](om::Object*) { return QString(); }, {}, {}};
        leftImage.Image = [](om::Object* o) { return ObjectImage(LinkOf(LinkOf(o, u"leftPart"), u"refPHO")); };
        // The copy keeps the empty text function; the picture function is replaced next so that it
        // follows rightPart instead of leftPart.
        TListColumnDef rightImage = leftImage;
        rightImage.Image = [](om::Object* o) { return ObjectImage(LinkOf(LinkOf(o, u"rightPart"), u"refPHO")); };
        std::vector<TListColumnDef> columns;
        // This optional first column shifts the others by one. With it the order is kind, left
        // picture, left name, right picture, right name, value (0 to 5); without it the left
        // picture is column 0. ObjectAt computes the same shift, so a change of columns here must
        // be repeated there.
        if (PairKindVisible()) columns.push_back(kind);
        columns.push_back(leftImage);
        columns.push_back(TListColumnDef{QString(), QStringLiteral("leftPart.refPHO.displayValue"), {}, {}, {}});
        columns.push_back(rightImage);
        columns.push_back(TListColumnDef{QString(), QStringLiteral("rightPart.refPHO.displayValue"), {}, {}, {}});
        // An assembly can hold values of several definitions, so the value is picked by comparing
        // with varPropDef, which is bound to this definition below.
        columns.push_back(TListColumnDef{QString(), QStringLiteral("propValue->select(propDef=varPropDef)->first.format"), {}, {}, {}});
        pairs.SetColumns(std::move(columns));
        pairs.SetVariable(QStringLiteral("varPropDef"), propDef_);
    }
    // Each class of owner has its own sort key, so the three groups are sorted separately and then
    // joined: sortaments first, then GOST_TU, then coatings. asSet keeps an owner to one row even
    // if several of its pattern fields use the definition. Owners of other classes drop out
    // through the type filters.
    patterns.SetExpression(QStringLiteral(
        "fieldDefs.designationPattern.owner->asSet->filterOnType(Sortament)->orderby(nameAndDocument)"
        "->union(fieldDefs.designationPattern.owner->asSet->filterOnType(GOST_TU)->orderby(gost.nameAndTitle))"
        "->union(fieldDefs.designationPattern.owner->asSet->filterOnType(Coating)->orderby(name))"));
    // The text follows the sort key of each group in the expression above, so the rows read in the
    // order they were sorted. Whatever is neither Sortament nor GOST_TU falls through to name,
    // which covers the coatings.
    TListColumnDef owner{Tr(rsLinksPatternColumn), {}, [](om::Object* o) {
                             if (IsKindOf(o, u"Sortament")) return TextOf(o, u"nameAndDocument");
                             if (IsKindOf(o, u"GOST_TU")) return TextOf(LinkOf(o, u"gost"), u"nameAndTitle");
                             return TextOf(o, u"name");
                         }, {}, {}};
    patterns.SetColumns({image, owner});
    for (auto& list : lists_) {
        // The try block is inside the loop so that one failing list does not keep the remaining
        // ones from being read.
        try {
            list->SetRoot(propDef_);
            list->Refresh();
        } catch (const std::exception&) {
            // A list that cannot be read shows nothing.
        }
    }
}

// A page needs rows to be shown, and the kind can hide it besides. Kind 3 has no objects page, and
// its pairs page disappears in delete mode, where Prepare asks a question instead. Kind 1 has no
// pairs page, as Fill gives that list no expression.
bool TPropDefLinksLogic::PageVisible(int page) const {
    switch (page) {
    case lpObjects: return domainKind_ != 3 && List(lpObjects).Count() > 0;
    case lpPairs:
        if (domainKind_ == 1) return false;
        if (domainKind_ == 3) return !deleteMode_ && List(lpPairs).Count() > 0;
        return List(lpPairs).Count() > 0;
    case lpPatterns: return UsedByPatterns();
    default: return false;
    }
}

QString TPropDefLinksLogic::PageCaption(int page) const {
    if (page == lpObjects) return Tr(rsLinksObjects);
    // For kind 3 the pairs list holds single objects, so it takes the caption of the objects page.
    if (page == lpPairs) return domainKind_ == 3 ? Tr(rsLinksObjects) : Tr(rsLinksPairs);
    return Tr(rsLinksPatterns);
}

// Patterns force the tab bar even for one page: with only the patterns page shown, the sum is 1
// but the bar still appears, and its caption tells what the rows are. A lone objects or pairs page
// goes without tabs.
bool TPropDefLinksLogic::TabsVisible() const {
    int shown = 0;
    for (int page = 0; page < 3; ++page) shown += PageVisible(page) ? 1 : 0;
    return shown > 1 || UsedByPatterns();
}

// Rows of hidden pages do not count. With 4 objects, 2 pairs and no patterns the result is 6; for
// kind 3 in delete mode the coating uses are missing from the sum, which is why Prepare counts
// them itself.
int TPropDefLinksLogic::Count() const {
    int count = 0;
    for (int page = 0; page < 3; ++page)
        if (PageVisible(page)) count += List(page).Count();
    return count;
}

QString TPropDefLinksLogic::Caption() const { return deleteMode_ ? Tr(rsLinksDelete) : Tr(rsLinksInfo); }

QString TPropDefLinksLogic::CancelCaption() const {
    // The button cancels something only while deletion is on offer; when the window informs or
    // refuses, it just closes.
    return OkVisible() ? PropDefText(QStringLiteral("О&тмена")) : PropDefText(QStringLiteral("&Закрыть"));
}

bool TPropDefLinksLogic::Prepare() {
    // The coating question is asked of any use by coatings, also where delete mode would hide the list.
    const int uses = domainKind_ == 3 ? List(lpPairs).Count() : Count();
    if (!deleteMode_) {
        if (uses > 0) return true;
        ShowInfoMessage(Tr(rsLinksNone));
        return false;
    }
    // For kind 3 the uses above cover the coating list alone, so patterns have to be asked
    // separately. For the other kinds Count already includes them.
    if (uses == 0 && !UsedByPatterns()) {
        if (IObjectDeletion* deletion = ObjectDeletion(space_))
            deleted_ = deletion->DeleteObjectWithCheck(*propDef_, nullptr, true, QString(), true, 1);
        return false;
    }
    // Either answer ends here without a window, since the question has already served as the
    // confirmation.
    if (domainKind_ == 3 && !UsedByPatterns()) {
        if (ShowWarningQuery(Tr(rsLinksCoating)) == idOK) DeleteCoatingDefinition();
        return false;
    }
    // Delete mode gets this far in two cases: patterns use the definition, and the window shows
    // the refusal, or a definition other than a coating one has uses, and the window offers O&K.
    return true;
}

void TPropDefLinksLogic::DeleteCoatingDefinition() {
    // The system is taken before the deletion because the definition must not be asked for it
    // afterwards. propDef_ refers to a deleted object from then on; Prepare returns false after
    // this call, so no window reads it.
    om::System& system = propDef_->objectSystem();
    propDef_->deleteObject();
    deleted_ = true;
    // The coating assignments left with only the material and the coating go too.
    if (TExtApp* app = GetCoatingExtApp(system)) {
        std::vector<om::Object*> assemblies = space_.ListOf(app, u"assembly");
        // The loop walks its own vector backwards, so deletions do not disturb the iteration. An
        // entry may have gone together with an earlier one, hence isDeleted is tested before the
        // members are read.
        for (auto it = assemblies.rbegin(); it != assemblies.rend(); ++it)
            if (!(*it)->isDeleted() && space_.ListOf(*it, u"members").size() == 2) (*it)->deleteObject();
    }
}

// Checks OkVisible again, so a call in information mode or with patterns in use deletes nothing.
// False means that the definition is still there, and the window stays open.
bool TPropDefLinksLogic::Delete() {
    IObjectDeletion* deletion = ObjectDeletion(space_);
    if (!OkVisible() || !deletion) return false;
    deleted_ = deletion->DeleteObjectWithCheck(*propDef_, nullptr, true, QString(), true, 0);
    return deleted_;
}

// A row out of range gives no object. On the pairs page the column picks the side: with the kind
// column first is 1, so columns 1 and 2 give the left object, 3 and 4 the right one, and 0 and 5
// none. For kind 4 first is 0, and the left object is under columns 0 and 1.
om::Object* TPropDefLinksLogic::ObjectAt(int page, int row, int column) const {
    om::Object* rowObject = row >= 0 && row < List(page).Count() ? List(page).ObjectAt(row) : nullptr;
    if (page != lpPairs || domainKind_ == 3) return rowObject;
    const int first = PairKindVisible() ? 1 : 0;
    if (column == first || column == first + 1) return LinkOf(LinkOf(rowObject, u"leftPart"), u"refPHO");
    if (column == first + 2 || column == first + 3) return LinkOf(LinkOf(rowObject, u"rightPart"), u"refPHO");
    return nullptr;
}

bool TPropDefLinksLogic::CanAddToSelected(om::Object* object) {
    return object && !IsKindOf(object, u"Coating") && !IsKindOf(object, u"Supplier") && !IsKindOf(object, u"SupplierGroup");
}

// ---- the window ----

TfrmPropDefProperties::TfrmPropDefProperties(TPropDefLinksLogic& logic, int helpContext, const QIcon& icon,
                                             QWidget* parent)
    : QDialog(parent), logic_(logic), helpContext_(helpContext < 0 ? 28 : helpContext) {
    setObjectName(QStringLiteral("frmPropDefProperties"));
    setWindowTitle(logic_.Caption());
    if (!icon.isNull()) setWindowIcon(icon);
    // A negative context from the caller has been replaced by 28 in the initializer list, so the
    // member is used here and for both help handlers.
    SetHelpContextOf(this, helpContext_);
    auto* layout = new QVBoxLayout(this);
    lbRefusal_ = new QLabel(Tr(rsLinksRefused), this);
    lbRefusal_->setObjectName(QStringLiteral("lbRefusal"));
    lbRefusal_->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
    lbRefusal_->setVisible(logic_.RefusalVisible());
    layout->addWidget(lbRefusal_);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcPages"));
    static const char* const names[] = {"tsCommon", "tsTools", "tsDP"};
    for (int page = 0; page < 3; ++page) {
        // A tab and a view are built for hidden pages too, so views_ has no gaps and the loops
        // over it need no special case.
        auto* tab = new QWidget(pages_);
        tab->setObjectName(QString::fromLatin1(names[page]));
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QTableView(tab);
        view->setModel(&logic_.List(page));
        // Single cells are selected, not rows, because on the pairs page the column decides
        // whether the left or the right object is meant.
        view->setSelectionBehavior(QAbstractItemView::SelectItems);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->horizontalHeader()->setVisible(!(page == TPropDefLinksLogic::lpPairs && logic_.DomainKind() == 3));
        view->resizeColumnsToContents();
        tabLayout->addWidget(view);
        views_[page] = view;
        // Status: the definition's path and the number of rows, hidden when deleting.
        auto* status = new QStatusBar(tab);
        status->setSizeGripEnabled(false);
        auto* path = new QLabel(TextOf(logic_.PropDef(), u"path"), status);
        path->setToolTip(path->text());
        status->addWidget(path, 1);
        status->addPermanentWidget(new QLabel(QString::number(logic_.List(page).Count()), status));
        status->setVisible(!logic_.DeleteMode());
        tabLayout->addWidget(status);
        if (logic_.PageVisible(page)) pages_->addTab(tab, logic_.PageCaption(page));
        else tab->hide();
        connect(view, &QTableView::doubleClicked, this, [this] {
            if (om::Object* o = SelectedObject()) InformObjectByClass(o);
        });
        // The selection model exists only once setModel has run, so this connection must stay
        // after it.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    pages_->tabBar()->setVisible(logic_.TabsVisible());
    layout->addWidget(pages_, 1);
    inform_ = new QAction(PropDefText(QStringLiteral("Подробнее...")), this);
    inform_->setObjectName(QStringLiteral("ActionInform"));
    inform_->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(inform_);
    connect(inform_, &QAction::triggered, this, [this] {
        if (om::Object* o = SelectedObject()) InformObjectByClass(o);
    });
    // The favourites take the selected object by its location; offered while the window only informs.
    favourite_ = new QAction(PropDefText(QStringLiteral("Включить в избранное")), this);
    favourite_->setObjectName(QStringLiteral("ActionAddToSelected"));
    favourite_->setShortcut(QKeySequence(QStringLiteral("Shift+Ins")));
    favourite_->setVisible(!logic_.OkVisible());
    addAction(favourite_);
    connect(favourite_, &QAction::triggered, this, [this] {
        om::Object* o = SelectedObject();
        if (TPropDefLinksLogic::CanAddToSelected(o)) AddObjectToSelected(o);
    });
    // The views use an actions context menu, so each one needs the actions added to itself to
    // offer them on a right click.
    for (QTableView* view : views_) {
        view->addAction(inform_);
        if (favourite_->isVisible()) view->addAction(favourite_);
    }
    auto* buttons = new QDialogButtonBox(this);
    btnOk_ = buttons->addButton(PropDefText(QStringLiteral("O&K")), QDialogButtonBox::AcceptRole);
    btnOk_->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(logic_.CancelCaption(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(PropDefText(QStringLiteral("С&правка")), QDialogButtonBox::HelpRole);
    (logic_.OkVisible() ? btnOk_ : cancel)->setDefault(true);
    ShowBoxButton(buttons, btnOk_, logic_.OkVisible());
    layout->addWidget(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // A deletion that did not go through leaves the window open.
        if (logic_.Delete()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(helpContext_); });
    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(f1);
    connect(f1, &QAction::triggered, this, [this] { ShowHelpContext(helpContext_); });
    resize(560, 380);
    // The actions were created after the pages, so their first state has to be set explicitly.
    UpdateActions();
}

void TfrmPropDefProperties::UpdateActions() {
    // Selection signals are connected before the actions are created, so a call during
    // construction may find them null.
    if (!inform_ || !favourite_) return;
    om::Object* selected = SelectedObject();
    inform_->setEnabled(selected != nullptr);
    favourite_->setEnabled(favourite_->isVisible() && TPropDefLinksLogic::CanAddToSelected(selected));
}

om::Object* TfrmPropDefProperties::SelectedObject() const {
    QWidget* tab = pages_->currentWidget();
    for (int page = 0; page < 3; ++page) {
        // The page is found by the parent of its view, because tab indexes count shown pages only.
        // With the objects page hidden, tab 0 is the pairs page, number 1.
        if (!views_[page] || views_[page]->parentWidget() != tab) continue;
        const QModelIndex current = views_[page]->currentIndex();
        return current.isValid() ? logic_.ObjectAt(page, current.row(), current.column()) : nullptr;
    }
    return nullptr;
}

void ShowPropDefLinks(TCatalogSpace& space, om::Object* propDef, bool deleteMode, int helpContext, const QIcon& icon) {
    if (!propDef) return;
    // The logic is declared before the window and is therefore destroyed after it, which the table
    // models need.
    TPropDefLinksLogic logic(space, propDef, deleteMode);
    if (!logic.Prepare()) return;
    TfrmPropDefProperties window(logic, helpContext, icon);
    ExecModal(window);
}

}  // namespace materials
