// The condition editor of the search ("Условие поиска"): one page per kind of property, the choosers
// installed by the property subsystem, and the condition written back on OK.
#include "materials/catalog/searchwindow/SearchWindow.h"

#include "materials/catalog/searchwindow/SearchWindowTexts.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/searchwindow/SelectExternalPropDef.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonUtils.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/ValueFormater.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// The values are page indexes of pages_, so their order must stay the order in which the
// constructor adds the pages. Inserting a page in one place only would make setCurrentIndex show
// the wrong one.
enum TEditorPage : int { epEmpty = 0, epNumeric, epEnum, epText, epBoolean, epEnumSet, epStatus };

}  // namespace

// Builds every page up front, then connects the signals, and fills the widgets from the condition
// last, because LoadCondition needs all of them to exist. Mode 2 shows a condition without letting
// it be changed: the inputs are disabled and Apply refuses to write.
TfrmSearchConditionEditor::TfrmSearchConditionEditor(TCatalogSpace& space, TSearchCondition& condition, int mode,
                                                     QWidget* parent)
    : TManagedForm(parent), space_(space), condition_(condition), mode_(mode) {
    setObjectName(QStringLiteral("frmSearchConditionEditor"));
    setWindowTitle(SearchText(stxCondition));
    setMinimumSize(380, 280);
    SetHelpContextOf(this, 601);
    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(Tr(rsEditorBy), this), 0, 0);
    cbSearchType_ = new QComboBox(this);
    cbSearchType_->setObjectName(QStringLiteral("cbSearchType"));
    top->addWidget(cbSearchType_, 0, 1);
    root->addLayout(top);
    pnPropDef_ = new QWidget(this);
    auto* prop = new QHBoxLayout(pnPropDef_);
    prop->setContentsMargins(0, 0, 0, 0);
    prop->addWidget(new QLabel(Tr(rsEditorProperty), pnPropDef_));
    edPropDef_ = new QLineEdit(pnPropDef_);
    edPropDef_->setReadOnly(true);
    prop->addWidget(edPropDef_, 1);
    // Definitions are chosen in the property-definition manager, which comes with the property subsystem; those of
    // the external classifier in "Выбор типа свойства".
    btnPropDef_ = MakeNamedButton(QStringLiteral("..."), pnPropDef_, "btnPropDef");
    // The button needs somebody to answer it: an external search has its own chooser, any other
    // depends on a picker registered under extid::PropDef. Without one the button stays off, and
    // ChooseProperty checks that again.
    btnPropDef_->setEnabled(mode_ != 2 &&
                            (condition_.Context().ObjectType == sotExternal ||
                             space_.Extensions().Find<IObjectPicker>(extid::PropDef) != nullptr));
    connect(btnPropDef_, &QPushButton::clicked, this, [this] { ChooseProperty(); });
    prop->addWidget(btnPropDef_);
    root->addWidget(pnPropDef_);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(new QWidget(pages_));  // empty
    auto* numeric = new QWidget(pages_);
    auto* n = new QGridLayout(numeric);
    n->addWidget(new QLabel(Tr(rsEditorCondition), numeric), 0, 0);
    cbOpNumeric_ = new QComboBox(numeric);
    // The combo index is stored as the condition's operation, so the six captions must be added in
    // the order of the operation numbers 0 to 5.
    for (int op = 0; op < 6; ++op) cbOpNumeric_->addItem(NumericOperationCaption(op));
    n->addWidget(cbOpNumeric_, 0, 1);
    n->addWidget(new QLabel(Tr(rsEditorValue), numeric), 1, 0);
    edValueNum_ = new QLineEdit(QStringLiteral("0"), numeric);
    edValueNum_->setObjectName(QStringLiteral("edValueNum"));
    n->addWidget(edValueNum_, 1, 1);
    imageError_ = new QLabel(QStringLiteral("!"), numeric);
    imageError_->setVisible(false);
    n->addWidget(imageError_, 1, 2);
    n->addWidget(new QLabel(Tr(rsEditorUnit), numeric), 2, 0);
    cbUnit_ = new QComboBox(numeric);
    cbUnit_->setObjectName(QStringLiteral("MUnitComboBox"));
    cbUnit_->setMaxVisibleItems(8);
    // Stays off until ShowUnits is given an entity whose units can be offered.
    cbUnit_->setEnabled(false);
    n->addWidget(cbUnit_, 2, 1);
    cbRangeNotStrong_ = new QCheckBox(Tr(rsEditorPartial), numeric);
    n->addWidget(cbRangeNotStrong_, 3, 0, 1, 3);
    pages_->addWidget(numeric);
    auto* enumPage = new QWidget(pages_);
    auto* e = new QGridLayout(enumPage);
    cbOpEnum_ = new QComboBox(enumPage);
    // An enumeration is compared only with the first two numeric operations, so index 0 or 1 means
    // the same operation here as on the numeric page.
    cbOpEnum_->addItems({NumericOperationCaption(0), NumericOperationCaption(1)});
    cbEnum_ = new QComboBox(enumPage);
    e->addWidget(cbOpEnum_, 0, 0);
    e->addWidget(cbEnum_, 0, 1);
    pages_->addWidget(enumPage);
    auto* textPage = new QWidget(pages_);
    auto* t = new QVBoxLayout(textPage);
    t->addWidget(new QLabel(Tr(rsEditorValue), textPage));
    edValueText_ = new QLineEdit(textPage);
    edValueText_->setObjectName(QStringLiteral("edValueText"));
    t->addWidget(edValueText_);
    cbSQLLike_ = new QCheckBox(Tr(rsEditorSqlLike), textPage);
    t->addWidget(cbSQLLike_);
    const char* const ops[] = {"По&лное совпадение", "На&чинается с ...", "... со&держится ..."};
    // The position of a button is the operation that Apply stores and LoadCondition reads back, so
    // these three captions must not be reordered on their own.
    for (int i = 0; i < 3; ++i) {
        rgTextOp_[size_t(i)] = new QRadioButton(Tr(QString::fromUtf8(ops[i]), QStringLiteral("SearchDefs")), textPage);
        t->addWidget(rgTextOp_[size_t(i)]);
    }
    rgTextOp_[2]->setChecked(true);
    t->addStretch(1);
    pages_->addWidget(textPage);
    auto* boolPage = new QWidget(pages_);
    auto* b = new QVBoxLayout(boolPage);
    rbYes_ = new QRadioButton(Tr(rsEditorYes), boolPage);
    rbNo_ = new QRadioButton(Tr(rsEditorNo), boolPage);
    rbYes_->setChecked(true);
    b->addWidget(rbYes_);
    b->addWidget(rbNo_);
    pages_->addWidget(boolPage);
    auto* setPage = new QWidget(pages_);
    auto* s = new QVBoxLayout(setPage);
    cbOpEnumSet_ = new QComboBox(setPage);
    // The first two captions are shared with the numeric page, the last two exist for sets only.
    // The index, 0 to 3, is stored as the operation.
    cbOpEnumSet_->addItems({NumericOperationCaption(0), NumericOperationCaption(1),
                            Tr(QStringLiteral("Содержит"), QStringLiteral("SearchDefs")),
                            Tr(QStringLiteral("Не содержит"), QStringLiteral("SearchDefs"))});
    s->addWidget(cbOpEnumSet_);
    // The sets are edited in the set-value editor, docked without its description; without the property-value
    // subsystem the set is typed as its text.
    if (IPropertyPanelProvider* values = PropertyPanels(space_)) {
        auto* site = new QWidget(setPage);
        site->setObjectName(QStringLiteral("pnSetEditor"));
        s->addWidget(site, 1);
        // Either setEditor_ or edSet_ is made, so later code tests setEditor_ and uses edSet_ when
        // it is null. The callback lets the docked editor switch OK on and off as its content
        // changes.
        setEditor_ = values->MakeSetEditor(space_, site, mode_ != 2, [this] { UpdateOk(); });
    } else {
        edSet_ = new QLineEdit(setPage);
        s->addWidget(edSet_);
    }
    pages_->addWidget(setPage);
    auto* statusPage = new QWidget(pages_);
    auto* st = new QVBoxLayout(statusPage);
    // The order matters, since the index of the checked button is what a status condition keeps in
    // NumberValue.
    const TResourceString* statuses[] = {&rsEditorAllowed, &rsEditorLimited, &rsEditorForbidden};
    for (int i = 0; i < 3; ++i) {
        rgStatus_[size_t(i)] = new QRadioButton(Tr(*statuses[i]), statusPage);
        st->addWidget(rgStatus_[size_t(i)]);
    }
    rgStatus_[0]->setChecked(true);
    pages_->addWidget(statusPage);
    root->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(rsEditorOK), this, "btnOK");
    btnOK_->setDefault(true);
    btnCancel_ = MakeNamedButton(Tr(rsContextCancel), this, "btnCancel");
    btnHelp_ = MakeNamedButton(Tr(rsEditorHelp), this, "btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnHelp_);
    root->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        // Apply returns false in mode 2, or when a property condition has no definition. The
        // window then closes as cancelled, so the caller does not take the condition as edited.
        if (Apply()) accept();
        else reject();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbSearchType_, &QComboBox::currentIndexChanged, this, [this] {
        // The type travels as item data because the offered types, and so the indexes, depend on
        // the object type. It is written at once, since SearchTypeChanged, UpdateOk and
        // ChooseProperty read it from the condition.
        condition_.SearchType = cbSearchType_->currentData().toInt();
        SearchTypeChanged();
    });
    connect(edValueNum_, &QLineEdit::textChanged, this, [this](const QString& text) {
        double value = 0;
        // Kept as a flag so that UpdateOk can judge the number without parsing it again when
        // something else changes.
        numberValid_ = TryParseFloat(text, value);
        imageError_->setVisible(!numberValid_);
        UpdateOk();
    });
    // Acts only while the LIKE box is ticked; ordinary text may hold any characters.
    auto clean = [this] {
        if (!cbSQLLike_->isChecked()) return;
        bool removed = false;
        const QString text = CleanSqlLikeText(edValueText_->text(), removed);
        if (!removed) return;
        // Setting the text fires textChanged, so this handler runs again on the cleaned text and
        // ends once CleanSqlLikeText reports nothing removed.
        edValueText_->setText(text);
        ShowWarningMessage(SqlLikeWarning());
    };
    connect(edValueText_, &QLineEdit::textChanged, this, clean);
    connect(cbSQLLike_, &QCheckBox::toggled, this, [this, clean](bool on) {
        // A LIKE search replaces the three text operations, and Apply does not look at the buttons
        // while the box is ticked.
        for (QRadioButton* r : rgTextOp_) r->setVisible(!on);
        // Text typed before the box was ticked has not been checked yet, so it is cleaned now.
        clean();
    });
    LoadCondition();
}

int TfrmSearchConditionEditor::Page() const { return pages_->currentIndex(); }

bool TfrmSearchConditionEditor::OkEnabled() const { return btnOK_->isEnabled(); }

void TfrmSearchConditionEditor::DoShow() {
    TManagedForm::DoShow();
    // The empty page has no input to focus, so the focus goes to the search type, which is the
    // next thing to choose there.
    if (!FocusFirstInput(pages_->currentWidget())) cbSearchType_->setFocus(Qt::OtherFocusReason);
}

// Recomputes OK from the whole state rather than from the change that led here, so every handler
// can call it in any order. Only the visible page is judged: a malformed number left on the
// numeric page does not block a text condition.
void TfrmSearchConditionEditor::UpdateOk() {
    // The docked set editor tells of its first state while the editor is still being made.
    if (!btnOK_) return;
    bool ok = mode_ != 2;
    // These two types search by a definition, either one of the catalog or one of the external
    // classifier, and mean nothing until one is chosen.
    if (condition_.SearchType == stPropValue || condition_.SearchType == stDefinedSize)
        ok = ok && (condition_.PropDef || condition_.ExternalPropDef);
    if (pages_->currentIndex() == epNumeric) ok = ok && numberValid_;
    // A set condition needs a set to compare with.
    if (pages_->currentIndex() == epEnumSet && setEditor_) ok = ok && !setEditor_->HasErrors();
    btnOK_->setEnabled(ok);
    // While OK is off the window only closes.
    btnCancel_->setText(ok ? Tr(rsContextCancel) : Tr(rsEditorClose));
}

// Takes a catalog definition into the condition and shows its page. The result goes back to the
// picker through the request's Accept, so false means that the choice was refused.
bool TfrmSearchConditionEditor::TakePropDef(om::Object* propDef) {
    if (!propDef) return false;
    // Colour properties are turned away before the condition is touched, so the definition chosen
    // earlier stays in it.
    if (IntOf(propDef, u"propType") == ptColor) {
        btnOK_->setEnabled(false);
        ShowErrorMessage(Tr(rsEditorNotSearchable));
        return false;
    }
    // Must be compared before the assignment below, or the old and the new definition would always
    // look the same and the set would never be cleared.
    const bool other = propDef != condition_.PropDef;
    condition_.PropDef = propDef;
    // At most one of the two definitions is set. Apply and SearchTypeChanged look at PropDef
    // first, so a leftover there would hide an external one.
    condition_.ExternalPropDef = nullptr;
    ShowPageOf(propDef);
    // The sets of another definition's items mean nothing for this one.
    if (other && setEditor_) setEditor_->SetText(QString());
    // TakeExternalPropDef switches this box off, so it has to come back when a catalog definition
    // is chosen.
    cbRangeNotStrong_->setEnabled(true);
    UpdateOk();
    return true;
}

// The units_ list runs parallel to the items of cbUnit_, so the combo index leads straight to the
// object. With nothing selected the index is -1 and the result is null.
om::Object* TfrmSearchConditionEditor::SelectedUnit() const {
    const int index = cbUnit_->currentIndex();
    return index >= 0 && size_t(index) < units_.size() ? units_[size_t(index)] : nullptr;
}

// A null unit, or one that is not in the current list, leaves the selection as it is.
void TfrmSearchConditionEditor::SelectUnit(om::Object* unit) {
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (unit && it != units_.end()) cbUnit_->setCurrentIndex(int(it - units_.begin()));
}

void TfrmSearchConditionEditor::ShowUnits(om::Object* entity, om::Object* wanted) {
    // The list and the combo are refilled together to keep their indexes in step. Without an
    // entity both end up empty and the combo is disabled.
    units_ = entity ? space_.ListOf(entity, u"unitsOrdered") : std::vector<om::Object*>();
    cbUnit_->clear();
    for (om::Object* unit : units_) cbUnit_->addItem(TextOf(unit, u"designation"));
    // The first unit is only a fallback: SelectUnit replaces it if the wanted unit is in the list.
    if (!units_.empty()) cbUnit_->setCurrentIndex(0);
    SelectUnit(wanted);
    cbUnit_->setEnabled(entity != nullptr && mode_ != 2);
}

void TfrmSearchConditionEditor::TakeExternalPropDef(om::Object* definition) {
    // A null definition changes nothing, so a chooser that returns null keeps the earlier
    // definition.
    if (!definition) return;
    condition_.ExternalPropDef = definition;
    condition_.PropDef = nullptr;
    ShowPageOf(definition);
    // The box is cleared as well as disabled, since Apply reads its check mark and would otherwise
    // store a partial match for an external definition.
    cbRangeNotStrong_->setChecked(false);
    cbRangeNotStrong_->setEnabled(false);
    UpdateOk();
}

// External searches get the chosen definition back as a return value; others hand a request to the
// registered picker, which reports the choice through Accept.
void TfrmSearchConditionEditor::ChooseProperty() {
    if (!btnPropDef_->isEnabled()) return;
    if (condition_.Context().ObjectType == sotExternal) {
        TakeExternalPropDef(SelectExternalPropDef(space_, condition_.ExternalPropDef));
        return;
    }
    const int type = condition_.SearchType;
    TPickRequest request(space_);
    // A property search over sotSortamentEx asks for kind 5 and over other object types for kind
    // 1; a defined size asks for kind 2. The last value is just a fallback, because the panel with
    // the button is hidden for other search types.
    request.Kind = type == stPropValue ? (condition_.Context().ObjectType == sotSortamentEx ? 5 : 1)
                   : type == stDefinedSize ? 2
                                           : 0;
    request.Current = condition_.PropDef;
    request.Accept = [this](om::Object* d) { return TakePropDef(d); };
    PickRegistered(extid::PropDef, request);
}

// Picks the page from the definition's propType and refills what depends on the definition, such
// as units and enumeration items. It does not restore the condition's values; LoadCondition does
// that afterwards.
void TfrmSearchConditionEditor::ShowPageOf(om::Object* propDef) {
    edPropDef_->setText(TextOf(propDef, u"name"));
    const bool external = IsKindOf(propDef, u"ExternalPropDef");
    switch (IntOf(propDef, u"propType")) {
    case 0: {
        pages_->setCurrentIndex(epNumeric);
        // A definition of ours measures an entity and is searched in the user's unit of it; one of the external
        // classifier names its own unit, and its entity's units are offered.
        if (propDef->isA(u"PropDef")) {
            om::Object* entity = LinkOf(propDef, u"measurementEntity");
            ShowUnits(entity, LinkOf(entity, u"userUnit"));
        } else {
            om::Object* unit = LinkOf(propDef, u"measurementUnit");
            // The unit named by the definition leads to its entity through partOf and is itself
            // preselected among that entity's units.
            ShowUnits(LinkOf(unit, u"partOf"), unit);
        }
        break;
    }
    case 1: {
        pages_->setCurrentIndex(epEnum);
        cbEnum_->clear();
        // A classifier definition lists its values, a catalog definition its items.
        const QString list = external ? QStringLiteral("externalEnum->orderby(value)") : QStringLiteral("items->orderby(itemValue)");
        // The sort order is only for display: the condition keeps the text of the item, not its
        // position, so new items do not shift a stored condition.
        for (om::Object* item : space_.EvaluateList(list, propDef))
            cbEnum_->addItem(TextOf(item, external ? u"value" : u"itemValue"));
        cbEnum_->setEnabled(cbEnum_->count() > 0);
        break;
    }
    case 2: pages_->setCurrentIndex(epText); break;
    case 3: pages_->setCurrentIndex(epBoolean); break;
    case 4:
        // Classifier definitions have no sets.
        if (external) {
            pages_->setCurrentIndex(epText);
            break;
        }
        pages_->setCurrentIndex(epEnumSet);
        // The editor must know the definition before LoadCondition gives it the text of a stored
        // set.
        if (setEditor_) setEditor_->SetPropDef(propDef);
        break;
    // An unknown kind of external property can still be searched as text; a catalog one gets the
    // empty page.
    default: pages_->setCurrentIndex(external ? epText : epEmpty); break;
    }
}

void TfrmSearchConditionEditor::SearchTypeChanged() {
    const int type = condition_.SearchType;
    // Other search types have no definition, so a stale one is dropped here. Changing between
    // stPropValue and stDefinedSize keeps it, and its page is shown again below.
    if (type != stPropValue && type != stDefinedSize) {
        condition_.PropDef = nullptr;
        condition_.ExternalPropDef = nullptr;
        edPropDef_->clear();
    }
    pnPropDef_->setVisible(type == stPropValue || type == stDefinedSize);
    if (type == stPropValue || type == stDefinedSize) {
        // Hiding the box for a defined size also matters to Apply, which counts a hidden box as
        // unchecked.
        cbRangeNotStrong_->setVisible(type == stPropValue);
        if (condition_.PropDef) ShowPageOf(condition_.PropDef);
        else if (condition_.ExternalPropDef) ShowPageOf(condition_.ExternalPropDef);
        else pages_->setCurrentIndex(epEmpty);
    } else if (type == stStatus) {
        pages_->setCurrentIndex(epStatus);
    } else {
        pages_->setCurrentIndex(epText);
    }
    UpdateOk();
}

// Brings the widgets in line with the condition. The page and its lists come first, then the
// stored values, and last the disabling for mode 2.
void TfrmSearchConditionEditor::LoadCondition() {
    if (condition_.SearchType < 0) condition_.SearchType = stName;
    // Adding the first item to an empty combo makes it current. Without the blocker that would run
    // the handler and overwrite the condition's type with the first offered one before the stored
    // type could be selected.
    const QSignalBlocker blocker(cbSearchType_);
    cbSearchType_->clear();
    for (const auto& [caption, type] : FillSearchTypes(condition_.Context().ObjectType)) cbSearchType_->addItem(caption, type);
    cbSearchType_->setCurrentIndex(SearchTypeIndex(condition_.Context().ObjectType, condition_.SearchType));
    // A type the object type does not offer is shown as the first offered one, and is that one from now on.
    condition_.SearchType = cbSearchType_->currentData().toInt();
    // Called by hand because the signal is blocked. It has to run before the switch below, which
    // relies on the page being chosen and the units and enumeration items being loaded.
    SearchTypeChanged();
    // A stored yes is recognised either by the localizer's word, in any case, or by "1"; all other
    // text selects no.
    const bool yes = condition_.Text.compare(GetLocalizer()->BoolToText(true), Qt::CaseInsensitive) == 0 ||
                     condition_.Text == u"1";
    switch (pages_->currentIndex()) {
    case epNumeric:
        // A stored operation outside the list is pulled to its nearest end: -1 becomes 0 and 9
        // becomes 5.
        cbOpNumeric_->setCurrentIndex(std::clamp(condition_.Operation, 0, 5));
        edValueNum_->setText(FormatFloatValue(condition_.NumberValue));
        // A condition without a unit holds its number in the basic unit.
        if (condition_.MUnit) SelectUnit(condition_.MUnit);
        else
            for (om::Object* unit : units_)
                if (unit->get(u"isBasic").toBool()) SelectUnit(unit);
        // The box has the opposite sense of the field: ticked means RangeStrong is false.
        cbRangeNotStrong_->setChecked(!condition_.RangeStrong);
        break;
    case epEnum:
        cbOpEnum_->setCurrentIndex(condition_.Operation == 1 ? 1 : 0);
        // A stored text that is no longer among the items gives -1, which is raised to 0, so the
        // first item is shown.
        cbEnum_->setCurrentIndex(std::max(0, cbEnum_->findText(condition_.Text)));
        break;
    case epBoolean: (yes ? rbYes_ : rbNo_)->setChecked(true); break;
    case epEnumSet:
        cbOpEnumSet_->setCurrentIndex(std::clamp(condition_.Operation, 0, 3));
        if (setEditor_) setEditor_->SetText(condition_.Text);
        else edSet_->setText(condition_.Text);
        break;
    // The number is the index of the button; a stored 7 would be shown as 2 instead of reading
    // past the array.
    case epStatus: rgStatus_[size_t(std::clamp(int(condition_.NumberValue), 0, 2))]->setChecked(true); break;
    case epText:
        edValueText_->setText(condition_.Text);
        cbSQLLike_->setChecked(condition_.Operation == toSQLLike);
        // With any other operation the third button stays checked, as the constructor left it.
        if (condition_.Operation >= 0 && condition_.Operation <= 2) rgTextOp_[size_t(condition_.Operation)]->setChecked(true);
        break;
    default: break;
    }
    // Goes over all child widgets, so inputs added later are covered too. The docked set editor is
    // left alone because it was made with the same read-only choice, and Cancel and Help must keep
    // working.
    if (mode_ == 2)
        for (QWidget* w : findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w))
                if (w != btnCancel_ && w != btnHelp_ && !(setEditor_ && setEditor_->Widget()->isAncestorOf(w)))
                    w->setEnabled(false);
    UpdateOk();
}

// Writes the visible page into the condition and returns whether it can be used. The search type
// and the definition are already there, stored when they were chosen.
bool TfrmSearchConditionEditor::Apply() {
    if (mode_ == 2) return false;
    TSearchCondition& c = condition_;
    // Only the numeric page uses these two fields. Resetting them first keeps the unit and the
    // partial match of an earlier numeric condition out of a text or status one.
    c.MUnit = nullptr;
    c.RangeStrong = true;
    auto textOperation = [&] {
        // The LIKE box is asked first, because one of the hidden buttons is still checked.
        if (cbSQLLike_->isChecked()) return int(toSQLLike);
        for (int i = 0; i < 3; ++i)
            if (rgTextOp_[size_t(i)]->isChecked()) return i;
        return int(toContain);
    };
    if (c.SearchType == stPropValue || c.SearchType == stDefinedSize) {
        om::Object* definition = c.PropDef ? c.PropDef : c.ExternalPropDef;
        if (!definition) return false;
        switch (pages_->currentIndex()) {
        case epNumeric: {
            c.Operation = cbOpNumeric_->currentIndex();
            double value = 0;
            // The result is not tested here since UpdateOk keeps OK off while the number cannot be
            // read.
            TryParseFloat(edValueNum_->text(), value);
            c.NumberValue = value;
            c.MUnit = SelectedUnit();
            c.RangeStrong = !(cbRangeNotStrong_->isVisible() && cbRangeNotStrong_->isChecked());
            break;
        }
        case epEnum:
            c.Operation = cbOpEnum_->currentIndex();
            c.Text = cbEnum_->currentText();
            break;
        case epBoolean:
            c.Operation = 0;
            // Stored as the localizer's word, the form in which LoadCondition recognises a yes.
            c.Text = GetLocalizer()->BoolToText(rbYes_->isChecked());
            break;
        case epEnumSet:
            c.Operation = cbOpEnumSet_->currentIndex();
            c.Text = setEditor_ ? setEditor_->Text() : edSet_->text();
            break;
        default:
            c.Operation = textOperation();
            c.Text = edValueText_->text();
            break;
        }
        return true;
    }
    c.PropDef = nullptr;
    c.ExternalPropDef = nullptr;
    if (c.SearchType == stStatus) {
        for (int i = 0; i < 3; ++i)
            if (rgStatus_[size_t(i)]->isChecked()) {
                // The index is what selects the button again on loading; the caption is stored
                // beside it as text. The second button gives the number 1.
                c.NumberValue = i;
                c.Text = rgStatus_[size_t(i)]->text();
            }
        return true;
    }
    c.Operation = textOperation();
    c.Text = edValueText_->text();
    return true;
}

// Runs the editor modally and returns true only when OK was accepted, which requires Apply to have
// succeeded.
bool EditSearchCondition(TCatalogSpace& space, TSearchCondition& condition, int mode, QWidget* owner) {
    TfrmSearchConditionEditor editor(space, condition, mode, owner);
    return ExecModal(editor) == QDialog::Accepted;
}

}  // namespace materials
