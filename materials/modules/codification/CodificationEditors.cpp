/*
 * Builds and runs the one-step editors of codification templates, attributes, tables and template
 * items, plus a small dialog for typing a single value. Each wizard editor creates a host widget
 * with the form, a TElementWizard bound to it, and lambdas that fill, check, sum up and store the
 * fields; run then sets up and executes the wizard. The host's wizard events reach those lambdas
 * through TElementWizard, so they must be assigned before run is called. Attribute values take the
 * shorter path: ShowValueInputDialog collects a checked text, and ExecuteAttributeItemEditor
 * writes it inside RunEdit.
 */
#include "materials/modules/codification/CodificationEditors.h"

#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/TableCodesLogic.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace materials {

namespace {

// What one element editor shows and stores.
struct TElementEditorKind {
    // Also the translation section of the captions and, without its first letter, the object name
    // of the host. Only the pointer is kept, so it has to be a string that outlives the editor,
    // such as a literal.
    const char* FormClass;
    const char* ModelClass;
    // Serves as the step caption in inform mode too.
    QString UpdateCaption;
    QString InsertCaption;
    int Help;
};

class TElementWizard;

// The host of an element editor: its one step with a form of fields and the description page.
class TElementWizardHost : public QWidget {
public:
    TElementWizardHost(const TElementEditorKind& kind, int mode) {
        // Drops the leading T: TfrmCodificationTableEditor becomes frmCodificationTableEditor.
        setObjectName(QString::fromLatin1(kind.FormClass).mid(1));
        pnMain = new QWidget(this);
        auto* main = new QVBoxLayout(pnMain);
        form = new QFormLayout;
        main->addLayout(form);
        // Stays empty here; TElementWizard hands it over as DescriptionHost. The stretch of 1
        // gives it the spare height, while the form keeps its natural size.
        pnDescription = new QWidget(pnMain);
        main->addWidget(pnDescription, 1);
        wizard.Sizeable = true;
        wizard.MinWidth = 350;
        wizard.MinHeight = 340;
        wizard.SetMode(EditModeToWizardMode(mode));
        wizard.WizardClass = QString::fromLatin1(kind.ModelClass);
        wizard.SetModeCaption(wmInsert, kind.InsertCaption);
        wizard.HelpContext = kind.Help;
        TlxWizardStep* step = wizard.Steps.Add();
        step->Panel = pnMain;
        step->SetModeCaption(wmInsert, kind.InsertCaption);
        step->SetModeCaption(wmUpdate, kind.UpdateCaption);
        step->SetModeCaption(wmInform, kind.UpdateCaption);
        wizard.OnGetConstraints = [](TlxCustomWizard& w) {
            w.MinWidth = 350;
            w.MinHeight = 340;
        };
    }
    // A field of the form; it joins the controls the wizard's mode makes read-only, and a change refreshes.
    template <class Field> Field* Add(const QString& label, Field* field) {
        // The form layout belongs to pnMain, so addRow also makes pnMain the parent and owner of a
        // field created without one.
        form->addRow(label, field);
        wizard.ManagedControls.Add(field);
        return field;
    }
    void Changed() { wizard.Refresh(true); }

    TlxCustomWizard wizard;
    QWidget* pnMain = nullptr;
    QFormLayout* form = nullptr;
    QWidget* pnDescription = nullptr;
};

// Turns the virtual methods of TMaterialsWizard into calls of replaceable functions, so an editor
// needs a few lambdas and no subclass of its own. Each function may be left empty: the step then
// counts as complete, and filling, storing, focusing or adding to the sum is skipped.
class TElementWizard : public TMaterialsWizard {
public:
    // The handlers capture this and are kept in the host's wizard, while the base gets a reference
    // to that same wizard. Both objects must therefore stay alive and in place while it runs; the
    // editors declare them as locals, the host first.
    TElementWizard(TElementWizardHost& host, const TElementEditorKind& kind, TCatalogSpace& space)
        : TMaterialsWizard(host.wizard, true, QString::fromLatin1(kind.ModelClass), quint8(wpDescription),
                           QString::fromLatin1(kind.FormClass), space) {
        host.wizard.OnSetup = [this](TlxCustomWizard&) { Show(); };
        host.wizard.OnShow = [this](TlxCustomWizard&) { FocusFirst(); };
        host.wizard.OnApply = [this](TlxCustomWizard&, QVariant& value) {
            // The fields must be in the object before Apply runs. The handler answers true in
            // every case, so input has to be refused earlier, through Complete.
            if (Store) Store(EditedObject());
            Apply();
            value = true;
        };
        host.wizard.OnStepComplete = [this](TlxCustomWizard&, QVariant& value) { value = CanNext(); };
        host.wizard.OnGetCheckSum = [this](TlxCustomWizard&) { GetCheckSum(); };
        DescriptionHost = host.pnDescription;
    }
    void Show() override {
        if (Fill) Fill(EditedObject());
    }
    void FocusFirst() override {
        if (First) First->setFocus();
    }
    bool CanNext() override { return !Complete || Complete(); }
    void GetCheckSum() override {
        // The base part is kept and the editor's own texts are appended, so a changed field
        // changes the sum as well.
        TMaterialsWizard::GetCheckSum();
        if (Sum) Wizard().CheckSumStream.WriteString(Sum());
    }

    // Receives the edited object when the wizard is set up and copies it into the fields; Store is
    // its counterpart on apply.
    std::function<void(om::Object*)> Fill;
    std::function<bool()> Complete;
    std::function<QString()> Sum;
    std::function<void(om::Object*)> Store;
    QWidget* First = nullptr;
};

// Translates both captions in the section named after the form class, so equal texts of two
// editors can be translated differently.
TElementEditorKind kindOf(const char* formClass, const char* modelClass, const char16_t* update, const char16_t* insert,
                          int help) {
    const QString section = QString::fromLatin1(formClass);
    return {formClass, modelClass, Tr(QString::fromUtf16(update), section), Tr(QString::fromUtf16(insert), section), help};
}

// A combo of the objects with their texts; the current one selected.
void fillCombo(QComboBox* combo, const std::vector<om::Object*>& objects, QStringView textMember, om::Object* current) {
    combo->clear();
    combo->addItem(QString(), QVariant::fromValue<void*>(nullptr));
    for (om::Object* o : objects) combo->addItem(TextOf(o, textMember), QVariant::fromValue<void*>(o));
    combo->setCurrentIndex(std::max(0, combo->findData(QVariant::fromValue<void*>(current))));
}

// Null for the blank row and also for a combo without rows, whose current data is an invalid
// QVariant.
om::Object* comboObject(QComboBox* combo) { return static_cast<om::Object*>(combo->currentData().value<void*>()); }

QLineEdit* nameEdit(TElementWizardHost& host) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edName"));
    edit->setMaxLength(255);
    QObject::connect(edit, &QLineEdit::textChanged, &host, [&host] { host.Changed(); });
    return host.Add(Tr(QStringLiteral("Наименование"), QStringLiteral("CodificationEditors")), edit);
}

// The signal is connected while the combo is still empty, so filling it later refreshes the wizard
// just as a user's choice does.
QComboBox* objectCombo(TElementWizardHost& host, const QString& label, const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    QObject::connect(combo, &QComboBox::currentIndexChanged, &host, [&host] { host.Changed(); });
    return host.Add(label, combo);
}

// Setup comes first because it takes the element to be edited; Execute returns the result that the
// editors pass on to their callers.
om::Object* run(TElementWizard& wizard, om::Object* element) {
    wizard.Setup(element);
    return wizard.Execute();
}

}  // namespace

om::Object* ExecuteCodificationTemplateEditor(TCatalogSpace& space, int mode, om::Object* codeTemplate) {
    const TElementEditorKind kind = kindOf("TfrmCodificationTemplateEditor", "CodificationTemplate",
                                           u"Изменение таблицы кодификации", u"Новая таблица кодификации", 317);
    TElementWizardHost host(kind, mode);
    TElementWizard wizard(host, kind, space);
    QLineEdit* name = nameEdit(host);
    wizard.First = name;
    wizard.Fill = [=](om::Object* o) { name->setText(TextOf(o, u"name")); };
    // A name of spaces alone trims to nothing and keeps the step incomplete. Sum and Store trim in
    // the same way, so an added trailing space neither alters the sum nor reaches the object.
    wizard.Complete = [=] { return !name->text().trimmed().isEmpty(); };
    wizard.Sum = [=] { return name->text().trimmed(); };
    wizard.Store = [=](om::Object* o) { o->set(u"name", name->text().trimmed()); };
    return run(wizard, codeTemplate);
}

om::Object* ExecuteCodificationAttributeEditor(TCatalogSpace& space, int mode, om::Object* attribute) {
    const TElementEditorKind kind = kindOf("TfrmCodificationAttributeEditor", "CodificationAttribute",
                                           u"Изменение таблицы кодификации", u"Новый атрибут кодификации", 313);
    TElementWizardHost host(kind, mode);
    TElementWizard wizard(host, kind, space);
    QLineEdit* name = nameEdit(host);
    QComboBox* topic = objectCombo(host, Tr(QStringLiteral("Тема кодификации"), QStringLiteral("CodificationEditors")), "cbTopic");
    // Read once, before the wizard opens, and copied into the Fill lambda. Only topics with
    // needattribute=1 are offered; a linked topic outside that list shows as the blank row, and a
    // topic must then be chosen to complete the step.
    const std::vector<om::Object*> topics =
        space.EvaluateList(QStringLiteral("CodificationTopic.allInstances->select(needattribute=1)->orderby(name)"), nullptr);
    wizard.First = name;
    wizard.Fill = [=](om::Object* o) {
        name->setText(TextOf(o, u"name"));
        fillCombo(topic, topics, u"name", LinkOf(o, u"codificationTopic"));
    };
    wizard.Complete = [=] { return comboObject(topic) && !name->text().trimmed().isEmpty(); };
    // The line break keeps the two texts apart: without it, name AB with topic C would give the
    // same sum as name A with topic BC.
    wizard.Sum = [=] { return name->text().trimmed() + u'\n' + topic->currentText(); };
    wizard.Store = [=](om::Object* o) {
        o->set(u"name", name->text().trimmed());
        o->set(u"codificationTopic", comboObject(topic));
    };
    return run(wizard, attribute);
}

om::Object* ExecuteCodificationTableEditor(TCatalogSpace& space, int mode, om::Object* table) {
    const TElementEditorKind kind = kindOf("TfrmCodificationTableEditor", "CodificationTable",
                                           u"Изменение таблицы кодификации", u"Новая таблица кодификации", 314);
    TElementWizardHost host(kind, mode);
    TElementWizard wizard(host, kind, space);
    QLineEdit* name = nameEdit(host);
    auto* width = host.Add(Tr(QStringLiteral("Размерность"), QStringLiteral("CodificationEditors")), new QSpinBox);
    width->setObjectName(QStringLiteral("edCodeSize"));
    // The spin box clamps to these limits whatever is typed or set, so the stored codeSize lies
    // between 1 and 50.
    width->setRange(1, 50);
    QObject::connect(width, &QSpinBox::valueChanged, &host, [&host] { host.Changed(); });
    QComboBox* attribute =
        objectCombo(host, Tr(QStringLiteral("Тема кодификации - атрибут"), QStringLiteral("CodificationEditors")), "cbAttribute");
    const std::vector<om::Object*> attributes = space.EvaluateList(
        QStringLiteral("CodificationAttribute.allInstances->select(status=0)->orderby(fullName)"), nullptr);
    wizard.First = name;
    wizard.Fill = [=](om::Object* o) {
        name->setText(TextOf(o, u"name"));
        // A width never set reads as the least one.
        width->setValue(std::max(1, IntOf(o, u"codeSize")));
        fillCombo(attribute, attributes, u"fullName", LinkOf(o, u"attribute"));
    };
    wizard.Complete = [=] { return comboObject(attribute) && !name->text().trimmed().isEmpty() && width->value() > 0; };
    wizard.Sum = [=] { return name->text().trimmed() + u'\n' + attribute->currentText() + u'\n' + QString::number(width->value()); };
    wizard.Store = [=](om::Object* o) {
        o->set(u"name", name->text().trimmed());
        o->set(u"codeSize", qint32(width->value()));
        o->set(u"attribute", comboObject(attribute));
    };
    return run(wizard, table);
}

// For tables A, B and C, with item 1 on A and item 2 on B, an insert is offered C, an update of
// item 2 is offered B and C, and inform mode shows B alone.
std::vector<om::Object*> TemplateItemTables(TCatalogSpace& space, int mode, om::Object* codeTemplate, om::Object* item) {
    std::vector<om::Object*> tables;
    // Inform mode bypasses the query, so the item's own table is listed even when it is hidden. An
    // item without a table gives an empty list.
    if (mode == 2) {
        if (om::Object* own = LinkOf(item, u"codificationTable")) tables.push_back(own);
        return tables;
    }
    std::vector<om::Object*> used;
    for (om::Object* other : space.ListOf(codeTemplate, u"items"))
        if (om::Object* table = LinkOf(other, u"codificationTable"); table && (mode == 0 || other != item)) used.push_back(table);
    for (om::Object* table : space.EvaluateList(QStringLiteral("CodificationTable.allInstances->select(not hidden)->orderby(name)"), nullptr))
        if (std::find(used.begin(), used.end(), table) == used.end()) tables.push_back(table);
    return tables;
}

// An item without a table is the typo-size item, so one other such item in the template is enough
// to forbid a second. The item itself is left out of the search, which lets an existing typo-size
// item remain one. Without a template there is nothing to conflict with, and the answer is true.
bool TypoSizeItemAllowed(int mode, om::Object* codeTemplate, om::Object* item) {
    if (mode == 2) return false;
    auto* owner = ModelCast<TCodificationTemplate>(codeTemplate);
    if (!owner) return true;
    for (TCodificationTemplateItem* other : owner->items())
        if (other != item && !other->codificationTable()) return false;
    return true;
}

om::Object* ExecuteCodificationTemplateItemEditor(TCatalogSpace& space, int mode, om::Object* codeTemplate, om::Object* item) {
    const TElementEditorKind kind = kindOf("TfrmCodificationTemplateItemEditor", "CodificationTemplateItem", u"Изменение",
                                           u"Новый элемент шаблона кодификации", 318);
    TElementWizardHost host(kind, mode);
    TElementWizard wizard(host, kind, space);
    const QString section = QStringLiteral("CodificationEditors");
    // Both radio buttons end up with pnMain as parent, which makes them exclude each other.
    // Watching byTable alone is therefore enough: choosing typoSize switches it off and fires the
    // same signal.
    auto* byTable = host.Add(QString(), new QRadioButton(Tr(QStringLiteral("Связан с таблицей кодификации"), section)));
    QComboBox* table = objectCombo(host, QString(), "cbTable");
    auto* typoSize = host.Add(QString(), new QRadioButton(Tr(QStringLiteral("Типоразмер"), section)));
    const std::vector<om::Object*> tables = TemplateItemTables(space, mode, codeTemplate, item);
    QObject::connect(byTable, &QRadioButton::toggled, &host, [&host, table](bool on) {
        table->setVisible(on);
        host.Changed();
    });
    wizard.First = byTable;
    wizard.Fill = [=](om::Object* o) {
        fillCombo(table, tables, u"name", LinkOf(o, u"codificationTable"));
        const bool allowed = TypoSizeItemAllowed(mode, codeTemplate, o);
        typoSize->setEnabled(allowed);
        // A new item has no table yet either and would pass for a typo-size item, so insert mode
        // is excluded and starts on the table choice.
        const bool isTypoSize = mode != 0 && o && !LinkOf(o, u"codificationTable");
        (isTypoSize ? typoSize : byTable)->setChecked(true);
        // Needed besides the toggled handler: when typoSize is checked first, byTable was off
        // already and sends no signal, so the combo would stay visible.
        table->setVisible(byTable->isChecked());
    };
    wizard.Complete = [=] { return typoSize->isChecked() || comboObject(table); };
    wizard.Sum = [=] {
        // The first two digits tell the kind: 10 for a table, 01 for the typo-size.
        return QString::number(byTable->isChecked()) + QString::number(typoSize->isChecked()) + table->currentText();
    };
    wizard.Store = [=](om::Object* o) {
        o->set(u"template", codeTemplate);
        // The radio button decides, not the combo: a table still selected in the hidden combo is
        // ignored, and the null link marks the typo-size item.
        o->set(u"codificationTable", byTable->isChecked() ? comboObject(table) : nullptr);
    };
    return run(wizard, item);
}

// On input text is the initial value; it is overwritten only after OK, so a cancel leaves the
// caller's string as it was.
bool ShowValueInputDialog(int mode, const QString& labelText, QString& text, bool allowEmpty, const TValueCheck& check) {
    const QString section = QStringLiteral("TfrmStrInput2");
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmStrInput2"));
    window.setWindowTitle(Tr(QStringLiteral("Ввод значения"), section));
    window.setMinimumSize(260, 90);
    SetHelpContextOf(&window, 301);
    auto* root = new QVBoxLayout(&window);
    root->addWidget(new QLabel(labelText, &window));
    auto* edit = new QLineEdit(text, &window);
    edit->setObjectName(QStringLiteral("edValue"));
    edit->setMaxLength(255);
    root->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("O&K"), section), &window, "btnOk");
    ok->setDefault(true);
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), section), &window, "btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    window.setFixedHeight(window.sizeHint().height());
    const auto update = [=] { ok->setEnabled(allowEmpty || !edit->text().trimmed().isEmpty()); };
    QObject::connect(edit, &QLineEdit::textChanged, &window, update);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        // Without a check any text is accepted. A refusal shows its message and returns before
        // accept, so the dialog stays open with the typed text in place.
        const QString refusal = check ? check(mode, edit->text().trimmed()) : QString();
        if (!refusal.isEmpty()) {
            ShowWarningMessage(refusal);
            edit->setFocus();
            return;
        }
        window.accept();
    });
    // The initial text was set before the signal was connected, so the state of OK has to be
    // worked out once by hand.
    update();
    edit->setFocus();
    if (ExecModal(window) != QDialog::Accepted) return false;
    text = edit->text().trimmed();
    return true;
}

om::Object* ExecuteAttributeItemEditor(TCatalogSpace& space, bool isUpdate, om::Object* attribute, om::Object* item,
                                       bool allowEmpty) {
    QString text = isUpdate ? TextOf(item, u"itemValue") : QString();
    // The check gets the item in update mode and null for a new value, so it can tell the value
    // being changed from the others.
    if (!ShowValueInputDialog(isUpdate ? 1 : 0, TextOf(attribute, u"fullName"), text, allowEmpty,
                              [&](int mode, const QString& value) {
                                  return CheckAttributeValue(attribute, mode == 1 ? item : nullptr, value);
                              }))
        return nullptr;
    om::Object* result = item;
    // Reached only after OK, so a cancelled insert creates no object. Creation, the link to the
    // attribute and the value go into one RunEdit call; an update writes the value alone.
    space.RunEdit(QStringLiteral("CodificationAttributeItem"), [&] {
        if (!isUpdate) {
            result = space.System().create(u"CodificationAttributeItem");
            result->set(u"attribute", attribute);
        }
        result->set(u"itemValue", text);
    });
    return result;
}

}  // namespace materials
