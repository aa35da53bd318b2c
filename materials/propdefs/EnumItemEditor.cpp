/*
 * Runs a modal dialog that adds, changes or shows one value of a property definition. The window
 * copies typed text into the logic object at once; the logic decides when OK is enabled, refuses
 * duplicates and writes texts to the object model only in Ok. A new item exists from the start but
 * stays unlinked until it is saved, so Finish has to run after the window is gone to delete one
 * left unsaved. Plain and coded items share the window and differ in which second field is shown.
 */
#include "materials/propdefs/EnumItemEditor.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefTexts.h"

#include "platform/objectmodel/System.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsItemCaption{"Ввод значения"};
constexpr TResourceString rsItemInform{"Информация"};
constexpr TResourceString rsItemValue{"Значение"};
constexpr TResourceString rsItemMemo{"Описание"};
constexpr TResourceString rsItemContinuous{"Непрерывный ввод"};
// The placeholders take the field's caption and then the refused text, for example: Значение "12"
// уже существует!
constexpr TResourceString rsItemExists{"%s \"%s\" уже существует!"};
const TResourceStringRegistration enumItemTexts{
    "EnumItemEditor", {&rsItemCaption, &rsItemInform, &rsItemValue, &rsItemMemo, &rsItemContinuous, &rsItemExists}};

constexpr int kEnumItemHelpContext = 826;

}  // namespace

TEnumItemEditorLogic::TEnumItemEditorLogic(int mode, om::Object* propDef, om::Object* item)
    : mode_(mode), propDef_(propDef), item_(item) {
    if (!item_ && !Inform()) NewItem();
    Load();
    Continuous = ContinuousVisible();
    // In update mode the loaded value can be confirmed at once; when inserting, OK stays off until
    // TextChanged finds text.
    okEnabled_ = mode_ == 1;
}

bool TEnumItemEditorLogic::Multiple() const { return IntOf(propDef_, u"propType") == 4; }

// newItem_ marks an item that still has to be saved or deleted: Ok clears the mark, Finish deletes
// while it is set. First and Memo are left alone here, so continuous entry keeps the typed text.
void TEnumItemEditorLogic::NewItem() {
    item_ = propDef_->objectSystem().create(u"PropDefEnumItem");
    newItem_ = true;
}

// The member itemValue changes its role: it is the first field of a plain item but the second
// field of a coded one. The loaded copies are the baseline that HasChanges and Ok compare with.
void TEnumItemEditorLogic::Load() {
    if (Multiple()) {
        First = TextOf(item_, u"code");
        Memo = TextOf(item_, u"itemValue");
    } else {
        First = TextOf(item_, u"itemValue");
        Memo.clear();
    }
    loadedFirst_ = First;
    loadedMemo_ = Memo;
}

void TEnumItemEditorLogic::TextChanged() {
    // Text of spaces alone counts as empty. A coded item needs both fields, so code "A1" with an
    // empty text keeps OK off.
    okEnabled_ = !First.trimmed().isEmpty() && (!Multiple() || !Memo.trimmed().isEmpty());
}

QString TEnumItemEditorLogic::CancelCaption() const {
    return mode_ == 1 ? PropDefText(QStringLiteral("О&тмена")) : PropDefText(QStringLiteral("&Закрыть"));
}

// Returns the first other live item with the same text, ignoring case, so "steel" collides with
// "Steel". The edited item is skipped, or saving it unchanged would report itself as a duplicate.
om::Object* TEnumItemEditorLogic::FindDuplicate(const QString& member, const QString& text) const {
    for (om::Object* other : propDef_->list(u"items"))
        if (other != item_ && !other->isDeleted() && TextOf(other, member).compare(text, Qt::CaseInsensitive) == 0)
            return other;
    return nullptr;
}

// All checks come before the first write to the item, so a refusal leaves its texts as they were.
// On a duplicate, focus names the field to correct; on the other refusals it stays ofNone.
bool TEnumItemEditorLogic::Ok(TDescriptionEditorLogic* description, TOkFocus& focus) {
    focus = ofNone;
    continued_ = false;
    if (Inform()) return false;
    const QString first = First.trimmed();
    const QString memo = Memo.trimmed();
    if (FindDuplicate(Multiple() ? QStringLiteral("code") : QStringLiteral("itemValue"), first)) {
        ShowErrorMessage(WizardFormat(Tr(rsItemExists), {Tr(rsItemValue), first}));
        focus = ofFirst;
        return false;
    }
    if (Multiple() && FindDuplicate(QStringLiteral("itemValue"), memo)) {
        ShowErrorMessage(WizardFormat(Tr(rsItemExists), {Tr(rsItemMemo), memo}));
        focus = ofMemo;
        return false;
    }
    const bool descriptionChanged = !Multiple() && description && description->IsModified();
    // The description is stored before the item's own members: if that fails, neither the value
    // nor the link to the definition has been set.
    if (descriptionChanged && !description->SaveDescription()) return false;
    if (Multiple()) {
        item_->set(u"code", om::Value(first));
        item_->set(u"itemValue", om::Value(memo));
    } else {
        item_->set(u"itemValue", om::Value(first));
    }
    // Linking makes the item part of the definition, and clearing the mark keeps Finish from
    // deleting it.
    if (newItem_) {
        item_->set(u"propDef", om::Value(propDef_));
        newItem_ = false;
    }
    lastSaved_ = item_;
    okEnabled_ = false;
    justSaved_ = true;
    // Once true, the result stays true over a whole run of continuous entries. The first text is
    // compared without case, the second one exactly.
    result_ = result_ || descriptionChanged || first.compare(loadedFirst_.trimmed(), Qt::CaseInsensitive) != 0 ||
              memo != loadedMemo_.trimmed();
    if (Continuous && ContinuousVisible()) {
        // The next item starts with the texts just saved as its baseline, so they do not count as
        // changes. The description editor must be moved to the new item, or the next description
        // would go to the previous one.
        NewItem();
        if (description) description->SetOwnerObject(item_);
        loadedFirst_ = First;
        loadedMemo_ = Memo;
        continued_ = true;
        focus = ofFirst;
    }
    return true;
}

bool TEnumItemEditorLogic::HasChanges(const TDescriptionEditorLogic* description) const {
    return First.trimmed().compare(loadedFirst_.trimmed(), Qt::CaseInsensitive) != 0 ||
           Memo.trimmed() != loadedMemo_.trimmed() || (description && description->IsModified());
}

// The question is asked only when texts or description differ from the baseline and no save has
// just been made; information mode closes freely.
bool TEnumItemEditorLogic::CanClose(const TDescriptionEditorLogic* description) {
    if (Inform() || justSaved_ || !HasChanges(description)) return true;
    return AskYesNo(PropDefText(QStringLiteral("Отказываетесь от внесенных изменений?")));
}

// In continuous entry an empty item is waiting after each save, and this removes the last of them.
// An item already deleted elsewhere is not deleted again, only forgotten.
void TEnumItemEditorLogic::Finish() {
    if (newItem_ && item_ && !item_->isDeleted()) item_->deleteObject();
    if (newItem_) item_ = nullptr;
    newItem_ = false;
}

// ---- the window ----

TfrmEnumItemEditor::TfrmEnumItemEditor(TEnumItemEditorLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmEnumItemEditor"));
    setWindowTitle(logic_.Inform() ? Tr(rsItemInform) : Tr(rsItemCaption));
    SetHelpContextOf(this, kEnumItemHelpContext);
    auto* layout = new QVBoxLayout(this);
    lbFirst_ = new QLabel(Tr(rsItemValue), this);
    edFirst_ = new QLineEdit(this);
    edFirst_->setObjectName(QStringLiteral("edValue"));
    edFirst_->setMaxLength(logic_.FirstMaxLength());
    lbFirst_->setBuddy(edFirst_);
    layout->addWidget(lbFirst_);
    layout->addWidget(edFirst_);
    // The second field: the coded item's text, or the item's description.
    pages_ = new QStackedWidget(this);
    auto* tsMultiDesc = new QWidget(pages_);
    tsMultiDesc->setObjectName(QStringLiteral("tsMultiDesc"));
    auto* multi = new QVBoxLayout(tsMultiDesc);
    multi->setContentsMargins(0, 0, 0, 0);
    auto* lbMemo = new QLabel(Tr(rsItemMemo), tsMultiDesc);
    edMemo_ = new QPlainTextEdit(tsMultiDesc);
    edMemo_->setObjectName(QStringLiteral("mmDescription"));
    lbMemo->setBuddy(edMemo_);
    multi->addWidget(lbMemo);
    multi->addWidget(edMemo_);
    auto* tsDesc = new QWidget(pages_);
    tsDesc->setObjectName(QStringLiteral("tsDesc"));
    auto* desc = new QVBoxLayout(tsDesc);
    desc->setContentsMargins(0, 0, 0, 0);
    description_ = new TfrmDescriptionEditor(tsDesc);
    desc->addWidget(description_);
    pages_->addWidget(tsMultiDesc);
    pages_->addWidget(tsDesc);
    // The index follows the order of the two addWidget calls above: 0 is the plain text page, 1
    // the description page.
    pages_->setCurrentIndex(logic_.Multiple() ? 0 : 1);
    layout->addWidget(pages_, 1);
    cbContinuous_ = new QCheckBox(Tr(rsItemContinuous), this);
    cbContinuous_->setObjectName(QStringLiteral("cbContinuous"));
    cbContinuous_->setVisible(logic_.ContinuousVisible());
    cbContinuous_->setChecked(logic_.Continuous);
    layout->addWidget(cbContinuous_);
    auto* buttons = new QDialogButtonBox(this);
    btnOk_ = buttons->addButton(PropDefText(QStringLiteral("O&K")), QDialogButtonBox::AcceptRole);
    btnOk_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = buttons->addButton(logic_.Inform() ? PropDefText(QStringLiteral("&Закрыть")) : logic_.CancelCaption(),
                                    QDialogButtonBox::RejectRole);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(PropDefText(QStringLiteral("С&правка")), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    ShowBoxButton(buttons, btnOk_, !logic_.Inform());
    (logic_.Inform() ? btnCancel_ : btnOk_)->setDefault(true);
    description_->CancelButton = btnCancel_;

    // The fields are filled before the signals are connected, so loading does not pass through
    // TextChanged and alter the initial OK state.
    edFirst_->setText(logic_.First);
    edMemo_->setPlainText(logic_.Memo);
    edFirst_->setReadOnly(logic_.Inform());
    edMemo_->setReadOnly(logic_.Inform());
    description_->Logic().SetEditable(!logic_.Inform());
    if (!logic_.Multiple()) description_->Logic().SetOwnerObject(logic_.Item());

    // textEdited reports only the user's typing, unlike textChanged, which setText would also
    // trigger.
    connect(edFirst_, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.First = text;
        logic_.TextChanged();
        Refresh();
    });
    connect(edMemo_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = edMemo_->toPlainText();
        // QPlainTextEdit has no length limit of its own, so longer text is cut here. Signals are
        // blocked because setPlainText would call this handler again.
        if (text.size() > TEnumItemEditorLogic::MemoMaxLength) {
            text.truncate(TEnumItemEditorLogic::MemoMaxLength);
            const QSignalBlocker block(edMemo_);
            edMemo_->setPlainText(text);
            edMemo_->moveCursor(QTextCursor::End);
        }
        // Typing an 81st character at the end is cut back to the same 80, so there is nothing to
        // record.
        if (text == logic_.Memo) return;
        logic_.Memo = text;
        logic_.TextChanged();
        Refresh();
    });
    connect(cbContinuous_, &QCheckBox::toggled, this, [this](bool on) { logic_.Continuous = on; });
    connect(btnOk_, &QPushButton::clicked, this, &TfrmEnumItemEditor::PressOk);
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        logic_.CloseButton();
        // reject ends up in done, which reads this flag to skip the question; it holds only for
        // the length of the call.
        closingByButton_ = true;
        reject();
        closingByButton_ = false;
    });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kEnumItemHelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpContext(kEnumItemHelpContext); });
    Refresh();
    edFirst_->setFocus();
    resize(420, 300);
}

void TfrmEnumItemEditor::Refresh() { btnOk_->setEnabled(logic_.OkEnabled()); }

void TfrmEnumItemEditor::PressOk() {
    TEnumItemEditorLogic::TOkFocus focus = TEnumItemEditorLogic::ofNone;
    // A coded item passes no description editor, as that page is hidden and was given no owner
    // object.
    const bool saved = logic_.Ok(logic_.Multiple() ? nullptr : &description_->Logic(), focus);
    Refresh();
    if (focus == TEnumItemEditorLogic::ofFirst) edFirst_->setFocus();
    if (focus == TEnumItemEditorLogic::ofMemo) edMemo_->setFocus();
    if (!saved) return;
    if (logic_.ContinueEntry()) {
        // The saved text remains in the field, selected, so that typing replaces it with the next
        // value.
        edFirst_->selectAll();
        return;
    }
    accept();
}

// accept, reject, Escape and the close box all arrive here; returning without the base call keeps
// the window open.
void TfrmEnumItemEditor::done(int result) {
    // Escape and the window's close box ask first; "Закрыть" and a save close at once.
    if (result != QDialog::Accepted && !closingByButton_ &&
        !logic_.CanClose(logic_.Multiple() ? nullptr : &description_->Logic()))
        return;
    QDialog::done(result);
}

bool ExecuteEnumItemEditor(int mode, om::Object* propDef, om::Object*& item) {
    if (!propDef) return false;
    TEnumItemEditorLogic logic(mode, propDef, item);
    {
        // The inner block destroys the window first, because its description editor was given the
        // item that Finish may delete.
        TfrmEnumItemEditor window(logic);
        ExecModal(window);
    }
    logic.Finish();
    // This overwrites the caller's pointer even when an existing item was passed in: closing
    // without a save gives null.
    item = logic.LastSaved();
    return logic.Result();
}

}  // namespace materials
