/*
 * Edits one field of a designation pattern: its type, prefix, mask, decimal separator and the
 * content that belongs to the type. The logic object keeps a separate draft for each type, so
 * switching types loses no choice of property or attribute, and only the draft of the selected
 * type reaches the field, in Finish. The window starts an undo session when shown and ends it in
 * done, by commit or rollback; the logic's destructor rolls back a session still open. The
 * filling_ flag separates the window's own updates of its controls from the user's.
 */
#include "materials/propdefs/FieldDefEditor.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/propdefs/PropDefManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kFieldDefSection = QStringLiteral("TfrmFieldDef");
constexpr int kFieldDefHelp = 21;

// "font:code" with a code of 0 to 255; false for anything else.
bool parseSymbol(const QString& expression, QString& font, int& code) {
    const qsizetype colon = expression.indexOf(u':');
    // Refuses a missing colon as well as an empty font name. "Symbol:65" gives font "Symbol" and
    // code 65, while ":65" and "Symbol:300" are refused.
    if (colon <= 0) return false;
    bool ok = false;
    const int number = expression.mid(colon + 1).trimmed().toInt(&ok);
    if (!ok || number < 0 || number > 255) return false;
    // The outputs are written only after every check, so a refusal leaves the caller's variables
    // untouched.
    font = expression.left(colon);
    code = number;
    return true;
}

}  // namespace

// ---- logic ----

TFieldDefEditorLogic::TFieldDefEditorLogic(TFieldDef* field, int wizardMode, const TEnvironmentList& environment,
                                           TUndoManager* undo)
    : field_(field), mode_(wizardMode), environment_(environment), undo_(undo) {
    // Every draft starts from the same stored values, though they fit only the field's present
    // type. Code that reads a draft must therefore expect content of another type, as SetItem does
    // for symbols.
    for (int item = 0; item < kItemCount; ++item) {
        TFieldDefDraft& draft = drafts_[size_t(item)];
        draft.FieldType = TypeOfItem(item);
        draft.Expression = field_->expression();
        draft.PropDef = field_->propDef();
        draft.Unit = field_->measurementUnit();
    }
    Prefix = field_->prefix();
    Masked = field_->masked();
    DecimalPoint = field_->decimalSeparatorPoint();
    // Only a type 3 expression is plain text; for the other types the text box starts without
    // their expression.
    if (field_->fieldType() == 3) Text = field_->expression();
    // The item is set directly, without SetItem, so the default property and the symbol are worked
    // out only when the window is shown.
    item_ = ItemOfType(field_->fieldType());
}

TFieldDefEditorLogic::~TFieldDefEditorLogic() {
    // started_ is still set only if Finish never ran, for example when the window was destroyed
    // without done.
    if (!started_) return;
    try {
        // A std::exception is swallowed here because one leaving a destructor would end the
        // program.
        Finish(false);
    } catch (const std::exception&) {
    }
}

// Gives null when the field has no pattern or the pattern belongs to something other than a
// sortament.
TSortament* TFieldDefEditorLogic::OwnerSortament() const {
    TDesignationPattern* pattern = field_->designationPattern();
    return pattern ? dynamic_cast<TSortament*>(pattern->owner()) : nullptr;
}

// Without an undo manager the editor still works: Finish then writes the field with no commit.
// started_ is set after the call, so it is true only when a session really began.
void TFieldDefEditorLogic::Start() {
    if (ReadOnly() || !undo_) return;
    undo_->Start(QStringLiteral("FieldDefEditor"));
    started_ = true;
}

void TFieldDefEditorLogic::SetItem(int item) {
    if (item < 0 || item >= kItemCount) return;
    item_ = item;
    // propertyChosen_ lets this run once, so coming back to the page later keeps the property the
    // user picked.
    if (item_ == 1 && UsesSortamentProperties() && !propertyChosen_) {
        // The field's own property when the sortament has it, else the grid's first row.
        propertyChosen_ = true;
        const std::vector<TPropDef*> properties = SortamentProperties();
        TPropDef* own = drafts_[1].PropDef;
        if (std::find(properties.begin(), properties.end(), own) == properties.end())
            ChooseProperty(properties.empty() ? nullptr : properties.front());
        else
            SelectUnitOf(own);
    }
    if (item_ == 2) {
        QString font;
        int code = 0;
        if (parseSymbol(drafts_[2].Expression, font, code)) {
            sampleFont_ = font;
            sampleCode_ = code;
        } else {
            // The expression does not parse when it was stored for another type. Only the code is
            // reset then; the font stays as ChooseFont last set it.
            sampleCode_ = 'A';
        }
    }
}

void TFieldDefEditorLogic::ChooseEnvironment(int index) {
    if (ReadOnly()) return;
    // When the index gives no item, the draft keeps its former expression.
    if (const TEnvironmentItem* item = environment_.ItemAt(index)) drafts_[0].Expression = item->Expression;
}

void TFieldDefEditorLogic::ChooseElement(om::Object* element) {
    auto* property = dynamic_cast<TPropDef*>(element);
    // An element that is not a property turns OK off through OkEnabled but leaves the last chosen
    // property in the draft.
    elementRefused_ = !property;
    if (property) ChooseProperty(property);
}

void TFieldDefEditorLogic::ChooseProperty(TPropDef* property) {
    elementRefused_ = false;
    // The property must be stored before SelectUnitOf runs, because Units reads it from the draft
    // to build the list.
    drafts_[1].PropDef = property;
    SelectUnitOf(property);
}

// Keeps the current unit while the new property's list contains it: going from one length to
// another leaves millimetres chosen, but a mass, whose list lacks them, gets a new unit. A
// property without an entity leaves the old unit in the draft, and Finish does not write it.
void TFieldDefEditorLogic::SelectUnitOf(TPropDef* property) {
    TMeasurementEntity* entity = property ? property->measurementEntity() : nullptr;
    if (!entity) return;
    const std::vector<TMeasurementUnit*> units = Units();
    if (std::find(units.begin(), units.end(), drafts_[1].Unit) != units.end()) return;
    // The unit the sizes are shown in (the user's unit of the entity), so that the designation reads as the values
    // do; the basic unit where the user chose none of the list.
    TMeasurementUnit* shown = entity->userUnit();
    drafts_[1].Unit = std::find(units.begin(), units.end(), shown) != units.end() ? shown : entity->basicUnit();
}

// Lists the properties in rising order of options(), with equal ones in the order the sortament
// gives them. Grid rows are indexes into this list, and callers build it anew each time, so the
// order has to be repeatable. Links without a property are left out and take no row.
std::vector<TPropDef*> TFieldDefEditorLogic::SortamentProperties() const {
    std::vector<TPropDef*> properties;
    TSortament* sortament = OwnerSortament();
    if (!sortament) return properties;
    std::vector<TSortamentPropDef*> links;
    for (TSortamentPropDef* link : sortament->SortamentPropDef()) links.push_back(link);
    std::stable_sort(links.begin(), links.end(),
                     [](TSortamentPropDef* a, TSortamentPropDef* b) { return a->options() < b->options(); });
    for (TSortamentPropDef* link : links)
        if (TPropDef* property = link->propDef()) properties.push_back(property);
    return properties;
}

// Positions in this list are the combo box's indexes. It is empty when there is no property or the
// property has no measurement entity.
std::vector<TMeasurementUnit*> TFieldDefEditorLogic::Units() const {
    std::vector<TMeasurementUnit*> units;
    TPropDef* property = drafts_[1].PropDef;
    if (TMeasurementEntity* entity = property ? property->measurementEntity() : nullptr)
        for (TMeasurementUnit* unit : entity->unitsOrdered()) units.push_back(unit);
    return units;
}

void TFieldDefEditorLogic::ChooseUnit(TMeasurementUnit* unit) {
    if (!ReadOnly()) drafts_[1].Unit = unit;
}

// UpdateControls uses this for the decimal separator as well as for the unit box.
bool TFieldDefEditorLogic::UnitVisible() const {
    return item_ == 1 && drafts_[1].PropDef && drafts_[1].PropDef->measurementEntity();
}

void TFieldDefEditorLogic::ChooseFont(const QString& font) { sampleFont_ = font; }

void TFieldDefEditorLogic::ChooseCell(int column, int row) {
    // The top left cell stands for code 0, the null character, and cannot be chosen.
    if (ReadOnly() || (column == 0 && row == 0)) return;
    if (column < 0 || column > 15 || row < 0 || row > 15) return;
    // The grid has 16 columns, so column 1 in row 4 gives 1 + 16 * 4 = 65, the letter A.
    sampleCode_ = column + 16 * row;
}

void TFieldDefEditorLogic::SetBlank(bool on) {
    // Switching off clears the prefix only while Blank() holds, so any other prefix text survives.
    if (on) Prefix = QStringLiteral(" ");
    else if (Blank()) Prefix.clear();
}

// A value needs a property and an attribute needs a selected row, but a missing unit does not
// block OK.
bool TFieldDefEditorLogic::OkEnabled() const {
    if (ReadOnly() || elementRefused_ || !ItemEnabled(item_)) return false;
    if (item_ == 1 && !drafts_[1].PropDef) return false;
    if (item_ == 0 && EnvironmentIndex() < 0) return false;
    return true;
}

// Only a cancel with an open undo session can be held back; in all other cases the window closes
// without a question.
bool TFieldDefEditorLogic::CloseQuery(bool ok) const {
    if (ok || ReadOnly() || !undo_ || !started_) return true;
    return undo_->ConfirmCancel(1);
}

void TFieldDefEditorLogic::Finish(bool ok) {
    const bool started = started_;
    // Cleared before anything else, so that the destructor does not try to end the same session
    // again.
    started_ = false;
    if (!ok || ReadOnly()) {
        // undo_ needs no check here, because Start sets started_ only when there is a manager.
        if (started) undo_->RollBack();
        return;
    }
    TFieldDefDraft& draft = drafts_[size_t(item_)];
    // Builds the form that parseSymbol reads back, such as "Symbol:65". The symbol and the text
    // are kept outside the drafts until this point.
    if (draft.FieldType == 2) draft.Expression = QStringLiteral("%1:%2").arg(sampleFont_).arg(sampleCode_);
    if (draft.FieldType == 3) draft.Expression = Text;
    field_->setPrefix(Prefix);
    field_->setFieldType(draft.FieldType);
    field_->setMasked(Masked);
    field_->setDecimalSeparatorPoint(DecimalPoint);
    field_->setExpression(draft.Expression);
    switch (draft.FieldType) {
    case 1: {
        TPropDef* property = draft.PropDef;
        // Replaces the expression set just above: a property field stores the property's object
        // ID, or an empty text without a property.
        field_->setExpression(property ? property->objectID() : QString());
        field_->setPropDef(property);
        // The draft may still hold the unit of an earlier property, so it is written only if this
        // property is measured.
        field_->setMeasurementUnit(property && property->measurementEntity() ? draft.Unit : nullptr);
        break;
    }
    case 5:
        field_->setMeasurementUnit(nullptr);
        // The hidden definition is taken from the field's own object system, so both belong to the
        // same one.
        field_->setPropDef(GetHiddenPropDef(field_->objectSystem()));
        break;
    default:
        // Clears the links a former property type may have left in the field.
        field_->setMeasurementUnit(nullptr);
        field_->setPropDef(nullptr);
    }
    if (started) undo_->Commit();
}

// ---- window ----

TfrmFieldDef::TfrmFieldDef(TFieldDef* field, int wizardMode, const TEnvironmentList& environment, TUndoManager* undo,
                           TCatalogSpace* space, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TFieldDefEditorLogic>(field, wizardMode, environment, undo)) {
    // The constructor only builds and connects the controls; DoShow loads the values into them.
    TFieldDefEditorLogic& l = *logic_;
    const auto tr = [](const char* text) { return Tr(QString::fromUtf8(text), kFieldDefSection); };
    setObjectName(QStringLiteral("frmFieldDef"));
    setWindowTitle(tr("Поле шаблона обозначения"));
    SetHelpContextOf(this, kFieldDefHelp);
    resize(640, 460);
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    gbType_ = new QGroupBox(tr("Тип поля"), this);
    gbType_->setObjectName(QStringLiteral("rgType"));
    auto* types = new QVBoxLayout(gbType_);
    // The position in this array is the item number, which also selects the draft and the page.
    // The captions, the drafts and the pages added below have to stay in the same order.
    const char* const captions[] = {"Атри&бут", "Значение свойства", "Спе&ц.символ", "Т&екст", "Вспомогательное"};
    for (int item = 0; item < TFieldDefEditorLogic::kItemCount; ++item) {
        rgType_[size_t(item)] = new QRadioButton(tr(captions[item]), gbType_);
        types->addWidget(rgType_[size_t(item)]);
        connect(rgType_[size_t(item)], &QRadioButton::toggled, this, [this, item](bool on) {
            // A change of type fires toggled twice, for the button going off and for the one going
            // on; only the second counts.
            if (!on || filling_) return;
            logic_->SetItem(item);
            TypeChanged();
        });
    }
    left->addWidget(gbType_);
    cbMasked_ = new QCheckBox(tr("Применить &маску"), this);
    cbMasked_->setObjectName(QStringLiteral("cbMasked"));
    left->addWidget(cbMasked_);
    gbPrefix_ = new QGroupBox(tr("Префикс"), this);
    gbPrefix_->setObjectName(QStringLiteral("gbPrefix"));
    auto* prefix = new QHBoxLayout(gbPrefix_);
    edPrefix_ = new QLineEdit(QStringLiteral("-"), gbPrefix_);
    edPrefix_->setObjectName(QStringLiteral("edPrefix"));
    cbBlank_ = new QCheckBox(tr("Пробе&л"), gbPrefix_);
    cbBlank_->setObjectName(QStringLiteral("cbBlank"));
    prefix->addWidget(edPrefix_, 1);
    prefix->addWidget(cbBlank_);
    left->addWidget(gbPrefix_);
    rgDecimalSeparator_ = new QGroupBox(tr("Дес.разделитель"), this);
    rgDecimalSeparator_->setObjectName(QStringLiteral("rgDecimalSeparator"));
    auto* separators = new QVBoxLayout(rgDecimalSeparator_);
    rbComma_ = new QRadioButton(tr("Запятая"), rgDecimalSeparator_);
    rbPoint_ = new QRadioButton(tr("Точка"), rgDecimalSeparator_);
    separators->addWidget(rbComma_);
    separators->addWidget(rbPoint_);
    rgDecimalSeparator_->hide();
    left->addWidget(rgDecimalSeparator_);
    gbMeasurementUnit_ = new QGroupBox(tr("Ед.измерения"), this);
    gbMeasurementUnit_->setObjectName(QStringLiteral("gbMeasurementUnit"));
    auto* unitBox = new QVBoxLayout(gbMeasurementUnit_);
    cbMeasurement_ = new QComboBox(gbMeasurementUnit_);
    cbMeasurement_->setObjectName(QStringLiteral("cbMeasurement"));
    unitBox->addWidget(cbMeasurement_);
    gbMeasurementUnit_->hide();
    left->addWidget(gbMeasurementUnit_);
    left->addStretch(1);
    root->addLayout(left);

    auto* right = new QVBoxLayout;
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pcFieldType"));
    // "Атрибут"
    lbEnvironment_ = new QListWidget(pages_);
    lbEnvironment_->setObjectName(QStringLiteral("lbEnvironment"));
    pages_->addWidget(lbEnvironment_);
    // "Значение свойства": the manager or the sortament's properties.
    auto* propertyPage = new QWidget(pages_);
    auto* propertyLayout = new QVBoxLayout(propertyPage);
    propertyLayout->setContentsMargins(0, 0, 0, 0);
    managerHost_ = new QWidget(propertyPage);
    managerHost_->setObjectName(QStringLiteral("pnPropDefManager"));
    propertyLayout->addWidget(managerHost_, 1);
    tvSortamentPropDef_ = new QTableWidget(propertyPage);
    tvSortamentPropDef_->setObjectName(QStringLiteral("tvSortamentPropDef"));
    tvSortamentPropDef_->setColumnCount(1);
    tvSortamentPropDef_->setHorizontalHeaderLabels({tr("Свойство")});
    tvSortamentPropDef_->horizontalHeader()->setStretchLastSection(true);
    tvSortamentPropDef_->verticalHeader()->hide();
    tvSortamentPropDef_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSortamentPropDef_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvSortamentPropDef_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSortamentPropDef_->hide();
    propertyLayout->addWidget(tvSortamentPropDef_, 1);
    pages_->addWidget(propertyPage);
    // "Спец.символ"
    auto* symbolPage = new QWidget(pages_);
    auto* symbolLayout = new QVBoxLayout(symbolPage);
    auto* symbolTop = new QHBoxLayout;
    sample_ = new QLabel(QStringLiteral("A"), symbolPage);
    sample_->setObjectName(QStringLiteral("pnSample"));
    sample_->setFrameShape(QFrame::StyledPanel);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumSize(48, 48);
    fontCombo_ = new QFontComboBox(symbolPage);
    fontCombo_->setObjectName(QStringLiteral("cbFont"));
    symbolTop->addWidget(sample_);
    symbolTop->addWidget(fontCombo_, 1);
    symbolLayout->addLayout(symbolTop);
    fontGrid_ = new QTableWidget(16, 16, symbolPage);
    fontGrid_->setObjectName(QStringLiteral("FontGrid"));
    fontGrid_->horizontalHeader()->hide();
    fontGrid_->verticalHeader()->hide();
    fontGrid_->horizontalHeader()->setMinimumSectionSize(18);
    fontGrid_->horizontalHeader()->setDefaultSectionSize(22);
    fontGrid_->verticalHeader()->setDefaultSectionSize(20);
    fontGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fontGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int code = 0; code < 256; ++code) {
        // Code 65 goes to row 65 / 16 = 4 and column 65 % 16 = 1, the reverse of ChooseCell. Code
        // 0 gets an empty cell.
        auto* cell = new QTableWidgetItem(code == 0 ? QString() : QString(QChar(char16_t(code))));
        cell->setTextAlignment(Qt::AlignCenter);
        fontGrid_->setItem(code / 16, code % 16, cell);
    }
    symbolLayout->addWidget(fontGrid_, 1);
    pages_->addWidget(symbolPage);
    // "Текст"
    auto* textPage = new QWidget(pages_);
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->addWidget(new QLabel(tr("Значение"), textPage));
    edText_ = new QLineEdit(textPage);
    edText_->setObjectName(QStringLiteral("edText"));
    textLayout->addWidget(edText_);
    textLayout->addStretch(1);
    pages_->addWidget(textPage);
    // "Вспомогательное"
    pages_->addWidget(new QWidget(pages_));
    right->addWidget(pages_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = MakeNamedButton(tr("O&K"), this, "btnOk");
    btnOk_->setDefault(true);
    QPushButton* cancel = MakeNamedButton(l.ReadOnly() ? tr("&Закрыть") : tr("О&тмена"), this, "btnCancel");
    QPushButton* help = MakeNamedButton(tr("С&правка"), this, "btnHelp");
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    // The property manager of designation or coating properties fills the property page.
    if (!l.UsesSortamentProperties() && space) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.Domains = l.ManagerDomains();
        // In read-only mode the manager can still be browsed, but it offers neither editing nor
        // creating.
        settings.Editable = !l.ReadOnly();
        settings.AllowCreate = !l.ReadOnly();
        settings.SearchInToolbar = true;
        settings.MakePersistent = true;
        settings.Current = l.Property();
        settings.DockHost = managerHost_;
        // Selections are passed on only while the property page is the active one, so the manager
        // cannot change the draft or the OK state from behind another page. filling_ holds off the
        // calls that LocateObject may cause.
        settings.OnAction = [this](int kind, om::Object* object, int&) {
            if (kind != 2 || filling_ || logic_->Item() != 1) return;
            logic_->ChooseElement(object);
            UpdateControls();
        };
        manager_ = ShowPropDefManager(*space, settings);
        if (manager_) {
            manager_->setMinimumSize(0, 0);
            manager_->Pages()->setDocumentMode(true);
        }
    }

    // Without a manager, the host is hidden, and TypeChanged works with the sortament grid
    // instead.
    managerHost_->setVisible(manager_ != nullptr);
    connect(lbEnvironment_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || logic_->ReadOnly()) return;
        logic_->ChooseEnvironment(row);
        UpdateControls();
    });
    connect(tvSortamentPropDef_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (filling_) return;
        const std::vector<TPropDef*> properties = logic_->SortamentProperties();
        // With no current row the property becomes null, which turns OK off.
        logic_->ChooseProperty(row >= 0 && row < int(properties.size()) ? properties[size_t(row)] : nullptr);
        UpdateControls();
    });
    connect(cbMeasurement_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        const std::vector<TMeasurementUnit*> units = logic_->Units();
        // An index of -1, an empty selection, stores a null unit.
        logic_->ChooseUnit(index >= 0 && index < int(units.size()) ? units[size_t(index)] : nullptr);
    });
    connect(cbBlank_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        logic_->SetBlank(on);
        // The flag stops the prefix box's own handler from writing the same text back to the
        // logic.
        filling_ = true;
        edPrefix_->setText(logic_->Prefix);
        filling_ = false;
        // While the blank is ticked the prefix is fixed to one space, so the box only shows it.
        edPrefix_->setReadOnly(on || logic_->ReadOnly());
        if (!on) edPrefix_->setFocus();
    });
    connect(edPrefix_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_) logic_->Prefix = text;
    });
    // This handler and the next two have no filling_ check: when DoShow fills the controls they
    // store back the value just read.
    connect(cbMasked_, &QCheckBox::toggled, this, [this](bool on) { logic_->Masked = on; });
    // One button is enough, since the two exclude each other and the comma turns this one off.
    connect(rbPoint_, &QRadioButton::toggled, this, [this](bool on) { logic_->DecimalPoint = on; });
    connect(edText_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_->Text = text; });
    connect(fontCombo_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (filling_) return;
        logic_->ChooseFont(font.family());
        ShowSample();
    });
    // cellClicked passes the row first, ChooseCell takes the column first. It fires only on a
    // click, so the cell that ShowSample selects does not come back here. After a refused click
    // ShowSample returns the selection to the code still held.
    connect(fontGrid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        logic_->ChooseCell(column, row);
        ShowSample();
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // Must be set before accept, because accept calls done, which reads it to choose between
        // commit and rollback.
        ok_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kFieldDefHelp); });
}

// Destroying logic_ here rolls back an undo session that done has not ended.
TfrmFieldDef::~TfrmFieldDef() = default;

void TfrmFieldDef::DoShow() {
    TManagedForm::DoShow();
    TFieldDefEditorLogic& l = *logic_;
    // The session opens before the controls are used, so that it spans everything done while the
    // window is up.
    l.Start();
    // Filling the controls fires their signals, and without the flag they would be taken for the
    // user's choices.
    filling_ = true;
    QStringList captions;
    l.Environment().FillStrings(captions);
    lbEnvironment_->clear();
    lbEnvironment_->addItems(captions);
    edPrefix_->setText(l.Prefix);
    cbBlank_->setChecked(l.Blank());
    cbMasked_->setChecked(l.Masked);
    edText_->setText(l.Text);
    // A starting font for fields that hold no symbol; it has to come before SetItem, which
    // replaces it with the font of a stored symbol.
    l.ChooseFont(fontGrid_->font().family());
    const bool readOnly = l.ReadOnly();
    for (QWidget* w : {static_cast<QWidget*>(gbType_), static_cast<QWidget*>(cbMasked_), static_cast<QWidget*>(cbBlank_),
                       static_cast<QWidget*>(gbMeasurementUnit_), static_cast<QWidget*>(rgDecimalSeparator_)})
        w->setEnabled(!readOnly);
    // The prefix and text boxes are made read-only rather than disabled, so their text can still
    // be selected and copied.
    edPrefix_->setReadOnly(readOnly || l.Blank());
    edText_->setReadOnly(readOnly);
    fontCombo_->setEnabled(!readOnly);
    btnOk_->setVisible(!readOnly);
    (l.DecimalPoint ? rbPoint_ : rbComma_)->setChecked(true);
    const std::vector<TPropDef*> properties = l.SortamentProperties();
    tvSortamentPropDef_->setRowCount(int(properties.size()));
    for (int r = 0; r < int(properties.size()); ++r)
        tvSortamentPropDef_->setItem(r, 0, new QTableWidgetItem(properties[size_t(r)]->name()));
    tvSortamentPropDef_->setVisible(l.UsesSortamentProperties());
    for (int item = 0; item < TFieldDefEditorLogic::kItemCount; ++item)
        rgType_[size_t(item)]->setEnabled(l.ItemEnabled(item));
    // The toggled handler ignores this while filling_ is set, hence the explicit SetItem and
    // TypeChanged calls that follow.
    rgType_[size_t(l.Item())]->setChecked(true);
    filling_ = false;
    l.SetItem(l.Item());
    TypeChanged();
}

void TfrmFieldDef::TypeChanged() {
    TFieldDefEditorLogic& l = *logic_;
    // Selecting the current row or object below would otherwise come back through the handlers as
    // a new choice.
    filling_ = true;
    pages_->setCurrentIndex(l.Item());
    switch (l.Item()) {
    case 0: lbEnvironment_->setCurrentRow(l.EnvironmentIndex()); break;
    case 1:
        if (manager_) {
            if (l.Property()) manager_->LocateObject(l.Property());
        } else {
            const std::vector<TPropDef*> properties = l.SortamentProperties();
            const auto it = std::find(properties.begin(), properties.end(), l.Property());
            // A property that is not in the list leaves the grid's selection as it is.
            if (it != properties.end()) tvSortamentPropDef_->setCurrentCell(int(it - properties.begin()), 0);
            tvSortamentPropDef_->setFocus();
        }
        break;
    case 2: ShowSample(); break;
    default: break;
    }
    filling_ = false;
    UpdateControls();
}

// Brings the controls in line with the logic after a change of type or property. It changes no
// draft.
void TfrmFieldDef::UpdateControls() {
    TFieldDefEditorLogic& l = *logic_;
    const bool units = l.UnitVisible();
    rgDecimalSeparator_->setVisible(units);
    gbMeasurementUnit_->setVisible(units);
    if (units) {
        // clear moves the combo box to index -1 and the first addItem to 0; unguarded, the handler
        // would overwrite the chosen unit with null and then with the first in the list.
        filling_ = true;
        cbMeasurement_->clear();
        const std::vector<TMeasurementUnit*> list = l.Units();
        for (TMeasurementUnit* unit : list) cbMeasurement_->addItem(unit->designation());
        const auto it = std::find(list.begin(), list.end(), l.Unit());
        // A unit missing from the list shows as an empty selection, not as the first entry.
        cbMeasurement_->setCurrentIndex(it == list.end() ? -1 : int(it - list.begin()));
        filling_ = false;
    }
    cbMasked_->setVisible(l.MaskVisible());
    // In read-only mode the button is hidden, so its state does not matter.
    if (!l.ReadOnly()) btnOk_->setEnabled(l.OkEnabled());
}

void TfrmFieldDef::ShowSample() {
    TFieldDefEditorLogic& l = *logic_;
    QFont font(l.SampleFont());
    sample_->setFont(font);
    sample_->setText(QString(QChar(char16_t(l.SampleCode()))));
    fontGrid_->setFont(font);
    // The former value is restored instead of false, because TypeChanged calls this while it is
    // filling and still needs the flag.
    const bool was = filling_;
    filling_ = true;
    fontCombo_->setCurrentFont(font);
    // The high four bits are the row and the low four the column: 65 gives row 4, column 1.
    fontGrid_->setCurrentCell((l.SampleCode() >> 4) & 15, l.SampleCode() & 15);
    filling_ = was;
}

void TfrmFieldDef::done(int result) {
    // Cancel, Escape and the close box arrive with ok_ false and may be asked to confirm;
    // returning early keeps the window open with its session running.
    if (!logic_->CloseQuery(ok_)) {
        ok_ = false;
        return;
    }
    // The field is written or rolled back before the base class closes the window, so the caller
    // finds the final state once the dialog returns.
    logic_->Finish(ok_);
    TManagedForm::done(result);
}

void ExecuteFieldDefEditor(int wizardMode, const TEnvironmentList& environment, TFieldDef* field) {
    if (!field) return;
    const auto run = [&](TCatalogSpace* space) {
        TfrmFieldDef window(field, wizardMode, environment, GetUndoManager(field), space);
        ExecModal(window);
        return true;
    };
    // If RunWithCatalogSpace returns false, the editor opens without a space and so without the
    // property manager; the other pages work as usual.
    if (!RunWithCatalogSpace(*field, [&](TCatalogSpace& space) { return run(&space); })) run(nullptr);
}

}  // namespace materials
