/*
 * Runs the shared part of the wizards that create, edit or show one catalog object, and supplies
 * the suppliers and summary panels they have in common. The wizard base opens an undo block in its
 * constructor, Setup picks or creates the object and adds the pages whose flags and providers
 * allow them, and Execute runs the form and closes the block by commit, persistence or roll-back.
 * During the run the controls write into the edited object through Apply, the code field handlers
 * and the comment frame. The tree leaf variant adds a name control and a parent group on top,
 * calling the base method first in Setup, Show, Apply and GetCheckSum. The page flags are shared
 * state: Setup clears the bits of common pages that did not come about.
 */
#include "materials/catalog/wizards/MaterialsWizard.h"

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/SummaryPage.h"
#include "materials/forms/WizardForm.h"
#include "materials/forms/WizardLocalization.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsCwpUpdate{"Изменение"};
constexpr TResourceString rsCwpInform{"Информация"};
constexpr TResourceString rsCwpDetails{"Подробнее"};
constexpr TResourceString rsCwpProperties{"Свойства"};
constexpr TResourceString rsCwpSuppliers{"Производители/поставщики"};
constexpr TResourceString rsCwpSupplierChosen{"Производитель/поставщик \"%s\" уже выбран"};
// The values for these formats travel as strings, so a count is passed as QString::number(...)
// even where the placeholder is %d.
constexpr TResourceString rsCwpSuppliersChosen{"%d из производителей/поставщиков уже выбрано"};
constexpr TResourceString rsCwpDeleteSupplier{"Удалить связь с производителем/поставщиком: \"%s\"?"};
constexpr TResourceString rsCwpDeleteSuppliers{"Удалить связи с выбранными производителями/поставщиками (%d шт)?"};
constexpr TResourceString rsCwpUnlinkCode{"Удалить связь с кодификатором"};
constexpr TResourceString rsCwpCodeExists{
    "Объект с кодом \"%s\" уже присутствует в справочнике.\nНаименование: %s\nПоказать указанный объект в справочнике?"};
constexpr TResourceString rsCwpMainParams{"Основные параметры"};
constexpr TResourceString rsCwpCheck{"Проверьте введенную информацию"};
constexpr TResourceString rsCwpName{"Наименование"};
constexpr TResourceString rsCwpDocument{"Документ"};
constexpr TResourceString rsCwpCode{"Код"};
constexpr TResourceString rsCwpAdd{"Добавить"};
constexpr TResourceString rsCwpDelete{"Удалить"};
constexpr TResourceString rsCwpComment{"Комментарий"};
// The registration keeps the addresses of the constants, which works because they have static
// storage. A text added above needs its address in this list as well to belong to the
// "CommonWizardPages" group.
const TResourceStringRegistration commonWizardPagesTexts{
    "CommonWizardPages",
    {&rsCwpUpdate, &rsCwpInform, &rsCwpDetails, &rsCwpProperties, &rsCwpSuppliers, &rsCwpSupplierChosen,
     &rsCwpSuppliersChosen, &rsCwpDeleteSupplier, &rsCwpDeleteSuppliers, &rsCwpUnlinkCode, &rsCwpCodeExists,
     &rsCwpMainParams, &rsCwpCheck, &rsCwpName, &rsCwpDocument, &rsCwpCode, &rsCwpAdd, &rsCwpDelete,
     &rsCwpComment}};

// Holds plain pointers without owning them: the wizard constructor appends itself and the
// destructor takes itself out, so an entry stays valid as long as it is listed. Being a
// function-local static, the vector is built on first use.
std::vector<TMaterialsWizard*>& RunningWizards() {
    static std::vector<TMaterialsWizard*> running;
    return running;
}

}  // namespace

// The first provider registered for the key decides, even if its MakePage returns null; later ones
// are not asked. A null result means there is no such page, and Setup then drops the page's flag
// instead of failing.
std::unique_ptr<IWizardObjectPage> MakeWizardPage(TCatalogSpace& space, TWizardPageKey key, om::Object& object,
                                                  bool editable) {
    for (IWizardPageProvider* provider : space.Extensions().All<IWizardPageProvider>())
        if (provider->PageKey() == key) return provider->MakePage(space, object, editable);
    return nullptr;
}

bool HasObjectReport(const TCatalogSpace& space) { return HasOpener(space, extid::Report); }

// A null object is ignored, so callers may pass the current selection without checking it.
void ShowObjectReport(TCatalogSpace& space, om::Object* object) {
    if (!object) return;
    TOpenRequest request(space);
    request.Start = object;
    OpenRegistered(extid::Report, request);
}

QString WizardFormat(const QString& format, const QStringList& values) { return FillFormat(format, values); }

namespace {
// The text is looked up through Tr at each call and filled afterwards, so a translation has to
// keep the placeholders in the same order as the values.
QString WizardText(const TResourceString& text, const QStringList& values) { return FillFormat(Tr(text), values); }
}  // namespace

// ---- the holder of the common pages ----

TfrmCommonWizardPages::TfrmCommonWizardPages(TCatalogSpace& space, TlxWizardMode mode)
    : space_(space),
      mode_(mode),
      suppliers_(std::make_unique<TExpressionListModel>(space, QStringLiteral("supplier->orderby(name)"))) {
    setObjectName(QStringLiteral("frmCommonWizardPages"));
    // One column is enough: the list shows names only, and the header is hidden below. The rows
    // come from evaluating the expression given to the model against the root that SetSuppliers
    // sets.
    suppliers_->SetColumns({{Tr(rsCwpName), QStringLiteral("name"), {}}});

    pnSuppliersPage_ = new QWidget(this);
    pnSuppliersPage_->setObjectName(QStringLiteral("pnSuppliersPage"));
    auto* page = new QHBoxLayout(pnSuppliersPage_);
    page->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    auto* caption = new QLabel(Tr(rsCwpSuppliers), pnSuppliersPage_);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    left->addWidget(caption);
    auto* splitter = new QSplitter(Qt::Vertical, pnSuppliersPage_);
    tvSuppliers_ = new QTableView(splitter);
    tvSuppliers_->setObjectName(QStringLiteral("tvSuppliers"));
    // The model must be set before the selectionModel() connection further down, because setModel
    // gives the view a new selection model and a connection to the earlier one would hear nothing.
    tvSuppliers_->setModel(suppliers_.get());
    tvSuppliers_->horizontalHeader()->hide();
    tvSuppliers_->horizontalHeader()->setStretchLastSection(true);
    tvSuppliers_->verticalHeader()->hide();
    tvSuppliers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSuppliers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSuppliers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* descriptionPanel = new QWidget(splitter);
    descriptionPanel->setObjectName(QStringLiteral("pnSuppliersDescription"));
    auto* description = new QVBoxLayout(descriptionPanel);
    description->setContentsMargins(0, 0, 0, 0);
    description->addWidget(new QLabel(Tr(rsCwpComment), descriptionPanel));
    // The comment of the link with the focused supplier: the link's description frame, made when a supplier is
    // focused (editable unless the wizard only informs).
    commentHost_ = new QWidget(descriptionPanel);
    commentHost_->setObjectName(QStringLiteral("SuppliersDescription"));
    auto* commentLayout = new QVBoxLayout(commentHost_);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    description->addWidget(commentHost_, 1);
    splitter->addWidget(tvSuppliers_);
    splitter->addWidget(descriptionPanel);
    left->addWidget(splitter, 1);
    page->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    // The layout is kept because UpdateSupplierActions moves the details button within it when the
    // mode is known.
    buttons_ = buttons;
    actionInsert_ = new QAction(Tr(rsCwpAdd), this);
    actionInsert_->setObjectName(QStringLiteral("ActionInsertSupplier"));
    actionDelete_ = new QAction(Tr(rsCwpDelete), this);
    actionDelete_->setObjectName(QStringLiteral("ActionDeleteSupplier"));
    actionInform_ = new QAction(Tr(rsCwpDetails), this);
    actionInform_->setObjectName(QStringLiteral("ActionInformSupplier"));
    btnInsert_ = new QPushButton(pnSuppliersPage_);
    btnInsert_->setObjectName(QStringLiteral("btnInsertSupplier"));
    btnDelete_ = new QPushButton(pnSuppliersPage_);
    btnDelete_->setObjectName(QStringLiteral("btnDeleteSupplier"));
    btnInform_ = new QPushButton(pnSuppliersPage_);
    btnInform_->setObjectName(QStringLiteral("btnInformSupplier"));
    const std::pair<QPushButton*, QAction*> bound[] = {
        {btnInsert_, actionInsert_}, {btnDelete_, actionDelete_}, {btnInform_, actionInform_}};
    // Each button mirrors its action: a click triggers the action, and a change of the action
    // copies its text, visibility and enabled state back. Code that wants to change a button
    // therefore changes the action only.
    for (const auto& [button, action] : bound) {
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // The init-captures copy the two pointers; structured bindings could not be captured by
        // plain name before C++20.
        connect(action, &QAction::changed, button, [button = button, action = action] {
            button->setText(action->text());
            button->setVisible(action->isVisible());
            button->setEnabled(action->isEnabled());
        });
        // The text was given to the action before the connection existed, so no changed signal
        // will bring it over and it is copied once by hand.
        button->setText(action->text());
    }
    buttons->addStretch(1);
    page->addLayout(buttons);
    connect(actionInsert_, &QAction::triggered, this, [this] { InsertSupplier(); });
    connect(actionDelete_, &QAction::triggered, this, [this] { DeleteSuppliers(); });
    connect(actionInform_, &QAction::triggered, this, [this] { InformSupplier(); });
    connect(tvSuppliers_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { FocusedSupplierChanged(); });
    connect(tvSuppliers_, &QTableView::doubleClicked, this, [this] { InformSupplier(); });

    pnSummaryPage_ = new QWidget(this);
    pnSummaryPage_->setObjectName(QStringLiteral("pnSummaryPage"));
    auto* summary = new QVBoxLayout(pnSummaryPage_);
    summary->setContentsMargins(0, 0, 0, 0);
    summary_ = new TframeSummaryPage(pnSummaryPage_);
    summary->addWidget(summary_);
    // Both panels start hidden, since Setup may leave either of them without a wizard step, and
    // such a panel must not appear inside the holder.
    pnSuppliersPage_->hide();
    pnSummaryPage_->hide();
}

// The view is a child widget, destroyed by the QWidget base destructor after the members, and so
// after the model that suppliers_ owns. Detaching the model here keeps the view from referring to
// it in between. The comment frame goes first, while its host widget still exists.
TfrmCommonWizardPages::~TfrmCommonWizardPages() {
    comment_.reset();
    tvSuppliers_->setModel(nullptr);
}

// Has to run before suppliers are linked, unlinked or commented, as those steps work on
// suppliersOwner_. Setup calls it only for a Material or a SortamentEx.
void TfrmCommonWizardPages::SetSuppliers(om::Object* owner) {
    suppliersOwner_ = owner;
    suppliers_->SetRoot(owner);
    suppliers_->Refresh();
}

// An exception while the row is resolved counts as "nothing focused", so callers have just the
// null case to handle.
om::Object* TfrmCommonWizardPages::GetFocusedSupplier() const {
    try {
        const QModelIndex current = tvSuppliers_->currentIndex();
        return current.isValid() ? suppliers_->ObjectAt(current.row()) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TfrmCommonWizardPages::FocusSupplier(om::Object* supplier) {
    const int row = suppliers_->IndexOf(supplier);
    if (row < 0) return;
    tvSuppliers_->setCurrentIndex(suppliers_->index(row, 0));
    // Setting the current index signals only when the index changes. After a refresh the same row
    // may hold another supplier, so the update is called directly; a second call for the same link
    // ends early in BindComment.
    FocusedSupplierChanged();
}

void TfrmCommonWizardPages::SetSelectedSuppliers(const std::vector<om::Object*>& suppliers) {
    QItemSelectionModel* selection = tvSuppliers_->selectionModel();
    // clearSelection leaves the current index alone, so the focused supplier and its comment frame
    // stay as they are while the selection is rebuilt.
    selection->clearSelection();
    for (om::Object* supplier : suppliers) {
        const int row = suppliers_->IndexOf(supplier);
        // Whole rows are selected because DeleteSuppliers reads selectedRows(), which reports a
        // row only when all its columns are selected. Suppliers missing from the list are skipped.
        if (row >= 0) selection->select(suppliers_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Dereferences the owner without a check; AddSuppliers makes sure it is set before calling.
void TfrmCommonWizardPages::LinkSupplier(om::Object* supplier) { suppliersOwner_->list(u"supplier").add(supplier); }

void TfrmCommonWizardPages::UnlinkSupplier(om::Object* supplier) {
    // The link goes from the supplier's end: its list of materials or of sortament instances.
    space_.ListOf(supplier, suppliersOwner_->isA(u"Material") ? u"material" : u"sortamentEx");
    supplier->list(suppliersOwner_->isA(u"Material") ? u"material" : u"sortamentEx").remove(suppliersOwner_);
}

// Accepts one supplier or a whole group and links only what is not linked yet. For a group of A, B
// and C with B already linked, A and C are linked, C ends up focused and selected, and one message
// names B. With two or more already linked the message gives their number instead. An item of
// another class links nothing and shows nothing.
void TfrmCommonWizardPages::AddSuppliers(om::Object* item) {
    if (!item || !suppliersOwner_) return;
    std::vector<om::Object*> chosen;
    if (item->isA(u"SupplierGroup")) {
        // The members of a group need not be suppliers themselves, so they are filtered by class.
        for (om::Object* member : space_.EvaluateList(QStringLiteral("allMembers"), item))
            if (member->isA(u"Supplier")) chosen.push_back(member);
    } else if (item->isA(u"Supplier")) {
        chosen.push_back(item);
    }
    const std::vector<om::Object*> linked = space_.ListOf(suppliersOwner_, u"supplier");
    std::vector<om::Object*> present;
    om::Object* last = nullptr;
    for (om::Object* supplier : chosen) {
        if (std::find(linked.begin(), linked.end(), supplier) != linked.end()) {
            present.push_back(supplier);
            continue;
        }
        LinkSupplier(supplier);
        last = supplier;
    }
    // The list is refreshed once after all links are made, and before the focus is set, because
    // FocusSupplier finds the row through the model and would miss a supplier not yet in it.
    if (last) {
        suppliers_->Refresh();
        FocusSupplier(last);
        SetSelectedSuppliers({last});
    }
    if (present.size() == 1)
        ShowErrorMessage(WizardText(rsCwpSupplierChosen, {TextOf(present.front(), u"name")}));
    else if (present.size() > 1)
        ShowErrorMessage(WizardText(rsCwpSuppliersChosen, {QString::number(present.size())}));
}

void TfrmCommonWizardPages::UpdateSupplierActions() {
    // With rows present but none current, the first becomes current. This may fire currentChanged
    // and enter this method again through FocusedSupplierChanged; the nested call finds a valid
    // index, so it goes no deeper.
    if (!tvSuppliers_->currentIndex().isValid() && suppliers_->Count() > 0)
        tvSuppliers_->setCurrentIndex(suppliers_->index(0, 0));
    const bool editable = mode_ != wmInform;
    const bool focused = GetFocusedSupplier() != nullptr;
    actionInsert_->setVisible(editable);
    actionDelete_->setVisible(editable);
    actionInform_->setEnabled(focused && HasObjectWindow(GetFocusedSupplier(), false));
    actionInsert_->setEnabled(editable);
    actionDelete_->setEnabled(focused && editable);
    // In inform mode "Подробнее" moves up to the place of "Добавить".
    buttons_->removeWidget(btnInform_);
    buttons_->insertWidget(editable ? 2 : 0, btnInform_);
}

// The comment belongs to the link object between the supplier and the owner, not to the supplier,
// so the same supplier has a separate comment for each material or sortament instance. Without a
// focused supplier or a link the frame is removed.
void TfrmCommonWizardPages::FocusedSupplierChanged() {
    UpdateSupplierActions();
    om::Object* supplier = GetFocusedSupplier();
    om::Object* link = nullptr;
    if (auto* s = ModelCast<TSupplier>(supplier)) {
        if (auto* material = ModelCast<TMaterial>(suppliersOwner_)) link = FindSupplierMaterial(material, s);
        else if (auto* instance = ModelCast<TSortamentEx>(suppliersOwner_)) link = FindSupplierSortamentEx(instance, s);
    }
    BindComment(link);
}

// Writes nothing in inform mode, and nothing once the link has been deleted, since the frame would
// then save into a dead object.
void TfrmCommonWizardPages::SaveComment() {
    if (comment_ && mode_ != wmInform && commentOf_ && !commentOf_->isDeleted()) comment_->Save();
}

void TfrmCommonWizardPages::BindComment(om::Object* link) {
    // Nothing to do when the link is the same and its frame exists, or when there is neither old
    // nor new link. The same link without a frame goes on, so making the frame is tried again.
    if (link == commentOf_ && (comment_ || !link)) return;
    // One frame, that of the focused supplier's link: the one it replaces keeps its text in its link and goes
    // (later: the change may come from its own loss of the focus).
    SaveComment();
    if (comment_) {
        QWidget* page = comment_->Page();
        // The pointer is cleared before the page is hidden: hiding may take the focus from the
        // text, and eventFilter then finds no comment_ and does not save a second time. The page
        // widget is still used below, so it has to outlive the object released here.
        comment_.reset();
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
    // Changed only after SaveComment above, which checks commentOf_ to see whether the old link
    // can still be written.
    commentOf_ = link;
    // MakeCommentPage is installed by Setup together with the suppliers step; without it the link
    // is remembered and no frame is shown.
    if (!link || !MakeCommentPage) return;
    comment_ = MakeCommentPage(*link);
    if (!comment_) return;
    QWidget* page = comment_->Page();
    page->setParent(commentHost_);
    commentHost_->layout()->addWidget(page);
    // Leaving the text writes it into the link.
    for (QWidget* text : page->findChildren<QTextEdit*>()) text->installEventFilter(this);
    page->show();
}

bool TfrmCommonWizardPages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && comment_ && qobject_cast<QTextEdit*>(watched)) SaveComment();
    // The event is passed on and not swallowed, so the text edit still handles its own loss of
    // focus.
    return QWidget::eventFilter(watched, event);
}

QTextEdit* TfrmCommonWizardPages::SupplierComment() const {
    return comment_ ? comment_->Page()->findChild<QTextEdit*>() : nullptr;
}

void TfrmCommonWizardPages::InsertSupplier() {
    ExecuteSupplierSelect(space_, GetFocusedSupplier(), [this](om::Object* item) { AddSuppliers(item); });
    UpdateSupplierActions();
}

// Takes the selected rows, each supplier once, or the focused supplier when nothing is selected.
// Only the links are removed, after a question that names a single supplier or gives the count of
// several; the supplier objects stay.
void TfrmCommonWizardPages::DeleteSuppliers() {
    std::vector<om::Object*> doomed;
    for (const QModelIndex& row : tvSuppliers_->selectionModel()->selectedRows())
        if (om::Object* s = suppliers_->ObjectAt(row.row()); s && std::find(doomed.begin(), doomed.end(), s) == doomed.end())
            doomed.push_back(s);
    if (doomed.empty())
        if (om::Object* focused = GetFocusedSupplier()) doomed.push_back(focused);
    if (doomed.empty() || !suppliersOwner_) {
        UpdateSupplierActions();
        return;
    }
    const QString question = doomed.size() == 1
                                 ? WizardText(rsCwpDeleteSupplier, {TextOf(doomed.front(), u"name")})
                                 : WizardText(rsCwpDeleteSuppliers, {QString::number(doomed.size())});
    if (AskYesNo(question)) {
        // The frame saves and lets go of its link while that link is still there; after the
        // unlinking it could be bound to an object that no longer exists. FocusedSupplierChanged
        // binds a new one once the list is refreshed.
        BindComment(nullptr);
        {
            TCursorScope busy;
            for (om::Object* supplier : doomed) UnlinkSupplier(supplier);
        }
        suppliers_->Refresh();
        FocusedSupplierChanged();
    }
    UpdateSupplierActions();
}

void TfrmCommonWizardPages::InformSupplier() {
    if (om::Object* supplier = GetFocusedSupplier()) InformObjectByClass(supplier);
}

// ---- the wizard base ----

TMaterialsWizard::TMaterialsWizard(TlxCustomWizard& wizard, bool makePersistent, const QString& objectClass,
                                   quint8 pageFlags, const QString& formClass, TCatalogSpace& space)
    : wizard_(wizard),
      space_(space),
      pageFlags_(pageFlags),
      formClass_(formClass),
      objectClass_(objectClass),
      requestedFlags_(pageFlags) {
    wizard_.MakePersistent = makePersistent;
    // A wizard that only informs changes nothing, so it opens no undo block, and the closing code
    // in Execute, Cancel and the destructor tests this flag.
    undoStarted_ = wizard_.Mode() != wmInform;
    if (undoStarted_ && space_.UndoManager()) space_.UndoManager()->Start(formClass);
    RunningWizards().push_back(this);
}

TMaterialsWizard::~TMaterialsWizard() {
    auto& running = RunningWizards();
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
    // A run that never ended (a failure before Execute) takes its changes back: every block is closed once.
    if (undoStarted_ && !undoClosed_ && space_.UndoManager() && space_.UndoManager()->InTransaction()) {
        // A destructor is noexcept by default, so an exception leaving it would end the program; a
        // failed roll-back is therefore swallowed.
        try {
            space_.UndoManager()->RollBack();
        } catch (const std::exception&) {
        }
    }
}

// With several running wizards of the same form class the one constructed first is returned; null
// means none is running.
TMaterialsWizard* TMaterialsWizard::FindMaterialsWizard(const QString& formClass) {
    for (TMaterialsWizard* w : RunningWizards())
        if (w->formClass_ == formClass) return w;
    return nullptr;
}

// The key is what GetSummaryPage, GetSuppliersPage and FindStep search by later, so it must be
// unique within the wizard. Steps are appended, hence the order of the calls in Setup is the order
// of the pages.
void TMaterialsWizard::AddStep(QWidget* panel, const QString& caption, int key, QObject* page, const QString& owner) {
    TlxWizardStep* step = wizard_.Steps.Add();
    step->Panel = panel;
    step->SetCaptions(caption);
    wizard_.RegisterPage(step, key, page);
    LocalizeStep(*step, owner, 1);
}

om::Object* TMaterialsWizard::Setup(om::Object* object) {
    // In insert mode the argument is ignored and a new object of objectClass_ is created; Cancel
    // deletes it again if the wizard is not applied.
    edited_ = Mode() == wmInsert ? space_.System().create(objectClass_) : object;
    wizard_.WizardObject = edited_;
    wizard_.SetModeCaption(wmUpdate, Tr(rsCwpUpdate));
    wizard_.SetModeCaption(wmInform, Tr(rsCwpInform));
    // Without page flags or an object no holder is made, so holder_, properties_ and description_
    // stay null and later code has to test them.
    if (pageFlags_ == 0 || !edited_) return edited_;

    holder_ = new TfrmCommonWizardPages(space_, Mode());
    wizard_.AddOwnedForm(holder_);
    holder_->SetRootObject(edited_);

    // Properties and description are read from this object, which PagesObjectOf may choose
    // differently from the edited one; suppliers stay with edited_.
    om::Object* pagesObject = PagesObjectOf(edited_);
    if ((pageFlags_ & wpProperties) && pagesObject->isA(u"PropHavingObject"))
        properties_ = MakeWizardPage(space_, pkProperties, *pagesObject, Mode() != wmInform);
    if (properties_) {
        AddStep(properties_->Page(), Tr(rsCwpProperties), pkProperties, nullptr,
                QStringLiteral("CommonWizardPages.properties"));
    } else {
        wizard_.UnregisterPage(nullptr, pkProperties);
        // From here on a cleared bit means the page is absent. The same is done for description,
        // suppliers and summary below, while the flags as first requested remain in
        // requestedFlags_.
        pageFlags_ &= ~wpProperties;
    }
    if ((pageFlags_ & wpDescription) && DescriptionHost)
        description_ = MakeWizardPage(space_, pkDescription, *pagesObject, Mode() != wmInform);
    if (description_) {
        QWidget* page = description_->Page();
        page->setParent(DescriptionHost);
        // The description gets no step of its own: it is placed in the host widget that the
        // concrete wizard supplies, which receives a layout if it has none.
        if (!DescriptionHost->layout()) new QVBoxLayout(DescriptionHost);
        DescriptionHost->layout()->addWidget(page);
    } else {
        pageFlags_ &= ~wpDescription;
    }
    const bool supplierOwner = edited_->isA(u"Material") || edited_->isA(u"SortamentEx");
    if ((pageFlags_ & wpSuppliers) && supplierOwner) {
        // A supplier link's comment is edited in the registered description page (none registered: no frame).
        holder_->MakeCommentPage = [this](om::Object& link) {
            return MakeWizardPage(space_, pkDescription, link, Mode() != wmInform);
        };
        holder_->SetSuppliers(edited_);
        AddStep(holder_->SuppliersPage(), Tr(rsCwpSuppliers), pkSuppliers, holder_,
                QStringLiteral("CommonWizardPages.suppliers"));
        holder_->UpdateSupplierActions();
    } else {
        pageFlags_ &= ~wpSuppliers;
    }
    // The summary is for checking a new object before it is created, so it appears in insert mode
    // only.
    if ((pageFlags_ & wpSummary) && Mode() == wmInsert) {
        AddStep(holder_->SummaryPanel(), Tr(rsCwpCheck), pkSummary, holder_->SummaryPage(),
                QStringLiteral("CommonWizardPages.summary"));
    } else {
        pageFlags_ &= ~wpSummary;
    }
    return edited_;
}

// Returns the edited object when the wizard was applied and null otherwise, because Cancel clears
// edited_. An exception from the form also goes through Cancel first, so the undo block is closed
// before the caller sees it.
om::Object* TMaterialsWizard::Execute() {
    LocalizeWizard(wizard_);
    bool applied = false;
    try {
        applied = wizard_.Execute(StdWizardFormClass());
    } catch (...) {
        Cancel();
        throw;
    }
    if (!applied) {
        Cancel();
    } else if (undoStarted_ && !undoClosed_) {
        // Marked before the manager is called, so the destructor will not close the block again
        // even if that call throws.
        undoClosed_ = true;
        if (TUndoManager* undo = space_.UndoManager()) {
            // Made persistent, the changes are kept from the roll-back of the transaction around the wizard (a
            // selection window's). With none around, nothing would write them: they are committed and saved.
            if (wizard_.MakePersistent && undo->Level() > 1) undo->MakePersistent();
            else undo->Commit();
        }
    }
    return edited_;
}

QString TMaterialsWizard::GetObjectCaption() { return TextOf(edited_, u"displayValue"); }

void TMaterialsWizard::Show() { UpdateCodeButtons(); }

void TMaterialsWizard::Apply() {
    if (!edited_) return;
    // Only a wizard with a code field writes the code: the others would clear it.
    if (codeEdit_ && edited_->isA(u"NameAbleObject"))
        ModelCast<TNameAbleObject>(edited_)->SetCode(codeEdit_->text().trimmed());
    if (description_) description_->Save();
    if (holder_) holder_->SaveComment();
}

// Drops a newly inserted object and rolls back the undo block; for an existing object the
// roll-back alone takes the changes back. A second call does nothing, since edited_ is null and
// the block is marked closed by then.
void TMaterialsWizard::Cancel() {
    if (Mode() == wmInsert && edited_) {
        // The form lets go of the object before it is deleted, so it never holds a pointer to a
        // deleted one.
        wizard_.WizardObject = nullptr;
        if (!edited_->isDeleted()) edited_->deleteObject();
    }
    edited_ = nullptr;
    if (undoStarted_ && !undoClosed_) {
        undoClosed_ = true;
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
    }
}

void TMaterialsWizard::GetCheckSum() {
    if (description_) {
        // The checksum is taken from the saved state, so the text in the editor is saved first.
        // Computing the checksum therefore writes into the description's object.
        description_->Save();
        wizard_.CheckSumStream.WriteInt64(description_->CheckSum());
    }
    if (properties_) wizard_.CheckSumStream.WriteInt64(properties_->CheckSum());
}

// Null when no summary step was registered, as in update and inform modes; the summary methods
// below then return without doing anything.
TframeSummaryPage* TMaterialsWizard::GetSummaryPage() const {
    return qobject_cast<TframeSummaryPage*>(wizard_.FindPage(pkSummary));
}

TfrmCommonWizardPages* TMaterialsWizard::GetSuppliersPage() const {
    return qobject_cast<TfrmCommonWizardPages*>(wizard_.FindPage(pkSuppliers));
}

int TMaterialsWizard::GetCurrentPageKey() const {
    const TlxWizardStep* step = wizard_.Steps.GetCurrent();
    return step ? step->PageKey : 0;
}

TlxWizardStep* TMaterialsWizard::FindStep(int key) const {
    for (int i = 0; i < wizard_.Steps.Count(); ++i)
        if (wizard_.Steps.Item(i)->PageKey == key) return wizard_.Steps.Item(i);
    return nullptr;
}

void TMaterialsWizard::AddPropertiesSummary() {
    TframeSummaryPage* page = GetSummaryPage();
    if (!page || !edited_) return;
    TSummarySection* section = page->Sections().AddSection(Tr(rsCwpProperties));
    for (om::Object* value : space_.EvaluateList(
             QStringLiteral("reallyPropHavingObject.propValue->orderBy(propDef.name)"), edited_))
        section->Add(TextOf(LinkOf(value, u"propDef"), u"name"), TextOf(value, u"formatFull"));
}

void TMaterialsWizard::AddSuppliersSummary() {
    TframeSummaryPage* page = GetSummaryPage();
    if (!page || !edited_) return;
    TSummarySection* section = page->Sections().AddSection(Tr(rsCwpSuppliers));
    for (om::Object* supplier : space_.EvaluateList(QStringLiteral("supplier->orderBy(displayValue)"), edited_))
        section->Add(TextOf(supplier, u"displayValue"), QString());
}

void TMaterialsWizard::AddToCheckSum(om::Object* object) {
    // The object's ID goes into the sum, so replacing a linked object by another changes it even
    // if both look alike. A null object adds nothing.
    if (object) wizard_.CheckSumStream.WriteString(TextOf(object, u"derivedObjectID"));
}

// ---- the code field ----

void TMaterialsWizard::BindNameEdit(QLineEdit* codeEdit, QAbstractButton* unlinkButton,
                                    std::function<void()> onCodeChanged, QAbstractButton* detailsButton) {
    // Each control may be null, and its part is then left out. The connections end with the
    // controls and not with the wizard, so the wizard must outlive their last signal. Binding the
    // same control twice would run its handlers twice.
    codeEdit_ = codeEdit;
    unlinkButton_ = unlinkButton;
    detailsButton_ = detailsButton;
    onCodeChanged_ = std::move(onCodeChanged);
    if (codeEdit) {
        QObject::connect(codeEdit, &QLineEdit::textChanged, codeEdit, [this] { CodeChanged(); });
        codifierAction_ = codeEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
        codifierAction_->setText(QStringLiteral("..."));
        codifierAction_->setToolTip(QStringLiteral("..."));
        QObject::connect(codifierAction_, &QAction::triggered, codeEdit, [this] { CodeButtonClick(); });
    }
    if (unlinkButton) {
        unlinkButton->setToolTip(Tr(rsCwpUnlinkCode));
        QObject::connect(unlinkButton, &QAbstractButton::clicked, unlinkButton, [this] { UnlinkClick(); });
    }
    if (detailsButton) {
        detailsButton->setToolTip(Tr(rsCwpDetails));
        QObject::connect(detailsButton, &QAbstractButton::clicked, detailsButton, [this] { DetailsClick(); });
    }
    // Comes last because it also hides or shows codifierAction_, which is created above.
    ArrangeNameControls(codeEdit, unlinkButton, detailsButton);
}

void TMaterialsWizard::ArrangeNameControls(QLineEdit* edit, QAbstractButton* unlinkButton,
                                           QAbstractButton* detailsButton) {
    if (!edit || !detailsButton) return;
    if (unlinkButton) {
        unlinkButton->move(detailsButton->x() - unlinkButton->width() - 2, edit->y() - 2);
        unlinkButton->setVisible(Mode() != wmInform);
    }
    detailsButton->move(detailsButton->x(), edit->y() - 2);
    // The field is fitted to the buttons with a gap of 2. With edit x = 100, details x = 400 and
    // an unlink width of 24, the unlink button sits at 374 and the field is 400 - 24 - 100 - 4 =
    // 272 wide, ending at 372. Without the unlink button it is 298 wide and ends at 398. The max
    // keeps a cramped form from asking for a negative width.
    if (unlinkButton && Mode() != wmInform)
        edit->setFixedWidth(std::max(detailsButton->x() - unlinkButton->width() - edit->x() - 4, 0));
    else
        edit->setFixedWidth(std::max(detailsButton->x() - edit->x() - 2, 0));
    if (codifierAction_) codifierAction_->setVisible(Mode() != wmInform);
}

// Runs on every change of the text, typed or set by code, so the object's code follows the field
// without waiting for Apply. The code is stored before onCodeChanged_ is called, which lets the
// callback read the new value from the object.
void TMaterialsWizard::CodeChanged() {
    if (!edited_ || !codeEdit_) return;
    if (edited_->isA(u"NameAbleObject")) ModelCast<TNameAbleObject>(edited_)->SetCode(codeEdit_->text().trimmed());
    if (Mode() != wmInform && onCodeChanged_) onCodeChanged_();
    UpdateCodeButtons();
    wizard_.Refresh(true);
}

void TMaterialsWizard::CodeButtonClick() {
    if (!edited_) return;
    TOpenRequest request(space_);
    request.Start = edited_;
    request.Text = GetObjectCaption();
    if (OpenRegistered(extid::Codifier, request) && codeEdit_) {
        const QString code = TextOf(edited_, u"codificationCode");
        // Setting the text fires textChanged, and CodeChanged does the rest. An empty or unchanged
        // code is left alone, so the field is not cleared or processed again for nothing.
        if (!code.isEmpty() && code != codeEdit_->text().trimmed()) codeEdit_->setText(code);
    }
    // The codifier may have linked a codification object without changing the text, so the buttons
    // are updated in any case.
    UpdateCodeButtons();
}

void TMaterialsWizard::UnlinkClick() {
    // Deletes the codification object itself; the text in the code field is not touched.
    if (om::Object* code = LinkOf(edited_, u"codificationObject")) code->deleteObject();
    wizard_.Refresh(false);
    UpdateCodeButtons();
}

void TMaterialsWizard::DetailsClick() {
    if (!edited_ || TextOf(edited_, u"codificationCode").isEmpty()) return;
    if (om::Object* code = LinkOf(edited_, u"codificationObject")) {
        TOpenRequest request(space_);
        request.Start = code;
        request.Text = GetObjectCaption();
        OpenRegistered(extid::CodificationInfo, request);
    }
}

void TMaterialsWizard::UpdateCodeButtons() {
    if (codifierAction_) codifierAction_->setEnabled(HasOpener(space_, extid::Codifier) && Mode() != wmInform);
    // Without a details button the method stops here, so the unlink button is updated only when
    // both were bound.
    if (!detailsButton_) return;
    const bool coded = LinkOf(edited_, u"codificationObject") != nullptr;
    // The information window of the code comes with the codifier; until then the button waits for it.
    detailsButton_->setEnabled(coded && HasOpener(space_, extid::CodificationInfo));
    if (unlinkButton_) unlinkButton_->setEnabled(coded && Mode() != wmInform);
}

// True means the code is taken by another object, whichever way the user answers the question;
// false means it is free or empty. Finding the edited object itself is no clash.
bool TMaterialsWizard::CheckCodeUnique() {
    const QString code = codeEdit_ ? codeEdit_->text().trimmed() : QString();
    if (code.isEmpty()) return false;
    const bool preferMaterial = edited_ && edited_->isA(u"SortamentEx") && LinkOf(edited_, u"sortamentMaterial");
    om::Object* found = FindObjectByCode(space_.System(), preferMaterial, code);
    if (!found || found == edited_) return false;
    if (AskWarning(WizardText(rsCwpCodeExists, {code, TextOf(found, u"displayValue")}))) InformObjectByClass(found);
    return true;
}

QString GetDisplayNameOrEmpty(om::Object* object) { return object ? TextOf(object, u"displayValue") : QString(); }

// ---- tree leaves ----

TAbsTreeLeafWizard::TAbsTreeLeafWizard(TlxCustomWizard& wizard, QLabel* parentLabel, QWidget* nameEdit,
                                       om::Object* parentGroup, const QString& leafClassName, bool makePersistent,
                                       const QString& objectClass, quint8 pageFlags, const QString& formClass,
                                       TCatalogSpace& space)
    : TMaterialsWizard(wizard, makePersistent, objectClass, pageFlags, formClass, space),
      parentLabel_(parentLabel),
      nameEdit_(nameEdit),
      parentGroup_(parentGroup),
      leafClassName_(leafClassName) {
    // The name control may be a line edit or an editable combo box. Any other widget gives an
    // empty name, and CanNext then keeps the wizard from going on.
    if (auto* edit = qobject_cast<QLineEdit*>(nameEdit)) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { NameChanged(); });
    } else if (auto* combo = qobject_cast<QComboBox*>(nameEdit)) {
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [this] {
            if (!fillingCombo_) NameChanged();
        });
    }
    ShowParentPath();
}

void TAbsTreeLeafWizard::ShowParentPath() {
    if (parentLabel_) parentLabel_->setText(TextOf(parentGroup_, u"path"));
}

QString TAbsTreeLeafWizard::NameText() const {
    if (auto* edit = qobject_cast<QLineEdit*>(nameEdit_.data())) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(nameEdit_.data())) return combo->currentText();
    return {};
}

void TAbsTreeLeafWizard::SetNameText(const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(nameEdit_.data())) edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(nameEdit_.data())) combo->setEditText(text);
}

QString TAbsTreeLeafWizard::GetName() const { return NameText().trimmed(); }

QString TAbsTreeLeafWizard::GetStatusBarText(const QString& prefix) const {
    const QString head = !prefix.isEmpty() ? prefix : TextOf(EditedObject(), u"displayName");
    return QStringLiteral("%1: %2").arg(head, GetName());
}

om::Object* TAbsTreeLeafWizard::Setup(om::Object* object) {
    om::Object* result = TMaterialsWizard::Setup(object);
    // The parent is written only if it differs, so an object already in the group is not modified.
    // The properties frame was built by the base Setup before this change, so it is read again
    // afterwards.
    if (result && LinkOf(result, u"partOf") != parentGroup_) result->set(u"partOf", parentGroup_);
    if (GetPropertiesFrame()) GetPropertiesFrame()->Reread();
    return result;
}

void TAbsTreeLeafWizard::Show() {
    TMaterialsWizard::Show();
    SetNameText(TextOf(EditedObject(), u"name"));
    // Setting the name fills the list through NameChanged only if the text really changes. For a
    // new object with an empty name no signal comes, so the list is filled here.
    FillNameCombo();
}

void TAbsTreeLeafWizard::FocusFirst() {
    TMaterialsWizard::FocusFirst();
    if (nameEdit_) nameEdit_->setFocus();
}

void TAbsTreeLeafWizard::Apply() {
    TMaterialsWizard::Apply();
    // Stores the trimmed name, the same form that CanNext, the checksum and the uniqueness check
    // use.
    if (EditedObject()) EditedObject()->set(u"name", GetName());
}

bool TAbsTreeLeafWizard::CanNext() { return !GetName().isEmpty(); }

void TAbsTreeLeafWizard::GetCheckSum() {
    TMaterialsWizard::GetCheckSum();
    wizard_.CheckSumStream.WriteString(GetName());
}

QString TAbsTreeLeafWizard::GetObjectCaption() {
    // Until Apply a new object does not have its name yet, so the caption is built from the
    // control. A name "X" with a linked standard shown as "Y" gives "X Y".
    if (Mode() != wmInsert) return TMaterialsWizard::GetObjectCaption();
    QString caption = GetName();
    om::Object* object = EditedObject();
    if (object && object->isA(u"Material")) {
        if (om::Object* gost = LinkOf(object, u"gost_Mat")) caption += u' ' + TextOf(gost, u"displayValue");
    } else if (object && object->isA(u"Sortament")) {
        if (om::Object* gost = LinkOf(object, u"gost_SORT")) caption += u' ' + TextOf(gost, u"displayValue");
    }
    return caption;
}

void TAbsTreeLeafWizard::NameChanged() {
    if (nameEdit_) nameEdit_->setToolTip(NameText());
    FillNameCombo();
    wizard_.Refresh(true);
}

// Offers the existing names containing the typed text, ignoring case and outer spaces, and puts
// the typed text back afterwards. An empty text offers all names. The query runs at each change of
// the name, since NameChanged calls this method.
void TAbsTreeLeafWizard::FillNameCombo() {
    auto* combo = qobject_cast<QComboBox*>(nameEdit_.data());
    if (Mode() == wmInform || !(pageFlags_ & wpNameCombo) || !combo || fillingCombo_) return;
    const QString typed = combo->currentText();
    const QString filter = typed.trimmed().toUpper();
    std::vector<om::Object*> candidates =
        space_.EvaluateList(QStringLiteral("%1.allInstances->orderby(name)").arg(leafClassName_), nullptr);
    // Clearing, filling and selecting change the combo's edit text; while this flag is set the
    // signal handler ignores those changes. Without it each fill would start another one.
    fillingCombo_ = true;
    combo->setMaxVisibleItems(12);
    combo->clear();
    QStringList items;
    for (om::Object* candidate : candidates) {
        // The new object is itself among the instances and would otherwise be offered as an
        // existing name.
        if (Mode() == wmInsert && candidate == EditedObject()) continue;
        const QString name = TextOf(candidate, u"name");
        if (!filter.isEmpty() && !name.toUpper().contains(filter)) continue;
        // A name that differs from the typed one only in case is listed as typed, so indexOf finds
        // it: "steel" against "Steel" gives the item "steel" and selects it. The untrimmed text is
        // compared, so "steel " keeps "Steel" in the list and selects nothing.
        const QString item = name.compare(typed, Qt::CaseInsensitive) == 0 ? typed : name;
        if (!items.contains(item)) items << item;
    }
    combo->addItems(items);
    const int at = typed.isEmpty() ? -1 : int(items.indexOf(typed));
    if (at >= 0) combo->setCurrentIndex(at);
    // Restores exactly what the user typed, including outer spaces, and must come before the flag
    // is cleared.
    combo->setEditText(typed);
    fillingCombo_ = false;
}

// True means a leaf with this name was found, whether or not the user wants to see it. Without
// wpUniqueName nothing is searched and the result is false. The format receives the trimmed name
// as its only value.
bool TAbsTreeLeafWizard::CheckNameUnique(const QString& format) {
    if (!(pageFlags_ & wpUniqueName)) return false;
    om::Object* found = FindLeafByName(space_, GetName(), parentGroup_, EditedObject());
    if (!found) return false;
    if (AskWarning(FillFormat(format, {GetName()}))) {
        InformObjectByClass(found);
        if (nameEdit_) nameEdit_->setFocus();
    }
    return true;
}

}  // namespace materials
