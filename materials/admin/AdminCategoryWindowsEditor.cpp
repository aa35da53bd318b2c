// The editor of a category or category group (frmAdminElementEditor): its name, checked against its siblings.
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/AdminCategoryWindowsShared.h"


#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefManager.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

using admcategories::isGroup;
using admcategories::parentGroupOf;

namespace {

const QString kEditorSection = QStringLiteral("frmAdminElementEditor");

// The elements of the same class in the same group (the top level for none).
std::vector<om::Object*> siblingsOf(om::Object* element) {
    // The result is raw: it contains the element itself, may contain deleted elements, and for a
    // group holds its parts of both classes. Check sorts these out.
    std::vector<om::Object*> result;
    if (TAdmCategoryGroup* group = parentGroupOf(element)) {
        for (TAdmElement* part : group->parts()) result.push_back(part);
    } else {
        om::System& system = element->objectSystem();
        // At the top level there is no parent to list the parts, so all instances of the class are
        // searched for those that belong to no group.
        for (om::Object* o : system.allInstances(element->classInfo()))
            if (!ModelCast<TAdmElement>(o)->partOf()) result.push_back(o);
    }
    return result;
}

}  // namespace

// ---- TAdmElementEditorLogic ----

TAdmElementEditorLogic::TAdmElementEditorLogic(int mode, om::Object* element)
    : mode_(mode), element_(element), name_(AdmElementName(element)) {}

bool TAdmElementEditorLogic::IsGroup() const { return isGroup(element_); }

QString TAdmElementEditorLogic::Caption() const { return GetModeCaption(mode_); }

QString TAdmElementEditorLogic::NameLabel() const {
    return Tr(IsGroup() ? QStringLiteral("Наименование группы категорий") : QStringLiteral("Наименование категории"),
              kEditorSection);
}

// When the element is only shown there is nothing to cancel, so the button reads as closing.
QString TAdmElementEditorLogic::CancelText() const {
    return mode_ == aemInform ? Tr(QStringLiteral("&Закрыть"), kEditorSection) : Tr(QStringLiteral("О&тмена"), kEditorSection);
}

// Returns the text of the objection, or an empty string when there is none. A blank name also
// gives an empty string, so that result alone does not mean the name can be stored; Accept asks
// OkEnabled first.
QString TAdmElementEditorLogic::Check() const {
    const QString name = name_.trimmed();
    if (mode_ == aemInform || name.isEmpty()) return QString();
    // Counted after trimming and in UTF-16 units: 255 pass, 256 are refused.
    if (name.size() > 255)
        return Tr(QStringLiteral("Наименование не может быть длиннее 255 символов."), kEditorSection);
    for (om::Object* other : siblingsOf(element_)) {
        // The element must skip itself, or saving it with its name unchanged would count as a
        // duplicate. Comparing the classes lets a group and a category in one place share a name.
        if (other == element_ || other->isDeleted() || &other->classInfo() != &element_->classInfo()) continue;
        // Both names are trimmed and compared without regard to case, so " Steel" collides with an
        // existing "steel".
        if (AdmElementName(other).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return Tr(IsGroup() ? QStringLiteral("Группа категорий \"%s\" уже присутствует в выбранной группе.")
                                : QStringLiteral("Категория \"%s\" уже присутствует в выбранной группе."),
                      kEditorSection)
                .replace(QStringLiteral("%s"), name);
    }
    return QString();
}

// Shows the objection itself and returns false, which tells the window to stay open. The element
// is touched only after all checks have passed.
bool TAdmElementEditorLogic::Accept() {
    if (!OkEnabled()) return false;
    const QString refusal = Check();
    if (!refusal.isEmpty()) {
        ShowWarningMessage(refusal);
        return false;
    }
    const QString name = name_.trimmed();
    // The trimmed name is written only when it differs. Typing " Steel " over a stored "Steel"
    // changes nothing in the model.
    if (AdmElementName(element_) != name) element_->set(u"name", name);
    return true;
}

// In add mode the element was created before the editor opened, so giving up has to remove it. In
// the other modes it existed earlier and stays.
void TAdmElementEditorLogic::Reject() {
    if (mode_ == aemAdd && element_ && !element_->isDeleted()) element_->deleteObject();
}

// Edits an element that already exists in the model, also in add mode, where the caller creates it
// first. Returns true only when the user accepted; after a cancelled add the element is already
// deleted, so the caller must test isDeleted before deleting it again.
bool ExecuteAdminElementEditor(TCatalogSpace& space, int mode, om::Object* element) {
    (void)space;
    if (!element) return false;
    TAdmElementEditorLogic logic(mode, element);
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmAdminElementEditor"));
    window.setWindowTitle(logic.Caption());
    SetHelpContextOf(&window, 304);
    window.resize(460, 320);
    auto* root = new QVBoxLayout(&window);
    auto* label = new QLabel(logic.NameLabel(), &window);
    auto* name = new QLineEdit(logic.Name(), &window);
    name->setObjectName(QStringLiteral("edName"));
    name->setReadOnly(logic.NameReadOnly());
    label->setBuddy(name);
    root->addWidget(label);
    root->addWidget(name);
    auto* description = new TfrmDescriptionEditor(&window);
    description->setObjectName(QStringLiteral("frameDescription"));
    // The description follows the same rule as the window: in inform mode it can be read but not
    // changed.
    description->Logic().SetEditable(mode != aemInform);
    // The description belongs to the element itself, which is another reason why a new element has
    // to exist before the window opens.
    description->Logic().SetOwnerObject(element);
    root->addWidget(description, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("OK"), kEditorSection), &window, "btnOK");
    QPushButton* cancel = MakeNamedButton(logic.CancelText(), &window, "btnCancel");
    ok->setVisible(logic.OkVisible());
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    description->CancelButton = cancel;
    ok->setEnabled(logic.OkEnabled());
    // Each keystroke goes into the logic, so Check and Accept work on its copy of the name and
    // never read the edit field.
    QObject::connect(name, &QLineEdit::textChanged, &window, [&](const QString& text) {
        logic.SetName(text);
        ok->setEnabled(logic.OkEnabled());
    });
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        // The name comes first: when it is refused, Accept has already shown the message and the
        // description is not saved.
        if (!logic.Accept()) return;
        if (!description->Logic().SaveDescription()) {
            // A description that could not be saved keeps the window open and puts the cursor into
            // its editor.
            description->Editor()->setFocus();
            ok->setEnabled(false);
            return;
        }
        window.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    // In inform mode the focus goes to the closing button, as there is nothing to type.
    if (mode == aemInform) cancel->setFocus();
    else name->setFocus();
    // Every way out other than accept counts as giving up, including Escape and the title bar, so
    // a new element does not stay behind.
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    if (!accepted) logic.Reject();
    return accepted;
}

}  // namespace materials
