/*
 * Creates, edits or shows one sortament instance in a stepped dialog. The host widget builds the
 * step panels and the wizard frame; the object wizard, which the host owns, holds the rules and
 * writes to the instance. The launchers near the end make the host, attach the wizard, call Setup
 * and then Execute. From there the frame's callbacks lead into the object wizard, which pushes the
 * instance back into the host's controls. Picking a property value changes the instance, then its
 * derived name, and only then the lists and the drawing.
 */
#include "materials/catalog/sortament/SortamentExWizard.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/LinkedObjectsFrames.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationPatternControl.h"
#include "materials/properties/Designations.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace materials {

namespace {

constexpr TResourceString rsSxCaption{"Добавление экземпляра сортамента"};
constexpr TResourceString rsSxStepDesignation{"Сформируйте обозначение экземпляра сортамента"};
constexpr TResourceString rsSxPageDesignation{"Обозначение"};
constexpr TResourceString rsSxStepAttributes{"Задайте код и статус экземпляра сортамента"};
constexpr TResourceString rsSxPageAttributes{"Код и статус"};
constexpr TResourceString rsSxStepDescription{"Добавьте описание экземпляра сортамента"};
constexpr TResourceString rsSxPageDescription{"Описание"};
constexpr TResourceString rsSxPageSummary{"Связанные объекты"};
constexpr TResourceString rsSxReport{"Показать отчет"};
constexpr TResourceString rsSxProperty{"Свойство"};
constexpr TResourceString rsSxValue{"Значение"};
constexpr TResourceString rsSxPattern{"Шаблон обозначения"};
constexpr TResourceString rsSxCode{"Код экземпляра сортамента"};
constexpr TResourceString rsSxDeleteCode{"Удалить"};
constexpr TResourceString rsSxDetails{"Подробнее"};
constexpr TResourceString rsSxStatus{"Статус"};
constexpr TResourceString rsSxAllowed{"Разрешен к применению"};
constexpr TResourceString rsSxLimited{"Ограниченно разрешен"};
constexpr TResourceString rsSxForbidden{"Запрещен к применению"};
// The %s is filled with the name of the instance found by IsDuplicate; a translation has to keep
// it.
constexpr TResourceString rsSxExists{
    "Экземпляр сортамента уже присутствует в справочнике.\nОбозначение: %s\nПоказать указанный объект в справочнике?"};
constexpr TResourceString rsSxMainParams{"Основные параметры"};
constexpr TResourceString rsSxDesignation{"Обозначение экземпляра сортамента"};
constexpr TResourceString rsSxCodeRow{"Код"};
constexpr TResourceString rsSxProperties{"Добавьте свойства экземпляра сортамента"};
constexpr TResourceString rsSxSuppliers{"Добавьте информацию о производителях и поставщиках экземпляра сортамента"};
// Holds every text declared above; a new one has to be added to this list as well to be registered
// with the rest.
const TResourceStringRegistration sortamentExWizardTexts{
    "SortamentExWizard",
    {&rsSxCaption, &rsSxStepDesignation, &rsSxPageDesignation, &rsSxStepAttributes, &rsSxPageAttributes,
     &rsSxStepDescription, &rsSxPageDescription, &rsSxPageSummary, &rsSxReport, &rsSxProperty, &rsSxValue,
     &rsSxPattern, &rsSxCode, &rsSxDeleteCode, &rsSxDetails, &rsSxStatus, &rsSxAllowed, &rsSxLimited, &rsSxForbidden,
     &rsSxExists, &rsSxMainParams, &rsSxDesignation, &rsSxCodeRow, &rsSxProperties, &rsSxSuppliers}};

// The per-user settings of the wizard.
constexpr char kSettingsKey[] = "\\wizards\\SortamentExWizard";
// Holds the width in pixels of the description pane, read and written by the registry callbacks
// set in the host's constructor.
constexpr char kDescriptionWidth[] = "pnPropValueDescription.Width";

// A new instance gets the summary page, which RebuildSummary fills. An opened one does without it
// and shows the host's own linked objects step instead.
constexpr quint8 kNewPages = wpSummary | wpProperties | wpDescription | wpSuppliers;
constexpr quint8 kOpenPages = wpProperties | wpDescription | wpSuppliers;

// The position of a text is the value stored in the instance's options: 0 allowed, 1 limited, 2
// forbidden. The status box writes its index straight into options and the summary indexes this
// list with it, so reordering the texts would change the meaning of stored statuses.
QStringList statusTexts() { return {Tr(rsSxAllowed), Tr(rsSxLimited), Tr(rsSxForbidden)}; }

QPushButton* wizardButton(const TResourceString& caption, QWidget* parent, const char* name) {
    auto* button = new QPushButton(Tr(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// At 96 pixels per inch the minimum is 500 by 500; any other density, say 120, gives 500 by 520.
QSize SortamentExWizardConstraints(int pixelsPerInch) { return {500, pixelsPerInch == 96 ? 500 : 520}; }

// Only insert mode has a topic per step. The host's steps 0 to 2 map to 937 to 939, so code and
// status (step 1) gives 938, and the added pages follow with 940 to 942. Everything else,
// including the host's step 3, falls back to 33.
int SortamentExWizardHelpContext(TlxWizardMode mode, int stepIndex, int pageKey) {
    if (mode != wmInsert) return 33;
    if (pageKey == pkHost && stepIndex >= 0 && stepIndex <= 2) return 937 + stepIndex;
    switch (pageKey) {
    case pkSummary: return 942;
    case pkProperties: return 940;
    case pkSuppliers: return 941;
    default: return 33;
    }
}

// ---- the host ----

TfrmSortamentExWizard::TfrmSortamentExWizard(TCatalogSpace& space, int editMode) : space_(space) {
    // Builds the controls and the steps only. No instance is known yet: the callbacks that need
    // one are attached in SetObjectWizard, and the controls get their contents in the object
    // wizard's Show.
    setObjectName(QStringLiteral("frmSortamentExWizard"));
    // Step 0: the values of the designation's properties, the focused property's description, the designation.
    pnDesignation_ = new QWidget(this);
    pnDesignation_->setObjectName(QStringLiteral("pnDesignation"));
    auto* designation = new QVBoxLayout(pnDesignation_);
    designation->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Vertical, pnDesignation_);
    auto* top = new QSplitter(Qt::Horizontal, split);
    descriptionSplit_ = top;
    tvPropValues_ = new QTableView(top);
    tvPropValues_->setObjectName(QStringLiteral("tvPropValues"));
    tvPropValues_->verticalHeader()->hide();
    tvPropValues_->horizontalHeader()->setStretchLastSection(true);
    // Cells are not edited in place: a value is chosen in the combo boxes that RebuildValueBoxes
    // lays over the second column.
    tvPropValues_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPropValues_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPropValues_->setSelectionMode(QAbstractItemView::SingleSelection);
    description_ = new QTextEdit(top);
    description_->setObjectName(QStringLiteral("DescriptionEditor"));
    description_->setReadOnly(true);
    // The order matters: the grid is pane 0 and the description pane 1, and the code that restores
    // and saves the width addresses them by these indexes.
    top->addWidget(tvPropValues_);
    top->addWidget(description_);
    top->setSizes({300, 160});
    // The description keeps its width when the window grows.
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 0);
    pages_ = new QTabWidget(split);
    pages_->setObjectName(QStringLiteral("PageControl"));
    viewer_ = new TfrmSortamentExViewer(pages_);
    viewer_->setObjectName(QStringLiteral("frmSortamentExViewer"));
    pages_->addTab(viewer_, Tr(rsSxPageDesignation));
    patternControl_ = std::make_unique<TlxDesignationPattern>();
    patternControl_->SetFieldWidth(50);
    patternControl_->SetFieldHeight(25);
    patternControl_->SetFieldMargin(4);
    // The drawing only illustrates the pattern here; a double click on it, whether on a field or
    // on empty space, just toggles the captions.
    patternControl_->Editable = false;
    patternControl_->CaptionsAlways = true;
    patternControl_->OnGetCaption = [](TlxFieldDef* field) { return GetFieldDefShortName(field->Definition()); };
    lxDP_ = new TlxDesignationPatternView(*patternControl_, pages_);
    lxDP_->setObjectName(QStringLiteral("lxDP"));
    lxDP_->OnGetHint = [](TlxFieldDef* field) { return GetFieldDefFullName(field->Definition()); };
    lxDP_->HintTimeout = 10000;
    lxDP_->OnEmptyDoubleClick = [this] { TogglePatternWidth(); };
    lxDP_->OnDoubleClick = [this](TlxFieldDef*) { TogglePatternWidth(); };
    pages_->addTab(lxDP_, Tr(rsSxPattern));
    split->addWidget(top);
    split->addWidget(pages_);
    designation->addWidget(split);

    // Step 1: code and status.
    pnAttributes_ = new QWidget(this);
    pnAttributes_->setObjectName(QStringLiteral("pnAttributes"));
    auto* grid = new QGridLayout(pnAttributes_);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(new QLabel(Tr(rsSxCode), pnAttributes_), 0, 0, 1, 3);
    edCode_ = new QLineEdit(pnAttributes_);
    edCode_->setObjectName(QStringLiteral("edCode"));
    edCode_->setMaxLength(50);
    btnDeleteCode_ = wizardButton(rsSxDeleteCode, pnAttributes_, "btnDeleteCode");
    btnInformCode_ = wizardButton(rsSxDetails, pnAttributes_, "btnInformCode");
    grid->addWidget(edCode_, 1, 0);
    grid->addWidget(btnInformCode_, 1, 1);
    grid->addWidget(btnDeleteCode_, 1, 2);
    grid->addWidget(new QLabel(Tr(rsSxStatus), pnAttributes_), 2, 0, 1, 3);
    cbStatus_ = new QComboBox(pnAttributes_);
    cbStatus_->setObjectName(QStringLiteral("cbStatus"));
    grid->addWidget(cbStatus_, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);

    // Step 2: the description (the description page docks in).
    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));

    // Step 3: the linked objects.
    pnSummary_ = new QWidget(this);
    pnSummary_->setObjectName(QStringLiteral("pnSymmary"));
    auto* summary = new QVBoxLayout(pnSummary_);
    summary->setContentsMargins(2, 2, 2, 2);
    frameSummary_ = new TframeSummary(space, pnSummary_);
    frameSummary_->setObjectName(QStringLiteral("frameSummary"));
    summary->addWidget(frameSummary_, 1);
    btnInformSummary_ = wizardButton(rsSxDetails, pnSummary_, "btnInformSummary");
    // No linked object is focused at the start; the row change handler below decides from then on.
    btnInformSummary_->setEnabled(false);
    // Enabled while the focused linked object has an information form.
    connect(btnInformSummary_, &QPushButton::clicked, frameSummary_, [this] { frameSummary_->Inform(); });
    // A Qt view has no selection model until it has a model, hence the check. The connection is
    // tied to the selection model present now, so a model set on the grid later would need it made
    // again.
    if (QItemSelectionModel* selection = frameSummary_->Grid()->selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, btnInformSummary_,
                [this] { btnInformSummary_->setEnabled(frameSummary_->Focused() && frameSummary_->CanInform()); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnInformSummary_);
    summary->addLayout(row);

    wizard_.MinWidth = 500;
    wizard_.MinHeight = 500;
    PrepareObjectWizard(wizard_, editMode, {cbStatus_, edCode_, btnDeleteCode_}, QStringLiteral("SortamentEx"),
                        Tr(rsSxReport), Tr(rsSxCaption));
    // The order of these four calls fixes the step indexes 0 to 3. AllowNext, AllowApply and
    // SortamentExWizardHelpContext rely on the numbers, so a step inserted here means changing
    // them too.
    AddObjectStep(wizard_, pnDesignation_, Tr(rsSxStepDesignation), Tr(rsSxPageDesignation));
    AddObjectStep(wizard_, pnAttributes_, Tr(rsSxStepAttributes), Tr(rsSxPageAttributes));
    AddObjectStep(wizard_, pnDescription_, Tr(rsSxStepDescription), Tr(rsSxPageDescription));
    TlxWizardStep* summaryStep = AddObjectStep(wizard_, pnSummary_, QString(), Tr(rsSxPageSummary));
    // Hidden for edit mode 0, which the launcher for new instances passes; opening an existing
    // instance shows it.
    summaryStep->SetVisible(editMode != 0);
    wizard_.HelpContext = 33;
    // The width of the description beside the field list is the user's. The step is laid out only when it shows,
    // so the width read is applied then; a step never shown keeps the width read.
    descriptionSplit_->installEventFilter(this);
    // A result of 0 means that no width is stored, and the pending one is then left alone.
    // ApplyDescriptionWidth does nothing yet if the step is not on screen; the event filter calls
    // it again later.
    wizard_.OnRegistryRead = [this](TlxCustomWizard&) {
        TCustomRegistry& registry = GetRegistryXML();
        registry.OpenKey(QString::fromLatin1(kSettingsKey));
        const int width = registry.ReadSize(QString::fromLatin1(kDescriptionWidth), 0);
        if (width > 0) descriptionWidth_ = width;
        ApplyDescriptionWidth();
    };
    wizard_.OnRegistryWrite = [this](TlxCustomWizard&) {
        // Once the step has been laid out the splitter knows the real width and the pending value
        // is spent. Before that the splitter has only its designed sizes, so the width read
        // earlier is written back. A collapsed pane gives 0, which is not stored, so the previous
        // setting survives.
        const int width = descriptionLaidOut_ ? descriptionSplit_->sizes().value(1) : descriptionWidth_;
        if (width <= 0) return;
        TCustomRegistry& registry = GetRegistryXML();
        registry.OpenKey(QString::fromLatin1(kSettingsKey));
        registry.WriteInteger(QString::fromLatin1(kDescriptionWidth), width);
        registry.Flush();
    };
}

// Applies the pending width once. While the splitter is hidden or has no width it returns early
// and keeps the value for the next call. With 460 pixels shared by the panes and 200 read, the
// sizes become 260 and 200; a width of 460 or more would leave the grid nothing and is dropped.
void TfrmSortamentExWizard::ApplyDescriptionWidth() {
    if (!descriptionSplit_->isVisible() || descriptionSplit_->width() <= 0) return;
    descriptionLaidOut_ = true;
    if (descriptionWidth_ <= 0) return;
    const QList<int> sizes = descriptionSplit_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A width the step cannot show keeps the designed one.
    if (descriptionWidth_ < total) descriptionSplit_->setSizes({total - descriptionWidth_, descriptionWidth_});
    // Marks the width as used, so that a later call cannot undo what the user has dragged since.
    descriptionWidth_ = -1;
}

// Waits for the first show or resize at which the splitter has a real width, then stops reacting
// because descriptionLaidOut_ is set. The event is passed on in every case, so the splitter still
// handles it itself.
bool TfrmSortamentExWizard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == descriptionSplit_ && !descriptionLaidOut_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        ApplyDescriptionWidth();
    return QWidget::eventFilter(watched, event);
}

TfrmSortamentExWizard::~TfrmSortamentExWizard() {
    // The grid is a child widget, which QWidget destroys after this class's own members, among
    // them the object wizard with the field list the grid shows. Detaching the list first keeps
    // the grid from referring to a model that is gone.
    if (tvPropValues_) tvPropValues_->setModel(nullptr);
    // The view goes with its parent before the control it draws: it must not hear the control any more.
    delete lxDP_;
    lxDP_ = nullptr;
}

// Draws the designation pattern of the instance afresh. An instance without a pattern leaves the
// drawing empty, since the old fields are cleared first. The changes are bracketed by BeginUpdate
// and EndUpdate, so an early return added between them would leave the update open.
void TfrmSortamentExWizard::RebuildPatternDrawing(om::Object* instance) {
    TlxDesignationPattern& drawing = *patternControl_;
    drawing.BeginUpdate();
    drawing.Clear();
    if (TDesignationPattern* pattern = DesignationPatternOf(instance)) {
        // The array position is the block number handed to AddField: 0 left, 1 top, 2 bottom, 3
        // right.
        const std::array<std::vector<TFieldDef*>, 4> blocks{LeftSequence(pattern), TopSequence(pattern),
                                                            BottomSequence(pattern), RightSequence(pattern)};
        for (int block = 0; block < 4; ++block) {
            std::vector<TFieldDef*> fields = blocks[size_t(block)];
            // Sorts each block by nativeNumb. The sort is stable, so fields with equal numbers
            // keep the order of their sequence: numbers 2, 1, 1 come out as the second, the third
            // and then the first field.
            std::stable_sort(fields.begin(), fields.end(),
                             [](TFieldDef* a, TFieldDef* b) { return a->nativeNumb() < b->nativeNumb(); });
            for (TFieldDef* field : fields) drawing.AddField(block, field);
        }
    }
    drawing.UnfocusAll();
    drawing.EndUpdate();
}

// Switches the captions on or off after scrolling back to the left edge. The pattern control is no
// widget and has no font, so it gets a function that measures text with the font of its view.
void TfrmSortamentExWizard::TogglePatternWidth() {
    lxDP_->horizontalScrollBar()->setValue(0);
    const QFontMetrics metrics(lxDP_->font());
    patternControl_->SetShowCaptions(!patternControl_->ShowCaptions(),
                                     [metrics](const QString& text) { return metrics.horizontalAdvance(text); });
}

// Gives null both for a row outside the list and for a row that has no box.
QComboBox* TfrmSortamentExWizard::ValueBox(int row) const {
    return row >= 0 && row < int(valueBoxes_.size()) ? valueBoxes_[size_t(row)] : nullptr;
}

// Makes one combo box per row that offers a choice, replacing the earlier set. It has to run after
// each change of the rows or of a stored value, because the row number and the list entries are
// fixed when a box is made.
void TfrmSortamentExWizard::RebuildValueBoxes() {
    TSortamentExWizard* w = objectWizard_.get();
    if (!w) return;
    for (QComboBox* box : valueBoxes_)
        if (box) {
            box->hide();
            // Choose gets here from the activated signal of one of these very boxes, so deleting
            // it at once would destroy the sender while its signal is still being handled.
            box->deleteLater();
        }
    // The vector stays parallel to the rows: a row without a box keeps a null entry, so that
    // ValueBox can index by row.
    valueBoxes_.assign(size_t(w->Fields().Count()), nullptr);
    for (int row = 0; row < w->Fields().Count(); ++row) {
        if (!w->RowChooses(row)) continue;
        auto* box = new QComboBox(tvPropValues_);
        box->setObjectName(QStringLiteral("cbValue%1").arg(row));
        box->setMaxVisibleItems(15);
        int current = -1;
        box->addItems(w->Choices(row, &current));
        // QComboBox emits activated only for a pick by the user, so presetting the index does not
        // run Choose.
        box->setCurrentIndex(current);
        box->setEnabled(wizard_.Mode() != wmInform);
        connect(box, &QComboBox::activated, this, [this, row](int index) {
            if (TSortamentExWizard* wizard = objectWizard_.get()) wizard->Choose(row, index);
        });
        tvPropValues_->setIndexWidget(w->Fields().index(row, 1), box);
        valueBoxes_[size_t(row)] = box;
    }
}

// Takes ownership of the wizard and connects it to the frame. Call it once per host and not with
// null: the handlers below keep the plain pointer, and a second wizard would leave the connections
// of the first pointing at a destroyed object.
void TfrmSortamentExWizard::SetObjectWizard(std::unique_ptr<TSortamentExWizard> wizard) {
    objectWizard_ = std::move(wizard);
    TSortamentExWizard* w = objectWizard_.get();
    tvPropValues_->setModel(&w->Fields());
    tvPropValues_->setColumnWidth(0, 160);
    // Connected only after setModel, because setting a model gives the view a new selection model.
    connect(tvPropValues_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [w](const QModelIndex& current) { w->FocusField(w->Fields().ObjectAt(current.row())); });
    connect(cbStatus_, &QComboBox::activated, this, [w](int index) { w->SetStatus(index); });
    // Fills the status list only; the entry is selected in Show, which also fills the list if it
    // is still empty.
    wizard_.OnSetup = [this, w](TlxCustomWizard&) {
        w->UpdateCodeButtons();
        const QSignalBlocker block(cbStatus_);
        cbStatus_->clear();
        cbStatus_->addItems(statusTexts());
    };
    // The boxes come after Show because Show gives the field list its root, and without rows there
    // is nothing to place them on.
    wizard_.OnShow = [this, w](TlxCustomWizard&) {
        w->Show();
        RebuildValueBoxes();
    };
    // The answer in value tells the frame whether to go on; Apply runs only if AllowApply agreed.
    wizard_.OnApply = [w](TlxCustomWizard&, QVariant& value) {
        value = w->AllowApply();
        if (value.toBool()) w->Apply();
    };
    wizard_.OnCanNext = [w](TlxCustomWizard&, QVariant& value) { value = w->AllowNext(); };
    wizard_.OnGetCheckSum = [w](TlxCustomWizard&) { w->GetCheckSum(); };
    // Runs on every step change: the summary rebuilds itself only when its page is the current
    // one. On the suppliers page the first supplier gets the focus if none has it and the list is
    // not empty.
    wizard_.OnStepChange = [w](TlxCustomWizard&) {
        w->RebuildSummary();
        if (w->GetCurrentPageKey() == pkSuppliers)
            if (TfrmCommonWizardPages* suppliers = w->GetSuppliersPage();
                suppliers && !suppliers->GetFocusedSupplier() && suppliers->SupplierList().Count() > 0)
                suppliers->FocusSupplier(suppliers->SupplierList().ObjectAt(0));
    };
    wizard_.OnGetHelpContext = [w](TlxCustomWizard& wizard, QVariant& value) {
        value = SortamentExWizardHelpContext(wizard.Mode(), wizard.Steps.CurrentIndex(), w->GetCurrentPageKey());
    };
    wizard_.OnAdditionalClick = [w](TlxCustomWizard&) {
        ShowObjectReport(w->Space(), w->Instance());
    };
    // Takes the density of the screen the host is on, replacing the fixed minimum set in the
    // constructor.
    wizard_.OnGetConstraints = [this](TlxCustomWizard& wizard) {
        const QSize size = SortamentExWizardConstraints(logicalDpiY());
        wizard.MinWidth = size.width();
        wizard.MinHeight = size.height();
    };
    wizard_.OnGetStatusBar = [w](TlxCustomWizard&, QVariant& value) {
        value = TextOf(w->Instance(), u"displayName") + QStringLiteral(": ") + TextOf(w->Instance(), u"name");
    };
}

// ---- the wizard ----

TSortamentExWizard::TSortamentExWizard(TfrmSortamentExWizard& host, quint8 pageFlags, TCatalogSpace& space)
    : TMaterialsWizard(host.Wizard(), false, QStringLiteral("SortamentEx"), pageFlags,
                       QStringLiteral("TfrmSortamentExWizard"), space),
      host_(host),
      fields_(space, QStringLiteral("dpGost_TU.fieldDefNativeOrdered->select(propDef<>nil)")) {
    // The second column has no expression and gets its text from ValueText. The list expression
    // leaves out fields without a property, so each row has one to choose a value for or to
    // describe.
    fields_.SetColumns({{Tr(rsSxProperty), QStringLiteral("shortName"), {}, {}, {}},
                        {Tr(rsSxValue), QString(), [this](om::Object* field) { return ValueText(field); }, {}, {}}});
    // Both members are plain pointers to objects that can be deleted in the catalog while the
    // wizard is open; clearing them here keeps Show and FocusField from working with a deleted
    // object. The callback captures this, so the destructor has to remove it, and the space must
    // outlive the wizard.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == focusedField_) focusedField_ = nullptr;
        if (object == FocusPropDef) FocusPropDef = nullptr;
    });
}

TSortamentExWizard::~TSortamentExWizard() { space_.RemoveDeletionListener(deletionListener_); }

// Passes the object to the base, where null asks for a new instance, and then ties the code field
// and its buttons to the base's edit handling.
om::Object* TSortamentExWizard::Setup(om::Object* object) {
    om::Object* instance = TMaterialsWizard::Setup(object);
    BindNameEdit(host_.CodeEdit(), host_.DeleteCodeButton(), {}, host_.InformCodeButton());
    // Lifts any width limit from the code field so that it fills its grid column, the one that
    // stretches.
    host_.CodeEdit()->setMinimumWidth(0);
    host_.CodeEdit()->setMaximumWidth(QWIDGETSIZE_MAX);
    return instance;
}

QString TSortamentExWizard::GetObjectCaption() { return TextOf(Instance(), u"name"); }

// Loads the instance into every control of the host. The field list gets its root and is refreshed
// first, since choosing the row at the end needs the rows in place.
void TSortamentExWizard::Show() {
    TMaterialsWizard::Show();
    om::Object* instance = Instance();
    fields_.SetRoot(instance);
    fields_.Refresh();
    host_.CodeEdit()->setText(TextOf(instance, u"code"));
    {
        // Filling the box and selecting the stored status is not a change by the user, so its
        // signals are held back.
        const QSignalBlocker block(host_.StatusBox());
        if (host_.StatusBox()->count() == 0) host_.StatusBox()->addItems(statusTexts());
        host_.StatusBox()->setCurrentIndex(IntOf(instance, u"options"));
    }
    host_.StatusBox()->setEnabled(Mode() != wmInform);
    host_.Viewer()->SetSortamentEx(instance);
    host_.Summary()->SetObject(instance);
    host_.RebuildPatternDrawing(instance);
    // The row of the property the wizard was opened for, else the first.
    int row = fields_.Count() > 0 ? 0 : -1;
    // If no field belongs to the property, row 0 stays; if several do, the last one wins, as the
    // loop does not stop at a match.
    if (FocusPropDef)
        for (int i = 0; i < fields_.Count(); ++i)
            if (LinkOf(fields_.ObjectAt(i), u"propDef") == FocusPropDef) row = i;
    if (row >= 0) {
        host_.FieldGrid()->setCurrentIndex(fields_.index(row, 0));
        // Called directly because the grid reports only a change of row: if this row was current
        // already, the description would otherwise stay as it was.
        FocusField(fields_.ObjectAt(row));
    }
}

void TSortamentExWizard::FocusField(om::Object* field) {
    focusedField_ = field;
    om::Object* propDef = LinkOf(field, u"propDef");
    host_.PropertyDescription()->setPlainText(TextOf(propDef, u"descriptionAsString"));
}

// A field with fieldType 5 gets no combo box; its row shows just the text from ValueText.
bool TSortamentExWizard::RowChooses(int row) const {
    om::Object* field = fields_.ObjectAt(row);
    return field && LinkOf(field, u"propDef") && IntOf(field, u"fieldType") != 5;
}

// Runs whenever the grid asks for a cell, so a failing lookup gives an empty text instead of
// letting the exception escape into the view. An unset value looks the same.
QString TSortamentExWizard::ValueText(om::Object* field) const {
    auto* instance = ModelCast<TSortamentEx>(Instance());
    auto* propDef = ModelCast<TPropDef>(LinkOf(field, u"propDef"));
    if (!instance || !propDef) return QString();
    try {
        TPropDefEnumItem* item = instance->GetEnumPropValue(propDef);
        return item ? item->itemValue() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

// Choices and Choose both take their items from here: a list index can be turned back into an item
// only because the two see the same order.
std::vector<om::Object*> TSortamentExWizard::ItemsOf(om::Object* field) const {
    om::Object* propDef = LinkOf(field, u"propDef");
    return propDef ? UniqueLivingOf(space_.ListOf(propDef, u"itemsOrdered")) : std::vector<om::Object*>{};
}

// Lists the values for a row. A blank entry for clearing comes first, but only if a value is
// stored and the wizard can edit. With items A, B, C and B stored the list is blank, A, B, C and
// current is 2; with nothing stored it is A, B, C and current is -1. When only informing, B gives
// A, B, C and 1.
QStringList TSortamentExWizard::Choices(int row, int* current) const {
    QStringList entries;
    if (current) *current = -1;
    om::Object* field = fields_.ObjectAt(row);
    auto* instance = ModelCast<TSortamentEx>(Instance());
    auto* propDef = ModelCast<TPropDef>(LinkOf(field, u"propDef"));
    if (!instance || !propDef) return entries;
    TPropDefEnumItem* item = nullptr;
    try {
        // A failed lookup counts as no stored value: no blank entry and nothing selected.
        item = instance->GetEnumPropValue(propDef);
    } catch (const std::exception&) {
    }
    const bool empty = item && Mode() != wmInform;
    if (empty) entries << QString();
    const std::vector<om::Object*> items = ItemsOf(field);
    for (size_t i = 0; i < items.size(); ++i) {
        entries << TextOf(items[i], u"itemValue");
        if (items[i] == item && current) *current = int(i) + (empty ? 1 : 0);
    }
    return entries;
}

// The inverse of Choices. It repeats the test for a stored value to know whether the list began
// with a blank. With B stored out of A, B, C, index 0 deletes the value and index 3 becomes item
// 2, C; with nothing stored, index 0 is A. The test has to come before the value is changed.
void TSortamentExWizard::Choose(int row, int index) {
    if (Mode() == wmInform) return;
    om::Object* field = fields_.ObjectAt(row);
    auto* instance = ModelCast<TSortamentEx>(Instance());
    auto* propDef = ModelCast<TPropDef>(LinkOf(field, u"propDef"));
    if (!instance || !propDef) return;
    TPropDefEnumItem* current = nullptr;
    try {
        current = instance->GetEnumPropValue(propDef);
    } catch (const std::exception&) {
    }
    const bool empty = current != nullptr;
    if (empty && index == 0) {
        instance->DeleteEnumPropValue(propDef);
    } else {
        const std::vector<om::Object*> items = ItemsOf(field);
        const int at = index - (empty ? 1 : 0);
        if (at < 0 || at >= int(items.size())) return;
        instance->AddEnumPropValue(ModelCast<TPropDefEnumItem>(items[size_t(at)]));
    }
    // The name is derived from the values just changed, so it is brought up to date before
    // anything is redrawn.
    SyncName();
    fields_.Refresh();
    // The lists of the rows show the new values (the old ones go after the event that chose).
    host_.RebuildValueBoxes();
    host_.Viewer()->Redraw();
    wizard_.Refresh(true);
}

// The index of the box is the stored value itself, in the order of statusTexts. A negative index,
// meaning no selection, is ignored.
void TSortamentExWizard::SetStatus(int index) {
    if (Mode() == wmInform || !Instance() || index < 0) return;
    Instance()->set(u"options", qint32(index));
    wizard_.Refresh(true);
}

// Copies the derived name into the stored one. Called after anything that may affect the
// designation, and it does nothing for a missing or deleted instance.
void TSortamentExWizard::SyncName() {
    om::Object* instance = Instance();
    if (!IsLiving(instance)) return;
    const QString derived = instance->get(u"derivedName").toString();
    // The stored name holds at most 255 characters.
    const QString name = derived.left(255);
    // Compares with the shortened text: a derived name of 300 characters would never equal the
    // stored 255, and the instance would be written on each call. Equal names cause no write.
    if (TextOf(instance, u"name") != name) instance->set(u"name", name);
}

// More than a query: on a match it asks whether to show the existing instance and opens it on yes.
// Either answer returns true, so the caller stops in both cases. An instance not yet linked to a
// sortament material is not checked.
bool TSortamentExWizard::IsDuplicate() {
    auto* instance = ModelCast<TSortamentEx>(Instance());
    if (!instance || !LinkOf(instance, u"sortamentMaterial")) return false;
    om::Object* found = FindDuplicateSortamentEx(instance);
    if (!found) return false;
    const QString question = WizardFormat(Tr(rsSxExists), {TextOf(found, u"name")});
    if (Confirm ? Confirm(question) : AskWarning(question)) InformObjectByClass(found);
    return true;
}

// Step 0 is left only without a duplicate and step 1 only with an acceptable code. Despite its
// name, CheckCodeUnique returns true when there is an objection, hence the negation.
bool TSortamentExWizard::AllowNext() {
    switch (wizard_.Steps.CurrentIndex()) {
    case 0: return !IsDuplicate();
    case 1: return !CheckCodeUnique();
    default: return true;
    }
}

bool TSortamentExWizard::AllowApply() {
    if (!Instance()) return false;
    // Both checks are repeated because the values may have changed since their steps were passed.
    // The code is checked first and the duplicate search is skipped if it fails, so the user meets
    // one objection at a time. Informing changes nothing and needs neither.
    if (Mode() != wmInform && (CheckCodeUnique() || IsDuplicate())) {
        wizard_.Steps.SetCurrentIndex(0);
        return false;
    }
    return true;
}

// The base applies its part first, so the name is derived from the final state of the instance.
void TSortamentExWizard::Apply() {
    TMaterialsWizard::Apply();
    SyncName();
}

// Adds the wizard's own values to those of the base. The code is taken from the edit field, so
// text typed there counts even if the instance does not hold it yet.
void TSortamentExWizard::GetCheckSum() {
    TMaterialsWizard::GetCheckSum();
    om::Object* instance = Instance();
    if (!instance) return;
    TDataStream& stream = wizard_.CheckSumStream;
    stream.WriteString(TextOf(instance, u"name"));
    stream.WriteString(host_.CodeEdit()->text());
    stream.WriteInteger(IntOf(instance, u"options"));
    SyncName();
}

// Returns at once unless the summary page is showing, so it can be called on every step change.
// The page is cleared and filled anew, which picks up changes made after going back.
void TSortamentExWizard::RebuildSummary() {
    if (GetCurrentPageKey() != pkSummary) return;
    TframeSummaryPage* page = GetSummaryPage();
    if (!page) return;
    om::Object* instance = Instance();
    page->Clear();
    const QStringList status = statusTexts();
    const int options = IntOf(instance, u"options");
    TSummarySection* main = page->Sections().AddSection(Tr(rsSxMainParams));
    // Shows the derived name, which is not cut to 255 characters like the stored one.
    main->Add(Tr(rsSxDesignation), TextOf(instance, u"derivedName"));
    main->Add(Tr(rsSxCodeRow), host_.CodeEdit()->text().trimmed());
    // A status outside 0 to 2 gives an empty text instead of an index past the end of the list.
    main->Add(Tr(rsSxStatus), options >= 0 && options < status.size() ? status[options] : QString());
    AddPropertiesSummary();
    AddSuppliersSummary();
    page->Refresh();
}

// ---- running it ----

om::Object* ExecuteNewSortamentExWizard(TCatalogSpace& space, om::Object* sortamentMaterial, om::Object* typoSize) {
    // Returns null without opening anything if the material link or the typo-size is missing.
    if (!sortamentMaterial || !typoSize) return nullptr;
    TfrmSortamentExWizard host(space, 0);
    host.SetObjectWizard(std::make_unique<TSortamentExWizard>(host, kNewPages, space));
    TSortamentExWizard& wizard = *host.ObjectWizard();
    wizard.DescriptionHost = host.DescriptionHost();
    om::Object* instance = wizard.Setup(nullptr);
    if (!instance) return nullptr;
    host.Wizard().HelpContext = 33;
    host.Wizard().Additional.SetEnabled(HasObjectReport(space));
    // FindStep gives null for a page the wizard does not have, so each result is tested. These
    // captions belong to insert mode only.
    if (TlxWizardStep* properties = wizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(rsSxProperties));
    if (TlxWizardStep* suppliers = wizard.FindStep(pkSuppliers)) suppliers->SetModeCaption(wmInsert, Tr(rsSxSuppliers));
    // Both links are set after Setup has made the instance and before SyncName, so the name is
    // derived from a bound instance. IsDuplicate also depends on the material link: without it the
    // check on step 0 would let everything through.
    instance->set(u"typoSizeValue", typoSize);
    instance->set(u"sortamentMaterial", sortamentMaterial);
    wizard.SyncName();
    return wizard.Execute();
}

// Edit mode 1 opens for editing and any other value just informs, so 0 is treated as 2. True means
// that an edit was completed; informing returns false however the dialog was closed.
bool ExecuteSortamentExWizard(TCatalogSpace& space, int editMode, om::Object* instance, om::Object* propDef) {
    if (!IsLiving(instance)) return false;
    TfrmSortamentExWizard host(space, editMode == 1 ? 1 : 2);
    host.SetObjectWizard(std::make_unique<TSortamentExWizard>(host, kOpenPages, space));
    TSortamentExWizard& wizard = *host.ObjectWizard();
    wizard.DescriptionHost = host.DescriptionHost();
    // Read by Show to pick the first focused row, so it has to be set before Execute; null means
    // the first row.
    wizard.FocusPropDef = propDef;
    wizard.Setup(instance);
    host.Wizard().HelpContext = 33;
    host.Wizard().Additional.SetEnabled(HasObjectReport(space));
    return wizard.Execute() != nullptr && editMode == 1;
}

// Registers the wizard as the window for objects of class SortamentEx. The update flag becomes
// edit mode 1 or 2, and the catalog space is the one RunWithCatalogSpace supplies for the
// instance.
void InstallSortamentExWizard(TExtensionSet& into) {
    into.Add<TObjectWindow>(QStringLiteral("SortamentEx"), [](om::Object& instance, bool update) {
        return RunWithCatalogSpace(instance, [&](TCatalogSpace& space) {
            return ExecuteSortamentExWizard(space, update ? 1 : 2, &instance, nullptr);
        });
    });
}

}  // namespace materials
