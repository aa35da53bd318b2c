#include "materials/admin/AdminCategoryWindows.h"

#include "materials/admin/AdminCategoryAssign.h"

#include "materials/catalog/MainWindowLogic.h"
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

namespace {

const QString kCategoriesSection = QStringLiteral("frmAdminCategoryAll");
const QString kEditorSection = QStringLiteral("frmAdminElementEditor");
const QString kFilterSection = QStringLiteral("AdminCategories");

QString TrCat(const QString& text) { return Tr(text, kCategoriesSection); }

bool isGroup(om::Object* element) { return element && element->isA(u"AdmCategoryGroup"); }
bool isCategory(om::Object* element) { return element && element->isA(u"AdmCategory"); }

// Fills the "%s" places of a text from the left, one argument each (an argument may itself hold "%s").
QString fillPlaces(QString text, const QStringList& args) {
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, arg);
        from = at + arg.size();
    }
    return text;
}

bool byName(om::Object* a, om::Object* b) { return AdmElementName(a).localeAwareCompare(AdmElementName(b)) < 0; }

std::vector<om::Object*> partsOf(om::Object* group, bool groups) {
    std::vector<om::Object*> result;
    if (auto* node = ModelCast<TAdmNode>(group))
        for (TAdmElement* part : node->parts())
            if (!part->isDeleted() && (groups ? isGroup(part) : isCategory(part))) result.push_back(part);
    std::sort(result.begin(), result.end(), byName);
    return result;
}

TAdmTreeNode admNodeOf(om::Object* group, const std::function<bool(om::Object*)>& keepGroup,
                       const std::function<bool(om::Object*)>& keepCategory, bool dropEmptyGroups, bool& keep) {
    TAdmTreeNode node{group, {}};
    for (om::Object* sub : partsOf(group, true)) {
        if (keepGroup && !keepGroup(sub)) continue;
        bool keepSub = true;
        TAdmTreeNode child = admNodeOf(sub, keepGroup, keepCategory, dropEmptyGroups, keepSub);
        if (keepSub) node.Children.push_back(std::move(child));
    }
    for (om::Object* category : partsOf(group, false))
        if (!keepCategory || keepCategory(category)) node.Children.push_back({category, {}});
    keep = !dropEmptyGroups || !node.Children.empty();
    return node;
}

TAdmCategoryGroup* parentGroupOf(om::Object* element) {
    auto* e = ModelCast<TAdmElement>(element);
    return e ? ModelCast<TAdmCategoryGroup>(e->partOf()) : nullptr;
}

// The elements of the same class in the same group (the top level for none).
std::vector<om::Object*> siblingsOf(om::Object* element) {
    std::vector<om::Object*> result;
    if (TAdmCategoryGroup* group = parentGroupOf(element)) {
        for (TAdmElement* part : group->parts()) result.push_back(part);
    } else {
        om::System& system = element->objectSystem();
        for (om::Object* o : system.allInstances(element->classInfo()))
            if (!ModelCast<TAdmElement>(o)->partOf()) result.push_back(o);
    }
    return result;
}

}  // namespace

QString AdmElementName(om::Object* element) { return TextOf(element, u"name"); }

void SetAdmActionIcons(const std::function<QAction*(const QString&)>& action,
                       std::initializer_list<std::pair<const char*, int>> images) {
    for (const auto& [name, image] : images)
        if (QAction* a = action(QString::fromLatin1(name))) a->setIcon(CommonIcon(image));
}

void FitWindowToToolBar(QWidget* window, QToolBar* bar) {
    int width = bar->sizeHint().width() + 2 * window->layout()->contentsMargins().left() + 8;
    if (QScreen* screen = window->screen()) width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    if (width > window->width()) window->resize(width, window->height());
}

void SortByDisplayValue(std::vector<om::Object*>& objects) {
    std::sort(objects.begin(), objects.end(), [](om::Object* a, om::Object* b) {
        return TextOf(a, u"displayValue").localeAwareCompare(TextOf(b, u"displayValue")) < 0;
    });
}

QAction* MakeAdmAction(QObject* owner, QHash<QString, QAction*>& actions, const QString& name, const QString& caption,
                       const QString& section, const QString& key, bool checkable) {
    auto* a = new QAction(Tr(caption, section), owner);
    a->setObjectName(name);
    a->setToolTip(a->text().remove(u'&'));
    if (!key.isEmpty()) a->setShortcut(QKeySequence(key));
    a->setCheckable(checkable);
    actions.insert(name, a);
    return a;
}

om::Object* AdmTreeItemObject(const QTreeWidgetItem* item) {
    return item ? static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void FillAdmTree(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TAdmTreeNode>& nodes, bool displayValue,
                 const std::function<void(QTreeWidgetItem*, om::Object*)>& decorate) {
    for (const TAdmTreeNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, displayValue ? TextOf(node.Element, u"displayValue") : AdmElementName(node.Element));
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node.Element));
        item->setIcon(0, ObjectClassIcon(node.Element));
        if (decorate) decorate(item, node.Element);
        FillAdmTree(tree, item, node.Children, displayValue, decorate);
    }
}

QTreeWidgetItem* FindAdmTreeItem(QTreeWidget* tree, const om::Object* object) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (AdmTreeItemObject(*it) == object) return *it;
    return nullptr;
}

std::vector<TAdmTreeNode> AdmCategoryTree(om::System& system, const std::function<bool(om::Object*)>& keepGroup,
                                          const std::function<bool(om::Object*)>& keepCategory, bool dropEmptyGroups) {
    std::vector<om::Object*> tops;
    if (const om::ClassInfo* cls = system.typeSystem().classInfo(u"AdmCategoryGroup"))
        for (om::Object* group : system.allInstances(*cls))
            if (!group->isDeleted() && !ModelCast<TAdmElement>(group)->partOf()) tops.push_back(group);
    std::sort(tops.begin(), tops.end(), byName);
    std::vector<TAdmTreeNode> tree;
    for (om::Object* top : tops) {
        if (keepGroup && !keepGroup(top)) continue;
        bool keep = true;
        TAdmTreeNode node = admNodeOf(top, keepGroup, keepCategory, dropEmptyGroups, keep);
        if (keep) tree.push_back(std::move(node));
    }
    return tree;
}

// ---- TAdmElementEditorLogic ----

TAdmElementEditorLogic::TAdmElementEditorLogic(int mode, om::Object* element)
    : mode_(mode), element_(element), name_(AdmElementName(element)) {}

bool TAdmElementEditorLogic::IsGroup() const { return isGroup(element_); }

QString TAdmElementEditorLogic::Caption() const { return GetModeCaption(mode_); }

QString TAdmElementEditorLogic::NameLabel() const {
    return Tr(IsGroup() ? QStringLiteral("Наименование группы категорий") : QStringLiteral("Наименование категории"),
              kEditorSection);
}

QString TAdmElementEditorLogic::CancelText() const {
    return mode_ == aemInform ? Tr(QStringLiteral("&Закрыть"), kEditorSection) : Tr(QStringLiteral("О&тмена"), kEditorSection);
}

QString TAdmElementEditorLogic::Check() const {
    const QString name = name_.trimmed();
    if (mode_ == aemInform || name.isEmpty()) return QString();
    if (name.size() > 255)
        return Tr(QStringLiteral("Наименование не может быть длиннее 255 символов."), kEditorSection);
    for (om::Object* other : siblingsOf(element_)) {
        if (other == element_ || other->isDeleted() || &other->classInfo() != &element_->classInfo()) continue;
        if (AdmElementName(other).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return Tr(IsGroup() ? QStringLiteral("Группа категорий \"%s\" уже присутствует в выбранной группе.")
                                : QStringLiteral("Категория \"%s\" уже присутствует в выбранной группе."),
                      kEditorSection)
                .replace(QStringLiteral("%s"), name);
    }
    return QString();
}

bool TAdmElementEditorLogic::Accept() {
    if (!OkEnabled()) return false;
    const QString refusal = Check();
    if (!refusal.isEmpty()) {
        ShowWarningMessage(refusal);
        return false;
    }
    const QString name = name_.trimmed();
    if (AdmElementName(element_) != name) element_->set(u"name", name);
    return true;
}

void TAdmElementEditorLogic::Reject() {
    if (mode_ == aemAdd && element_ && !element_->isDeleted()) element_->deleteObject();
}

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
    description->Logic().SetEditable(mode != aemInform);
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
    QObject::connect(name, &QLineEdit::textChanged, &window, [&](const QString& text) {
        logic.SetName(text);
        ok->setEnabled(logic.OkEnabled());
    });
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        if (!logic.Accept()) return;
        if (!description->Logic().SaveDescription()) {
            description->Editor()->setFocus();
            ok->setEnabled(false);
            return;
        }
        window.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    if (mode == aemInform) cancel->setFocus();
    else name->setFocus();
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    if (!accepted) logic.Reject();
    return accepted;
}

// ---- TAdmCategoriesLogic ----

TAdmCategoriesLogic::TAdmCategoriesLogic(TCatalogSpace& space, bool allowEdit, bool selectMode,
                                         std::function<bool(const QString&)> showInCatalog, QObject* parent)
    : QObject(parent), space_(space), allowEdit_(allowEdit), selectMode_(selectMode),
      showInCatalog_(std::move(showInCatalog)) {
    RunEditor = [this](int mode, om::Object* element) { return ExecuteAdminElementEditor(space_, mode, element); };
    accepted_ = selectMode_;
    if (allowEdit_) {
        TUndoManager* undo = space_.UndoManager();
        if (undo && !undo->InTransaction()) {
            undo->Start(TrCat(QStringLiteral("Категории объектов")));
            ownsUndo_ = true;
        }
    }
    Make(QStringLiteral("ActionNewGroup"), QStringLiteral("Новая группа категорий..."), QStringLiteral("Ctrl+Ins"));
    Make(QStringLiteral("ActionNewCategory"), QStringLiteral("Новая категория..."), QStringLiteral("Ins"));
    Make(QStringLiteral("ActionUpdateGroup"), QStringLiteral("Изменить группу категорий..."), QStringLiteral("F4"));
    Make(QStringLiteral("ActionUpdateCategory"), QStringLiteral("Изменить категорию..."), QString());
    Make(QStringLiteral("ActionDeleteGroup"), QStringLiteral("Удалить группу категорий"), QStringLiteral("Del"));
    Make(QStringLiteral("ActionDeleteCategory"), QStringLiteral("Удалить категорию"), QString());
    Make(QStringLiteral("ActionInform"), QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make(QStringLiteral("ActionShowObjects"), QStringLiteral("Показать объекты"), QStringLiteral("Ctrl+O"), true);
    Make(QStringLiteral("ActionFilterTypes"), QStringLiteral("Фильтр по типам объектов"), QString());
    for (const auto& [name, caption] : {std::pair{"ActionTypeMaterial", "Материалы"},
                                        std::pair{"ActionTypeSortamentEx", "Экземпляры сортаментов"},
                                        std::pair{"ActionTypePropDef", "Определения свойств"}})
        Make(QString::fromLatin1(name), QString::fromUtf8(caption), QString(), true)->setChecked(true);
    Make(QStringLiteral("ActionUnlink"), QStringLiteral("Удалить связь с категорией"), QStringLiteral("Ctrl+Del"));
    Make(QStringLiteral("ActionShowInCatalog"), QStringLiteral("Показать объект в справочнике"), QString());
    Make(QStringLiteral("ActionCollapse"), QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make(QStringLiteral("ActionSelect"), QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));

    connect(Action(QStringLiteral("ActionNewGroup")), &QAction::triggered, this, [this] { NewElement(true); });
    connect(Action(QStringLiteral("ActionNewCategory")), &QAction::triggered, this, [this] { NewElement(false); });
    connect(Action(QStringLiteral("ActionUpdateGroup")), &QAction::triggered, this, [this] { EditElement(); });
    connect(Action(QStringLiteral("ActionUpdateCategory")), &QAction::triggered, this, [this] { EditElement(); });
    connect(Action(QStringLiteral("ActionDeleteGroup")), &QAction::triggered, this, [this] { DeleteGroup(); });
    connect(Action(QStringLiteral("ActionDeleteCategory")), &QAction::triggered, this, [this] { DeleteCategory(); });
    connect(Action(QStringLiteral("ActionInform")), &QAction::triggered, this, [this] { Inform(); });
    connect(Action(QStringLiteral("ActionShowObjects")), &QAction::toggled, this, [this](bool on) {
        ReadObjects();
        emit ObjectsPanelToggled(on);
        UpdateActions();
    });
    for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"})
        connect(Action(QString::fromLatin1(name)), &QAction::toggled, this, [this] { ReadObjects(); });
    connect(Action(QStringLiteral("ActionUnlink")), &QAction::triggered, this, [this] { Unlink(true); });
    connect(Action(QStringLiteral("ActionShowInCatalog")), &QAction::triggered, this, [this] { ShowInCatalog(); });
    connect(Action(QStringLiteral("ActionSelect")), &QAction::triggered, this, [this] { Choose(); });
    deletionListener_ = space_.AddDeletionListener([this](om::Object* gone) {
        selection_.erase(std::remove(selection_.begin(), selection_.end(), gone), selection_.end());
        objects_.erase(std::remove(objects_.begin(), objects_.end(), gone), objects_.end());
        if (result_ == gone) result_ = nullptr;
    });
    UpdateActions();
}

TAdmCategoriesLogic::~TAdmCategoriesLogic() { space_.RemoveDeletionListener(deletionListener_); }

QAction* TAdmCategoriesLogic::Make(const QString& name, const QString& caption, const QString& key, bool checkable) {
    return MakeAdmAction(this, actions_, name, caption, kCategoriesSection, key, checkable);
}

QString TAdmCategoriesLogic::CancelText() const {
    return allowEdit_ ? TrCat(QStringLiteral("О&тмена")) : TrCat(QStringLiteral("&Закрыть"));
}

std::vector<TAdmTreeNode> TAdmCategoriesLogic::Tree() {
    return AdmCategoryTree(
        space_.System(), [](om::Object* group) { return IntOf(group, u"status") < 4; },
        [](om::Object* category) { return category->get(u"enabled").toBool(); }, false);
}

void TAdmCategoriesLogic::SetSelection(const std::vector<om::Object*>& selected) {
    selection_ = selected;
    objectRows_.clear();
    focusedRow_ = -1;
    ReadObjects();
    UpdateActions();
}

void TAdmCategoriesLogic::SetTreeFocused(bool focused) {
    treeFocused_ = focused;
    UpdateActions();
}

bool TAdmCategoriesLogic::ObjectsShown() const { return Action(QStringLiteral("ActionShowObjects"))->isChecked(); }

void TAdmCategoriesLogic::ReadObjects() {
    objects_.clear();
    objectRows_.clear();
    focusedRow_ = -1;
    auto* category = ModelCast<TAdmCategory>(Current());
    if (category && ObjectsShown()) {
        QStringList kinds;
        if (Action(QStringLiteral("ActionTypeMaterial"))->isChecked()) kinds << QStringLiteral("Material");
        if (Action(QStringLiteral("ActionTypeSortamentEx"))->isChecked()) kinds << QStringLiteral("SortamentEx");
        if (Action(QStringLiteral("ActionTypePropDef"))->isChecked()) kinds << QStringLiteral("PropDef");
        try {
            for (TSelectedAbleObject* object : AdmCategoryObjects(category))
                if (kinds.contains(object->classInfo().name)) objects_.push_back(object);
            SortByDisplayValue(objects_);
        } catch (const std::exception&) {
            objects_.clear();
        }
    }
    emit ObjectsChanged();
}

void TAdmCategoriesLogic::SetObjectRows(const std::vector<int>& selectedRows, int focusedRow) {
    objectRows_ = selectedRows;
    focusedRow_ = focusedRow;
    UpdateActions();
}

std::vector<om::Object*> TAdmCategoriesLogic::SelectedObjects() const {
    std::vector<om::Object*> result;
    for (int row : objectRows_)
        if (row >= 0 && row < int(objects_.size())) result.push_back(objects_[size_t(row)]);
    if (result.empty() && focusedRow_ >= 0 && focusedRow_ < int(objects_.size())) result.push_back(objects_[size_t(focusedRow_)]);
    return result;
}

void TAdmCategoriesLogic::UpdateActions() {
    om::Object* c = Current();
    const bool group = isGroup(c);
    const bool category = isCategory(c);
    const bool topGroup = group && !parentGroupOf(c);
    const bool e = allowEdit_ && !busy_;
    const bool shown = ObjectsShown();
    bool filterDisabled = true;
    if (TUserConfig* config = CurrentUserConfig(space_.System())) filterDisabled = config->filterDisabled();
    const bool objectRow = !treeFocused_ && focusedRow_ >= 0 && focusedRow_ < int(objects_.size());
    auto set = [this](const char* name, bool visible, bool enabled) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(visible);
        a->setEnabled(visible && enabled && !busy_);
    };
    set("ActionNewGroup", allowEdit_, e && (c || HasNoGroups()));
    set("ActionNewCategory", allowEdit_, e && c);
    set("ActionUpdateGroup", allowEdit_ && !category, e && group && !topGroup);
    set("ActionUpdateCategory", allowEdit_ && category, e && category);
    set("ActionDeleteGroup", allowEdit_ && !category, e && group && !topGroup);
    set("ActionDeleteCategory", allowEdit_ && category, e && category);
    // Del and F4 act on the kind of the selected node.
    Action(QStringLiteral("ActionUpdateGroup"))->setShortcut(category ? QKeySequence() : QKeySequence(QStringLiteral("F4")));
    Action(QStringLiteral("ActionUpdateCategory"))->setShortcut(category ? QKeySequence(QStringLiteral("F4")) : QKeySequence());
    Action(QStringLiteral("ActionDeleteGroup"))->setShortcut(category ? QKeySequence() : QKeySequence(QStringLiteral("Del")));
    Action(QStringLiteral("ActionDeleteCategory"))->setShortcut(category ? QKeySequence(QStringLiteral("Del")) : QKeySequence());
    set("ActionInform", true, (treeFocused_ && c) || (objectRow && HasObjectWindow(objects_[size_t(focusedRow_)], false)));
    set("ActionShowObjects", true, true);
    set("ActionFilterTypes", shown, true);
    for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"}) set(name, shown, true);
    set("ActionUnlink", shown && allowEdit_, e && filterDisabled && objectRow);
    om::Object* row = objectRow ? objects_[size_t(focusedRow_)] : nullptr;
    set("ActionShowInCatalog", shown && !selectMode_, row && (row->isA(u"PropDef") || showInCatalog_));
    set("ActionCollapse", true, true);
    set("ActionSelect", selectMode_, category);
}

void TAdmCategoriesLogic::Ok() {
    if (selectMode_) {
        Choose();
        return;
    }
    accepted_ = true;
    emit CloseRequested();
}

void TAdmCategoriesLogic::Choose() {
    if (!selectMode_ || !isCategory(Current())) return;
    result_ = Current();
    accepted_ = true;
    emit CloseRequested();
}

bool TAdmCategoriesLogic::CanClose() {
    if (accepted_ || !ownsUndo_) return true;
    TUndoManager* undo = space_.UndoManager();
    return !undo || !undo->InTransaction() || undo->ConfirmCancel(1);
}

void TAdmCategoriesLogic::Finish() {
    if (!ownsUndo_) return;
    ownsUndo_ = false;
    TUndoManager* undo = space_.UndoManager();
    if (!undo || !undo->InTransaction()) return;
    if (accepted_) {
        undo->Commit();
        space_.UpdateDatabase();
    } else {
        undo->RollBack();
    }
}

om::Object* TAdmCategoriesLogic::TargetGroup() const {
    om::Object* c = Current();
    return isGroup(c) ? c : parentGroupOf(c);
}

bool TAdmCategoriesLogic::HasNoGroups() const {
    const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"AdmCategoryGroup");
    if (!cls) return true;
    for (om::Object* group : space_.System().allInstances(*cls))
        if (!group->isDeleted() && IntOf(group, u"status") < 4) return false;
    return true;
}

void TAdmCategoriesLogic::NewElement(bool group) {
    om::Object* target = TargetGroup();
    // A catalog without any group gets its first one at the top level: nothing could be made otherwise.
    const bool first = group && !target && HasNoGroups();
    if (!allowEdit_ || (!target && !first)) return;
    om::Object* element = nullptr;
    if (group) {
        auto* created = space_.System().create<TAdmCategoryGroup>();
        created->setStatus(4);  // not shown by the tree before it is accepted
        created->setPartOf(ModelCast<TAdmNode>(target));
        element = created;
    } else {
        auto* created = space_.System().create<TAdmCategory>();
        created->setStatus(1);
        created->setCode(0);
        created->setPartOf(ModelCast<TAdmNode>(target));
        element = created;
    }
    if (!RunEditor(aemAdd, element)) {
        if (!element->isDeleted()) element->deleteObject();
        emit TreeChanged();
        return;
    }
    if (group) element->set(u"status", qint32(1));
    emit TreeChanged();
    emit SelectElement(element);
}

void TAdmCategoriesLogic::EditElement() {
    om::Object* c = Current();
    if (!allowEdit_ || !c || (isGroup(c) && !parentGroupOf(c))) return;
    const QString before = AdmElementName(c);
    if (RunEditor(aemChange, c) && AdmElementName(c) != before) {
        emit TreeChanged();
        emit SelectElement(c);
    }
}

void TAdmCategoriesLogic::DeleteGroup() {
    om::Object* c = Current();
    if (!allowEdit_ || !isGroup(c) || !parentGroupOf(c)) return;
    const QString question = fillPlaces(TrCat(QStringLiteral("Удалить группу категорий \"%s\"?")), {AdmElementName(c)});
    if (!AskYesNo(question)) return;
    TCursorScope wait;
    // The categories inside lose their links first, so that no holder keeps a deleted category.
    std::function<void(om::Object*)> dropCategories = [&](om::Object* group) {
        for (om::Object* sub : partsOf(group, true)) dropCategories(sub);
        for (om::Object* category : partsOf(group, false)) {
            auto* cat = ModelCast<TAdmCategory>(category);
            for (TSelectedAbleObject* object : AdmCategoryObjects(cat)) DelAdmCategoryHaving(object, cat);
            DeleteAdmCategory(cat);
        }
    };
    dropCategories(c);
    if (!c->isDeleted()) c->deleteObject();
    selection_.clear();
    emit TreeChanged();
    ReadObjects();
    UpdateActions();
}

void TAdmCategoriesLogic::DeleteCategory() {
    om::Object* c = Current();
    if (!allowEdit_ || !isCategory(c)) return;
    const QString question = fillPlaces(TrCat(QStringLiteral("Удалить категорию \"%s\"?")), {AdmElementName(c)});
    if (!AskYesNo(question)) return;
    QAction* show = Action(QStringLiteral("ActionShowObjects"));
    const bool wasShown = show->isChecked();
    if (!wasShown) show->setChecked(true);
    ReadObjects();
    // Every object that has the category loses it, also those of kinds the panel does not list now: their
    // references would otherwise outlive the category.
    auto* category = ModelCast<TAdmCategory>(c);
    const std::vector<TSelectedAbleObject*> holders = AdmCategoryObjects(category);
    UnlinkObjects(category, std::vector<om::Object*>(holders.begin(), holders.end()));
    DeleteAdmCategory(category);
    selection_.clear();
    if (!wasShown) show->setChecked(false);
    emit TreeChanged();
    ReadObjects();
    UpdateActions();
}

void TAdmCategoriesLogic::Unlink(bool ask) {
    auto* category = ModelCast<TAdmCategory>(Current());
    const std::vector<om::Object*> objects = SelectedObjects();
    if (!category || objects.empty()) return;
    if (ask) {
        const QString question =
            objects.size() == 1
                ? fillPlaces(TrCat(QStringLiteral("Удалить связь объекта \"%s\"\nс категорией \"%s\"?")),
                             {TextOf(objects.front(), u"displayValue"), category->name()})
                : fillPlaces(TrCat(QStringLiteral("Удалить связь выделенных объектов\nс категорией \"%s\"?")),
                             {category->name()});
        if (!AskYesNo(question)) return;
    }
    UnlinkObjects(category, objects);
}

void TAdmCategoriesLogic::UnlinkObjects(TAdmCategory* category, const std::vector<om::Object*>& objects) {
    const int former = focusedRow_;
    busy_ = true;
    UpdateActions();
    int done = 0;
    for (om::Object* object : objects) {
        if (auto* selectable = ModelCast<TSelectedAbleObject>(object); selectable && !selectable->isDeleted())
            DelAdmCategoryHaving(selectable, category);
        ++done;
        if (OnProgress) OnProgress(done, int(objects.size()));
    }
    if (OnProgress) OnProgress(-1, 0);
    busy_ = false;
    ReadObjects();
    focusedRow_ = objects_.empty() ? -1 : std::clamp(former, 0, int(objects_.size()) - 1);
    emit ObjectsChanged();
    UpdateActions();
}

void TAdmCategoriesLogic::Inform() {
    if (treeFocused_) {
        if (om::Object* c = Current()) RunEditor(aemInform, c);
        return;
    }
    if (focusedRow_ >= 0 && focusedRow_ < int(objects_.size())) InformObjectByClass(objects_[size_t(focusedRow_)]);
}

void TAdmCategoriesLogic::ShowInCatalog() {
    if (focusedRow_ < 0 || focusedRow_ >= int(objects_.size())) return;
    om::Object* object = objects_[size_t(focusedRow_)];
    if (object->isA(u"PropDef")) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.Current = object;
        settings.BringToFront = true;
        ShowPropDefManager(space_, settings);
        return;
    }
    if (showInCatalog_) showInCatalog_(TextOf(object, u"simpleLocation"));
}

bool TAdmCategoriesLogic::CanDrop(om::Object* target) const {
    if (!allowEdit_ || !isGroup(target) || selection_.empty()) return false;
    std::vector<om::Object*> above;
    for (TAdmCategoryGroup* g = ModelCast<TAdmCategoryGroup>(target); g; g = parentGroupOf(g)) above.push_back(g);
    for (om::Object* dragged : selection_) {
        if (!ModelCast<TAdmElement>(dragged)) return false;
        if (isGroup(dragged) && std::find(above.begin(), above.end(), dragged) != above.end()) return false;
    }
    return true;
}

bool TAdmCategoriesLogic::Drop(om::Object* target) {
    if (!CanDrop(target)) return false;
    for (om::Object* dragged : selection_) ModelCast<TAdmElement>(dragged)->setPartOf(ModelCast<TAdmNode>(target));
    emit TreeChanged();
    return true;
}

// ---- the categories window ----

namespace {

// The tree of a categories window: several sibling nodes selectable, drops of the selection on groups.
class TAdmCategoryTreeWidget : public QTreeWidget {
public:
    explicit TAdmCategoryTreeWidget(QWidget* parent) : QTreeWidget(parent) {}
    std::function<bool(om::Object*)> CanDrop;
    std::function<void(om::Object*)> Drop;

protected:
    void dragMoveEvent(QDragMoveEvent* event) override {
        QTreeWidget::dragMoveEvent(event);
        om::Object* target = AdmTreeItemObject(itemAt(event->position().toPoint()));
        if (event->source() == this && CanDrop && CanDrop(target)) event->acceptProposedAction();
        else event->ignore();
    }
    void dropEvent(QDropEvent* event) override {
        om::Object* target = AdmTreeItemObject(itemAt(event->position().toPoint()));
        event->ignore();
        if (event->source() == this && Drop) Drop(target);
    }
};

class TfrmAdminCategoryAll : public TManagedForm {
public:
    explicit TfrmAdminCategoryAll(TAdmCategoriesLogic& logic) : logic_(logic) {
        setObjectName(QStringLiteral("frmAdminCategoryAll"));
        setWindowTitle(TrCat(QStringLiteral("Категории объектов")));
        SetHelpContextOf(this, logic.HelpContext());
        resize(720, 480);
        auto* root = new QVBoxLayout(this);
        SetAdmActionIcons([&logic](const QString& name) { return logic.Action(name); },
                          {{"ActionNewGroup", 30}, {"ActionNewCategory", 5}, {"ActionUpdateGroup", 3},
                           {"ActionUpdateCategory", 3}, {"ActionDeleteGroup", 0}, {"ActionDeleteCategory", 0},
                           {"ActionInform", 1}, {"ActionUnlink", 105}, {"ActionShowInCatalog", 18},
                           {"ActionCollapse", 62}, {"ActionSelect", 40}});
        auto* bar = new QToolBar(this);
        for (const char* name : {"ActionNewGroup", "ActionNewCategory", "ActionUpdateGroup", "ActionUpdateCategory",
                                 "ActionDeleteGroup", "ActionDeleteCategory", "|", "ActionInform", "ActionShowObjects",
                                 "ActionUnlink", "ActionShowInCatalog", "|", "ActionCollapse", "ActionSelect"}) {
            if (QLatin1String(name) == QLatin1String("|")) bar->addSeparator();
            else bar->addAction(logic.Action(QString::fromLatin1(name)));
        }
        for (QAction* a : logic.Actions()) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        auto* types = new QMenu(this);
        for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"})
            types->addAction(logic.Action(QString::fromLatin1(name)));
        logic.Action(QStringLiteral("ActionFilterTypes"))->setMenu(types);
        bar->addAction(logic.Action(QStringLiteral("ActionFilterTypes")));
        root->addWidget(bar);
        auto* split = new QSplitter(this);
        tree_ = new TAdmCategoryTreeWidget(split);
        tree_->setObjectName(QStringLiteral("tvCategories"));
        tree_->setHeaderHidden(true);
        tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree_->setDragEnabled(logic.AllowEdit());
        tree_->setAcceptDrops(logic.AllowEdit());
        tree_->setDragDropMode(logic.AllowEdit() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
        tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionNewGroup", "ActionNewCategory", "ActionUpdateGroup", "ActionUpdateCategory",
                                 "ActionDeleteGroup", "ActionDeleteCategory", "ActionInform", "ActionShowObjects",
                                 "ActionCollapse", "ActionSelect"})
            tree_->addAction(logic.Action(QString::fromLatin1(name)));
        tree_->CanDrop = [this](om::Object* target) { return logic_.CanDrop(target); };
        tree_->Drop = [this](om::Object* target) { logic_.Drop(target); };
        objectsPanel_ = new QWidget(split);
        auto* objectsLayout = new QVBoxLayout(objectsPanel_);
        objectsLayout->setContentsMargins(0, 0, 0, 0);
        objectsLayout->addWidget(new QLabel(TrCat(QStringLiteral("Объекты")), objectsPanel_));
        objects_ = new QListWidget(objectsPanel_);
        objects_->setObjectName(QStringLiteral("lvObjects"));
        objects_->setSelectionMode(logic.AllowEdit() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        objects_->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionInform", "ActionUnlink", "ActionShowInCatalog"})
            objects_->addAction(logic.Action(QString::fromLatin1(name)));
        objectsLayout->addWidget(objects_, 1);
        split->addWidget(tree_);
        split->addWidget(objectsPanel_);
        split->setStretchFactor(0, 1);
        objectsPanel_->setVisible(logic.ObjectsShown());
        root->addWidget(split, 1);
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("pbProgress"));
        progress_->hide();
        root->addWidget(progress_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        ok_ = MakeNamedButton(TrCat(QStringLiteral("OK")), this, "btnOK");
        cancel_ = MakeNamedButton(logic.CancelText(), this, "btnCancel");
        ok_->setVisible(logic.AllowEdit());
        buttons->addWidget(ok_);
        buttons->addWidget(cancel_);
        root->addLayout(buttons);
        if (logic.AllowEdit()) ok_->setDefault(true);
        else cancel_->setDefault(true);

        connect(ok_, &QPushButton::clicked, this, [this] { logic_.Ok(); });
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        connect(&logic, &TAdmCategoriesLogic::CloseRequested, this, [this] { accept(); });
        connect(&logic, &TAdmCategoriesLogic::TreeChanged, this, [this] { Rebuild(); });
        connect(&logic, &TAdmCategoriesLogic::SelectElement, this, [this](om::Object* element) {
            if (QTreeWidgetItem* item = FindAdmTreeItem(tree_, element)) {
                tree_->clearSelection();
                tree_->setCurrentItem(item);
                item->setSelected(true);
                tree_->scrollToItem(item);
            }
        });
        connect(&logic, &TAdmCategoriesLogic::ObjectsChanged, this, [this] { FillObjects(); });
        connect(&logic, &TAdmCategoriesLogic::ObjectsPanelToggled, objectsPanel_, &QWidget::setVisible);
        connect(logic.Action(QStringLiteral("ActionCollapse")), &QAction::triggered, tree_, &QTreeWidget::collapseAll);
        connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
        // A chooser takes a category on a double click.
        connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
            QAction* choose = logic_.Action(QStringLiteral("ActionSelect"));
            if (logic_.SelectMode() && choose->isEnabled()) choose->trigger();
        });
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
        connect(objects_, &QListWidget::itemSelectionChanged, this, [this] { ObjectRowsChanged(); });
        connect(objects_, &QListWidget::currentRowChanged, this, [this] { ObjectRowsChanged(); });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now == tree_) logic_.SetTreeFocused(true);
            else if (now == objects_) logic_.SetTreeFocused(false);
        });
        logic.OnProgress = [this](int done, int total) {
            if (done < 0) {
                progress_->hide();
                return;
            }
            progress_->setRange(0, total);
            progress_->setValue(done);
            progress_->show();
            QCoreApplication::processEvents();
        };
        Rebuild();
        (logic.AllowEdit() ? static_cast<QWidget*>(tree_) : cancel_)->setFocus();
        FitWindowToToolBar(this, bar);
    }

    TAdmCategoryTreeWidget* Tree() const { return tree_; }
    QListWidget* ObjectList() const { return objects_; }

    void reject() override {
        if (!logic_.CanClose()) return;
        TManagedForm::reject();
    }

private:
    void Rebuild() {
        rebuilding_ = true;
        const std::vector<om::Object*> selection = logic_.Selection();
        tree_->clear();
        FillAdmTree(tree_, nullptr, logic_.Tree(), false);
        tree_->expandAll();
        for (om::Object* element : selection)
            if (QTreeWidgetItem* item = FindAdmTreeItem(tree_, element)) {
                item->setSelected(true);
                if (element == selection.front()) tree_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            }
        rebuilding_ = false;
        SelectionChanged();
    }
    void SelectionChanged() {
        if (rebuilding_) return;
        std::vector<om::Object*> selected;
        if (QTreeWidgetItem* current = tree_->currentItem(); current && current->isSelected())
            selected.push_back(AdmTreeItemObject(current));
        for (QTreeWidgetItem* item : tree_->selectedItems())
            if (item != tree_->currentItem()) selected.push_back(AdmTreeItemObject(item));
        logic_.SetSelection(selected);
    }
    void FillObjects() {
        filling_ = true;
        objects_->clear();
        for (om::Object* object : logic_.Objects()) {
            auto* item = new QListWidgetItem(ObjectClassIcon(object), TextOf(object, u"displayValue"), objects_);
            (void)item;
        }
        const int row = logic_.FocusedObjectRow();
        if (row >= 0 && row < objects_->count()) {
            objects_->setCurrentRow(row);
            objects_->item(row)->setSelected(true);
        }
        filling_ = false;
    }
    void ObjectRowsChanged() {
        if (filling_) return;
        std::vector<int> rows;
        for (QListWidgetItem* item : objects_->selectedItems()) rows.push_back(objects_->row(item));
        logic_.SetObjectRows(rows, objects_->currentRow());
    }

    TAdmCategoriesLogic& logic_;
    TAdmCategoryTreeWidget* tree_ = nullptr;
    QWidget* objectsPanel_ = nullptr;
    QListWidget* objects_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool rebuilding_ = false;
    bool filling_ = false;
};

}  // namespace

om::Object* ExecuteAdmCategories(TCatalogSpace& space, bool allowEdit, bool selectMode,
                                 std::function<bool(const QString&)> showInCatalog) {
    TAdmCategoriesLogic logic(space, allowEdit, selectMode, std::move(showInCatalog));
    om::Object* result = nullptr;
    {
        TfrmAdminCategoryAll window(logic);
        ExecModal(window);
        result = logic.Result();
    }
    logic.Finish();
    return result;
}

// ---- the user's category filter ----

TAdmCategoryFilterLogic::TAdmCategoryFilterLogic(TCatalogSpace& space) : space_(space) {}

std::vector<TAdmTreeNode> TAdmCategoryFilterLogic::Tree() {
    return AdmCategoryTree(space_.System(), {}, [](om::Object* category) { return category->get(u"enabled").toBool(); }, true);
}

std::vector<om::Object*> TAdmCategoryFilterLogic::Categories() const {
    std::vector<om::Object*> result;
    if (const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"AdmCategory"))
        for (om::Object* category : space_.System().allInstances(*cls))
            if (!category->isDeleted()) result.push_back(category);
    return result;
}

void TAdmCategoryFilterLogic::Begin() {
    for (om::Object* category : Categories()) category->set(u"tmpChecked", category->get(u"checked").toBool());
}

bool TAdmCategoryFilterLogic::IsChecked(om::Object* category) const {
    return isCategory(category) && category->get(u"tmpChecked").toBool();
}

void TAdmCategoryFilterLogic::Toggle(om::Object* category) {
    if (isCategory(category)) category->set(u"tmpChecked", !category->get(u"tmpChecked").toBool());
}

void TAdmCategoryFilterLogic::CheckAll(bool on) {
    TUserConfig* config = CurrentUserConfig(space_.System());
    if (config) {
        for (TAdmCategory* category : config->userCategories()) category->setTmpChecked(on);
        return;
    }
    for (om::Object* category : Categories())
        if (category->get(u"enabled").toBool()) category->set(u"tmpChecked", on);
}

void TAdmCategoryFilterLogic::Apply() {
    for (om::Object* category : Categories()) category->set(u"checked", category->get(u"tmpChecked").toBool());
}

void TAdmCategoryFilterLogic::Cancel() {
    for (om::Object* category : Categories()) category->set(u"tmpChecked", category->get(u"checked").toBool());
}

QString CategoryFilterOnText() { return Tr(QStringLiteral("Включен фильтр по категориям"), kFilterSection); }

bool ExecuteCategoryFilter(TCatalogSpace& space) {
    TAdmCategoryFilterLogic logic(space);
    logic.Begin();
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmAdminUserRights"));
    window.setWindowTitle(Tr(QStringLiteral("Фильтр по категориям"), kFilterSection));
    SetHelpContextOf(&window, 44);
    window.resize(420, 460);
    auto* root = new QVBoxLayout(&window);
    auto* bar = new QToolBar(&window);
    QList<QAction*> actions;
    QAction* all = MakeWindowAction(&window, actions, "ActionSelectAll", QStringLiteral("Выделить все"), kFilterSection, {});
    QAction* none = MakeWindowAction(&window, actions, "ActionDeselectAll", QStringLiteral("Отменить выделение"), kFilterSection, {});
    QAction* toggle = MakeWindowAction(&window, actions, "ActionToggle", QStringLiteral("Изменить выделение"), kFilterSection,
                                       QStringLiteral("Space"));
    bar->addAction(all);
    bar->addAction(none);
    bar->addAction(toggle);
    root->addWidget(bar);
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName(QStringLiteral("tvCategories"));
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree->addActions({all, none, toggle});
    root->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("OK"), kFilterSection), &window, "btnOK");
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kFilterSection), &window, "btnCancel");
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    const auto decorate = [&](QTreeWidgetItem* item, om::Object* element) {
        if (isCategory(element)) item->setCheckState(0, logic.IsChecked(element) ? Qt::Checked : Qt::Unchecked);
    };
    bool filling = false;
    const auto refill = [&] {
        filling = true;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) decorate(*it, AdmTreeItemObject(*it));
        filling = false;
    };
    filling = true;
    FillAdmTree(tree, nullptr, logic.Tree(), false, decorate);
    tree->expandToDepth(9);
    filling = false;
    const auto current = [&] { return AdmTreeItemObject(tree->currentItem()); };
    const auto updateToggle = [&] { toggle->setEnabled(isCategory(current())); };
    updateToggle();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &window, [&] { updateToggle(); });
    QObject::connect(tree, &QTreeWidget::itemChanged, &window, [&](QTreeWidgetItem* item) {
        if (filling) return;
        om::Object* element = AdmTreeItemObject(item);
        if (isCategory(element) && (item->checkState(0) == Qt::Checked) != logic.IsChecked(element)) logic.Toggle(element);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &window, [&] { toggle->trigger(); });
    QObject::connect(all, &QAction::triggered, &window, [&] {
        logic.CheckAll(true);
        refill();
    });
    QObject::connect(none, &QAction::triggered, &window, [&] {
        logic.CheckAll(false);
        refill();
    });
    QObject::connect(toggle, &QAction::triggered, &window, [&] {
        if (!isCategory(current())) return;
        logic.Toggle(current());
        refill();
    });
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    tree->setFocus();
    FitWindowToToolBar(&window, bar);
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    if (accepted) logic.Apply();
    else logic.Cancel();
    return accepted;
}

void InstallAdminCategoryWindows(TExtensionSet& into) {
    const TMenuPlace categories{.Menu = mmService, .Order = 130, .Action = QStringLiteral("ActionAdminCategoryAll")};
    into.Add<TOpener>(
        extid::Categories, QStringLiteral("Категории объектов..."), categories,
        [](TOpenRequest& request) {
            ExecuteAdmCategories(request.Space, request.Editable, false, request.ShowInCatalog);
            return true;
        },
        oeCategories);
    const TMenuPlace filter{
        .Menu = mmService, .Order = 310, .Action = QStringLiteral("ActionFilterCategories"), .Image = 6};
    into.Add<TOpener>(
        extid::CategoriesFilter, QStringLiteral("Фильтр по категориям..."), filter,
        [](TOpenRequest& request) { return ExecuteCategoryFilter(request.Space); }, oeCategories | oeTypoSizes);
    // The categories of the request's objects (a list) or of its start object; offered for the objects that may have
    // categories.
    into.Add<TOpener>(
        extid::CategoriesAssign,
        [](TOpenRequest& request) {
            if (!request.Objects.empty()) AssignAdmCategoriesToList(request.Space, request.Objects, request.Editable);
            else AssignAdmCategoriesToObject(request.Space, request.Start, request.Editable);
            return true;
        },
        [](const om::Object* object) { return !object || MayAssignAdmCategories(const_cast<om::Object*>(object)); });
}

}  // namespace materials
