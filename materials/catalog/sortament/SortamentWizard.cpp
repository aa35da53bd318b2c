/*
 * Lets the user create, change or view a sortament: its name, document, shape, processing, defined
 * sizes and the materials it is made from. The host widget builds the pages and owns the generic
 * wizard and the size frame, while the logic object it is handed reads and writes the model, and
 * SetObjectWizard joins the two with callbacks and signals. Choices go straight into the model
 * object; the fields, the control states and the wizard are then refreshed from it.
 * ExecuteSortamentWizard fixes the order of calls: build the host, hand over the logic, set up,
 * execute. After a successful insert, or an update that changed the defined sizes, it opens the
 * typo-size window.
 */
#include "materials/catalog/sortament/SortamentWizard.h"

#include "materials/catalog/sortament/AllowedTypoSizes.h"
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/FollowUpServices.h"
#include "materials/model/ObjectHash.h"
#include "materials/services/BoldTools.h"
#include "materials/space/ObjectSpace.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kWizardSection = QStringLiteral("TfrmSortamentWizard");
constexpr TResourceString rsSwCaption{"Добавление сортамента"};
constexpr TResourceString rsSwStepName{"Введите основные сведения о сортаменте"};
constexpr TResourceString rsSwPageName{"Основные сведения"};
constexpr TResourceString rsSwStepDescription{"Введите описание сортамента"};
constexpr TResourceString rsSwPageDescription{"Описание"};
constexpr TResourceString rsSwStepPropDefs{"Введите определяемые размеры"};
constexpr TResourceString rsSwPagePropDefs{"Определяемые размеры"};
constexpr TResourceString rsSwStepMaterials{"Введите материалы, из которых изготавливается сортамент"};
constexpr TResourceString rsSwPageMaterials{"Изготавливается из..."};
constexpr TResourceString rsSwPageMaterialsInform{"Изготавливается из"};
constexpr TResourceString rsSwStepProperties{"Добавьте свойства сортамента"};
constexpr TResourceString rsSwName{"Наименование"};
constexpr TResourceString rsSwDocument{"Документ на сортамент"};
constexpr TResourceString rsSwDocumentShort{"Документ"};
constexpr TResourceString rsSwPartOf{"Входит в группу"};
constexpr TResourceString rsSwShape{"Форма"};
constexpr TResourceString rsSwProcessing{"Обработка"};
constexpr TResourceString rsSwDetails{"Подробнее"};
constexpr TResourceString rsSwClear{"Очистить"};
constexpr TResourceString rsSwAdd{"Добавить"};
constexpr TResourceString rsSwDelete{"Удалить"};
constexpr TResourceString rsSwReport{"Показать отчет"};
constexpr TResourceString rsSwMainParams{"Основные параметры"};
constexpr TResourceString rsSwMaterial{"Материал"};
constexpr TResourceString rsSwGostTU{"Документ на ТУ"};
constexpr TResourceString rsSwTypoSizes{"Типоразмеры"};
constexpr TResourceString rsSwAll{"Все"};
constexpr TResourceString rsSwLimited{"Ограниченный список"};
constexpr TResourceString rsSwChooseDocument{"Выбор документа"};
// FindDuplicateSortament supplies the four values in this order: name, document, processing,
// group. The wording and that call have to change together.
constexpr TResourceString rsSwExists{
    "Сортамент уже присутствует в справочнике.\n  Наименование: %s\n  Документ: %s\n  Обработка: %s\n  Группа: %s\n"
    "Показать указанный сортамент в справочнике?"};
constexpr TResourceString rsSwDeleteLink{"Удалить связь с материалом: %s %s?"};
constexpr TResourceString rsSwDeleteLinks{"Удалить связи с выбранными материалами (%d шт.)?"};
constexpr TResourceString rsSwWaitName{"Введите наименование сортамента."};
constexpr TResourceString rsSwWaitDocument{"Выберите документ на сортамент: кнопка \"...\" поля \"Документ на сортамент\"."};
constexpr TResourceString rsSwWaitMaterial{"Добавьте материал, из которого изготавливается сортамент: кнопка \"Добавить\"."};
// The list holds the addresses of the constants above, so a text added there needs an entry here
// too to belong to this registration.
const TResourceStringRegistration sortamentWizardTexts{
    "SortamentWizard",
    {&rsSwCaption, &rsSwStepName, &rsSwPageName, &rsSwStepDescription, &rsSwPageDescription, &rsSwStepPropDefs,
     &rsSwPagePropDefs, &rsSwStepMaterials, &rsSwPageMaterials, &rsSwPageMaterialsInform, &rsSwStepProperties,
     &rsSwName, &rsSwDocument, &rsSwDocumentShort, &rsSwPartOf, &rsSwShape, &rsSwProcessing, &rsSwDetails, &rsSwClear,
     &rsSwAdd, &rsSwDelete, &rsSwReport, &rsSwMainParams, &rsSwMaterial, &rsSwGostTU, &rsSwTypoSizes, &rsSwAll,
     &rsSwLimited, &rsSwChooseDocument, &rsSwExists, &rsSwDeleteLink, &rsSwDeleteLinks, &rsSwWaitName,
     &rsSwWaitDocument, &rsSwWaitMaterial}};

QPushButton* WizardButton(const TResourceString& text, QWidget* parent, const char* name) {
    return MakeNamedButton(Tr(text), parent, name);
}

QToolButton* EllipsisButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

// The ids of the sortament instances of an element (a sortament or a TU document): stored ones by the database,
// those made in this run from memory, deleted ones left out.
void InstanceIdsOf(TCatalogSpace& space, om::Object* element, const QString& modelClass, TObjectIdList& ids) {
    // Ids are appended and the list is never cleared, so a caller can gather the instances of
    // several owners into one list, as CanChangeShape does with the TU documents. A null element
    // adds nothing.
    if (!element) return;
    om::System& system = space.System();
    TObjectSpace* objectSpace = GetObjectSpace(&system);
    // The database is asked only when the object space belongs to this very system, has
    // persistence and the element itself is stored. In the other cases, such as an element made in
    // this run, the navigation at the end of the function supplies the ids.
    if (objectSpace && objectSpace->GetSystem() == &system && objectSpace->Persistence() && !element->isNew()) {
        TObjectIdList stored;
        CollectSortamentExIds(*objectSpace, element, stored, modelClass);
        // An id is dropped only when its object is there and marked deleted. If no object comes
        // back for an id, the id stays, since nothing says that the instance is gone.
        for (qint64 id : stored) {
            om::Object* loaded = ObjectOfId(system, id);
            if (!loaded || !loaded->isDeleted()) ids.push_back(id);
        }
        if (const om::ClassInfo* cls = system.typeSystem().classInfo(u"SortamentEx"))
            for (om::Object* instance : system.allInstances(*cls)) {
                // Stored instances were already collected from the database, so only new ones are
                // taken here. Without the isNew test a stored instance that is also in memory
                // would be listed twice.
                if (!IsLiving(instance) || !instance->isNew()) continue;
                om::Object* link = LinkOf(instance, u"sortamentMaterial");
                // The owner is reached through the instance's material link: by gost_TU for the
                // class GOST_TU, by sortament for whatever other class name is passed.
                om::Object* owner = modelClass == u"GOST_TU" ? LinkOf(link, u"gost_TU") : LinkOf(link, u"sortament");
                if (owner == element) ids.push_back(ObjectIdOf(instance));
            }
        return;
    }
    // The model's own navigation finds the instances here, and modelClass plays no part: the
    // expression is evaluated on the element itself.
    for (om::Object* instance : space.EvaluateList(QStringLiteral("sortamentEx"), element))
        if (IsLiving(instance)) ids.push_back(ObjectIdOf(instance));
}

}  // namespace

// The window is found through the extension registry by its id, so this code does not depend on
// the window's class. Without a typo-size the request names only the sortament to start from; the
// result is what the registry call reports.
bool OpenSortamentTypoSizes(TCatalogSpace& space, om::Object* sortament, om::Object* typoSize) {
    TOpenRequest request(space);
    request.Start = sortament;
    if (typoSize) request.Objects.push_back(typoSize);
    return OpenRegistered(extid::TypoSizes, request);
}

// The minimum size is picked from fixed pairs and does not scale with the density. At 96 pixels
// per inch it is 450 by 400 in each mode; at 120 or 192 alike it is 510 by 465 for an insert and
// 510 by 445 for the other modes.
QSize SortamentWizardConstraints(TlxWizardMode mode, int pixelsPerInch) {
    if (pixelsPerInch == 96) return {450, 400};
    return {510, mode == wmInsert ? 465 : 445};
}

// One living entry in the link's typoSizeValue list is enough for the limited text. An empty list,
// or one whose entries are all deleted, reads as no limit, and a missing link gives an empty
// string.
QString AllowedTypoSizesText(om::Object* sortamentMaterial) {
    if (!sortamentMaterial) return {};
    const om::ObjectList& excluded = sortamentMaterial->list(u"typoSizeValue");
    for (om::Object* size : excluded)
        if (IsLiving(size)) return Tr(rsSwLimited);
    return Tr(rsSwAll);
}

// ---- the host ----

TfrmSortamentWizard::TfrmSortamentWizard(TCatalogSpace& space, int editMode) : space_(space), frame_(space) {
    // The panels are built first because the steps added at the end of the constructor take them.
    // Nothing here touches the sortament; the logic object fills the widgets later, through
    // SetObjectWizard and Setup.
    setObjectName(QStringLiteral("frmSortamentWizard"));
    // Step 0: the main fields.
    pnName_ = new QWidget(this);
    pnName_->setObjectName(QStringLiteral("pnName"));
    auto* grid = new QGridLayout(pnName_);
    grid->setContentsMargins(6, 4, 6, 4);
    // The counter is moved on by each label and field row. The name takes rows 0 and 1, the
    // document 2 and 3, the group 4 and 5, the shape 6 and 7, the processing 8 and 9. Column 0
    // holds the fields, column 1 the clear buttons and column 2 the details buttons.
    int row = 0;
    grid->addWidget(new QLabel(Tr(rsSwName), pnName_), row++, 0, 1, 3);
    edName_ = new QComboBox(pnName_);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setEditable(true);
    // An editable combo box would otherwise add typed text to its list on Enter. The text is the
    // name being entered, not a new choice to offer.
    edName_->setInsertPolicy(QComboBox::NoInsert);
    if (QLineEdit* line = edName_->lineEdit()) line->setMaxLength(255);
    grid->addWidget(edName_, row++, 0, 1, 3);
    grid->addWidget(new QLabel(Tr(rsSwDocument), pnName_), row++, 0, 1, 3);
    edDocum_ = ReadOnlyEdit(pnName_, "edDocum");
    btnDocum_ = EllipsisButton(pnName_, "btnDocum");
    btnInformDocument_ = WizardButton(rsSwDetails, pnName_, "btnInformDocument");
    btnInformDocument_->setToolTip(Tr(rsSwDetails));
    auto* docRow = new QHBoxLayout();
    docRow->setSpacing(0);
    docRow->addWidget(edDocum_, 1);
    docRow->addWidget(btnDocum_);
    grid->addLayout(docRow, row, 0);
    grid->addWidget(btnInformDocument_, row++, 2);
    grid->addWidget(new QLabel(Tr(rsSwPartOf), pnName_), row++, 0, 1, 3);
    edPartOf_ = new QLabel(pnName_);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    edPartOf_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(edPartOf_, row++, 0, 1, 3);
    // The widget pointers are taken by reference because the lambda creates the widgets and stores
    // them in the host's fields. The row counter is captured by reference as well, so each call
    // moves it on by two: one row for the label and one for the field with its buttons.
    auto memberRow = [&](const TResourceString& label, QLineEdit*& edit, QToolButton*& ellipsis, QPushButton*& clear,
                         QPushButton*& inform, const char* editName, const char* ellipsisName, const char* clearName,
                         const char* informName) {
        grid->addWidget(new QLabel(Tr(label), pnName_), row++, 0, 1, 3);
        edit = ReadOnlyEdit(pnName_, editName);
        ellipsis = EllipsisButton(pnName_, ellipsisName);
        clear = WizardButton(rsSwClear, pnName_, clearName);
        clear->setToolTip(Tr(rsSwClear));
        inform = WizardButton(rsSwDetails, pnName_, informName);
        inform->setToolTip(Tr(rsSwDetails));
        auto* line = new QHBoxLayout();
        line->setSpacing(0);
        line->addWidget(edit, 1);
        line->addWidget(ellipsis);
        grid->addLayout(line, row, 0);
        grid->addWidget(clear, row, 1);
        grid->addWidget(inform, row++, 2);
    };
    memberRow(rsSwShape, edShape_, btnShape_, btnDeleteShape_, btnInformShape_, "edShape", "btnShape",
              "btnDeleteShape", "btnInformShape");
    memberRow(rsSwProcessing, edProcessing_, btnProcessing_, btnDeleteProcessing_, btnInformProcessing_,
              "edProcessing", "btnProcessing", "btnDeleteProcessing", "btnInformProcessing");
    // The counter now stands at 10, an empty row. Giving it the stretch keeps the fields together
    // at the top when the page grows.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);

    // Step 1: the description.
    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));

    // Step 2: the defined sizes.
    pnSortamentPropDef_ = new QWidget(this);
    pnSortamentPropDef_->setObjectName(QStringLiteral("pnSortamentPropDef"));
    auto* sizes = new QVBoxLayout(pnSortamentPropDef_);
    sizes->setContentsMargins(2, 2, 2, 2);
    sizes->addWidget(new QLabel(Tr(rsSwPagePropDefs), pnSortamentPropDef_));
    tbPropDefSizes_ = new QToolBar(pnSortamentPropDef_);
    tbPropDefSizes_->setObjectName(QStringLiteral("PropDefSizes"));
    QList<QAction*> actions;
    // These three actions serve both the toolbar and the grid's context menu, so the state
    // UpdateControls gives an action holds in both places. A disabled action does not answer its
    // shortcut either.
    actionOrderABC_ = MakeWindowAction(pnSortamentPropDef_, actions, "ActionOrderABC", QStringLiteral("По алфавиту"),
                                       kWizardSection, QStringLiteral("Alt+A"));
    actionCtrlUp_ = MakeWindowAction(pnSortamentPropDef_, actions, "ActionCtrlUp", QStringLiteral("На позицию вверх"),
                                     kWizardSection, QStringLiteral("Ctrl+Up"));
    actionCtrlDown_ = MakeWindowAction(pnSortamentPropDef_, actions, "ActionCtrlDown",
                                       QStringLiteral("На позицию вниз"), kWizardSection, QStringLiteral("Ctrl+Down"));
    tbPropDefSizes_->addAction(actionOrderABC_);
    tbPropDefSizes_->addSeparator();
    tbPropDefSizes_->addAction(actionCtrlUp_);
    tbPropDefSizes_->addAction(actionCtrlDown_);
    sizes->addWidget(tbPropDefSizes_);
    auto* sizesRow = new QHBoxLayout();
    frameWidget_ = new TfrmSortamentPropDef(frame_, pnSortamentPropDef_);
    sizesRow->addWidget(frameWidget_, 1);
    auto* sizeButtons = new QVBoxLayout();
    btnInsertSortamentPropDef_ = WizardButton(rsSwAdd, pnSortamentPropDef_, "btnInsertSortamentPropDef");
    btnDeleteSortamentPropDef_ = WizardButton(rsSwDelete, pnSortamentPropDef_, "btnDeleteSortamentPropDef");
    btnInformSortamentPropDef_ = WizardButton(rsSwDetails, pnSortamentPropDef_, "btnInformSortamentPropDef");
    sizeButtons->addWidget(btnInsertSortamentPropDef_);
    sizeButtons->addWidget(btnDeleteSortamentPropDef_);
    sizeButtons->addWidget(btnInformSortamentPropDef_);
    sizeButtons->addStretch(1);
    sizesRow->addLayout(sizeButtons);
    sizes->addLayout(sizesRow, 1);
    QTableView* sizesGrid = frameWidget_->Grid();
    sizesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the viewport's coordinates, as Qt does for scroll areas, so it is
    // the viewport that maps it to the screen. The menu lives on the stack only while it is open;
    // the actions belong to the panel and outlive it.
    connect(sizesGrid, &QWidget::customContextMenuRequested, this, [this, sizesGrid](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(actionOrderABC_);
        menu.addSeparator();
        menu.addAction(actionCtrlUp_);
        menu.addAction(actionCtrlDown_);
        menu.exec(sizesGrid->viewport()->mapToGlobal(at));
    });

    // Step 3: the material links.
    pnSortamentMaterial_ = new QWidget(this);
    pnSortamentMaterial_->setObjectName(QStringLiteral("pnSortamentMaterial"));
    auto* links = new QVBoxLayout(pnSortamentMaterial_);
    links->setContentsMargins(2, 2, 2, 2);
    links->addWidget(new QLabel(Tr(rsSwPageMaterialsInform), pnSortamentMaterial_));
    auto* linksRow = new QHBoxLayout();
    tvSortamentMaterial_ = new QTableView(pnSortamentMaterial_);
    tvSortamentMaterial_->setObjectName(QStringLiteral("tvSortamentMaterial"));
    tvSortamentMaterial_->verticalHeader()->hide();
    tvSortamentMaterial_->horizontalHeader()->setStretchLastSection(true);
    // Cells are not edited in place. Activating one opens a window for its column instead, which
    // SetObjectWizard connects.
    tvSortamentMaterial_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSortamentMaterial_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be marked at once, which DeleteMaterials uses through SelectedLinks to
    // remove a number of links after one question.
    tvSortamentMaterial_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvSortamentMaterial_->setWordWrap(true);
    linksRow->addWidget(tvSortamentMaterial_, 1);
    actionInsertMaterial_ = MakeWindowAction(pnSortamentMaterial_, actions, "ActionInsertSortamentMaterial",
                                             QStringLiteral("Добавить"), kWizardSection, {});
    actionDeleteMaterial_ = MakeWindowAction(pnSortamentMaterial_, actions, "ActionDeleteSortamentMaterial",
                                             QStringLiteral("Удалить"), kWizardSection, {});
    actionInformMaterial_ = MakeWindowAction(pnSortamentMaterial_, actions, "ActionInformSortamentMaterial",
                                             QStringLiteral("Подробнее"), kWizardSection, {});
    auto* linkButtons = new QVBoxLayout();
    btnInsertMaterial_ = MakeNamedButton(actionInsertMaterial_->text(), pnSortamentMaterial_, "btnInsertSortamentMaterial");
    btnDeleteMaterial_ = MakeNamedButton(actionDeleteMaterial_->text(), pnSortamentMaterial_, "btnDeleteSortamentMaterial");
    btnInformMaterial_ = MakeNamedButton(actionInformMaterial_->text(), pnSortamentMaterial_, "btnInformSortamentMaterial");
    // SetObjectWizard connects the actions and not these buttons, so a click reaches the logic by
    // way of this binding. A button without it would do nothing.
    BindButtonToAction(btnInsertMaterial_, actionInsertMaterial_);
    BindButtonToAction(btnDeleteMaterial_, actionDeleteMaterial_);
    BindButtonToAction(btnInformMaterial_, actionInformMaterial_);
    linkButtons->addWidget(btnInsertMaterial_);
    linkButtons->addWidget(btnDeleteMaterial_);
    linkButtons->addWidget(btnInformMaterial_);
    linkButtons->addStretch(1);
    linksRow->addLayout(linkButtons);
    links->addLayout(linksRow, 1);

    PrepareObjectWizard(wizard_, editMode,
                        {edName_, edDocum_, edShape_, edProcessing_, btnInformDocument_, btnDeleteShape_,
                         btnInformShape_, btnDeleteProcessing_, btnInformProcessing_},
                        QStringLiteral("Sortament"), Tr(rsSwReport), Tr(rsSwCaption));
    // The order of these calls sets the step indexes 0 to 3. StepComplete, CanGoOn, StepChanged
    // and the table of help contexts test those numbers, so a step that is inserted or moved here
    // changes them all. Steps such as the summary and the properties are recognised by page key
    // instead.
    AddObjectStep(wizard_, pnName_, Tr(rsSwStepName), Tr(rsSwPageName));
    AddObjectStep(wizard_, pnDescription_, Tr(rsSwStepDescription), Tr(rsSwPageDescription));
    AddObjectStep(wizard_, pnSortamentPropDef_, Tr(rsSwStepPropDefs), Tr(rsSwPagePropDefs));
    TlxWizardStep* materials = AddObjectStep(wizard_, pnSortamentMaterial_, Tr(rsSwStepMaterials), Tr(rsSwPageMaterials));
    materials->SetModeCaption(wmInform, Tr(rsSwPageMaterialsInform));
}

TfrmSortamentWizard::~TfrmSortamentWizard() {
    // The callback holds a plain pointer to the logic object and would call UpdateControls while
    // the frame is being taken apart. It is cleared first, then the view lets go of the model that
    // the logic object owns.
    frame_.OnChanged = nullptr;
    tvSortamentMaterial_->setModel(nullptr);
    // The frame's grid lets go of the frame's list before the list goes.
    delete frameWidget_.data();
}

// Takes ownership of the logic object. The lambdas below keep its plain pointer, which stays valid
// as long as this host holds it. Call this once per host: assigning a callback replaces the former
// one, but each connect adds a further connection, so a second call would run the button commands
// twice.
void TfrmSortamentWizard::SetObjectWizard(std::unique_ptr<TSortamentWizard> wizard) {
    objectWizard_ = std::move(wizard);
    TSortamentWizard* w = objectWizard_.get();
    wizard_.OnSetup = [w](TlxCustomWizard&) { w->SetupStep(); };
    wizard_.OnShow = [w](TlxCustomWizard&) {
        w->FocusFirst();
        w->UpdateControls();
    };
    wizard_.OnStepChange = [w](TlxCustomWizard&) { w->StepChanged(); };
    wizard_.OnGetStatusBar = [w](TlxCustomWizard&, QVariant& value) { value = w->StatusText(); };
    // The two questions differ: StepComplete only looks at what the page has and names what is
    // lacking, while CanGoOn also searches for a duplicate and may put a question to the user.
    wizard_.OnStepComplete = [w](TlxCustomWizard&, QVariant& value) { value = w->StepComplete(); };
    wizard_.OnCanNext = [w](TlxCustomWizard&, QVariant& value) { value = w->CanGoOn(); };
    // The answer of AllowApply is given back to the wizard, and Apply runs only when it is true. A
    // refusal therefore leaves the object without the final processing.
    wizard_.OnApply = [w](TlxCustomWizard&, QVariant& value) {
        value = w->AllowApply();
        if (value.toBool()) w->Apply();
    };
    wizard_.OnGetCheckSum = [w](TlxCustomWizard&) { w->GetCheckSum(); };
    // Help pages are set for an insert only; in the other modes the value is left as it came.
    // Steps 0 to 3 give 751, 752, 755 and 757. Later steps have no fixed index here, so the page
    // key decides: 759 for the summary and 758 for the properties.
    wizard_.OnGetHelpContext = [w](TlxCustomWizard& wizard, QVariant& value) {
        if (wizard.Mode() != wmInsert) return;
        static const int contexts[] = {751, 752, 755, 757};
        const int index = wizard.Steps.CurrentIndex();
        if (index >= 0 && index < 4) value = contexts[index];
        else if (w->GetCurrentPageKey() == pkSummary) value = 759;
        else if (w->GetCurrentPageKey() == pkProperties) value = 758;
    };
    // The density is read from the host widget when the wizard asks, not once at construction.
    wizard_.OnGetConstraints = [this](TlxCustomWizard& wizard) {
        const QSize size = SortamentWizardConstraints(wizard.Mode(), logicalDpiY());
        wizard.MinWidth = size.width();
        wizard.MinHeight = size.height();
    };
    wizard_.OnAdditionalClick = [w](TlxCustomWizard&) {
        ShowObjectReport(w->Space(), w->Sortament());
    };
    connect(btnDocum_, &QToolButton::clicked, this, [w] { w->ChooseDocument(); });
    connect(btnInformDocument_, &QPushButton::clicked, this, [w] { w->InformDocument(); });
    connect(btnShape_, &QToolButton::clicked, this, [w] { w->ChooseShape(); });
    connect(btnDeleteShape_, &QPushButton::clicked, this, [w] { w->ClearShape(); });
    connect(btnInformShape_, &QPushButton::clicked, this, [w] { w->InformShape(); });
    connect(btnProcessing_, &QToolButton::clicked, this, [w] { w->ChooseProcessing(); });
    connect(btnDeleteProcessing_, &QPushButton::clicked, this, [w] { w->ClearProcessing(); });
    connect(btnInformProcessing_, &QPushButton::clicked, this, [w] { w->InformProcessing(); });
    connect(btnInsertSortamentPropDef_, &QPushButton::clicked, this, [w] { w->AddPropDefs(); });
    connect(btnDeleteSortamentPropDef_, &QPushButton::clicked, this, [w] { w->DeletePropDefs(); });
    connect(btnInformSortamentPropDef_, &QPushButton::clicked, this, [this] { frame_.Inform(); });
    connect(actionOrderABC_, &QAction::triggered, this, [this, w] {
        // The test is repeated here although UpdateControls already disables the action. After the
        // sort, as after the moves below, the controls are updated because what can be moved
        // depends on where the focused size now stands.
        if (frame_.CanSortAlphabetically()) frame_.SortDefinedSizesAlphabetically();
        w->UpdateControls();
        wizard_.Refresh(true);
    });
    connect(actionCtrlUp_, &QAction::triggered, this, [this, w] {
        frame_.MoveDefinedSizeUp();
        w->UpdateControls();
        wizard_.Refresh(true);
    });
    connect(actionCtrlDown_, &QAction::triggered, this, [this, w] {
        frame_.MoveDefinedSizeDown();
        w->UpdateControls();
        wizard_.Refresh(true);
    });
    // The frame reports its own changes this way, so the size buttons follow them without the
    // logic object watching the grid.
    frame_.OnChanged = [w] { w->UpdateControls(); };
    connect(actionInsertMaterial_, &QAction::triggered, this, [w] { w->AddMaterials(); });
    connect(actionDeleteMaterial_, &QAction::triggered, this, [w] { w->DeleteMaterials(); });
    connect(actionInformMaterial_, &QAction::triggered, this, [w] { w->InformMaterial(); });
    // The cells' buttons: a double click (or Enter) on the document or typo-size cell. Qt reports a double click as an
    // activation too, so only the activation runs the command.
    auto cellButton = [w](const QModelIndex& index) {
        if (!index.isValid()) return;
        om::Object* link = w->Materials().ObjectAt(index.row());
        // The cell's column selects the command. The document and typo-size cells work on the link
        // of the activated row; another column goes to InformMaterial, which reads the view's
        // current cell.
        if (index.column() == smcGostTU) w->EditLinkDocument(link);
        else if (index.column() == smcAllowedTSV) w->EditLinkTypoSizes(link);
        else w->InformMaterial();
    };
    connect(tvSortamentMaterial_, &QTableView::activated, this, cellButton);
}

// ---- the wizard ----

TSortamentWizard::TSortamentWizard(TfrmSortamentWizard& host, om::Object* group, TCatalogSpace& space)
    : TAbsTreeLeafWizard(host.Wizard(), host.PartOfLabel(), host.NameEdit(), group, QStringLiteral("Sortament"), false,
                         QStringLiteral("Sortament"), quint8(wpSummary | wpProperties | wpDescription | wpNameCombo),
                         QStringLiteral("TfrmSortamentWizard"), space),
      host_(host),
      materials_(std::make_unique<TExpressionListModel>(space, QStringLiteral("sortamentMaterial->orderby(material.name)"))) {
    // The column order has to match the smc constants, since widths, hiding and the cell commands
    // address columns by them. The third column has no expression: its text is computed from the
    // link by AllowedTypoSizesText.
    materials_->SetColumns(
        {TListColumnDef{Tr(rsSwMaterial), QStringLiteral("material.displayValue"), {}, {}, {}},
         TListColumnDef{Tr(rsSwGostTU), QStringLiteral("gost_TU.displayValue"), {}, {}, {}},
         TListColumnDef{Tr(rsSwTypoSizes), QString(), [](om::Object* link) { return AllowedTypoSizesText(link); }, {}, {}}});
}

// The view belongs to the host and the model to this object, so the view has to let go before the
// model is destroyed.
TSortamentWizard::~TSortamentWizard() { host_.MaterialsView()->setModel(nullptr); }

// Has to run before Execute. Once the base class has delivered the object, it records the starting
// state that later steps compare with: the shape for Apply, the hash of the defined sizes for
// ExecuteSortamentWizard and the cleared flag for edited typo-sizes. The size frame gets its
// sortament here as well.
om::Object* TSortamentWizard::Setup(om::Object* object) {
    om::Object* sortament = TAbsTreeLeafWizard::Setup(object);
    shapeAtCreate_ = LinkOf(sortament, u"shape");
    host_.PropDefFrame().SetSortament(sortament);
    if (sortament) space_.ListOf(sortament, u"sortamentMaterial");
    propDefCheckSum_ = sortament ? GetObjectListHash(LivingOf(space_.ListOf(sortament, u"sortamentPropDef"))) : 0;
    allowedChanged_ = false;
    QTableView* view = host_.MaterialsView();
    // Giving the view a model creates a new selection model, so the connections below have to come
    // after this line. The list has no root yet; StepChanged sets it on the first visit to the
    // materials step, or AddChosenMaterials does so earlier.
    view->setModel(materials_.get());
    view->setColumnWidth(smcMaterial, 130);
    view->setColumnWidth(smcGostTU, 120);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view, [this] { UpdateControls(); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this] { UpdateControls(); });
    return sortament;
}

// Fits the pages to the mode. In view mode the choosing and clearing buttons disappear, while the
// details buttons stay and are enabled by UpdateControls according to what is linked.
void TSortamentWizard::SetupStep() {
    Show();
    const bool inform = Mode() == wmInform;
    host_.DocumentButton()->setVisible(!inform);
    host_.ShapeButton()->setVisible(!inform);
    host_.ProcessingButton()->setVisible(!inform);
    host_.DeleteShapeButton()->setVisible(!inform);
    host_.DeleteProcessingButton()->setVisible(!inform);
    // This is the shape CanChangeShape asks about. It is taken again at each setup, unlike
    // shapeAtCreate_, which Setup records once and Apply uses at the end.
    setupShape_ = LinkOf(Sortament(), u"shape");
    if (inform)
        for (QLineEdit* edit : {host_.DocumentEdit(), host_.ShapeEdit(), host_.ProcessingEdit()})
            edit->setBackgroundRole(QPalette::Window);
    TSortamentPropDefFrameLogic& frame = host_.PropDefFrame();
    frame.SetEditable(!inform);
    // The numbering of the defined sizes is put in order only where they can be edited; viewing
    // leaves it as it is.
    if (!inform) frame.RenumberDefinedSizes();
    if (frame.List().Count() > 0) frame.FocusRow(0);
    host_.PropDefSizesBar()->setVisible(!inform);
    // A new sortament gets its typo-sizes in the window that opens after the wizard has closed, so
    // during an insert there is nothing yet to limit and the column is hidden.
    host_.MaterialsView()->setColumnHidden(smcAllowedTSV, Mode() == wmInsert);
    RefreshFields();
}

void TSortamentWizard::Show() {
    TAbsTreeLeafWizard::Show();
    RefreshFields();
}

// The read-only fields are copies of the model's links and are never read back. Code that changes
// a link calls this afterwards; it ends with UpdateControls, so the buttons follow the new links
// too.
void TSortamentWizard::RefreshFields() {
    om::Object* sortament = Sortament();
    host_.DocumentEdit()->setText(TextOf(LinkOf(sortament, u"gost_SORT"), u"displayValue"));
    host_.ShapeEdit()->setText(TextOf(LinkOf(sortament, u"shape"), u"name"));
    host_.ProcessingEdit()->setText(TextOf(LinkOf(sortament, u"processing"), u"name"));
    UpdateControls();
}

// A Confirm callback, when set, answers in place of the dialogs, and the warning flag then has no
// effect. Without it the flag picks the kind of message box.
bool TSortamentWizard::Ask(const QString& question, bool warning) {
    if (Confirm) return Confirm(question);
    return warning ? AskWarning(question) : AskYesNo(question);
}

// A duplicate has the same document, the same processing or none on both sides, and the same name
// regardless of case. Shape and group are not compared, so "Круг" and "круг" under one document,
// both without processing, collide even in different groups. Without a name or a document there is
// nothing to compare and the answer is false.
bool TSortamentWizard::FindDuplicateSortament() {
    om::Object* sortament = Sortament();
    const QString name = GetName();
    if (!sortament || name.isEmpty()) return false;
    om::Object* document = LinkOf(sortament, u"gost_SORT");
    if (!document) return false;
    om::Object* processing = LinkOf(sortament, u"processing");
    om::Object* found = nullptr;
    {
        TCursorScope cursor;
        // The processing is bound as a variable, while its absence has to be written into the
        // expression as nil. The query narrows the document's sortaments by processing only; the
        // name is compared in the loop, where this sortament itself and deleted ones are passed
        // over.
        const std::vector<om::Object*> candidates =
            processing ? space_.EvaluateList(QStringLiteral("sortament->select(processing=varProcessing)"), document,
                                             {{QStringLiteral("varProcessing"), TCatalogSpace::ValueOf(processing)}})
                       : space_.EvaluateList(QStringLiteral("sortament->select(processing=nil)"), document);
        for (om::Object* candidate : candidates)
            if (candidate != sortament && IsLiving(candidate) &&
                TextOf(candidate, u"name").compare(name, Qt::CaseInsensitive) == 0) {
                found = candidate;
                break;
            }
    }
    if (!found) return false;
    const QString question =
        WizardFormat(Tr(rsSwExists), {TextOf(found, u"name"), TextOf(LinkOf(found, u"gost_SORT"), u"displayValue"),
                                      TextOf(LinkOf(found, u"processing"), u"name"),
                                      TextOf(LinkOf(found, u"partOf"), u"name")});
    // The answer only decides whether the found sortament is shown. The function returns true
    // either way, so a duplicate blocks the wizard even when the user declines to look at it.
    if (Ask(question, true)) InformObjectByClass(found);
    return true;
}

bool TSortamentWizard::StepComplete() {
    om::Object* sortament = Sortament();
    if (!sortament) return false;
    const bool name = !GetName().isEmpty();
    const bool document = LinkOf(sortament, u"gost_SORT") != nullptr;
    const bool links = !LivingOf(space_.ListOf(sortament, u"sortamentMaterial")).empty();
    // An insert is checked page by page, the other modes as a whole, which -1 stands for. On page
    // 2 of an insert nothing is required and the step is complete; an update without a living
    // material link is incomplete whichever page is open.
    const int step = Mode() == wmInsert ? wizard_.Steps.CurrentIndex() : -1;
    // The button says what it waits for: the first thing this step still lacks, in the order of the page.
    const TResourceString* missing = nullptr;
    if ((step == -1 || step == 0) && !name) missing = &rsSwWaitName;
    else if ((step == -1 || step == 0) && !document) missing = &rsSwWaitDocument;
    else if ((step == -1 || step == 3) && !links) missing = &rsSwWaitMaterial;
    if (missing) wizard_.WaitingFor = Tr(*missing);
    return !missing;
}

// The document is needed on each step, the material links only when leaving step 3. The name is
// not tested here: FindDuplicateSortament finds nothing for an empty one, and it is StepComplete
// that waits for it.
bool TSortamentWizard::CanGoOn() {
    om::Object* sortament = Sortament();
    if (!sortament || !LinkOf(sortament, u"gost_SORT")) return false;
    if (FindDuplicateSortament()) return false;
    if (wizard_.Steps.CurrentIndex() == 3 && LivingOf(space_.ListOf(sortament, u"sortamentMaterial")).empty())
        return false;
    return true;
}

// Repeats the checks for the whole object whatever page is open, since the steps can be changed
// after they were passed. On refusal the wizard goes back to the first page, also when it is a
// material that is lacking.
bool TSortamentWizard::AllowApply() {
    om::Object* sortament = Sortament();
    const bool allowed = sortament && !FindDuplicateSortament() && LinkOf(sortament, u"gost_SORT") &&
                         !LivingOf(space_.ListOf(sortament, u"sortamentMaterial")).empty();
    if (!allowed) wizard_.Steps.SetCurrentIndex(0);
    return allowed;
}

void TSortamentWizard::Apply() {
    TAbsTreeLeafWizard::Apply();
    om::Object* sortament = Sortament();
    // Only an update that leaves the sortament with another shape than it had at Setup goes on. A
    // change from one shape to another and back removes nothing, and a sortament that had no shape
    // at the start has no former one to clear up after.
    if (Mode() != wmUpdate || !sortament || !shapeAtCreate_ || LinkOf(sortament, u"shape") == shapeAtCreate_) return;
    // The codes that coded the instances by the former shape go. A failure to read them goes to the error handler and
    // keeps the wizard open: the instances must not keep codes of the former shape.
    const std::vector<om::Object*> codes = space_.EvaluateList(
        QStringLiteral("sortamentEx.codificationObject.codificationObjectCode->"
                       "select(codificationCode.inTable.subObject=varOldShape)"),
        sortament, {{QStringLiteral("varOldShape"), TCatalogSpace::ValueOf(shapeAtCreate_)}});
    // The codes go from last to first, and the living test passes over one that is already deleted
    // by the time its turn comes.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (IsLiving(*it)) (*it)->deleteObject();
}

// Decides whether the shape may be replaced or cleared, asking only when instances of this
// sortament depend on it. The question concerns the shape recorded at SetupStep: if there was
// none, if it has been deleted, or if the sortament has already moved to another, the change is
// free.
bool TSortamentWizard::CanChangeShape() {
    om::Object* sortament = Sortament();
    om::Object* old = setupShape_;
    if (!sortament || !old || old->isDeleted()) return true;
    if (LinkOf(sortament, u"shape") != old) return true;
    // A failed check goes to the error handler and leaves the shape as it is.
    const std::vector<om::Object*> depended = space_.EvaluateList(QStringLiteral("dependedObjects"), old);
    const std::vector<om::Object*> patterns = space_.EvaluateList(QStringLiteral("memberOfDesignationPattern"), old);
    if (depended.empty() && patterns.empty()) return true;
    // The first list collects instances that depend on the shape, directly or through a
    // designation pattern owned by a TU document. The second collects the instances of this
    // sortament. The intersection leaves the common ones in the second: with 5, 7, 9 and 7, 9, 12
    // it keeps 7 and 9.
    TObjectIdList shapeIds, own;
    {
        TCursorScope cursor;
        for (om::Object* o : depended)
            if (IsKindOf(o, u"SortamentEx") && IsLiving(o)) shapeIds.push_back(ObjectIdOf(o));
        for (om::Object* pattern : patterns) {
            om::Object* owner = LinkOf(pattern, u"owner");
            if (IsKindOf(owner, u"GOST_TU")) InstanceIdsOf(space_, owner, QStringLiteral("GOST_TU"), shapeIds);
        }
        InstanceIdsOf(space_, sortament, QStringLiteral("Sortament"), own);
        // With no dependent instances the overlap is empty by definition, so the list is cleared
        // and the user is not asked.
        if (shapeIds.empty()) own.clear();
        else IntersectIdLists(shapeIds, own);
    }
    if (own.empty()) return true;
    // Removing repeats with unique works only on neighbours, hence the sort first: 9, 7, 9 becomes
    // 7, 9, 9 and then 7, 9. The confirmation is thus given each instance once.
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    return ConfirmShapeChange(space_, sortament, old, own);
}

void TSortamentWizard::ChooseDocument() {
    om::Object* sortament = Sortament();
    if (!sortament || Mode() == wmInform) return;
    // A cancelled selection returns null and the present document stays. The same holds for the
    // shape and processing dialogs, so an existing link is removed only by the clear commands.
    if (om::Object* chosen =
            SelectDocument(space_, LinkOf(sortament, u"gost_SORT"), QStringLiteral("GOST_SORT"), Tr(rsSwChooseDocument)))
        sortament->set(u"gost_SORT", chosen);
    wizard_.Refresh(true);
    RefreshFields();
}

void TSortamentWizard::InformDocument() {
    if (om::Object* document = LinkOf(Sortament(), u"gost_SORT")) InformObjectByClass(document);
}

void TSortamentWizard::ChooseShape() {
    om::Object* sortament = Sortament();
    // The test for dependent instances stands last, so a question never appears in view mode, and
    // it comes before the dialog, so a refused change does not make the user choose in vain.
    if (!sortament || Mode() == wmInform || !CanChangeShape()) return;
    if (om::Object* chosen = SelectShape(space_, LinkOf(sortament, u"shape"))) sortament->set(u"shape", chosen);
    wizard_.Refresh(true);
    RefreshFields();
}

void TSortamentWizard::ClearShape() {
    om::Object* sortament = Sortament();
    if (!sortament || Mode() == wmInform || !CanChangeShape()) return;
    // The cast makes the argument an object pointer instead of a bare nullptr, which has a type of
    // its own, so that set clears the link.
    sortament->set(u"shape", static_cast<om::Object*>(nullptr));
    wizard_.Refresh(true);
    RefreshFields();
}

void TSortamentWizard::InformShape() {
    if (om::Object* shape = LinkOf(Sortament(), u"shape")) InformObjectByClass(shape);
}

// Unlike the shape, the processing is changed without looking for dependent instances. It does
// belong to the duplicate test, which sees the new value at the next step or on applying.
void TSortamentWizard::ChooseProcessing() {
    om::Object* sortament = Sortament();
    if (!sortament || Mode() == wmInform) return;
    if (om::Object* chosen = SelectProcessing(space_, LinkOf(sortament, u"processing")))
        sortament->set(u"processing", chosen);
    wizard_.Refresh(true);
    RefreshFields();
}

void TSortamentWizard::ClearProcessing() {
    om::Object* sortament = Sortament();
    if (!sortament || Mode() == wmInform) return;
    sortament->set(u"processing", static_cast<om::Object*>(nullptr));
    wizard_.Refresh(true);
    RefreshFields();
}

void TSortamentWizard::InformProcessing() {
    if (om::Object* processing = LinkOf(Sortament(), u"processing")) InformObjectByClass(processing);
}

void TSortamentWizard::AddPropDefs() {
    TSortamentPropDefFrameLogic& frame = host_.PropDefFrame();
    if (!frame.Editable()) return;
    om::Object* focused = frame.FocusedDefinedSize();
    // The selection starts at the group of the focused size's definition, which helps when related
    // sizes are added one after another. With nothing focused it gets no group.
    frame.AddPropDefs(focused ? LinkOf(LinkOf(focused, u"propDef"), u"partOf") : nullptr);
    // The button press took the focus, so it is returned to the grid and the keyboard goes on
    // working there. DeletePropDefs does the same.
    host_.PropDefFrameWidget()->Grid()->setFocus();
    UpdateControls();
    wizard_.Refresh(true);
}

void TSortamentWizard::DeletePropDefs() {
    TSortamentPropDefFrameLogic& frame = host_.PropDefFrame();
    if (!frame.CanDelete()) return;
    frame.DeleteSelectedDefinedSizes();
    host_.PropDefFrameWidget()->Grid()->setFocus();
    UpdateControls();
    wizard_.Refresh(true);
}

void TSortamentWizard::StepChanged() {
    // The summary is built anew on each entry, because the user may have gone back and altered
    // earlier pages since the last time.
    if (GetCurrentPageKey() == pkSummary) RebuildSummary();
    if (wizard_.Steps.CurrentIndex() == 3) {
        // The list gets its root on the first visit to the materials page and not before, so
        // opening the wizard does not wait for it. The flag keeps later visits from setting it
        // again.
        if (!materialsShown_) {
            materialsShown_ = true;
            TCursorScope cursor;
            materials_->SetRoot(Sortament());
        }
        // A row is focused so that the commands for a link have something to work on. A link that
        // is already focused keeps its place.
        if (!FocusedLink() && materials_->Count() > 0) FocusLink(materials_->ObjectAt(0));
    }
    UpdateControls();
}

// Gives null both when no cell is current and when the current row's object has been deleted, so
// callers need only the null test before they use the link.
om::Object* TSortamentWizard::FocusedLink() const {
    const QModelIndex current = host_.MaterialsView()->currentIndex();
    om::Object* link = current.isValid() ? materials_->ObjectAt(current.row()) : nullptr;
    return IsLiving(link) ? link : nullptr;
}

std::vector<om::Object*> TSortamentWizard::SelectedLinks() const {
    std::vector<int> rows;
    for (const QModelIndex& index : host_.MaterialsView()->selectionModel()->selectedRows()) rows.push_back(index.row());
    // Qt does not promise an order for the selected rows; sorting puts the links in the order of
    // the grid. Rows picked as 4 and then 1 are handled as 1 and 4.
    std::sort(rows.begin(), rows.end());
    std::vector<om::Object*> links;
    for (int row : rows)
        if (om::Object* link = materials_->ObjectAt(row); IsLiving(link)) links.push_back(link);
    // If the selection holds no living link, the focused one stands in for it, so a command works
    // with the focus alone.
    if (links.empty())
        if (om::Object* focused = FocusedLink()) links.push_back(focused);
    return links;
}

// Clears the former selection and marks the whole row. A command that follows therefore acts on
// this link only. A link that is not in the list leaves focus and selection as they are.
void TSortamentWizard::FocusLink(om::Object* link) {
    const int row = materials_->IndexOf(link);
    if (row < 0) return;
    host_.MaterialsView()->selectionModel()->setCurrentIndex(
        materials_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TSortamentWizard::AddMaterials() {
    om::Object* sortament = Sortament();
    if (!sortament || Mode() == wmInform) return;
    // The callback, when set, takes the place of the selection dialog and supplies the materials
    // and the document. Both ways end in AddChosenMaterials, so the rules for linking are the
    // same.
    if (ChooseMaterials) {
        std::vector<om::Object*> chosen;
        om::Object* document = nullptr;
        ChooseMaterials(chosen, document);
        AddChosenMaterials(chosen, document);
        return;
    }
    TMaterialSelectSettings settings;
    // The dialog hands its result over through this callback, which is why the return value of
    // SelectMaterials is not used. The focused link's material and document serve as the starting
    // choice.
    InitMaterialSelectSettings(settings, [this](TMaterialSelectSettings& s) { AddChosenMaterials(s.Materials, s.Document); });
    settings.ShowNewObjects = true;
    settings.ShowDocument = true;
    settings.HelpContext = 40;
    if (om::Object* focused = FocusedLink()) {
        settings.Current = LinkOf(focused, u"material");
        settings.Document = LinkOf(focused, u"gost_TU");
    }
    SelectMaterials(space_, settings);
}

void TSortamentWizard::AddChosenMaterials(const std::vector<om::Object*>& chosen, om::Object* document) {
    om::Object* sortament = Sortament();
    if (!sortament) return;
    om::Object* last = nullptr;
    for (om::Object* material : chosen) {
        if (!IsLiving(material)) continue;
        // The list is read again for each material, so one that occurs twice in the choice is
        // linked once. A material that was already linked is skipped and its link keeps the
        // document it had.
        const std::vector<om::Object*> linked = space_.ListOf(sortament, u"material");
        if (std::find(linked.begin(), linked.end(), material) != linked.end()) continue;
        // Adding to the material list is what brings about the link object; the loop that follows
        // finds it in sortamentMaterial by its material and gives it the document, which may be
        // null.
        sortament->list(u"material").add(material);
        for (om::Object* link : space_.ListOf(sortament, u"sortamentMaterial"))
            if (IsLiving(link) && LinkOf(link, u"material") == material) {
                link->set(u"gost_TU", document);
                last = link;
            }
    }
    // Nothing new was linked, so the list, the focus and the wizard stay untouched.
    if (!last) return;
    materialsShown_ = true;
    // If the materials page has not been visited yet, the list has no root and could not show or
    // focus the new link. The flag set above keeps StepChanged from setting the root a second
    // time.
    if (!materials_->Root()) materials_->SetRoot(sortament);
    materials_->Refresh();
    FocusLink(last);
    wizard_.Refresh(true);
    UpdateControls();
}

void TSortamentWizard::DeleteMaterials() {
    // A focused living link is required even when other rows are selected, matching the condition
    // under which UpdateControls enables the action.
    if (Mode() == wmInform || !FocusedLink()) return;
    const std::vector<om::Object*> links = SelectedLinks();
    if (links.empty()) return;
    const QString question =
        links.size() == 1
            ? WizardFormat(Tr(rsSwDeleteLink), {TextOf(LinkOf(links.front(), u"material"), u"displayValue"),
                                               TextOf(LinkOf(links.front(), u"gost_TU"), u"displayValue")})
            : WizardFormat(Tr(rsSwDeleteLinks), {QString::number(links.size())});
    // This one question covers the whole selection. A link that has instances brings a second one
    // of its own in the loop, and refusing that keeps only this link: of three links with the
    // middle one refused, the first and third still go.
    if (!Ask(question, false)) return;
    {
        TCursorScope cursor;
        for (om::Object* link : links) {
            if (!IsLiving(link)) continue;
            const std::vector<om::Object*> instances = LivingOf(space_.ListOf(link, u"sortamentEx"));
            if (!instances.empty()) {
                if (!ConfirmDeleteSortamentMaterial(space_, link)) continue;
                // The link goes too, and the update skips deleted objects: its material and sortament are queued.
                for (const char16_t* end : {u"material", u"sortament"})
                    if (om::Object* kept = LinkOf(link, end)) QueueFollowUp(QStringLiteral("applicability"), *kept);
                // The instances are deleted before the link they hang on. The second confirmation
                // has already been given at this point, so none of them goes without the user's
                // consent.
                for (auto it = instances.rbegin(); it != instances.rend(); ++it)
                    if (IsLiving(*it)) (*it)->deleteObject();
            }
            if (IsLiving(link)) link->deleteObject();
        }
    }
    materials_->Refresh();
    wizard_.Refresh(true);
    UpdateControls();
}

void TSortamentWizard::InformMaterial() {
    om::Object* link = FocusedLink();
    if (!link) return;
    // The current cell's column decides what is shown: the link's document, its typo-sizes, or the
    // material for the remaining column.
    const int column = host_.MaterialsView()->currentIndex().column();
    if (column == smcGostTU) {
        if (om::Object* document = LinkOf(link, u"gost_TU")) InformObjectByClass(document);
    } else if (column == smcAllowedTSV) {
        // Mode 2 is passed here in each mode of the wizard; changing the typo-sizes goes through
        // EditLinkTypoSizes, which passes 1 outside view mode.
        EditAllowedTypoSizes(space_, link, 2);
    } else if (om::Object* material = LinkOf(link, u"material")) {
        InformObjectByClass(material);
    }
}

void TSortamentWizard::EditLinkDocument(om::Object* link) {
    if (!IsLiving(link)) return;
    if (Mode() == wmInform) {
        if (om::Object* document = LinkOf(link, u"gost_TU")) InformObjectByClass(document);
        return;
    }
    om::Object* current = LinkOf(link, u"gost_TU");
    om::Object* chosen = SelectDocument(space_, current, QStringLiteral("GOST_TU"), Tr(rsSwChooseDocument));
    // Cancelling or picking the same document ends here, before the instances are looked at, so
    // they are not lost for a choice that changes nothing.
    if (!chosen || chosen == current) return;
    const std::vector<om::Object*> instances = LivingOf(space_.ListOf(link, u"sortamentEx"));
    if (!instances.empty()) {
        if (!ConfirmDeleteSortamentMaterial(space_, link)) return;
        // Only the link is queued, because it outlives the change of document. DeleteMaterials has
        // to queue the material and the sortament instead, as there the link itself goes.
        QueueFollowUp(QStringLiteral("applicability"), *link);
        for (auto it = instances.rbegin(); it != instances.rend(); ++it)
            if (IsLiving(*it)) (*it)->deleteObject();
    }
    link->set(u"gost_TU", chosen);
    // The row shows the document's text, so the list is refreshed first and the link is then found
    // again at whatever row it now has.
    materials_->Refresh();
    FocusLink(link);
    wizard_.Refresh(true);
}

void TSortamentWizard::EditLinkTypoSizes(om::Object* link) {
    if (!IsLiving(link)) return;
    if (Mode() == wmInform) {
        EditAllowedTypoSizes(space_, link, 2);
    } else {
        const std::int64_t before = AllowedTypoSizesChecksum(space_, link);
        EditAllowedTypoSizes(space_, link, 1);
        allowedChanged_ = AllowedTypoSizesChecksum(space_, link) != before;
    }
    materials_->Refresh();
    FocusLink(link);
    wizard_.Refresh(true);
}

// Fills the page from the object's present state. Without a summary page or a sortament it does
// nothing, and clearing first keeps sections from piling up over repeated visits.
void TSortamentWizard::RebuildSummary() {
    TframeSummaryPage* page = GetSummaryPage();
    om::Object* sortament = Sortament();
    if (!page || !sortament) return;
    page->Clear();
    TSummarySection* main = page->Sections().AddSection(Tr(rsSwMainParams));
    main->Add(Tr(rsSwName), GetName());
    main->Add(Tr(rsSwDocumentShort), TextOf(LinkOf(sortament, u"gost_SORT"), u"displayValue"));
    main->Add(QStringLiteral("Форма"), TextOf(LinkOf(sortament, u"shape"), u"displayValue"));
    main->Add(QStringLiteral("Обработка"), TextOf(LinkOf(sortament, u"processing"), u"displayValue"));
    TSummarySection* sizes = page->Sections().AddSection(QStringLiteral("Определяемые размеры"));
    // The sizes are listed in the order the user gave them on the sizes page, by name only; the
    // value column stays empty.
    for (om::Object* link : OrderedDefinedSizes(space_, sortament))
        sizes->Add(TextOf(LinkOf(link, u"propDef"), u"name"), QString());
    TSummarySection* materials = page->Sections().AddSection(QStringLiteral("Изготавливается из"));
    std::vector<om::Object*> links = LivingOf(space_.ListOf(sortament, u"sortamentMaterial"));
    // The links are ordered by the material's display text, whereas the grid orders them by name,
    // so the two lists can differ. QString compares code units here: capitals come before small
    // letters and Latin before Cyrillic. Equal texts keep their former order.
    std::stable_sort(links.begin(), links.end(), [](om::Object* a, om::Object* b) {
        return TextOf(LinkOf(a, u"material"), u"displayValue") < TextOf(LinkOf(b, u"material"), u"displayValue");
    });
    for (om::Object* link : links)
        materials->Add(TextOf(LinkOf(link, u"material"), u"displayValue"),
                       TextOf(LinkOf(link, u"gost_TU"), u"displayValue"));
    AddPropertiesSummary();
    page->Refresh();
}

QString TSortamentWizard::StatusText() const {
    QString text = GetStatusBarText();
    // Both parts are passed to a single arg call, which fills the two places in one pass. A
    // percent sign with a digit inside a name is therefore not taken for a place to fill.
    if (om::Object* document = LinkOf(Sortament(), u"gost_SORT"))
        text = QStringLiteral("%1 %2").arg(text, TextOf(document, u"displayValue"));
    return text;
}

// Extends the base class's checksum with what this wizard can change. A link that is not set adds
// nothing, so clearing the shape alters the stream just as choosing another one does.
void TSortamentWizard::GetCheckSum() {
    TAbsTreeLeafWizard::GetCheckSum();
    om::Object* sortament = Sortament();
    if (!sortament) return;
    for (const char16_t* member : {u"gost_SORT", u"shape", u"processing"})
        if (om::Object* linked = LinkOf(sortament, member)) AddToCheckSum(linked);
    TDataStream& stream = wizard_.CheckSumStream;
    // Deleted entries are left out before hashing, so removing a link or a defined size changes
    // the sum even while the deleted object is still in the list.
    stream.WriteInt64(GetObjectListHash(LivingOf(space_.ListOf(sortament, u"sortamentMaterial"))));
    stream.WriteInt64(GetObjectListHash(LivingOf(space_.ListOf(sortament, u"sortamentPropDef"))));
    stream.WriteBoolean(allowedChanged_);
}

// Derives the state of the buttons and actions from the model, the focus and the mode. It changes
// no data, so it can be called after whatever change; the fields, the selection signals and the
// size frame all lead here.
void TSortamentWizard::UpdateControls() {
    om::Object* sortament = Sortament();
    const bool inform = Mode() == wmInform;
    const bool shape = LinkOf(sortament, u"shape") != nullptr;
    const bool processing = LinkOf(sortament, u"processing") != nullptr;
    host_.InformDocumentButton()->setEnabled(LinkOf(sortament, u"gost_SORT") != nullptr);
    host_.InformShapeButton()->setEnabled(shape);
    host_.InformProcessingButton()->setEnabled(processing);
    host_.DeleteShapeButton()->setEnabled(shape && !inform);
    host_.DeleteProcessingButton()->setEnabled(processing && !inform);
    const bool focusedLink = FocusedLink() != nullptr;
    // The actions carry the enabled state, while visibility is set on the insert and delete
    // buttons as well, a few lines below. The details action stays visible in view mode and needs
    // only a focused link.
    host_.ActionInsertSortamentMaterial()->setVisible(!inform);
    host_.ActionDeleteSortamentMaterial()->setVisible(!inform);
    host_.ActionInsertSortamentMaterial()->setEnabled(!inform);
    host_.ActionDeleteSortamentMaterial()->setEnabled(focusedLink && !inform);
    host_.ActionInformSortamentMaterial()->setEnabled(focusedLink);
    host_.InsertMaterialButton()->setVisible(!inform);
    host_.DeleteMaterialButton()->setVisible(!inform);
    TSortamentPropDefFrameLogic& frame = host_.PropDefFrame();
    // Whether sizes can be edited is asked of the frame, where SetupStep stored it, and not worked
    // out from the mode again.
    const bool editable = frame.Editable();
    host_.InsertPropDefButton()->setVisible(editable);
    host_.DeletePropDefButton()->setVisible(editable);
    host_.InsertPropDefButton()->setEnabled(editable);
    host_.DeletePropDefButton()->setEnabled(frame.CanDelete());
    host_.InformPropDefButton()->setEnabled(frame.CanInform());
    host_.ActionOrderABC()->setEnabled(editable && frame.CanSortAlphabetically());
    host_.ActionCtrlUp()->setEnabled(editable && frame.CanMoveUp());
    host_.ActionCtrlDown()->setEnabled(editable && frame.CanMoveDown());
}

// Returns the sortament, or null when the wizard ends without a result. An existing sortament
// supplies its own group if the caller gives none.
om::Object* ExecuteSortamentWizard(TCatalogSpace& space, int editMode, om::Object* sortament, om::Object* group) {
    if (!group && sortament) group = LinkOf(sortament, u"partOf");
    // These values are needed after the block, when the host and the logic object no longer exist.
    // The block ends before the typo-size window opens, so the wizard's window is gone by then.
    om::Object* result = nullptr;
    std::int64_t before = 0;
    TlxWizardMode mode = wmInform;
    {
        TfrmSortamentWizard host(space, editMode);
        // The logic object takes its widgets from the host in its constructor, so the host has to
        // be complete first. From here on the host owns it.
        host.SetObjectWizard(std::make_unique<TSortamentWizard>(host, group, space));
        TSortamentWizard& wizard = *host.ObjectWizard();
        wizard.DescriptionHost = host.DescriptionHost();
        wizard.Setup(sortament);
        host.Wizard().HelpContext = 32;
        host.Wizard().Additional.SetEnabled(HasObjectReport(space));
        if (TlxWizardStep* properties = wizard.FindStep(pkProperties))
            properties->SetModeCaption(wmInsert, Tr(rsSwStepProperties));
        // The hash is computed in Setup, so it can be read only after that call, and it is kept
        // before Execute lets the user change the sizes.
        before = wizard.PropDefCheckSum();
        mode = wizard.Mode();
        result = wizard.Execute();
    }
    if (!result) return nullptr;
    // After an insert the typo-size window opens regardless of the sizes. After an update it opens
    // only when the hash of the living defined sizes differs from the one taken at the start;
    // changing just the name or the document does not bring it up.
    if (mode == wmInsert) {
        OpenSortamentTypoSizes(space, result, nullptr);
    } else if (mode == wmUpdate) {
        if (GetObjectListHash(LivingOf(space.ListOf(result, u"sortamentPropDef"))) != before)
            OpenSortamentTypoSizes(space, result, nullptr);
    }
    return result;
}

// Gives the wizard the signature that leaf wizards are registered with. The flag in it has no
// meaning for a sortament and is ignored.
om::Object* ExecuteSortamentLeafWizard(TCatalogSpace& space, int editMode, om::Object* sortament, bool,
                                       om::Object* group) {
    return ExecuteSortamentWizard(space, editMode, sortament, group);
}

}  // namespace materials
