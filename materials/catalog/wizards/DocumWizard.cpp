/*
 * Runs the wizard that creates, changes or shows a document together with its sections, at most
 * one being handled for each of three kinds. ExecuteDocumWizard builds a host form with the
 * widgets and a TDocumWizard with the behaviour, joined by the callbacks and signals set in
 * SetObjectWizard. Edits go into the model objects as the user types or ticks, while Apply brings
 * the section names into line at the end. If the designation is already taken, the run can be
 * aborted and a second one started on the found document. The static run record carries that
 * decision, and the locked sections, between the runs.
 */
#include "materials/catalog/wizards/DocumWizard.h"

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/model/ObjectHash.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/DesignationPatterns.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsDwCaption{"Добавление документа"};
constexpr TResourceString rsDwStepName{"Введите основные сведения о документе"};
constexpr TResourceString rsDwPageName{"Основные сведения"};
constexpr TResourceString rsDwStepDescription{"Введите описание документа"};
constexpr TResourceString rsDwPageDescription{"Описание"};
constexpr TResourceString rsDwStepDocum{"Укажите содержание документа"};
constexpr TResourceString rsDwPageDocum{"Документ на..."};
constexpr TResourceString rsDwMaterials{"Материалы"};
constexpr TResourceString rsDwSortaments{"Сортаменты"};
constexpr TResourceString rsDwInstances{"Экземпляры сортамента"};
constexpr TResourceString rsDwTU{"Технические условия"};
constexpr TResourceString rsDwStepProperties{"Введите свойства документа"};
constexpr TResourceString rsDwDesignation{"Обозначение"};
constexpr TResourceString rsDwTitle{"Наименование"};
constexpr TResourceString rsDwLocation{"Местоположение"};
constexpr TResourceString rsDwView{"Просмотр"};
constexpr TResourceString rsDwGlossary{"Открыть в системе Рекснал/Кордилат"};
constexpr TResourceString rsDwDocumentOn{"Документ на"};
constexpr TResourceString rsDwMaterial{"Материал"};
constexpr TResourceString rsDwSortament{"Сортамент"};
constexpr TResourceString rsDwInGroup{"Входит в группу"};
constexpr TResourceString rsDwPattern{"Шаблон обозначения"};
constexpr TResourceString rsDwDetails{"Подробнее"};
constexpr TResourceString rsDwCode{"Код"};
constexpr TResourceString rsDwReport{"Показать отчет"};
constexpr TResourceString rsDwMainParams{"Основные параметры"};
constexpr TResourceString rsDwAllFiles{"Все файлы (*)"};
constexpr TResourceString rsDwChooseGroup{"Выбор группы документов"};
constexpr TResourceString rsDwUnlink{"Удалить связь?"};
constexpr TResourceString rsDwExists{
    "Документ уже присутствует в справочнике.\nОбозначение: %s\nНаименование: %s\nДокумент на:\n"};
constexpr TResourceString rsDwExistsMaterials{" - Материалы\n"};
constexpr TResourceString rsDwExistsSortaments{" - Сортаменты\n"};
constexpr TResourceString rsDwExistsTU{" - Технические условия\n"};
constexpr TResourceString rsDwShowFound{"\nПоказать указанный документ в справочнике?"};
constexpr TResourceString rsDwAddSections{"Добавить документ в другие разделы?"};
constexpr TResourceString rsDwStatus{"%s: %s"};
constexpr TResourceString rsDwDocument{"Документ"};
// Takes the addresses of the texts above under one section name, so a new text has to be added to
// this list as well to be registered.
const TResourceStringRegistration documWizardTexts{
    "DocumWizard",
    {&rsDwCaption, &rsDwStepName, &rsDwPageName, &rsDwStepDescription, &rsDwPageDescription, &rsDwStepDocum,
     &rsDwPageDocum, &rsDwMaterials, &rsDwSortaments, &rsDwInstances, &rsDwTU, &rsDwStepProperties, &rsDwDesignation,
     &rsDwTitle, &rsDwLocation, &rsDwView, &rsDwGlossary, &rsDwDocumentOn, &rsDwMaterial, &rsDwSortament,
     &rsDwInGroup, &rsDwPattern, &rsDwDetails, &rsDwCode, &rsDwReport, &rsDwMainParams, &rsDwAllFiles,
     &rsDwChooseGroup, &rsDwUnlink, &rsDwExists, &rsDwExistsMaterials, &rsDwExistsSortaments, &rsDwExistsTU,
     &rsDwShowFound, &rsDwAddSections, &rsDwStatus, &rsDwDocument}};

// These three tables share one index, the kind 0 to 2, which also numbers the check boxes and
// group paths. The group type is not the index plus one: kind 2 has type 4.
constexpr const char16_t* kKindProxyClass[3] = {u"GOST_Mat", u"GOST_SORT", u"GOST_TU"};
constexpr const char16_t* kKindRole[3] = {u"gost_Mat", u"gost_Sort", u"gost_TU"};
constexpr int kKindGroupType[3] = {1, 2, 4};
// Steps 0 to 2 are the name, description and content pages, so list k sits at step 3 + k. This
// depends on the order of the AddObjectStep calls in the form's constructor.
constexpr int kFirstListStep = 3;

// Shared by the nested runs of one call: the document found by the duplicate check and the sections whose kind
// boxes stay locked; cleared when the outermost call ends.
struct TDocumWizardRun {
    int Depth = 0;
    om::Object* Found = nullptr;
    std::vector<om::Object*> Locked;
    // Set by CheckDuplicate just before it aborts the wizard, to tell this kind of closing from an
    // ordinary cancel. RunDocumWizard copies it out and resets it.
    bool ClosedForSecondRun = false;
};
TDocumWizardRun& DocumRun() {
    static TDocumWizardRun run;
    return run;
}

QPushButton* DocumWizardButton(const TResourceString& text, QWidget* parent, const QString& name) {
    auto* button = new QPushButton(Tr(text), parent);
    button->setObjectName(name);
    return button;
}

QTableView* DocumWizardGrid(QWidget* parent, const QString& name) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

}  // namespace

// Any other group type gives an empty string, on which RunDocumWizard returns without opening a
// window.
QString DocumentProxyClassOfGroup(om::Object* group) {
    switch (IntOf(group, u"groupType")) {
    case 1: return QStringLiteral("GOST_Mat");
    case 2: return QStringLiteral("GOST_SORT");
    case 4: return QStringLiteral("GOST_TU");
    default: return QString();
    }
}

// There are two fixed sizes and no scaling: at 96 pixels per inch an insert gets 450 by 405, while
// at 120 or 144 it gets 510 by 485. The other modes are a little lower.
QSize DocumWizardConstraints(TlxWizardMode mode, int pixelsPerInch) {
    const bool insert = mode == wmInsert;
    if (pixelsPerInch == 96) return {450, insert ? 405 : 390};
    return {510, insert ? 485 : 460};
}

// Only builds the widgets and steps; no document is read here and nothing is connected.
// SetObjectWizard has to follow before the form can be used.
TfrmDocumWizard::TfrmDocumWizard(TCatalogSpace& space, int editMode) : space_(space) {
    setObjectName(QStringLiteral("frmDocumWizard"));
    auto* pnName = new QWidget(this);
    pnName->setObjectName(QStringLiteral("pnName"));
    auto* grid = new QGridLayout(pnName);
    grid->setContentsMargins(6, 4, 6, 4);
    int row = 0;
    grid->addWidget(new QLabel(Tr(rsDwDesignation), pnName), row++, 0, 1, 2);
    edName_ = new QLineEdit(pnName);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    grid->addWidget(edName_, row++, 0, 1, 2);
    grid->addWidget(new QLabel(Tr(rsDwTitle), pnName), row++, 0, 1, 2);
    edTitle_ = new QLineEdit(pnName);
    edTitle_->setObjectName(QStringLiteral("edTitle"));
    grid->addWidget(edTitle_, row++, 0, 1, 2);
    grid->addWidget(new QLabel(Tr(rsDwLocation), pnName), row++, 0, 1, 2);
    edURL_ = new QLineEdit(pnName);
    edURL_->setObjectName(QStringLiteral("edURL"));
    edURL_->setReadOnly(true);
    btnURL_ = new QToolButton(pnName);
    btnURL_->setObjectName(QStringLiteral("btnURL"));
    btnURL_->setText(QStringLiteral("..."));
    auto* urlRow = new QHBoxLayout();
    urlRow->setSpacing(0);
    urlRow->addWidget(edURL_, 1);
    urlRow->addWidget(btnURL_);
    // The row counter stays put here because the view button goes into the second column of the
    // same row and moves it on.
    grid->addLayout(urlRow, row, 0);
    btnView_ = DocumWizardButton(rsDwView, pnName, QStringLiteral("btnView"));
    grid->addWidget(btnView_, row++, 1);
    btnPelvar_ = DocumWizardButton(rsDwGlossary, pnName, QStringLiteral("btnPelvar"));
    grid->addWidget(btnPelvar_, row++, 0, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);

    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));

    auto* pnDocum = new QWidget(this);
    pnDocum->setObjectName(QStringLiteral("pnDocum"));
    auto* docum = new QVBoxLayout(pnDocum);
    auto* box = new QGroupBox(Tr(rsDwDocumentOn), pnDocum);
    auto* kinds = new QGridLayout(box);
    const TResourceString* captions[3] = {&rsDwMaterial, &rsDwSortament, &rsDwTU};
    const char* names[3] = {"cbMat", "cbSort", "cbTU"};
    // Each kind takes two grid rows, the box in row 2k and the group path in row 2k + 1; for k = 2
    // these are rows 4 and 5.
    for (int k = 0; k < 3; ++k) {
        boxes_[size_t(k)] = new QCheckBox(Tr(*captions[k]), box);
        boxes_[size_t(k)]->setObjectName(QString::fromLatin1(names[k]));
        kinds->addWidget(boxes_[size_t(k)], k * 2, 0, 1, 2);
        kinds->addWidget(new QLabel(Tr(rsDwInGroup), box), k * 2 + 1, 0);
        paths_[size_t(k)] = new QLabel(box);
        paths_[size_t(k)]->setObjectName(QStringLiteral("lbPath%1").arg(k));
        paths_[size_t(k)]->setFrameShape(QFrame::StyledPanel);
        kinds->addWidget(paths_[size_t(k)], k * 2 + 1, 1);
    }
    kinds->setColumnStretch(1, 1);
    docum->addWidget(box);
    btnPattern_ = DocumWizardButton(rsDwPattern, pnDocum, QStringLiteral("btnPattern"));
    docum->addWidget(btnPattern_, 0, Qt::AlignLeft);
    docum->addStretch(1);

    const TResourceString* listCaptions[3] = {&rsDwMaterials, &rsDwSortaments, &rsDwInstances};
    const char* listPanels[3] = {"pnMaterials", "pnSortaments", "pnSortamentExs"};
    std::array<QWidget*, 3> listPages{};
    for (int k = 0; k < 3; ++k) {
        auto* page = new QWidget(this);
        page->setObjectName(QString::fromLatin1(listPanels[k]));
        auto* layout = new QHBoxLayout(page);
        lists_[size_t(k)] = DocumWizardGrid(page, QStringLiteral("tvList%1").arg(k));
        layout->addWidget(lists_[size_t(k)], 1);
        informs_[size_t(k)] = DocumWizardButton(rsDwDetails, page, QStringLiteral("btnInform%1").arg(k));
        auto* buttons = new QVBoxLayout();
        buttons->addWidget(informs_[size_t(k)]);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        listPages[size_t(k)] = page;
    }

    PrepareObjectWizard(wizard_, editMode, {edName_, edTitle_}, QStringLiteral("GOST"), Tr(rsDwReport), Tr(rsDwCaption));
    // The order of these calls fixes the step indexes that the help contexts, StepChanged,
    // FocusFirst and kFirstListStep rely on. A step put in between means changing all of them.
    AddObjectStep(wizard_, pnName, Tr(rsDwStepName), Tr(rsDwPageName));
    AddObjectStep(wizard_, pnDescription_, Tr(rsDwStepDescription), Tr(rsDwPageDescription));
    AddObjectStep(wizard_, pnDocum, Tr(rsDwStepDocum), Tr(rsDwPageDocum));
    for (int k = 0; k < 3; ++k)
        AddObjectStep(wizard_, listPages[size_t(k)], Tr(*listCaptions[k]), Tr(*listCaptions[k]));
}

// The views are children of the form and are deleted by the Qt base class after the form's own
// members, among them the object wizard with its list models. Detaching them first keeps a view
// from pointing to a model that is gone.
TfrmDocumWizard::~TfrmDocumWizard() {
    for (QTableView* view : lists_) view->setModel(nullptr);
}

// Takes ownership and wires the form to the wizard. The callbacks hold a plain pointer, which
// stays valid as long as the form keeps this object, so call it once for a form: a second call
// would leave the first connections pointing to a destroyed wizard.
void TfrmDocumWizard::SetObjectWizard(std::unique_ptr<TDocumWizard> wizard) {
    objectWizard_ = std::move(wizard);
    TDocumWizard* w = objectWizard_.get();
    wizard_.OnSetup = [w](TlxCustomWizard&) { w->Show(); };
    wizard_.OnShow = [w](TlxCustomWizard&) { w->FocusFirst(); };
    // The duplicate check runs again when applying, and a false value skips Apply, so nothing
    // further is written for a designation that is taken.
    wizard_.OnApply = [w](TlxCustomWizard&, QVariant& value) {
        value = w->CheckDuplicate();
        if (value.toBool()) w->Apply();
    };
    // This one only tests that the field is filled. The search for duplicates, which can open
    // dialogs, is kept for OnCanNext.
    wizard_.OnStepComplete = [w](TlxCustomWizard&, QVariant& value) { value = w->CanNext(); };
    wizard_.OnCanNext = [w](TlxCustomWizard&, QVariant& value) { value = w->CheckDuplicate(); };
    wizard_.OnGetCheckSum = [w](TlxCustomWizard&) { w->GetCheckSum(); };
    wizard_.OnStepChange = [w](TlxCustomWizard&) { w->StepChanged(); };
    wizard_.OnGetStatusBar = [w](TlxCustomWizard&, QVariant& value) {
        value = WizardFormat(Tr(rsDwStatus), {Tr(rsDwDocument), TextOf(w->Document(), u"nameAndTitle")});
    };
    // Help numbers are set for inserting only; in the other modes, and on steps without a number
    // here, the value stays as it came in. The summary and properties pages are found by key, the
    // first three by index.
    wizard_.OnGetHelpContext = [w](TlxCustomWizard& wizard, QVariant& value) {
        if (wizard.Mode() != wmInsert) return;
        const int key = w->GetCurrentPageKey();
        if (key == pkSummary) value = 735;
        else if (key == pkProperties) value = 935;
        else if (wizard.Steps.CurrentIndex() == 0) value = 731;
        else if (wizard.Steps.CurrentIndex() == 1) value = 732;
        else if (wizard.Steps.CurrentIndex() == 2) value = 734;
    };
    wizard_.OnAdditionalClick = [w](TlxCustomWizard&) {
        ShowObjectReport(w->Space(), w->Document());
    };
    // Captures the form and not the wizard, because the pixel density comes from the widget.
    wizard_.OnGetConstraints = [this](TlxCustomWizard& wizard) {
        const QSize size = DocumWizardConstraints(wizard.Mode(), logicalDpiY());
        wizard.MinWidth = size.width();
        wizard.MinHeight = size.height();
    };
    // textEdited fires for typing only, so the setText calls in Show() do not write the name and
    // title back to the document.
    connect(edName_, &QLineEdit::textEdited, this, [w] { w->NameChanged(); });
    connect(edTitle_, &QLineEdit::textEdited, this, [w] { w->TitleChanged(); });
    // The location field is read-only and gets its text from code, which textEdited would not
    // report; textChanged does, and so a file picked in ChooseLocation reaches the document.
    connect(edURL_, &QLineEdit::textChanged, this, [w] { w->UrlChanged(); });
    connect(btnURL_, &QToolButton::clicked, this, [w] { w->ChooseLocation(); });
    connect(btnView_, &QPushButton::clicked, this, [w] { w->ViewLocation(); });
    connect(btnPelvar_, &QPushButton::clicked, this, [w] { w->OpenInGlossary(); });
    connect(btnPattern_, &QPushButton::clicked, this, [w] { w->EditPattern(); });
    for (int k = 0; k < 3; ++k) {
        // toggled also fires when UpdateContentPage sets the boxes from code; KindToggled filters
        // those calls out with updatingContent_.
        connect(boxes_[size_t(k)], &QCheckBox::toggled, this, [w, k](bool on) { w->KindToggled(k, on); });
        connect(informs_[size_t(k)], &QPushButton::clicked, this, [this, k] {
            const QModelIndex current = lists_[size_t(k)]->currentIndex();
            if (TExpressionListModel* list = objectWizard_->List(k); list && current.isValid())
                if (om::Object* o = list->ObjectAt(current.row())) InformObjectByClass(o);
        });
    }
}

// Makes the three list models with their columns but gives them no root yet, so no list is filled
// before its page is opened. The leaf class given to the base is the class of the section being
// edited.
TDocumWizard::TDocumWizard(TfrmDocumWizard& host, om::Object* group, const QString& proxyClass, bool makePersistent,
                           TCatalogSpace& space)
    : TAbsTreeLeafWizard(host.Wizard(), nullptr, host.NameEdit(), group, proxyClass, makePersistent, proxyClass,
                         quint8(wpSummary | wpProperties | wpDescription), QStringLiteral("TfrmDocumWizard"), space),
      host_(host),
      proxyClass_(proxyClass) {
    // The first two expressions start from a section and the third from the document, through its
    // gost_TU role. LoadList chooses the root to match, so change both together.
    const char* expressions[3] = {"material->select(not boldObjectIsNew)->orderby(displayValue)",
                                  "sortament->select(not boldObjectIsNew)->orderby(displayValue)",
                                  "gost_TU.sortamentMaterial.sortamentEx->orderby(name)"};
    for (int k = 0; k < 3; ++k) {
        lists_[size_t(k)] = std::make_unique<TExpressionListModel>(space, QString::fromLatin1(expressions[k]));
        std::vector<TListColumnDef> columns{TListColumnDef{Tr(rsDwTitle), QStringLiteral("name"), {}, {}, {}}};
        if (k == dkTU) columns.push_back(TListColumnDef{Tr(rsDwCode), QStringLiteral("code"), {}, {}, {}});
        lists_[size_t(k)]->SetColumns(columns);
    }
}

// The models belong to this object but the views to the host, so the views let go of them first.
TDocumWizard::~TDocumWizard() {
    for (int k = 0; k < 3; ++k) host_.ListView(k)->setModel(nullptr);
}

// Makes a document only when the section has none, so later calls return the same one. The section
// passed in must not be null.
om::Object* TDocumWizard::PagesObjectOf(om::Object* edited) {
    // The pages show the document the section belongs to, made here for a new section.
    om::Object* document = LinkOf(edited, u"gost");
    if (!document) {
        document = space_.System().create(u"GOST");
        edited->set(u"gost", document);
    }
    return document;
}

om::Object* TDocumWizard::Setup(om::Object* object) {
    om::Object* proxy = TAbsTreeLeafWizard::Setup(object);
    if (!proxy) return proxy;
    if (!LinkOf(proxy, u"gost")) PagesObjectOf(proxy);
    // In a first run only the section being edited is locked. In a second run ExecuteDocumWizard
    // has already listed the found document's sections, and this must not overwrite them.
    if (!DocumRun().Found) DocumRun().Locked = {proxy};
    return proxy;
}

// Returns the first live section whose class name equals that of the kind exactly. Deleted objects
// can still be in the list and are passed over. Null means that the document has no such section,
// which the callers read as an unticked box.
om::Object* TDocumWizard::ProxyOfKind(int kind) const {
    om::Object* document = Document();
    if (!document) return nullptr;
    for (om::Object* p : space_.ListOf(document, u"gost_Proxy"))
        if (!p->isDeleted() && p->classInfo().name == QString::fromUtf16(kKindProxyClass[kind])) return p;
    return nullptr;
}

// A locked box cannot be changed by the user. In information mode all three are locked; otherwise
// a kind without a section is free, and a present one is locked if it is the edited section or is
// in the run's list. A section added during this run can therefore be unticked again.
bool TDocumWizard::KindLocked(int kind) const {
    om::Object* proxy = ProxyOfKind(kind);
    if (Mode() == wmInform) return true;
    if (!proxy) return false;
    const auto& locked = DocumRun().Locked;
    return proxy == Proxy() || std::find(locked.begin(), locked.end(), proxy) != locked.end();
}

// Fills the pages from the document. Setting the location does fire UrlChanged, but the text then
// equals the stored one and nothing is written.
void TDocumWizard::Show() {
    TAbsTreeLeafWizard::Show();
    om::Object* document = Document();
    host_.NameEdit()->setText(TextOf(document, u"name"));
    host_.TitleEdit()->setText(TextOf(document, u"title"));
    host_.UrlEdit()->setText(TextOf(document, u"url"));
    // Set here as well as in UrlChanged, because no signal comes when the field was empty and
    // stays empty.
    host_.ViewButton()->setEnabled(!host_.UrlEdit()->text().isEmpty());
    host_.GlossaryButton()->setVisible(HasOpener(Space(), extid::GlossaryDocument));
    const bool inform = Mode() == wmInform;
    host_.UrlButton()->setVisible(!inform);
    if (inform) host_.UrlEdit()->setBackgroundRole(QPalette::Window);
    for (int k = 0; k < 3; ++k) {
        // List pages appear only for a document that is being changed or shown, and only for kinds
        // it has a section of. For example, a document with just a material section shows step 3
        // and hides 4 and 5.
        if (TlxWizardStep* step = wizard_.Steps.Item(kFirstListStep + k))
            step->SetVisible(Mode() != wmInsert && ProxyOfKind(k) != nullptr);
        lists_[size_t(k)]->SetRoot(nullptr);
        // Clearing the flag makes LoadList set the root again the next time the page is opened.
        loaded_[size_t(k)] = false;
    }
    UpdateContentPage();
}

void TDocumWizard::FocusFirst() {
    // A document found by the duplicate check means this is the second run, opened to add
    // sections, so it starts on the content page, step 2. In information mode it starts at step 0.
    if (DocumRun().Found) {
        wizard_.Steps.SetCurrentIndex(Mode() == wmInform ? 0 : 2);
    } else if (host_.NameEdit()->isEnabled()) {
        host_.NameEdit()->setFocus();
    }
    UpdateContentPage();
}

// The document gets the trimmed text at once while the field keeps what was typed, so a space
// before the next word is not lost. The refresh lets the wizard take the new state into account.
void TDocumWizard::NameChanged() {
    if (om::Object* document = Document(); document && Mode() != wmInform)
        document->set(u"name", host_.NameEdit()->text().trimmed());
    host_.NameEdit()->setToolTip(host_.NameEdit()->text());
    wizard_.Refresh(true);
}

void TDocumWizard::TitleChanged() {
    if (om::Object* document = Document(); document && Mode() != wmInform)
        document->set(u"title", host_.TitleEdit()->text().trimmed());
    host_.TitleEdit()->setToolTip(host_.TitleEdit()->text());
    wizard_.Refresh(true);
}

void TDocumWizard::UrlChanged() {
    const QString location = host_.UrlEdit()->text();
    // The comparison avoids writing a value that is already stored, as happens when Show() fills
    // the field.
    if (om::Object* document = Document(); document && Mode() != wmInform && TextOf(document, u"url") != location)
        document->set(u"url", location);
    host_.UrlEdit()->setToolTip(location);
    host_.ViewButton()->setEnabled(!location.isEmpty());
}

void TDocumWizard::ChooseLocation() {
    if (Mode() == wmInform) return;
    const QFileInfo current(host_.UrlEdit()->text());
    const QString file = QFileDialog::getOpenFileName(&host_, QString(), current.exists() ? current.absoluteFilePath()
                                                                                          : QString(),
                                                      Tr(rsDwAllFiles));
    // An empty name means that the dialog was cancelled and keeps the old location. Otherwise
    // setText triggers UrlChanged, which stores the path in the document.
    if (!file.isEmpty()) host_.UrlEdit()->setText(file);
}

// This runs from a button click, and an exception must not pass through Qt's signal handling, so a
// failed opening ends as a message.
void TDocumWizard::ViewLocation() {
    try {
        OpenDocumentLocation(host_.UrlEdit()->text());
    } catch (const std::exception& error) {
        ShowErrorMessage(UserErrorText(error));
    }
}

// Passes on the designation as it stands in the field, so text not yet applied is used too.
void TDocumWizard::OpenInGlossary() {
    TOpenRequest request(Space());
    request.Text = host_.NameEdit()->text().trimmed();
    OpenRegistered(extid::GlossaryDocument, request);
}

// Works on the TU section only and does nothing without one.
void TDocumWizard::EditPattern() {
    auto* conditions = ModelCast<TPropHavingObject>(ProxyOfKind(dkTU));
    if (!conditions) return;
    // Information shows the pattern there is; it makes none.
    if (Mode() != wmInform) EnsureDesignationPattern(conditions);
    TDesignationPattern* pattern = conditions->designationPattern();
    if (!pattern) return;
    // Adding counts as changing.
    if (ExecuteDesignationPatternEditor(Mode() == wmInform ? 2 : 1, pattern, pekDesign, true, PatternEditorTools(Space())))
        RecalculatePatternDesignations(pattern, false);
    UpdateContentPage();
    wizard_.Refresh(true);
}

// Brings boxes, group paths and the pattern button in line with the sections the document has now.
// The model is the source and the boxes only mirror it, so call this after anything that adds or
// removes a section.
void TDocumWizard::UpdateContentPage() {
    // setChecked emits toggled, and without this flag KindToggled would take a box set from code
    // for a click and make or delete a section.
    updatingContent_ = true;
    for (int k = 0; k < 3; ++k) {
        om::Object* proxy = ProxyOfKind(k);
        host_.KindBox(k)->setChecked(proxy != nullptr);
        host_.KindBox(k)->setEnabled(!KindLocked(k));
        host_.KindPath(k)->setText(TextOf(LinkOf(proxy, u"partOf"), u"path"));
    }
    om::Object* conditions = ProxyOfKind(dkTU);
    // Outside information mode a ticked TU box is enough, since EditPattern makes a missing
    // pattern. In information mode the pattern has to exist already.
    host_.PatternButton()->setEnabled(host_.KindBox(dkTU)->isChecked() &&
                                      (Mode() != wmInform || LinkOf(conditions, u"designationPattern")));
    updatingContent_ = false;
}

// Ticking a box makes a section and asks for its group; unticking deletes the section after a
// question. The box itself is not trusted as a result: UpdateContentPage sets it again from the
// model, so a cancelled group choice for a new section unticks it and a refused deletion ticks it.
void TDocumWizard::KindToggled(int kind, bool on) {
    QCheckBox* box = host_.KindBox(kind);
    if (updatingContent_ || !box->isEnabled() || Mode() == wmInform) return;
    om::Object* document = Document();
    if (!document) return;
    if (on) {
        om::Object* proxy = ProxyOfKind(kind);
        // Remembers whether the section is new, which decides what a cancelled group choice may
        // delete.
        const bool made = !proxy;
        if (made) {
            proxy = space_.System().create(kKindProxyClass[kind]);
            proxy->set(u"name", TextOf(document, u"name"));
            proxy->set(u"gost", document);
        }
        // A section that already has a group needs no choice. A new one has none yet, so the
        // question always comes for it.
        if (!LinkOf(proxy, u"partOf")) {
            // While the group window is open the box is disabled, and the check at the top then
            // ignores any further toggle.
            box->setEnabled(false);
            om::Object* group = SelectGroup(space_, nullptr, Tr(rsDwChooseGroup), 0, nullptr,
                                            QStringLiteral("groupType=%1").arg(kKindGroupType[kind]),
                                            QStringLiteral("GOSTGroup"));
            // A cancelled choice takes back only the section made here; a section the document had stays.
            if (group) proxy->set(u"partOf", group);
            else if (made) proxy->deleteObject();
            box->setEnabled(true);
        }
    } else if (om::Object* proxy = ProxyOfKind(kind)) {
        // The deletion service, where there is one, gets the question text and asks for itself;
        // without it the question is put here and the section deleted directly.
        if (IObjectDeletion* deletion = ObjectDeletion(space_)) {
            deletion->DeleteObjectWithCheck(*proxy, nullptr, true, Tr(rsDwUnlink), true, 1);
        } else if (AskYesNo(Tr(rsDwUnlink))) {
            proxy->deleteObject();
        }
    }
    UpdateContentPage();
    wizard_.Refresh(true);
}

om::Object* TDocumWizard::FoundDocument() const { return DocumRun().Found; }

// Returns true when the wizard may go on: no other document has the same designation, the field is
// empty, or the mode is information. Case and outer spaces do not count, so " abc-1" meets an
// existing "ABC-1". On a match it can open the found document, and it can also abort this run, so
// it is more than a plain test.
bool TDocumWizard::CheckDuplicate() {
    om::Object* document = Document();
    const QString name = host_.NameEdit()->text().trimmed();
    if (!document || name.isEmpty() || Mode() == wmInform) return true;
    om::Object* found = nullptr;
    // Goes through all documents and stops at the first match. The edited document is left out, or
    // it would be found as its own duplicate.
    for (om::Object* other : space_.EvaluateList(QStringLiteral("GOST.allInstances"), nullptr))
        if (other != document && !other->isDeleted() && TextOf(other, u"name").compare(name, Qt::CaseInsensitive) == 0) {
            found = other;
            break;
        }
    if (!found) return true;
    QString question = WizardFormat(Tr(rsDwExists), {TextOf(found, u"name"), TextOf(found, u"title")});
    const TResourceString* kinds[3] = {&rsDwExistsMaterials, &rsDwExistsSortaments, &rsDwExistsTU};
    // Counts the kinds already present to know whether one is left to add. A document with
    // materials and TU gives 2, so the offer below is made; with all three it is not.
    int sections = 0;
    om::Object* first = nullptr;
    for (int k = 0; k < 3; ++k)
        if (om::Object* proxy = LinkOf(found, kKindRole[k]); proxy && !proxy->isDeleted()) {
            question += Tr(*kinds[k]);
            ++sections;
        }
    // The wizard opens on a section and not on a document, so any live section will do for showing
    // the found one.
    for (om::Object* p : space_.ListOf(found, u"gost_Proxy"))
        if (!p->isDeleted()) {
            first = p;
            break;
        }
    question += Tr(rsDwShowFound);
    // A nested call: it raises the run depth, so its end does not clear the record that the outer
    // run still uses.
    if (AskWarning(question) && first) ExecuteDocumWizard(space_, 2, first, false, LinkOf(first, u"partOf"));
    if (Mode() == wmInsert && sections < 3 && AskYesNo(Tr(rsDwAddSections))) {
        // Both values have to be in place before Abort, as ExecuteDocumWizard starts the second
        // run only if the flag and the document are set.
        DocumRun().Found = found;
        DocumRun().ClosedForSecondRun = true;
        wizard_.Abort();
    }
    // False in every case of a duplicate, whatever the user answered, so the same designation
    // cannot be carried on in this run.
    return false;
}

// Spaces alone count as empty.
bool TDocumWizard::CanNext() { return !host_.NameEdit()->text().trimmed().isEmpty(); }

// Writes the final name and title. Sections made on the content page copied the name at that
// moment, and a later edit changes the document only, which is why they are compared and renamed
// here.
void TDocumWizard::Apply() {
    TMaterialsWizard::Apply();
    om::Object* document = Document();
    if (!document) return;
    const QString name = host_.NameEdit()->text().trimmed();
    document->set(u"name", name);
    document->set(u"title", host_.TitleEdit()->text().trimmed());
    // Every section is named as its document.
    for (om::Object* p : space_.ListOf(document, u"gost_Proxy"))
        if (!p->isDeleted() && TextOf(p, u"name") != name) p->set(u"name", name);
    // Gives a TU section its pattern even if the user never opened the pattern editor.
    EnsureDesignationPattern(ModelCast<TPropHavingObject>(ProxyOfKind(dkTU)));
}

// Feeds what can be edited here into the checksum stream: name and title, location, the ids of the
// live sections and the TU pattern. Ticking or unticking a kind changes the list of ids and so the
// sum. A new editable field has to be written here too if its change is to be noticed.
void TDocumWizard::GetCheckSum() {
    TMaterialsWizard::GetCheckSum();
    om::Object* document = Document();
    if (!document) return;
    TDataStream& stream = wizard_.CheckSumStream;
    stream.WriteString(TextOf(document, u"nameAndTitle"));
    stream.WriteString(TextOf(document, u"url"));
    for (om::Object* p : space_.ListOf(document, u"gost_Proxy"))
        if (!p->isDeleted()) stream.WriteString(TextOf(p, u"objectID"));
    if (om::Object* conditions = ProxyOfKind(dkTU)) GetObjectHash(LinkOf(conditions, u"designationPattern"), &stream);
}

// Fills a list on the first visit to its page, as the evaluation may take time; Show() clears the
// flag to have it done again.
void TDocumWizard::LoadList(int kind) {
    if (loaded_[size_t(kind)]) return;
    loaded_[size_t(kind)] = true;
    TCursorScope cursor;
    TExpressionListModel& list = *lists_[size_t(kind)];
    // The TU expression begins at the document, the other two at the section of their kind.
    list.SetRoot(kind == dkTU ? Document() : ProxyOfKind(kind));
    QTableView* view = host_.ListView(kind);
    view->setModel(&list);
    // Comes after setModel, because that call gives the view a new selection model and a
    // connection made earlier would stay with the old one.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this, kind] { host_.ListInformButton(kind)->setEnabled(host_.ListView(kind)->currentIndex().isValid()); });
}

// Prepares the page just entered: the summary is built anew, the content page is read from the
// model, and a list page is loaded and refreshed. Step 4, for instance, gives k = 1, the
// sortaments.
void TDocumWizard::StepChanged() {
    if (GetCurrentPageKey() == pkSummary) RebuildSummary();
    const int index = wizard_.Steps.CurrentIndex();
    if (index == 2) UpdateContentPage();
    for (int k = 0; k < 3; ++k) {
        if (index != kFirstListStep + k) continue;
        LoadList(k);
        QTableView* view = host_.ListView(k);
        lists_[size_t(k)]->Refresh();
        view->setFocus();
        // Selects the first row when none is current, so that the details button has something to
        // work on.
        if (!view->currentIndex().isValid() && lists_[size_t(k)]->Count() > 0)
            view->setCurrentIndex(lists_[size_t(k)]->index(0, 0));
        // Set directly as well, since an empty list sends no row change that would update the
        // button.
        host_.ListInformButton(k)->setEnabled(view->currentIndex().isValid());
    }
}

// Takes the texts from the fields and the kinds from the model. The page is cleared first, or
// every visit would add the same sections again.
void TDocumWizard::RebuildSummary() {
    TframeSummaryPage* page = GetSummaryPage();
    om::Object* document = Document();
    if (!page || !document) return;
    page->Clear();
    TSummarySection* main = page->Sections().AddSection(Tr(rsDwMainParams));
    main->Add(Tr(rsDwDesignation), host_.NameEdit()->text().trimmed());
    main->Add(Tr(rsDwTitle), host_.TitleEdit()->text().trimmed());
    main->Add(Tr(rsDwLocation), host_.UrlEdit()->text());
    TSummarySection* kinds = page->Sections().AddSection(Tr(rsDwDocumentOn));
    const TResourceString* names[3] = {&rsDwMaterials, &rsDwSortaments, &rsDwTU};
    // A kind is listed by its name alone, so the value stays empty.
    for (int k = 0; k < 3; ++k)
        if (ProxyOfKind(k)) kinds->Add(Tr(*names[k]), QString());
    AddPropertiesSummary();
    page->Refresh();
}

namespace {

// Carries the closing reason out of a run by value, because the shared flag is reset before the
// run returns.
struct TDocumRunResult {
    om::Object* Proxy = nullptr;
    bool ClosedForSecondRun = false;
};

// One pass through the wizard. The section class comes from the given section, or from the group's
// type when a new section is to be made; if neither gives a class, the result is empty and no
// window opens.
TDocumRunResult RunDocumWizard(TCatalogSpace& space, int editMode, om::Object* proxy, bool makePersistent,
                               om::Object* group) {
    QString proxyClass = DocumentProxyClassOfGroup(group);
    if (proxy) proxyClass = proxy->classInfo().name;
    if (proxyClass.isEmpty()) return {};
    TfrmDocumWizard host(space, editMode);
    // The form comes first because the wizard works on its widgets, and the form then owns the
    // wizard; both end with this function.
    host.SetObjectWizard(std::make_unique<TDocumWizard>(host, group, proxyClass, makePersistent, space));
    TDocumWizard& wizard = *host.ObjectWizard();
    wizard.DescriptionHost = host.DescriptionHost();
    // Setup links the section with its document, which the pages need, so it comes before Execute.
    wizard.Setup(proxy);
    host.Wizard().Additional.SetEnabled(HasObjectReport(space));
    if (TlxWizardStep* properties = wizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(rsDwStepProperties));
    // Cleared before the run so that only this run's duplicate check can set it, and again
    // afterwards so that it does not reach an enclosing run.
    DocumRun().ClosedForSecondRun = false;
    TDocumRunResult result;
    result.Proxy = wizard.Execute();
    result.ClosedForSecondRun = DocumRun().ClosedForSecondRun;
    DocumRun().ClosedForSecondRun = false;
    return result;
}

}  // namespace

// Entry point for all modes. Normally returns what the single run gives. If that run was closed to
// add sections to an existing document, a second run follows on that document and the result is
// null, even when sections were added, so a caller must not read null as "nothing changed".
om::Object* ExecuteDocumWizard(TCatalogSpace& space, int editMode, om::Object* proxy, bool makePersistent,
                               om::Object* documentGroup) {
    TDocumWizardRun& run = DocumRun();
    ++run.Depth;
    struct TDepth {
        TDocumWizardRun& Run;
        // Being a destructor, this also runs on an early return or an exception. With a nested
        // call the depth goes from 2 to 1 and the record stays; only the step to 0 clears it.
        ~TDepth() {
            if (--Run.Depth == 0) {
                Run.Found = nullptr;
                Run.Locked.clear();
            }
        }
    } depth{run};
    const TDocumRunResult first = RunDocumWizard(space, editMode, proxy, makePersistent, documentGroup);
    if (!first.ClosedForSecondRun || !run.Found) return first.Proxy;
    // The user chose to add the document's other sections: the found document opens for a change, its present
    // sections locked.
    om::Object* found = run.Found;
    // Replaces the lock on the abandoned section by locks on the live sections of the found
    // document, so that the second run can add kinds but not remove these.
    run.Locked.clear();
    om::Object* firstProxy = nullptr;
    for (om::Object* p : space.ListOf(found, u"gost_Proxy"))
        if (!p->isDeleted()) {
            run.Locked.push_back(p);
            if (!firstProxy) firstProxy = p;
        }
    // Found is still set at this point, which makes Setup keep the locks and FocusFirst open the
    // content page. A document without a live section has nothing to open the wizard on, and no
    // second run takes place.
    if (firstProxy) RunDocumWizard(space, 1, firstProxy, makePersistent, LinkOf(firstProxy, u"partOf"));
    return nullptr;
}

}  // namespace materials
