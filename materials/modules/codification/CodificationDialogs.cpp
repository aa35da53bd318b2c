/*
 * Builds the codifier's modal dialogs: confirming a deletion, confirming the objects that depend
 * on a change, the information about a coded object and the choice of a template. The two
 * confirmations share one list dialog, which only asks unless it is given a callback to run for
 * the listed objects. A deletion picks its texts by the element's class, gathers the dependents
 * when there are links, asks, and only then deletes inside an edit of the space. The information
 * and template windows show expression list models that live on the stack, so their grids are
 * detached from the models before the function returns.
 */
#include "materials/modules/codification/CodificationDialogs.h"

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/CodificationLists.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// Sections of the localizer in which the texts of each dialog are looked up. The shared list
// dialog takes its section as a parameter, since two dialogs use it.
const QString kDeleteSection = QStringLiteral("TfrmCodificationDelete");
const QString kDependentsSection = QStringLiteral("TfrmCodificationDependentObjects");
const QString kInfoSection = QStringLiteral("TfrmCodificationObjectInfo");
const QString kTemplateSection = QStringLiteral("TfrmCodificationSelectTemplate");

// The texts for deleting an element of one class. Caption and question are kept untranslated and
// go through the localizer at each lookup; Help is the help context of the dialog.
struct TDeleteRow {
    const char16_t* Class;
    const char16_t* Caption;
    const char16_t* Question;
    int Help;
};
// Searched from the top, and the first row whose class matches wins. A class without a row gets
// the general texts of CodificationDeleteText.
constexpr TDeleteRow kDeleteRows[] = {
    {u"CodificationGroup", u"Удаление группы кодификации", u"Удалить группу кодификации?", 327},
    {u"CodificationTable", u"Удаление таблицы кодификации", u"Удалить таблицу кодификации?", 328},
    {u"CodificationAttribute", u"Удаление атрибута кодификации", u"Удалить атрибут кодификации?", 321},
    {u"CodificationAttributeItem", u"Удаление значения атрибута кодификации", u"Удалить значение атрибута кодификации?", 324},
    {u"CodificationTemplate", u"Удаление шаблона кодификации", u"Удалить шаблон кодификации?", 329},
    {u"CodificationTemplateItem", u"Удаление элемента шаблона кодификации", u"Удалить элемент шаблона кодификации?", 330},
    {u"CodificationCode", u"Удаление кода", u"Удалить код?", 325},
};

// A dialog of a caption, a text above a list of objects (their names and codes), and OK and cancel.
// With `each` the list offers "Подробнее..." and OK runs `each` for every listed object, last to first, under a
// progress bar.
bool listDialog(const QString& objectName, const QString& caption, const QString& text, const QString& section,
                const std::vector<om::Object*>& objects, int help, bool okEnabled,
                const std::function<void(om::Object*)>& each = {}) {
    TManagedForm window;
    window.setObjectName(objectName);
    window.setWindowTitle(caption);
    window.resize(480, 380);
    SetHelpContextOf(&window, help);
    auto* root = new QVBoxLayout(&window);
    auto* label = new QLabel(text, &window);
    label->setWordWrap(true);
    root->addWidget(label);
    auto* list = new QListWidget(&window);
    list->setObjectName(QStringLiteral("lvObjects"));
    // The list widget is filled from this sorted copy and is not sorted itself, so a row number is
    // also an index into the copy. The handlers below rely on that; sorting the widget or removing
    // rows would make them open the wrong object.
    std::vector<om::Object*> sorted = objects;
    std::stable_sort(sorted.begin(), sorted.end(), [](om::Object* a, om::Object* b) {
        // Compares by character code, not by the rules of the language: a name starting with "Ё"
        // (U+0401) comes before one starting with "А" (U+0410). Objects of equal names keep the
        // order they were given in.
        return TextOf(a, u"displayValue") < TextOf(b, u"displayValue");
    });
    for (om::Object* o : sorted) {
        const QString code = TextOf(LinkOf(o, u"codificationObject"), u"fullCode");
        // An object with the code 01.3K.12 is listed as its name followed by "  [01.3K.12]"; one
        // without a code shows its name alone, with no empty brackets.
        list->addItem(code.isEmpty() ? TextOf(o, u"displayValue") : TextOf(o, u"displayValue") + QStringLiteral("  [") + code + u']');
    }
    root->addWidget(list, 1);
    root->addWidget(new QLabel(Tr(QStringLiteral("Объектов:"), section) + u' ' + QString::number(objects.size()), &window));
    auto* progress = new QProgressBar(&window);
    progress->setObjectName(QStringLiteral("pbProgress"));
    progress->hide();
    root->addWidget(progress);
    if (each) {
        auto* inform = new QAction(Tr(QStringLiteral("Подробнее..."), section), list);
        inform->setObjectName(QStringLiteral("ActionInform"));
        inform->setShortcut(QKeySequence(Qt::Key_F3));
        inform->setShortcutContext(Qt::WindowShortcut);
        list->addAction(inform);
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        // The sorted copy is captured by reference, which holds because the dialog runs modally
        // inside this function. The row is -1 while nothing is current, so it is tested before it
        // is used as an index.
        const auto update = [list, inform, &sorted] { inform->setEnabled(list->currentRow() >= 0 && HasObjectWindow(sorted[size_t(list->currentRow())], false)); };
        QObject::connect(list, &QListWidget::currentRowChanged, inform, update);
        QObject::connect(inform, &QAction::triggered, list, [list, &sorted] {
            if (list->currentRow() >= 0) InformObjectByClass(sorted[size_t(list->currentRow())]);
        });
        if (list->count() > 0) list->setCurrentRow(0);
        // Needed for an empty list: no row becomes current there, so no signal would come to
        // disable the action.
        update();
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("O&K"), section), &window, "btnOk");
    ok->setEnabled(okEnabled);
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), section), &window, "btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        if (each) {
            // The bar counts from 0 to one less than the number of objects: with 5 objects the
            // range is 0 to 4 and the last step sets 4. The lower bound of 0 keeps the range valid
            // when the list is empty.
            progress->setRange(0, std::max(0, int(sorted.size()) - 1));
            progress->setValue(0);
            progress->show();
            // The iteration runs backwards over the sorted objects, while the distance from rbegin
            // grows 0, 1, 2 and so drives the bar forwards. The dialog is accepted only after the
            // last call, and after a cancel the callback has not run for any object.
            for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
                each(*it);
                progress->setValue(int(it - sorted.rbegin()));
            }
            progress->hide();
        }
        window.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    return ExecModal(window) == QDialog::Accepted;
}

// Appends an object unless it is null or already present, keeping the order of first appearance.
// The search is linear, so the cost grows with the square of the list's length.
void addDistinct(std::vector<om::Object*>& into, om::Object* o) {
    if (o && std::find(into.begin(), into.end(), o) == into.end()) into.push_back(o);
}

}  // namespace

TCodificationDeleteText CodificationDeleteText(om::Object* element) {
    for (const TDeleteRow& row : kDeleteRows)
        if (IsTypeOf(element, row.Class))
            return {Tr(QString::fromUtf16(row.Caption), kDeleteSection), Tr(QString::fromUtf16(row.Question), kDeleteSection),
                    row.Help};
    // The fallback for a class without a row: general wording and help context 0.
    return {Tr(QStringLiteral("Удаление..."), kDeleteSection), Tr(QStringLiteral("Удалить...?"), kDeleteSection), 0};
}

// The objects come from the model's dependedObjects expression, evaluated on the element. Nulls
// and repeats are dropped, so an object reached along several paths is listed and counted once. A
// null element gives an empty list.
std::vector<om::Object*> DependedObjects(TCatalogSpace& space, om::Object* element) {
    std::vector<om::Object*> objects;
    if (!element) return objects;
    for (om::Object* o : space.EvaluateList(QStringLiteral("dependedObjects"), element)) addDistinct(objects, o);
    return objects;
}

// Deletes the element and, for a code, also the sub-object's table entry once its last code is
// gone: an entry with two codes stays after the first deletion and goes with the second. The
// element must not be null; the caller tests that.
void DeleteCodificationElement(om::Object* element) {
    auto* code = ModelCast<TCodificationCode>(element);
    // The entry is read before the deletion, while the code still has its link to it.
    TSubObjectInTable* entry = code ? code->inTable() : nullptr;
    element->deleteObject();
    // The deletion above may already have taken the entry along, so isDeleted is tested before its
    // codes are counted.
    if (entry && !entry->isDeleted() && entry->CodificationCode().Count() == 0) entry->deleteObject();
}

// Answers true only when the user agreed and the deletion was run; a null element or a refusal
// gives false and leaves the model as it was.
bool ExecuteCodificationDelete(TCatalogSpace& space, om::Object* element) {
    if (!element) return false;
    const TCodificationDeleteText text = CodificationDeleteText(element);
    bool confirmed = false;
    // Only an element with links needs the list of affected objects, so the dependents are
    // evaluated in this branch alone. Without links a plain warning with the question is enough.
    if (element->get(u"hasCodificationLinks").toBool()) {
        const std::vector<om::Object*> dependents = DependedObjects(space, element);
        // No callback is passed, so OK merely confirms and the deletion stays with the code below.
        confirmed = listDialog(QStringLiteral("frmCodificationDelete"), text.Caption,
                               text.Question + QStringLiteral("\n") +
                                   Tr(QStringLiteral("Коды следующих объектов будут изменены:"), kDeleteSection),
                               kDeleteSection, dependents, text.HelpContext, true);
    } else {
        confirmed = AskWarning(text.Question);
    }
    if (!confirmed) return false;
    // One edit covers both the element and the table entry it may leave empty.
    space.RunEdit(QStringLiteral("CodificationDelete"), [&] { DeleteCodificationElement(element); });
    return true;
}

// An empty list needs no question and counts as agreed. Otherwise the answer is true only after
// OK, and by then the callback has run for each object. Without a callback OK is disabled, so the
// window can only be dismissed and the answer is false.
bool ConfirmDependentObjects(const std::vector<om::Object*>& objects, const std::function<void(om::Object*)>& each) {
    if (objects.empty()) return true;
    return listDialog(QStringLiteral("frmCodificationDependentObjects"),
                      Tr(QStringLiteral("Зависимые объекты"), kDependentsSection),
                      Tr(QStringLiteral("Коды следующих объектов будут удалены:"), kDependentsSection), kDependentsSection,
                      objects, 902, bool(each), each);
}

// Shows the object's names, codes, group and template above a grid of the parts of its code. A
// proposed name replaces the stored display name in the window only; nothing is written to the
// model. An object that is not a codification object opens no window.
void ShowCodificationObjectInfo(TCatalogSpace& space, om::Object* codificationObject, bool showObjectButton,
                                const QString& proposedName) {
    auto* coded = ModelCast<TCodificationObject>(codificationObject);
    if (!coded) return;
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmCodificationObjectInfo"));
    window.setWindowTitle(Tr(QStringLiteral("Информация о кодифицированном объекте"), kInfoSection));
    window.resize(620, 440);
    SetHelpContextOf(&window, 312);
    auto* root = new QVBoxLayout(&window);
    auto* form = new QFormLayout;
    TNameAbleObject* native = coded->nativeObject();
    TCodificationGroup* group = coded->codificationGroup();
    // The group that supplies the template may differ from the object's own group, as a template
    // can be inherited from a group above. That is why the two are shown in separate rows.
    TCodificationGroup* templateGroup = group ? group->templateGroup() : nullptr;
    TCodificationTemplate* codeTemplate = CodificationTemplateOf(coded);
    const auto value = [&window](const QString& text) {
        auto* label = new QLabel(text, &window);
        label->setFrameShape(QFrame::StyledPanel);
        // Lets the user select and copy a value, such as a code, out of the label.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    auto* objectRow = new QHBoxLayout;
    objectRow->addWidget(value(proposedName.isEmpty() ? TextOf(native, u"displayValue") : proposedName), 1);
    if (showObjectButton) {
        auto* button = new QToolButton(&window);
        button->setText(QStringLiteral("..."));
        button->setEnabled(HasObjectWindow(native, false));
        QObject::connect(button, &QToolButton::clicked, &window, [native] { InformObjectByClass(native); });
        objectRow->addWidget(button);
    }
    form->addRow(Tr(QStringLiteral("Объект"), kInfoSection), objectRow);
    form->addRow(Tr(QStringLiteral("Код по кодификатору"), kInfoSection), value(coded->fullCode()));
    form->addRow(Tr(QStringLiteral("Шаблон"), kInfoSection), value(codeTemplate ? codeTemplate->name() : QString()));
    form->addRow(Tr(QStringLiteral("Группа, определяющая шаблон"), kInfoSection),
                 value(templateGroup ? templateGroup->fullName() + QStringLiteral("  [") + templateGroup->fullCode() + u']' : QString()));
    form->addRow(Tr(QStringLiteral("Группа кодификации"), kInfoSection),
                 value(group ? group->fullName() + QStringLiteral("  [") + group->fullCode() + u']' : QString()));
    form->addRow(Tr(QStringLiteral("Код"), kInfoSection), value(TextOf(native, u"persistentCodificationCode")));
    root->addLayout(form);
    root->addWidget(new QLabel(Tr(QStringLiteral("Структура кода"), kInfoSection), &window));
    // One row per code link of the object, in the order of the template items. A mandatory item
    // that has no code yet has no link, and so no row here.
    TExpressionListModel structure(space, QStringLiteral("codificationObjectCode->orderby(templateItem.num)"));
    structure.SetColumns({
        {Tr(QStringLiteral("Элемент"), kInfoSection), {}, [native](om::Object* link) {
             auto* item = ModelCast<TCodificationTemplateItem>(LinkOf(link, u"templateItem"));
             if (!item) return QString();
             // The typo-size segment belongs to a sortament, reached from the native object
             // through its sortamentMaterial. For the other topics the template item itself
             // extracts the sub-object it codes. A link without a template item gives an empty
             // cell.
             if (item->topic() == ctTypoSize)
                 return TextOf(LinkOf(LinkOf(native, u"sortamentMaterial"), u"sortament"), u"displayValue");
             return TextOf(item->extractSubObject(native), u"displayValue");
         }, {}, {}},
        {Tr(QStringLiteral("Код"), kInfoSection), QStringLiteral("codificationCode.code"), {}, {}, {}},
        {Tr(QStringLiteral("Элемент шаблона"), kInfoSection), QStringLiteral("templateItem.derivedCaption"), {}, {}, {}},
        {Tr(QStringLiteral("Разм."), kInfoSection), QStringLiteral("derivedTable.codeSize"), {}, {}, {}},
        {Tr(QStringLiteral("Значение атрибута"), kInfoSection), {}, [native](om::Object* link) {
             // The typo-size value is read from the native object, because typo-size tables code
             // with one shared attribute value that would look the same for each size. The other
             // topics show the attribute value their code stands for.
             if (IntOf(LinkOf(link, u"templateItem"), u"topic") == ctTypoSize)
                 return TextOf(LinkOf(native, u"typoSizeValue"), u"itemValue");
             return TextOf(LinkOf(LinkOf(link, u"codificationCode"), u"attributeItem"), u"itemValue");
         }, {}, {}},
    });
    structure.SetRoot(coded);
    auto* grid = new QTableView(&window);
    grid->setObjectName(QStringLiteral("tvStructure"));
    grid->setModel(&structure);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    root->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = MakeNamedButton(Tr(QStringLiteral("Закрыть"), kInfoSection), &window, "btnClose");
    buttons->addWidget(close);
    root->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
    ExecModal(window);
    // The model was declared after the window and is destroyed before it, while the grid still
    // exists as the window's child. Detaching leaves the grid no reference to it.
    grid->setModel(nullptr);
}

// Shows the templates above the items of the current one and answers the chosen template, or null
// when the dialog is cancelled. The start object, when it is in the list, is selected at the
// beginning.
om::Object* SelectCodificationTemplate(TCatalogSpace& space, om::Object* start) {
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmCodificationSelectTemplate"));
    window.setWindowTitle(Tr(QStringLiteral("Выбор шаблона"), kTemplateSection));
    window.resize(560, 400);
    SetHelpContextOf(&window, 319);
    auto* root = new QVBoxLayout(&window);
    TExpressionListModel templates(space, QStringLiteral("CodificationTemplate.allInstances->orderby(name)"));
    templates.SetColumns({{Tr(QStringLiteral("Наименование"), kTemplateSection), QStringLiteral("name"), {}, {}, {}}});
    ShowExtentList(templates, space);
    TExpressionListModel items(space, QStringLiteral("itemsOrdered"));
    items.SetColumns({{Tr(QStringLiteral("№"), kTemplateSection), {}, [](om::Object* item) {
                           // The numbers are stored from 0 and shown from 1, so the item with num
                           // 0 reads "1".
                           return QString::number(IntOf(item, u"num") + 1);
                       }, {}, {}},
                      {Tr(QStringLiteral("Тип"), kTemplateSection), QStringLiteral("derivedCaption"), {}, {}, {}},
                      {Tr(QStringLiteral("Разм."), kTemplateSection), QStringLiteral("codificationTable.codeSize"), {}, {}, {}}});
    const auto makeGrid = [&window](TExpressionListModel& model, const char* name) {
        auto* grid = new QTableView(&window);
        grid->setObjectName(QString::fromLatin1(name));
        grid->setModel(&model);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        return grid;
    };
    QTableView* templateGrid = makeGrid(templates, "tvTemplates");
    QTableView* itemGrid = makeGrid(items, "tvItems");
    root->addWidget(templateGrid, 1);
    root->addWidget(itemGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* choose = MakeNamedButton(Tr(QStringLiteral("Выб&рать"), kTemplateSection), &window, "btnSelect");
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kTemplateSection), &window, "btnCancel");
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    om::Object* chosen = nullptr;
    // Asked anew at each use, so it follows the grid's selection. The row is -1 while nothing is
    // current, and the code below treats a null object as no choice.
    const auto current = [&] { return templates.ObjectAt(templateGrid->currentIndex().row()); };
    // Connected after makeGrid has set the model, because setting a model gives the view a new
    // selection model and a connection to an earlier one would be lost. Each change of the current
    // template also makes it the root of the items grid.
    QObject::connect(templateGrid->selectionModel(), &QItemSelectionModel::currentChanged, &window, [&] {
        items.SetRoot(current());
        choose->setEnabled(current() != nullptr);
    });
    const auto accept = [&] {
        // A double click arrives here without passing the button's enabled state, so the choice is
        // tested again.
        if (!current()) return;
        chosen = current();
        window.accept();
    };
    QObject::connect(choose, &QPushButton::clicked, &window, accept);
    QObject::connect(templateGrid, &QTableView::doubleClicked, &window, accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    // Has to come before the preselection: selecting a row signals the change that fills the items
    // and enables the button, and disabling it afterwards would undo that.
    choose->setEnabled(false);
    if (const int row = templates.IndexOf(start); row >= 0) templateGrid->selectRow(row);
    // The dialog's result can be ignored, because chosen is set only on acceptance and stays null
    // otherwise.
    ExecModal(window);
    templateGrid->setModel(nullptr);
    itemGrid->setModel(nullptr);
    return chosen;
}

}  // namespace materials
