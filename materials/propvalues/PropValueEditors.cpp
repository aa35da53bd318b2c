/*
 * Fills Qt widgets from a property value and writes the user's input back, for numbers, texts,
 * booleans, enumerations and colours. A factory picks the editor by type; a definition has to be
 * set before LoadValue, since it brings the units or items that loading looks up. The base class
 * keeps a scratch value, so the value loaded stays as it was until StoreValue writes to it.
 * Changes of input go through Changed to the callback given at docking, and HasErrors tells
 * whether the input can be stored. Numbers stand in the edits as texts in the chosen unit and are
 * converted from and to the basic unit on loading and storing.
 */
#include "materials/propvalues/PropValueEditors.h"

#include "materials/controls/TrackBar.h"
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/widgets/ColorItems.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propvalues/ColorPreview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QButtonGroup>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <cmath>

namespace materials {

namespace {

constexpr TResourceString rsEdFormat{"Тип значения"};
// The ampersand marks the Alt letter of a radio button. The three format captions stand side by
// side, so their letters have to differ.
constexpr TResourceString rsEdSimple{"пр&остое"};
constexpr TResourceString rsEdRange{"&диапазон"};
constexpr TResourceString rsEdTolerance{"с доп&уском"};
constexpr TResourceString rsEdValue{"Значение"};
constexpr TResourceString rsEdMin{"Мин.значение"};
constexpr TResourceString rsEdMax{"Макс.значение"};
constexpr TResourceString rsEdUnit{"Ед.измерения"};
constexpr TResourceString rsEdPrefix{"Префикс"};
constexpr TResourceString rsEdSuffix{"Суффикс"};
constexpr TResourceString rsEdYes{"Да"};
constexpr TResourceString rsEdNo{"Нет"};
constexpr TResourceString rsEdItemDescription{"Описание значения"};
constexpr TResourceString rsEdSetColumn{"Набор значений"};
constexpr TResourceString rsEdSetDescription{"Описание набора значений"};
constexpr TResourceString rsEdInsert{"Создать"};
constexpr TResourceString rsEdEdit{"Изменить..."};
constexpr TResourceString rsEdDelete{"Удалить"};
constexpr TResourceString rsEdUncheck{"Снять выделение со всех"};
constexpr TResourceString rsEdMainColor{"Основной цвет"};
constexpr TResourceString rsEdOptics{"Оптические свойства"};
constexpr TResourceString rsEdNoColor{"Цвет не выбран"};
constexpr TResourceString rsEdAmbient{"Общий цвет"};
constexpr TResourceString rsEdDiffuse{"Диффузия"};
constexpr TResourceString rsEdSpecular{"Зеркальность"};
constexpr TResourceString rsEdShininess{"Блеск"};
constexpr TResourceString rsEdTransparency{"Прозрачность"};
constexpr TResourceString rsEdEmission{"Излучение"};
constexpr TResourceString rsEdNoPreview{"Просмотр недоступен: нет OpenGL"};
// The registration takes the addresses of the captions, which therefore must be constants of the
// namespace and not locals. A new caption above also needs its entry here.
const TResourceStringRegistration editorTexts{"frmCustomPropValueEditor",
    {&rsEdFormat, &rsEdSimple, &rsEdRange, &rsEdTolerance, &rsEdValue, &rsEdMin, &rsEdMax, &rsEdUnit, &rsEdPrefix,
     &rsEdSuffix, &rsEdYes, &rsEdNo, &rsEdItemDescription, &rsEdSetColumn, &rsEdSetDescription, &rsEdInsert,
     &rsEdEdit, &rsEdDelete, &rsEdUncheck, &rsEdMainColor, &rsEdOptics, &rsEdNoColor, &rsEdAmbient, &rsEdDiffuse,
     &rsEdSpecular, &rsEdShininess, &rsEdTransparency, &rsEdEmission, &rsEdNoPreview}};

constexpr int kNumberLength = 50;
// The limit for typing a prefix or suffix; kAffixStored is the separate limit used when the pair
// is packed into or unpacked from the value's text.
constexpr int kAffixLength = 50;
constexpr int kAffixStored = 255;

double numberOf(const QString& text) { return ParseFloat(text); }
bool isNumber(const QString& text) {
    double value = 0;
    return TryParseFloat(text, value);
}

// The general form after a change of unit: up to 15 significant digits with the program's separator.
QString generalNumber(double value) {
    // QString::number writes a point whatever the locale, hence the replacement: 7.85 becomes
    // "7,85" where the program's separator is a comma. From 1e15 upwards the 'g' form changes to
    // an exponent, "1e+15".
    QString text = QString::number(value, 'g', 15);
    return text.replace(u'.', DecimalSeparator());
}

}  // namespace

// The cast relies on the enumerators having the same numbers as the property types 0 to 5. Another
// number, such as -1 or 6, gives pvecNone, for which CreatePropValueEditor returns null.
TPropValueEditorClass GetPropValueEditorClass(int propType) {
    return propType >= 0 && propType <= 5 ? TPropValueEditorClass(propType) : pvecNone;
}

// The format type a value starts with in each editor. For numbers 1 is only the start: the numeric
// editor changes it to 2 (range) or 3 (tolerance), which is why the other kinds begin at 4.
int PropValueEditorFormatType(TPropValueEditorClass editorClass) {
    switch (editorClass) {
    case pvecNumeric: return 1;
    case pvecEnum: return 5;
    case pvecText: return 4;
    case pvecBoolean: return 6;
    case pvecEnumSet: return 7;
    case pvecColor: return 8;
    default: return 0;
    }
}

// ---- base ----

TCustomPropValueEditor::TCustomPropValueEditor(om::System& system, QWidget* parent) : QWidget(parent) {
    // The scratch value belongs to this editor and has no holder. It carries the definition and
    // format type while the user edits, and the destructor deletes it.
    scratch_ = system.create<TPropValue>();
}

TCustomPropValueEditor::~TCustomPropValueEditor() {
    holder_ = nullptr;
    // The object system may have deleted the scratch value before the editor goes, so its state is
    // asked first; deleting it a second time has to be avoided.
    if (scratch_ && !scratch_->isDeleted()) scratch_->deleteObject();
    scratch_ = nullptr;
    propDef_ = nullptr;
}

// The scratch value gets the definition too, so that a record loaded into it later belongs to the
// same property as the editor.
void TCustomPropValueEditor::SetPropDef(TPropDef* propDef) {
    propDef_ = propDef;
    scratch_->setPropDef(propDef);
}

// Sets the editable state before the new callback is stored, so changes this causes do not reach
// the new owner, while those made in Docked do. A null site leaves the editor where it is but
// still readies it.
void TCustomPropValueEditor::DockInto(QWidget* site, bool editable, std::function<void(TCustomPropValueEditor*)> onChange) {
    SetEditable(editable);
    if (site) {
        if (!site->layout()) {
            auto* layout = new QVBoxLayout(site);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // Qt hides a widget when its parent changes, so the show() at the end is needed even for
        // an editor that was visible before.
        setParent(site);
        site->layout()->addWidget(this);
    }
    onChange_ = std::move(onChange);
    Docked();
    show();
}

// Copies by way of a record, so later edits of the scratch value do not reach the value given.
// Null leaves the scratch value as it is. The derived editors call this first and then fill their
// widgets.
void TCustomPropValueEditor::LoadValue(TPropValue* value) {
    if (!value) return;
    TPropValueRec record;
    value->SaveToRecord(record);
    scratch_->LoadFromRecord(record);
    // The tag is copied on its own, beside the record.
    scratch_->tag = value->tag;
}

void TCustomPropValueEditor::Changed() {
    if (!onChange_) return;
    // This runs inside Qt signal handlers, and Qt does not support exceptions thrown through them,
    // so what the callback throws as std::exception ends here.
    try {
        onChange_(this);
    } catch (const std::exception&) {
    }
}

// Gives the caller ownership of an undocked editor without a definition, or null for a class that
// has none. The caller must check for null before using it.
std::unique_ptr<TCustomPropValueEditor> CreatePropValueEditor(TPropValueEditorClass editorClass, om::System& system) {
    std::unique_ptr<TCustomPropValueEditor> editor;
    switch (editorClass) {
    case pvecNumeric: editor = std::make_unique<TfrmNumericPropValueEditor>(system); break;
    case pvecEnum: editor = std::make_unique<TfrmEnumPropValueEditor>(system); break;
    case pvecText: editor = std::make_unique<TfrmTextPropValueEditor>(system); break;
    case pvecBoolean: editor = std::make_unique<TfrmBooleanPropValueEditor>(system); break;
    case pvecEnumSet: editor = std::make_unique<TfrmEnumSetPropValueEditor>(system); break;
    case pvecColor: editor = std::make_unique<TfrmColorPropValueEditor>(system); break;
    default: return nullptr;
    }
    // The numeric editor reads its current form from the scratch value, so the format type has to
    // be there before the first use.
    editor->scratch_->setFormatType(editor->FormatType());
    return editor;
}

// ---- numeric texts ----

bool TNumericTexts::Valid() const {
    // The texts of the hidden pages count as well, because SwitchTo computes one form from
    // another. Equal limits are allowed: a range 5 to 5 is valid, 5 to 4 is not. Deviations carry
    // their sign, so +0,5 over -0,2 is valid and -0,3 over -0,1 is not.
    for (const QString& text : Text)
        if (!isNumber(text)) return false;
    if (FormatType == 2 && numberOf(Text[Max]) < numberOf(Text[Min])) return false;
    if (FormatType == 3 && numberOf(Text[High]) < numberOf(Text[Low])) return false;
    return true;
}

// Rewrites the texts of the new form from those of the old one; the texts of the old form stay.
// The arithmetic expects texts that are numbers, which the editor ensures by disabling the format
// buttons while there is an error.
void TNumericTexts::SwitchTo(int formatType) {
    const int from = FormatType;
    FormatType = formatType;
    if (from == formatType) return;
    const auto number = [this](Edit e) { return numberOf(Text[e]); };
    switch (formatType) {
    // Going to a simple value keeps one number: the minimum of a range or the base of a tolerance.
    // The rest of the old form has no place in it.
    case 1: Text[Simple] = from == 2 ? Text[Min] : Text[Base]; break;
    case 2:
        if (from == 1) {
            Text[Min] = Text[Simple];
            Text[Max] = Text[Simple];
        } else {
            // The deviations are added with their sign: 10 with +0,5 and -0,2 becomes the range
            // 9,8 to 10,5.
            Text[Min] = FormatFloatValue(number(Base) + number(Low));
            Text[Max] = FormatFloatValue(number(Base) + number(High));
        }
        break;
    case 3:
        if (from == 1) {
            Text[Base] = Text[Simple];
            Text[High] = QStringLiteral("0");
            Text[Low] = QStringLiteral("0");
        } else {
            // The minimum becomes the base and the whole width the upper deviation: 9,8 to 10,5
            // gives 9,8 with +0,7 and 0. Going from tolerance to range and back thus keeps the
            // limits but not the base.
            Text[Base] = Text[Min];
            Text[High] = FormatFloatValue(number(Max) - number(Min));
            Text[Low] = QStringLiteral("0");
        }
        break;
    default: break;
    }
}

// Converts all six texts, hidden pages included, so that a later change of format does not mix
// numbers of two units. Without both units, or with the same one twice, nothing changes.
void TNumericTexts::ConvertUnit(TMeasurementUnit* from, TMeasurementUnit* to) {
    if (!from || !to || from == to) return;
    const auto convert = [from, to](double value) { return from->ToUnit(to, value); };
    // The deviations lead away from the base as it stands before the change (from 0 while it is no number).
    double base = 0;
    TryParseFloat(Text[Base], base);
    // The text of the base is itself rewritten in this loop, so High and Low use the number read
    // before it and not the edited text.
    for (int e = 0; e < EditCount; ++e) {
        double value = 0;
        // A text that is no number stays as the user left it instead of turning into 0.
        if (!TryParseFloat(Text[size_t(e)], value)) continue;
        // A deviation is a difference, so a shift between the zero points of two units must not
        // enter it: 20 °C with +5 is 293,15 K with +5, while 5 converted alone would give 278,15.
        const bool deviation = e == High || e == Low;
        Text[size_t(e)] = generalNumber(deviation ? ConvertDeviation(convert, base, value) : convert(value));
    }
}

// ---- numeric editor ----

TfrmNumericPropValueEditor::TfrmNumericPropValueEditor(om::System& system, QWidget* parent)
    : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmNumericPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Tr(rsEdFormat), this);
    group->setObjectName(QStringLiteral("rgFormatType"));
    auto* groupLayout = new QHBoxLayout(group);
    auto* buttons = new QButtonGroup(this);
    const TResourceString* captions[3] = {&rsEdSimple, &rsEdRange, &rsEdTolerance};
    for (int i = 0; i < 3; ++i) {
        formats_[size_t(i)] = new QRadioButton(Tr(*captions[i]), group);
        // The button ids 1 to 3 are the format types themselves, and idClicked hands them to
        // SwitchFormat unchanged. The order of the captions has to follow the format types.
        buttons->addButton(formats_[size_t(i)], i + 1);
        groupLayout->addWidget(formats_[size_t(i)]);
    }
    formats_[0]->setChecked(true);
    layout->addWidget(group);
    pages_ = new QStackedWidget(this);
    const char* names[TNumericTexts::EditCount] = {"edNumberSimple", "edMin", "edMax", "edNumberBase", "edHigh", "edLow"};
    for (int i = 0; i < TNumericTexts::EditCount; ++i) {
        // Each edit starts with "0" because validation looks at all six: an empty one on a page
        // never opened would make the editor report an error.
        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(QString::fromLatin1(names[i]));
        edit->setMaxLength(kNumberLength);
        edits_[size_t(i)] = edit;
        // textEdited comes only from the user's typing, not from setText. Texts set by loading or
        // by a change of unit are therefore not taken for typed ones.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            typedSinceUnit_ = true;
            Validate();
        });
    }
    auto page = [this](std::initializer_list<std::pair<const TResourceString*, QWidget*>> rows) {
        auto* w = new QWidget(pages_);
        auto* form = new QFormLayout(w);
        form->setContentsMargins(0, 0, 0, 0);
        for (const auto& [caption, edit] : rows) form->addRow(caption ? Tr(*caption) : QString(), edit);
        pages_->addWidget(w);
    };
    // SwitchFormat opens the page with the index format type minus 1, so the pages are added in
    // the order simple, range, tolerance.
    page({{&rsEdValue, edits_[TNumericTexts::Simple]}});
    page({{&rsEdMin, edits_[TNumericTexts::Min]}, {&rsEdMax, edits_[TNumericTexts::Max]}});
    auto* tolerance = new QWidget(this);
    auto* toleranceRow = new QHBoxLayout(tolerance);
    toleranceRow->setContentsMargins(0, 0, 0, 0);
    toleranceRow->addWidget(edits_[TNumericTexts::Base], 2);
    auto* deviations = new QVBoxLayout;
    deviations->addWidget(edits_[TNumericTexts::High]);
    deviations->addWidget(edits_[TNumericTexts::Low]);
    toleranceRow->addLayout(deviations, 1);
    page({{&rsEdValue, tolerance}});
    layout->addWidget(pages_);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(Tr(rsEdUnit), this));
    // The hidden state of this icon is the editor's error state: Validate sets it and HasErrors
    // reads it.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("imgError"));
    error_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    error_->hide();
    unitRow->addWidget(error_);
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("MUnitComboBox"));
    units_->setMaxVisibleItems(8);
    units_->setEnabled(false);
    unitRow->addWidget(units_, 1);
    layout->addLayout(unitRow);
    suffixRow_ = new QWidget(this);
    suffixRow_->setObjectName(QStringLiteral("pnSuffix"));
    auto* suffixLayout = new QHBoxLayout(suffixRow_);
    suffixLayout->setContentsMargins(0, 0, 0, 0);
    prefix_ = new QLineEdit(suffixRow_);
    prefix_->setObjectName(QStringLiteral("edPrefix"));
    prefix_->setMaxLength(kAffixLength);
    suffix_ = new QLineEdit(suffixRow_);
    suffix_->setObjectName(QStringLiteral("edSuffix"));
    suffix_->setMaxLength(kAffixLength);
    suffixLayout->addWidget(new QLabel(Tr(rsEdPrefix), suffixRow_));
    suffixLayout->addWidget(prefix_);
    suffixLayout->addWidget(new QLabel(Tr(rsEdSuffix), suffixRow_));
    suffixLayout->addWidget(suffix_);
    layout->addWidget(suffixRow_);
    layout->addStretch(1);
    // idClicked comes only from a click, so the setChecked inside SwitchFormat does not call it
    // again.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { SwitchFormat(id); });
    // activated comes only from the user's choice. SelectUnit can therefore set the index from
    // code without any number being converted.
    connect(units_, &QComboBox::activated, this, [this](int index) { ChooseUnit(index); });
}

// The edits become read-only, not disabled, so their text can still be selected and copied. The
// unit box is left alone: in view mode another unit may be chosen to see the same numbers
// converted.
void TfrmNumericPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    for (QRadioButton* b : formats_) b->setEnabled(editable);
    for (QLineEdit* e : edits_) e->setReadOnly(!editable);
    prefix_->setReadOnly(!editable);
    suffix_->setReadOnly(!editable);
}

void TfrmNumericPropValueEditor::SetPropDef(TPropDef* propDef) {
    TCustomPropValueEditor::SetPropDef(propDef);
    // unitList_ and the combo box are filled in step, as the index in the box is also the index in
    // the list. Clearing or sorting only one of them would pair designations with the wrong units.
    unitList_.clear();
    units_->clear();
    lastUnit_ = displayUnit_ = nullptr;
    TMeasurementEntity* entity = propDef ? propDef->measurementEntity() : nullptr;
    if (entity) {
        for (TMeasurementUnit* unit : entity->unitsOrdered()) {
            unitList_.push_back(unit);
            units_->addItem(unit->designation());
        }
        // The user's unit of the entity as the shared configuration binds it.
        TMeasurementUnit* user = entity->userUnit();
        if (user) {
            SelectUnit(user);
            // The two units serve different steps: LoadValue converts stored numbers to
            // displayUnit_, while lastUnit_ is the unit the next choice in the box converts from.
            lastUnit_ = displayUnit_ = user;
        }
    }
    units_->setEnabled(entity != nullptr);
    TPropDefDomain* domain = propDef ? propDef->propDefDomain() : nullptr;
    // The tolerance form is not offered for definitions of a coating domain. Validate repeats this
    // rule, because it enables the format buttons anew.
    formats_[2]->setEnabled(Editable() && !(domain && domain->isCoating()));
}

// Asks isHidden and not isVisible: an icon that was not hidden still counts as invisible while the
// dialog around it is not yet on screen.
bool TfrmNumericPropValueEditor::HasErrors() const { return !error_->isHidden(); }

// Validation starts only once the editor is docked. The prefix and suffix row stays hidden until
// LoadValue meets a value of a typo-size.
void TfrmNumericPropValueEditor::Docked() {
    validation_ = true;
    suffixRow_->hide();
}

TNumericTexts TfrmNumericPropValueEditor::Texts() const {
    TNumericTexts texts;
    for (int i = 0; i < TNumericTexts::EditCount; ++i) texts.Text[size_t(i)] = edits_[size_t(i)]->text();
    texts.FormatType = GetLocalPropValue()->formatType();
    // A scratch value whose format type is no numeric one, such as 0, is treated as simple, so the
    // form is in the range 1 to 3 for the callers.
    if (texts.FormatType < 1 || texts.FormatType > 3) texts.FormatType = 1;
    return texts;
}

void TfrmNumericPropValueEditor::ShowTexts(const TNumericTexts& texts) {
    // The former state is put back instead of true, because LoadValue calls this while it holds
    // validation off itself.
    const bool was = validation_;
    validation_ = false;
    for (int i = 0; i < TNumericTexts::EditCount; ++i) edits_[size_t(i)]->setText(texts.Text[size_t(i)]);
    validation_ = was;
}

void TfrmNumericPropValueEditor::SwitchFormat(int formatType) {
    if (formatType < 1 || formatType > 3) formatType = 1;
    // The texts are read before the scratch value gets its new format type, since Texts takes the
    // old form from there. The other way round SwitchTo would see no change and convert nothing.
    TNumericTexts texts = Texts();
    texts.SwitchTo(formatType);
    GetLocalPropValue()->setFormatType(formatType);
    formats_[size_t(formatType - 1)]->setChecked(true);
    pages_->setCurrentIndex(formatType - 1);
    ShowTexts(texts);
    Validate();
    Activate();
}

void TfrmNumericPropValueEditor::Validate() {
    // Record is built only after the texts have proved valid, as && stops at the first false, so
    // the check for unstorable numbers gets real numbers.
    if (validation_) {
        // Numbers the value cannot store once in its basic unit (1e308 t/m³ is no density) are refused as texts
        // that are no numbers are.
        const bool valid = Texts().Valid() && UnstorableNumber(Record()) == TRecordNumber::None;
        error_->setHidden(valid);
        // The format buttons and the unit box are locked while there is an error, so neither a
        // change of form nor of unit computes with a text that is no number.
        for (QRadioButton* b : formats_) b->setEnabled(valid && Editable());
        if (valid && Editable()) {
            // The loop above has enabled all three buttons, so the tolerance button is set again
            // for coating definitions.
            TPropDefDomain* domain = GetPropDef() ? GetPropDef()->propDefDomain() : nullptr;
            formats_[2]->setEnabled(!(domain && domain->isCoating()));
        }
        prefix_->setEnabled(valid);
        suffix_->setEnabled(valid);
        units_->setEnabled(valid && !unitList_.empty());
    }
    // Sent even while validation is off or the state is unchanged, so the owner hears of each pass
    // through here.
    Changed();
}

TMeasurementUnit* TfrmNumericPropValueEditor::SelectedUnit() const {
    const int index = units_->currentIndex();
    return index >= 0 && size_t(index) < unitList_.size() ? unitList_[size_t(index)] : nullptr;
}

// A unit that is not in the list, null included, clears the choice, and SelectedUnit then returns
// null.
void TfrmNumericPropValueEditor::SelectUnit(TMeasurementUnit* unit) {
    const auto it = std::find(unitList_.begin(), unitList_.end(), unit);
    units_->setCurrentIndex(it == unitList_.end() ? -1 : int(it - unitList_.begin()));
}

void TfrmNumericPropValueEditor::ChooseUnit(int index) {
    units_->setCurrentIndex(index);
    TMeasurementUnit* previous = lastUnit_;
    lastUnit_ = SelectedUnit();
    // Numbers typed since the last choice are taken as meant for the unit now chosen: after typing
    // 7,85 the first choice keeps 7,85 under the new unit. The flag is reset here, so the next
    // choice converts: 7,85 kg/m³ becomes 0,00785 t/m³.
    const bool typed = std::exchange(typedSinceUnit_, false);
    if (!previous || !lastUnit_ || previous == lastUnit_ || typed) return;
    TNumericTexts texts = Texts();
    texts.ConvertUnit(previous, lastUnit_);
    ShowTexts(texts);
    Validate();
}

// Has to come before LoadValue, which converts to this unit. Texts already shown are not converted
// here.
void TfrmNumericPropValueEditor::SetDisplayUnit(TMeasurementUnit* unit) {
    if (!unit) return;
    SelectUnit(unit);
    displayUnit_ = lastUnit_ = unit;
}

void TfrmNumericPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    if (!value) return;
    TPropValueRec record;
    value->SaveToRecord(record);
    // The first three are points on the scale and the last two deviations from Origin, so the two
    // groups are converted differently below. Without a display unit they are shown as stored.
    double numbers[5] = {record.Origin, record.MinValue, record.MaxValue, record.DeltaUpper, record.DeltaLower};
    validation_ = false;
    if (TMeasurementUnit* unit = displayUnit_) {
        const auto convert = [unit](double n) { return unit->FromBasicUnit(n); };
        numbers[3] = ConvertDeviation(convert, record.Origin, record.DeltaUpper);
        numbers[4] = ConvertDeviation(convert, record.Origin, record.DeltaLower);
        for (int i = 0; i < 3; ++i) numbers[i] = convert(numbers[i]);
    }
    // Starts from the texts now in the edits and replaces only those of the value's own form; the
    // other pages keep theirs.
    TNumericTexts texts = Texts();
    texts.FormatType = GetLocalPropValue()->formatType();
    switch (texts.FormatType) {
    case 1: texts.Text[TNumericTexts::Simple] = FormatFloatValue(numbers[0]); break;
    case 2:
        texts.Text[TNumericTexts::Min] = FormatFloatValue(numbers[1]);
        texts.Text[TNumericTexts::Max] = FormatFloatValue(numbers[2]);
        break;
    case 3:
        texts.Text[TNumericTexts::Base] = FormatFloatValue(numbers[0]);
        texts.Text[TNumericTexts::High] = FormatFloatValue(numbers[3]);
        texts.Text[TNumericTexts::Low] = FormatFloatValue(numbers[4]);
        break;
    default: break;
    }
    ShowTexts(texts);
    // The texts now stand in the display unit, not in one the user had in mind, so the next choice
    // of unit has to convert them.
    typedSinceUnit_ = false;
    validation_ = true;
    // The scratch value already has this format type from the record, so no text is converted
    // here: the call opens the page, checks the button, validates and sets the focus.
    SwitchFormat(texts.FormatType);
    // Prefix and suffix belong to typo-sizes: editable only while the value shows in the designation.
    const bool typoSize = ModelCast<TTypoSizeValue>(value->propHavingObject()) != nullptr;
    suffixRow_->setVisible(typoSize);
    if (typoSize) {
        const bool present = value->presentAtDesignation();
        prefix_->setEnabled(present);
        suffix_->setEnabled(present);
        QString prefix, suffix;
        // The text of a numeric value holds both affixes packed in one string; Record packs them
        // again in the same way.
        DecodePrefixSuffix(value->textValue(), kAffixStored, kAffixStored, prefix, suffix);
        prefix_->setText(prefix);
        suffix_->setText(suffix);
    }
}

// Writes what the widgets hold now, not the scratch value. Null is ignored.
void TfrmNumericPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    const TPropValueRec record = Record();
    value->LoadFromRecord(record);
    value->setFormatType(record.FormatType);
}

// Takes the form from the checked button and the numbers from the edits. The numbers have to be
// valid, as Validate makes sure before it calls this.
TPropValueRec TfrmNumericPropValueEditor::Record() const {
    const TNumericTexts texts = Texts();
    int formatType = 1;
    for (int i = 0; i < 3; ++i)
        if (formats_[size_t(i)]->isChecked()) formatType = i + 1;
    TPropValueRec record;
    record.FormatType = formatType;
    const auto n = [&texts](TNumericTexts::Edit e) { return numberOf(texts.Text[e]); };
    switch (formatType) {
    // A simple value fills all three numbers: 5 is stored with origin, minimum and maximum 5. A
    // range has its minimum as origin.
    case 1: record.Origin = record.MinValue = record.MaxValue = n(TNumericTexts::Simple); break;
    case 2:
        record.MinValue = n(TNumericTexts::Min);
        record.MaxValue = n(TNumericTexts::Max);
        record.Origin = record.MinValue;
        break;
    default:
        record.Origin = n(TNumericTexts::Base);
        record.DeltaLower = n(TNumericTexts::Low);
        record.DeltaUpper = n(TNumericTexts::High);
        break;
    }
    if (TMeasurementUnit* unit = SelectedUnit()) {
        const auto convert = [unit](double number) { return unit->ToBasicUnit(number); };
        // The deviations are converted first, while Origin is still in the chosen unit. After the
        // loop below Origin is in the basic unit and would be converted a second time within them.
        record.DeltaLower = ConvertDeviation(convert, record.Origin, record.DeltaLower);
        record.DeltaUpper = ConvertDeviation(convert, record.Origin, record.DeltaUpper);
        for (double* number : {&record.Origin, &record.MinValue, &record.MaxValue}) *number = convert(*number);
        // Scale 0 goes with numbers converted to the basic unit here, 1 with numbers stored as
        // typed because no unit is chosen.
        record.Scale = 0;
    } else {
        record.Scale = 1;
    }
    record.Text = EncodePrefixSuffix(prefix_->text().left(kAffixStored), suffix_->text().left(kAffixStored));
    return record;
}

QLineEdit* TfrmNumericPropValueEditor::FirstEdit() const {
    switch (GetLocalPropValue()->formatType()) {
    case 2: return edits_[TNumericTexts::Min];
    case 3: return edits_[TNumericTexts::Base];
    default: return edits_[TNumericTexts::Simple];
    }
}

void TfrmNumericPropValueEditor::Activate() {
    // The number shown is selected: what the user types replaces it ("0" then "7,85" is 7,85, not 07,85).
    QLineEdit* first = FirstEdit();
    first->setFocus();
    first->selectAll();
}

// Puts in what was typed before the editor had the focus. A read-only editor or an empty text gets
// the focus only.
void TfrmNumericPropValueEditor::StartTyping(const QString& text) {
    Activate();
    QLineEdit* first = FirstEdit();
    if (text.isEmpty() || first->isReadOnly()) return;
    // setText drops the selection and moves the cursor to the end, so further keys append. It
    // sends no textEdited, so the typed flag and the validation follow by hand.
    first->setText(text);
    typedSinceUnit_ = true;
    Validate();
}

// ---- text ----

TfrmTextPropValueEditor::TfrmTextPropValueEditor(om::System& system, QWidget* parent) : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmTextPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edText"));
    edit_->setMaxLength(255);
    layout->addWidget(edit_);
    layout->addStretch(1);
    // textChanged also comes from setText, so loading a value or passing on typed text reports a
    // change without a further call.
    connect(edit_, &QLineEdit::textChanged, this, [this] { Changed(); });
}

void TfrmTextPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    edit_->setReadOnly(!editable);
    edit_->setBackgroundRole(editable ? QPalette::Base : QPalette::Window);
}

// A text of spaces alone counts as empty and is an error. Spaces around other text are not removed
// when it is stored.
bool TfrmTextPropValueEditor::HasErrors() const { return edit_->text().trimmed().isEmpty(); }

void TfrmTextPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    if (value) edit_->setText(value->asText());
}

void TfrmTextPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    value->setFormatType(4);
    value->setAsText(edit_->text());
}

void TfrmTextPropValueEditor::Activate() { edit_->setFocus(); }

// The typed text replaces the whole content; a read-only edit keeps its own and only gets the
// focus.
void TfrmTextPropValueEditor::StartTyping(const QString& text) {
    if (!edit_->isReadOnly() && !text.isEmpty()) edit_->setText(text);
    edit_->setFocus();
}

// ---- boolean ----

TfrmBooleanPropValueEditor::TfrmBooleanPropValueEditor(om::System& system, QWidget* parent)
    : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmBooleanPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("rgBooleanValue"));
    auto* row = new QHBoxLayout(group);
    yes_ = new QRadioButton(Tr(rsEdYes), group);
    no_ = new QRadioButton(Tr(rsEdNo), group);
    yes_->setChecked(true);
    row->addWidget(yes_);
    row->addWidget(no_);
    layout->addWidget(group);
    layout->addStretch(1);
    // The two buttons share a parent and exclude each other, so each change of the answer toggles
    // yes_. Connecting no_ as well would report it twice.
    connect(yes_, &QRadioButton::toggled, this, [this] { Changed(); });
}

void TfrmBooleanPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    // In view mode the checked button stays enabled, so the answer is not greyed out, while the
    // other one cannot be chosen.
    yes_->setEnabled(editable || yes_->isChecked());
    no_->setEnabled(editable || no_->isChecked());
}

void TfrmBooleanPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    (GetLocalPropValue()->asBoolean() ? yes_ : no_)->setChecked(true);
    // Which button stays enabled depends on the one checked, and that may just have changed, so
    // the state is applied again.
    SetEditable(Editable());
}

void TfrmBooleanPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    value->setFormatType(6);
    value->setAsBoolean(yes_->isChecked());
}

// Focuses the checked button, the only one of the two that is enabled in view mode.
void TfrmBooleanPropValueEditor::Activate() { (yes_->isChecked() ? yes_ : no_)->setFocus(); }

// ---- enumeration ----

TfrmEnumPropValueEditor::TfrmEnumPropValueEditor(om::System& system, QWidget* parent) : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmEnumPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    items_ = new QComboBox(this);
    items_->setObjectName(QStringLiteral("cbEnumItems"));
    items_->setMaxVisibleItems(8);
    layout->addWidget(items_);
    description_ = new TfrmDescriptionEditor(this);
    description_->Logic().SetEditable(false);
    layout->addWidget(description_, 1);
    // currentIndexChanged also comes from setCurrentIndex, so LoadValue refreshes the description
    // and reports the change through this one connection.
    connect(items_, &QComboBox::currentIndexChanged, this, [this] {
        ShowItemDescription();
        Changed();
    });
}

void TfrmEnumPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    items_->setEnabled(editable);
    // The description belongs to the definition's item and is only shown here, so it stays
    // read-only even when the value itself may be edited.
    description_->Logic().SetEditable(false);
    description_->setToolTip(Tr(rsEdItemDescription));
    if (auto* box = description_->findChild<QGroupBox*>()) box->setTitle(Tr(rsEdItemDescription));
}

void TfrmEnumPropValueEditor::SetPropDef(TPropDef* propDef) {
    TCustomPropValueEditor::SetPropDef(propDef);
    // Clearing and filling the box would report choices nobody made, as QComboBox selects the
    // first item added. With the signals blocked, the description is refreshed by hand at the end.
    const QSignalBlocker block(items_);
    items_->clear();
    itemList_.clear();
    if (propDef)
        for (TPropDefEnumItem* item : propDef->itemsOrdered()) {
            itemList_.push_back(item);
            items_->addItem(item->itemValue());
        }
    // Takes back that automatic first choice. Until an item is picked or loaded HasErrors is true,
    // so an enumeration does not get its first item unasked.
    items_->setCurrentIndex(-1);
    ShowItemDescription();
}

TPropDefEnumItem* TfrmEnumPropValueEditor::ChosenItem() const {
    const int index = items_->currentIndex();
    return index >= 0 && size_t(index) < itemList_.size() ? itemList_[size_t(index)] : nullptr;
}

void TfrmEnumPropValueEditor::ShowItemDescription() { description_->Logic().SetOwnerObject(ChosenItem()); }

bool TfrmEnumPropValueEditor::HasErrors() const { return ChosenItem() == nullptr; }

void TfrmEnumPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    if (!value) return;
    // Looks the item up among those of the current definition. A value without an item, or with
    // one not in the list, leaves nothing chosen, which counts as an error.
    const auto it = std::find(itemList_.begin(), itemList_.end(), value->enumItem());
    items_->setCurrentIndex(it == itemList_.end() ? -1 : int(it - itemList_.begin()));
}

void TfrmEnumPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    value->setFormatType(5);
    value->setEnumItem(ChosenItem());
}

void TfrmEnumPropValueEditor::Activate() { items_->setFocus(); }

// ---- colour ----

void ParseColorOptics(const QString& text, TColorOptics& into) {
    // Three numbers name the colour alone and leave the optical numbers as they were; more read as the whole value.
    if (text.count(u'.') < 3) {
        // TColor keeps red in the lowest byte: 0x0080FF is red 255, green 128, blue 0. Texts with
        // fewer than three points, colour names included, come this way.
        const TColor color = ColorFromText(text);
        into.Red = int(color & 0xFF);
        into.Green = int((color >> 8) & 0xFF);
        into.Blue = int((color >> 16) & 0xFF);
        return;
    }
    std::array<std::uint8_t, 9> numbers{};
    if (!ParseColorValueText(text, numbers)) {
        // A longer text that cannot be read gives silver, the colour Current also falls back to,
        // and leaves the optical numbers as they were.
        into.Red = into.Green = into.Blue = 192;
        return;
    }
    into.Red = numbers[0];
    into.Green = numbers[1];
    into.Blue = numbers[2];
    // The first three numbers are the colour, so number 3 goes to optic 0 and number 8 to optic 5.
    // The sliders stand in the same order.
    for (size_t i = 0; i < 6; ++i) into.Optics[i] = numbers[i + 3];
}

// Writes nine numbers with eight points, so ParseColorOptics reads the result back as a whole
// value, not as a colour alone.
QString ComposeColorOptics(const TColorOptics& value) {
    QStringList parts{QString::number(value.Red), QString::number(value.Green), QString::number(value.Blue)};
    for (int optic : value.Optics) parts << QString::number(optic);
    return parts.join(u'.');
}

TfrmColorPropValueEditor::TfrmColorPropValueEditor(om::System& system, QWidget* parent)
    : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmColorPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    auto* main = new QWidget(pages_);
    auto* mainLayout = new QVBoxLayout(main);
    colors_ = new QComboBox(main);
    colors_->setObjectName(QStringLiteral("ColorComboBox"));
    colors_->setMaxVisibleItems(15);
    colors_->setPlaceholderText(Tr(rsEdNoColor));
    FillColorItems(colors_);
    for (int i = 0; i < colors_->count(); ++i) {
        QPixmap swatch(14, 14);
        const TColor c = colors_->itemData(i).value<TColor>();
        swatch.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        colors_->setItemIcon(i, QIcon(swatch));
    }
    mainLayout->addWidget(colors_);
    mainLayout->addStretch(1);
    pages_->addTab(main, Tr(rsEdMainColor));
    auto* optics = new QWidget(pages_);
    auto* opticsLayout = new QHBoxLayout(optics);
    QWidget* panel = nullptr;
    // Without a preview a label takes its place under the same object name and size, and
    // PreviewChanged has to check preview_ before using it.
    if (ColorPreviewAvailable()) {
        preview_ = new TColorPreview(optics);
        panel = preview_;
    } else {
        auto* label = new QLabel(Tr(rsEdNoPreview), optics);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::StyledPanel);
        panel = label;
    }
    panel->setObjectName(QStringLiteral("pnPreview"));
    panel->setMinimumSize(120, 120);
    opticsLayout->addWidget(panel, 1);
    const TResourceString* captions[6] = {&rsEdAmbient, &rsEdDiffuse, &rsEdSpecular, &rsEdShininess, &rsEdTransparency, &rsEdEmission};
    const TColorOptics defaults;
    // The program's flat sliders in percent, captioned inside their bars.
    auto* sliders = new QVBoxLayout;
    for (size_t i = 0; i < 6; ++i) {
        auto* slider = new TlxTrackBar(optics);
        slider->setObjectName(QStringLiteral("tbOptics%1").arg(i));
        slider->setMinimumWidth(TlxTrackBarLogic::DefaultWidth);
        slider->Logic().SetCaption(Tr(*captions[i]));
        slider->Logic().SetFillColor(QColor(224, 224, 224));
        // The position is set before OnChange is assigned. A notification now would reach Current,
        // which reads all six sliders, while some do not exist yet.
        slider->Logic().SetPosition(defaults.Optics[i]);
        slider->Logic().OnChange = [this] {
            if (!showing_) PreviewChanged();
        };
        sliders_[i] = slider;
        sliders->addWidget(slider);
    }
    sliders->addStretch(1);
    opticsLayout->addLayout(sliders, 1);
    pages_->addTab(optics, Tr(rsEdOptics));
    pages_->setCurrentIndex(1);
    layout->addWidget(pages_);
    // Connected only after the list is filled and the sliders exist, for the same reason:
    // PreviewChanged reads them all.
    connect(colors_, &QComboBox::currentIndexChanged, this, [this] { PreviewChanged(); });
    ShowColor(defaults);
}

TColorOptics TfrmColorPropValueEditor::Current() const {
    TColorOptics value;
    const QVariant data = colors_->currentData();
    const TColor c = data.isValid() ? data.value<TColor>() : clSilver;
    value.Red = int(c & 0xFF);
    value.Green = int((c >> 8) & 0xFF);
    value.Blue = int((c >> 16) & 0xFF);
    for (size_t i = 0; i < 6; ++i) value.Optics[i] = sliders_[i]->Logic().Position();
    return value;
}

void TfrmColorPropValueEditor::ShowColor(const TColorOptics& value) {
    const TColor color = RGBColor(value.Red, value.Green, value.Blue);
    // Searches by colour number, not by name. A colour added below is found here the next time, so
    // showing it again adds no second item.
    int index = colors_->findData(QVariant::fromValue(color));
    if (index < 0) {
        // Colours outside the standard list are named by their numbers.
        colors_->addItem(ColorToName(color), QVariant::fromValue(color));
        QPixmap swatch(14, 14);
        swatch.fill(QColor(value.Red, value.Green, value.Blue));
        index = colors_->count() - 1;
        colors_->setItemIcon(index, QIcon(swatch));
    }
    {
        // The box is blocked here and the sliders are held back by showing_, so a colour half old
        // and half new is neither drawn nor reported. One PreviewChanged follows when all is set.
        const QSignalBlocker block(colors_);
        colors_->setCurrentIndex(index);
    }
    showing_ = true;
    for (size_t i = 0; i < 6; ++i) sliders_[i]->Logic().SetPosition(value.Optics[i]);
    showing_ = false;
    PreviewChanged();
}

void TfrmColorPropValueEditor::PreviewChanged() {
    if (preview_) preview_->SetColor(Current());
    Changed();
}

void TfrmColorPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    colors_->setEnabled(editable);
    for (TlxTrackBar* s : sliders_) s->setEnabled(editable);
}

void TfrmColorPropValueEditor::Docked() { pages_->setCurrentIndex(0); }

void TfrmColorPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    if (!value) return;
    // Starts from the colour now shown: a text of three numbers changes only the colour, and the
    // slider positions carry over.
    TColorOptics shown = Current();
    ParseColorOptics(value->asColor(), shown);
    ShowColor(shown);
}

void TfrmColorPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    value->setFormatType(8);
    // Stores the whole nine numbers, even if the value loaded named a colour alone.
    value->setAsColor(ComposeColorOptics(Current()));
}

void TfrmColorPropValueEditor::Activate() { colors_->setFocus(); }

}  // namespace materials
