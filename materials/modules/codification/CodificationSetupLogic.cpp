/*
 * Holds the state behind the setup window: five list models, the focused row of each, the actions
 * and one undo block around all changes. The window reports focus through SetFocusedList and
 * SetFocusedRow; the values and template items take their root from the focused attribute or
 * template, and UpdateActions then sets what may be run. Commands open the windows supplied by
 * SetupWindows, reread the lists and pass the affected object to OnFocus. Start opens the undo
 * block, and Confirm, CloseQuery or, failing both, the destructor ends it.
 */
#include "materials/modules/codification/CodificationSetupLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/CodificationLists.h"
#include "materials/modules/codification/CodificationWindows.h"

namespace materials {

namespace {

const QString kSetupSection = QStringLiteral("TfrmCodificationSetup");

// One list of the setup: the expression that gives its rows, and the caption and member of its
// main column.
struct TSetupListDef {
    const char16_t* Expression;
    const char16_t* Caption;
    const char16_t* Member;
};
// Kept in the order of TSetupList, which the constructor indexes it by. The allInstances
// expressions read a whole extent whatever their root, while "items" and "itemsOrdered" are read
// from the focused attribute and template. Values with an empty itemValue are left out, and so are
// tables that have an owner or a nonzero options.
constexpr TSetupListDef kSetupLists[] = {
    {u"CodificationAttribute.allInstances->select(status=0)->orderby(fullName)", u"Наименование", u"fullName"},
    {u"items->select(itemValue<>'')->orderby(itemValue)", u"Значение", u"itemValue"},
    {u"CodificationTable.allInstances->select((tableOwner=nil)and(options=0))->orderby(name)", u"Наименование", u"name"},
    {u"CodificationTemplate.allInstances->orderby(name)", u"Наименование", u"name"},
    {u"itemsOrdered", u"Элемент", u"derivedCaption"},
};

}  // namespace

TCodificationSetupLogic::TCodificationSetupLogic(TCatalogSpace& space, QObject* parent) : QObject(parent), space_(space) {
    for (size_t i = 0; i < lists_.size(); ++i) {
        lists_[i] = std::make_unique<TExpressionListModel>(space, QString::fromUtf16(kSetupLists[i].Expression), this);
        std::vector<TListColumnDef> columns{
            {Tr(QString::fromUtf16(kSetupLists[i].Caption), kSetupSection), QString::fromUtf16(kSetupLists[i].Member), {}, {}, {}}};
        if (i == slTables) {
            columns.push_back({Tr(QStringLiteral("Разм."), kSetupSection), QStringLiteral("codeSize"), {}, {}, {}});
            columns.push_back({Tr(QStringLiteral("Атрибут"), kSetupSection), QStringLiteral("attribute.fullName"), {}, {}, {}});
        } else if (i == slTemplateItems) {
            // The position goes in front of the main column. Numbers are stored from 0 and shown
            // from 1, so num 0 reads "1"; a negative num leaves the cell empty.
            columns.insert(columns.begin(), {Tr(QStringLiteral("№"), kSetupSection), {}, [](om::Object* item) {
                                                 const int num = IntOf(item, u"num");
                                                 return num >= 0 ? QString::number(num + 1) : QString();
                                             }, {}, {}});
            columns.push_back({Tr(QStringLiteral("Таблица"), kSetupSection), QStringLiteral("codificationTable.name"), {}, {}, {}});
            // Read through a function rather than a member path, so that an item without a table
            // shows an empty cell and not a size.
            columns.push_back({Tr(QStringLiteral("Разм."), kSetupSection), {}, [](om::Object* item) {
                                   om::Object* table = LinkOf(item, u"codificationTable");
                                   return table ? QString::number(IntOf(table, u"codeSize")) : QString();
                               }, {}, {}});
        }
        lists_[i]->SetColumns(std::move(columns));
        // A change in a list can alter what is allowed without any move of the focus: one more
        // template item, for example, lets the former last one move down.
        connect(lists_[i].get(), &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    }

    // The second argument of Edit is the mode used by all the commands below: 0 makes a new
    // element, 1 changes the focused one, 2 shows its details.
    BindAction(Make("ActionNewAttribute", QStringLiteral("Новый атрибут..."), QStringLiteral("Ins")), this, [this] { Edit(slAttributes, 0); });
    BindAction(Make("ActionUpdateAttribute", QStringLiteral("Изменить атрибут..."), QStringLiteral("F4")), this, [this] { Edit(slAttributes, 1); });
    BindAction(Make("ActionDeleteAttribute", QStringLiteral("Удалить атрибут"), QStringLiteral("Del")), this, [this] { DeleteFocused(slAttributes); });
    BindAction(Make("ActionInformAttribute", QStringLiteral("Подробнее об атрибуте..."), QStringLiteral("F3")), this, [this] { Edit(slAttributes, 2); });
    BindAction(Make("ActionNewAttributeItem", QStringLiteral("Новое значение атрибута..."), QStringLiteral("Ins")), this, [this] { Edit(slAttributeValues, 0); });
    BindAction(Make("ActionUpdateAttributeItem", QStringLiteral("Изменить значение атрибута..."), QStringLiteral("F4")), this, [this] { Edit(slAttributeValues, 1); });
    BindAction(Make("ActionDeleteAttributeItem", QStringLiteral("Удалить значение атрибута"), QStringLiteral("Del")), this, [this] { DeleteFocused(slAttributeValues); });
    BindAction(Make("ActionNewTable", QStringLiteral("Новая таблица..."), QStringLiteral("Ins")), this, [this] { Edit(slTables, 0); });
    BindAction(Make("ActionUpdateTable", QStringLiteral("Изменить таблицу..."), QStringLiteral("F4")), this, [this] { Edit(slTables, 1); });
    BindAction(Make("ActionDeleteTable", QStringLiteral("Удалить таблицу..."), QStringLiteral("Del")), this, [this] { DeleteFocused(slTables); });
    BindAction(Make("ActionInformTable", QStringLiteral("Подробнее о таблице..."), QStringLiteral("F3")), this, [this] { Edit(slTables, 2); });
    // The table is looked up when the command runs, not when it is bound, so it is the one focused
    // at that moment. The window function may be empty, and then nothing opens.
    BindAction(Make("ActionAllCodes", QStringLiteral("Показать таблицу кодификации..."), QStringLiteral("F2")), this, [this] {
        const TSetupWindows windows = SetupWindows(space_);
        if (om::Object* table = Focused(slTables); table && windows.TableCodes) windows.TableCodes(space_, table);
    });
    BindAction(Make("ActionNewTemplate", QStringLiteral("Новый шаблон..."), QStringLiteral("Ins")), this, [this] { Edit(slTemplates, 0); });
    BindAction(Make("ActionUpdateTemplate", QStringLiteral("Изменить шаблон..."), QStringLiteral("F4")), this, [this] { Edit(slTemplates, 1); });
    BindAction(Make("ActionDeleteTemplate", QStringLiteral("Удалить шаблон"), QStringLiteral("Del")), this, [this] { DeleteFocused(slTemplates); });
    BindAction(Make("ActionInformTemplate", QStringLiteral("Подробнее о шаблоне..."), QStringLiteral("F3")), this, [this] { Edit(slTemplates, 2); });
    // New, deleted and moved template items have their own methods instead of Edit and
    // DeleteFocused, because they must also keep the items' numbers in sequence.
    BindAction(Make("ActionNewTemplateItem", QStringLiteral("Новый элемент шаблона..."), QStringLiteral("Ins")), this, [this] { NewItem(); });
    BindAction(Make("ActionUpdateTemplateItem", QStringLiteral("Изменить элемент шаблона..."), QStringLiteral("F4")), this, [this] { Edit(slTemplateItems, 1); });
    BindAction(Make("ActionDeleteTemplateItem", QStringLiteral("Удалить элемент шаблона"), QStringLiteral("Del")), this, [this] { DeleteItem(); });
    BindAction(Make("ActionInformTemplateItem", QStringLiteral("Подробнее об элементе шаблона..."), QStringLiteral("F3")), this, [this] { Edit(slTemplateItems, 2); });
    BindAction(Make("ActionMoveUp", QStringLiteral("Вверх на одну позицию"), QStringLiteral("Ctrl+Up")), this, [this] { MoveItem(-1); });
    BindAction(Make("ActionMoveDown", QStringLiteral("Вниз на одну позицию"), QStringLiteral("Ctrl+Down")), this, [this] { MoveItem(1); });
    // An item linked to a table shows that table's codes; an item without one opens the typo-size
    // codes instead.
    BindAction(Make("ActionTableTemplateItem", QStringLiteral("Показать таблицу кодификации..."), QStringLiteral("F2")), this, [this] {
        om::Object* item = Focused(slTemplateItems);
        if (!item) return;
        const TSetupWindows windows = SetupWindows(space_);
        if (om::Object* table = LinkOf(item, u"codificationTable")) {
            if (windows.TableCodes) windows.TableCodes(space_, table);
        } else if (windows.TypoSizeCodes) {
            windows.TypoSizeCodes(space_);
        }
    });
    // The three independent lists are filled only now, after the actions are made: reading a list
    // can raise ListChanged, and UpdateActions expects each action it names to exist. The two
    // dependent lists get no root until SetFocusedRow gives them one.
    for (int list : {slAttributes, slTables, slTemplates}) ShowExtentList(*lists_[size_t(list)], space_);
    UpdateActions();
}

// Takes back a block that neither Confirm nor CloseQuery has ended. The manager is asked as well,
// since the transaction may have been closed elsewhere. An exception must not leave a destructor,
// where it would end the program.
TCodificationSetupLogic::~TCodificationSetupLogic() {
    if (started_ && space_.UndoManager() && space_.UndoManager()->InTransaction()) {
        try {
            space_.UndoManager()->RollBack();
        } catch (const std::exception&) {
        }
    }
}

QAction* TCodificationSetupLogic::Make(const char* name, const QString& caption, const QString& key) {
    QAction* action = MakeModuleAction(this, name, caption, kSetupSection, key);
    // The keys of the lists repeat: each acts where its list has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Membership in actions_ is what lets Action find the command by name and UpdateActions switch
    // it off.
    actions_.push_back(action);
    return action;
}

// Searches by object name and returns null for an unknown one, so the names here, in the window's
// action tables and in UpdateActions must match exactly.
QAction* TCodificationSetupLogic::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TCodificationSetupLogic::SetFocusedList(int list) {
    focusedList_ = list;
    UpdateActions();
}

// Records the row, with -1 for none, then brings the dependent list into line: attributes drive
// their values, and templates drive their items.
void TCodificationSetupLogic::SetFocusedRow(int list, int row) {
    rows_[size_t(list)] = row;
    // The dependent list is read at once: the commands look at it right away.
    const auto follow = [this](int dependent, om::Object* root) {
        // The same root again changes nothing, so the dependent list keeps its focused row. With a
        // new root the old row number would point into another object's items, so it goes back to
        // -1.
        if (lists_[size_t(dependent)]->Root() == root) return;
        lists_[size_t(dependent)]->SetRoot(root);
        lists_[size_t(dependent)]->Refresh();
        rows_[size_t(dependent)] = -1;
    };
    if (list == slAttributes) follow(slAttributeValues, Focused(slAttributes));
    if (list == slTemplates) follow(slTemplateItems, Focused(slTemplates));
    UpdateActions();
}

// The row is turned into an object at each call and no pointer is kept. After a reread the same
// row may therefore hold another object, which is why commands name their result to OnFocus.
om::Object* TCodificationSetupLogic::Focused(int list) const { return lists_[size_t(list)]->ObjectAt(rows_[size_t(list)]); }

// Switches everything off, then enables the commands of the focused list whose element and window
// are both present. Because the lists share keys such as Ins, F4 and Del, leaving another list's
// commands enabled would make those keys ambiguous. ActionInformAttribute stands apart: it depends
// on a focused attribute, not on the focused list.
void TCodificationSetupLogic::UpdateActions() {
    for (QAction* a : actions_) a->setEnabled(false);
    const auto enable = [this](const char* name, bool on) { Action(QString::fromLatin1(name))->setEnabled(on); };
    const bool attribute = Focused(slAttributes) != nullptr;
    enable("ActionInformAttribute", attribute);
    const TSetupWindows w = SetupWindows(space_);
    switch (focusedList_) {
    case slAttributes:
        enable("ActionNewAttribute", bool(w.Attribute));
        enable("ActionUpdateAttribute", attribute && w.Attribute);
        enable("ActionDeleteAttribute", attribute && w.Delete);
        break;
    case slAttributeValues: {
        const bool value = Focused(slAttributeValues) != nullptr;
        // A new value needs a focused attribute to belong to, whereas changing or deleting needs a
        // focused value.
        enable("ActionNewAttributeItem", attribute && w.AttributeValue);
        enable("ActionUpdateAttributeItem", value && w.AttributeValue);
        enable("ActionDeleteAttributeItem", value && w.Delete);
        break;
    }
    case slTables: {
        const bool table = Focused(slTables) != nullptr;
        enable("ActionNewTable", bool(w.Table));
        enable("ActionUpdateTable", table && w.Table);
        enable("ActionDeleteTable", table && w.Delete);
        enable("ActionInformTable", table && w.Table);
        enable("ActionAllCodes", table && w.TableCodes);
        break;
    }
    case slTemplates: {
        const bool codeTemplate = Focused(slTemplates) != nullptr;
        enable("ActionNewTemplate", bool(w.Template));
        enable("ActionUpdateTemplate", codeTemplate && w.Template);
        enable("ActionDeleteTemplate", codeTemplate && w.Delete);
        enable("ActionInformTemplate", codeTemplate && w.Template);
        break;
    }
    case slTemplateItems: {
        om::Object* item = Focused(slTemplateItems);
        const int num = IntOf(item, u"num");
        const int count = lists_[slTemplateItems]->Count();
        // As with attribute values, the owner decides here: a new item can be added to a template
        // that has none yet.
        enable("ActionNewTemplateItem", Focused(slTemplates) && w.TemplateItem);
        enable("ActionUpdateTemplateItem", item && w.TemplateItem);
        enable("ActionDeleteTemplateItem", item && w.Delete);
        enable("ActionInformTemplateItem", item && w.TemplateItem);
        enable("ActionTableTemplateItem", item != nullptr);
        // Numbers run from 0, so of three items num 0 cannot move up, and num 2 cannot move down
        // because 2 is not below 3 - 1.
        enable("ActionMoveUp", item && num > 0);
        enable("ActionMoveDown", item && num < count - 1);
        break;
    }
    default: break;
    }
}

void TCodificationSetupLogic::Start() {
    // A second call while the block is open does nothing. Without an undo manager started_ stays
    // false, and Confirm and CloseQuery then have nothing to end.
    if (started_ || !space_.UndoManager()) return;
    space_.UndoManager()->Start(QStringLiteral("CodificationSetup"));
    // Set after the manager's Start, so an exception there leaves the setup marked as not running.
    started_ = true;
}

void TCodificationSetupLogic::Confirm() {
    if (!started_) return;
    // Cleared before Commit, so that neither CloseQuery nor the destructor later tries to roll
    // back this block.
    started_ = false;
    space_.UndoManager()->Commit();
}

// Returns whether the window may close, which is true at once when no block is open. Otherwise the
// block is rolled back once the manager's question has been passed, so it never outlasts a
// successful close.
bool TCodificationSetupLogic::CloseQuery() {
    if (!started_) return true;
    // "Отказываетесь от внесенных изменений?" when there are changes; No keeps the window open with them.
    if (!space_.UndoManager()->ConfirmCancel(1)) return false;
    started_ = false;
    space_.UndoManager()->RollBack();
    return true;
}

void TCodificationSetupLogic::Refresh() {
    // All five lists are read again, not just the changed one, because they show each other's
    // data: a renamed table also appears in the table column of the template items.
    for (auto& list : lists_) list->Refresh();
    UpdateActions();
}

// Opens the window for a list in the given mode, rereads the lists, then focuses the element the
// window returned. A null result leaves the focus alone.
void TCodificationSetupLogic::Edit(int list, int mode) {
    const TSetupWindows w = SetupWindows(space_);
    // A new element starts from nothing even when a row is focused; the other modes have no
    // meaning without one and stop here.
    om::Object* focused = mode == 0 ? nullptr : Focused(list);
    if (mode != 0 && !focused) return;
    om::Object* result = nullptr;
    switch (list) {
    case slAttributes: if (w.Attribute) result = w.Attribute(space_, mode, focused); break;
    case slAttributeValues:
        // This window takes a flag instead of a mode: true to change the value, false to add one.
        // It also gets the attribute, which a new value needs as its owner.
        if (w.AttributeValue) result = w.AttributeValue(space_, mode == 1, Focused(slAttributes), focused);
        break;
    case slTables: if (w.Table) result = w.Table(space_, mode, focused); break;
    case slTemplates: if (w.Template) result = w.Template(space_, mode, focused); break;
    case slTemplateItems: if (w.TemplateItem) result = w.TemplateItem(space_, mode, Focused(slTemplates), focused); break;
    default: break;
    }
    Refresh();
    // Comes after Refresh, since the grid finds the row by looking the object up in the reread
    // list.
    if (result && OnFocus) OnFocus(list, result);
}

void TCodificationSetupLogic::DeleteFocused(int list) {
    om::Object* focused = Focused(list);
    const TSetupWindows windows = SetupWindows(space_);
    if (!focused || !windows.Delete) return;
    windows.Delete(space_, focused);
    // The row number could now point at whatever element moved up into its place, so it is dropped
    // before the lists are read again.
    rows_[size_t(list)] = -1;
    Refresh();
}

// Moves the focused item by swapping numbers with the one at num + delta: with delta -1, item 2
// becomes 1 and the former 1 becomes 2. The neighbour is found by number, not by row, so this
// relies on the gapless numbering that NewItem and DeleteItem keep up. At either end there is no
// neighbour and nothing changes.
void TCodificationSetupLogic::MoveItem(int delta) {
    auto* item = ModelCast<TCodificationTemplateItem>(Focused(slTemplateItems));
    TCodificationTemplate* codeTemplate = item ? item->template_() : nullptr;
    if (!codeTemplate) return;
    TCodificationTemplateItem* neighbour = nullptr;
    for (TCodificationTemplateItem* other : codeTemplate->items())
        if (other->num() == item->num() + delta) neighbour = other;
    if (!neighbour) return;
    const int num = item->num();
    item->setNum(neighbour->num());
    neighbour->setNum(num);
    Refresh();
    // The list is ordered again by now, so the focus is put back on the moved item, and a repeated
    // key press carries the same item further.
    if (OnFocus) OnFocus(slTemplateItems, item);
}

void TCodificationSetupLogic::NewItem() {
    om::Object* codeTemplate = Focused(slTemplates);
    const TSetupWindows windows = SetupWindows(space_);
    if (!codeTemplate || !windows.TemplateItem) return;
    // The numbering below counts the new item as already among the template's items: with two
    // there before, the count is 3 and the item gets num 2. A null result means that no item was
    // made, and nothing is numbered or reread.
    auto* item = ModelCast<TCodificationTemplateItem>(windows.TemplateItem(space_, 0, codeTemplate, nullptr));
    if (!item) return;
    // A new item takes the last position, whatever item was focused.
    item->setNum(ModelCast<TCodificationTemplate>(codeTemplate)->items().Count() - 1);
    LinkTypoSizeCodes(space_.System(), ltkTemplateItem, item);
    Refresh();
    if (OnFocus) OnFocus(slTemplateItems, item);
}

// Needs the template as well as the item, because the remaining items are numbered again through
// it.
void TCodificationSetupLogic::DeleteItem() {
    auto* codeTemplate = ModelCast<TCodificationTemplate>(Focused(slTemplates));
    om::Object* item = Focused(slTemplateItems);
    const TSetupWindows windows = SetupWindows(space_);
    if (!codeTemplate || !item || !windows.Delete) return;
    // Unless the deletion is reported as done, the numbers, the focused row and the lists stay as
    // they were.
    if (!windows.Delete(space_, item)) return;
    // The items left are numbered again from 0 in their order.
    qint32 num = 0;
    // Deleting num 1 out of 0, 1, 2, 3 leaves 0, 2, 3, which becomes 0, 1, 2. With a gap left in,
    // MoveItem would find no neighbour and the last item's num would no longer equal the count
    // less one.
    for (TCodificationTemplateItem* left : OrderedTemplateItems(codeTemplate)) left->setNum(num++);
    rows_[slTemplateItems] = -1;
    Refresh();
}

}  // namespace materials
