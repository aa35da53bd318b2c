/*
 * Drives a part search by name, by designation mask or by a list of attribute conditions, together
 * with the editor that builds such a condition. FindFrame keeps the chosen kind, the stored
 * options and the conditions; Find hands them to a FindConditer, whose callbacks fill sr_ and the
 * progress numbers while the scan runs. AddFindCondForm offers classes with their attributes and
 * keeps formula, value and OK state in step through UpdateFormula. FindFrame copies the outcome
 * into its own rows before the editor is freed. Both classes announce changes by signals.
 */
#include "quillon/ui/FindFrame.h"

#include "quillon/ui/ContentTree.h"
#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/TypesManager.h"
#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <algorithm>
#include <exception>

namespace quillon {

namespace {

// The remainder in 0 .. count-1 (a stored -1 is the last item).
int wrapIndex(int value, int count) {
    // For -1 of 3 the inner remainder is -1, adding 3 gives 2 and the second remainder keeps 2;
    // for 4 of 3 the result is 1. A count of 0 has to be caught first, as % by zero is undefined.
    return count <= 0 ? 0 : ((value % count) + count) % count;
}

QString textOfError(const std::exception& error) {
    return MessageOf(error);
}

// Tree items below an item (depth first) whose nodes are folders of the given types.
void collectFolders(const TreeItem* item, std::initializer_list<int> types, std::vector<const TreeItem*>& out) {
    for (int i = 0; i < item->ChildCount(); ++i) {
        const TreeItem* child = item->Child(i);
        if (child->Node && std::find(types.begin(), types.end(), int(child->Node->NodeType())) != types.end())
            out.push_back(child);
        // Goes down whether or not the child matched, so a folder below a node of another type is
        // found too. A parent comes before its children, and the starting item itself isn't
        // included.
        collectFolders(child, types, out);
    }
}

}  // namespace

// --- The frame ------------------------------------------------------------------------------------------------

FindFrame::FindFrame(MainForm& main, SISystemState& state) : main_(main), fSISystemState(state) {
    // A search in the selected folder takes its root from the selection, so the first top item is
    // selected when there is none.
    if (!main_.Tree().IsEmpty() && !main_.FirstSelected())
        main_.SelectNode(main_.Tree().Top(0));
    for (const char* name : {"btnCancelSearch", "pbSearch"})
        controls_.SetVisible(QLatin1String(name), false);
    controls_.SetChecked(QStringLiteral("rbFindByName"), true);
    UpdatePanels();
    UpdateConditionButtons();
}

FindFrame::~FindFrame() = default;

QString FindFrame::Caption() const {
    return main_.Controls().Text(QStringLiteral("frmMain"));
}

void FindFrame::localize() {
    const auto text = [this](const char* name, const char* value) {
        controls_.SetText(QLatin1String(name), Tr(QString::fromUtf8(value)));
    };
    text("rbFindByName", "Поиск по названию");
    text("rbFindByDes", "Поиск по обозначению");
    text("rbFindByAttrs", "Поиск по атрибутам");
    text("gbFindProperties", "Параметры поиска");
    text("lbFindIn", "Контекст поиска:");
    text("lbSimpleSearchString", "Строка поиска:");
    controls_.SetHint(QStringLiteral("teSimpleSearch"), Tr(QStringLiteral("Введите строку поиска или набор слов, разделенных пробелами.")));
    text("lbFindWordRule", "Условие поиска:");
    text("lbDesSearchPartType", "Тип изделия:");
    text("lbDesMask", "Маска обозначения:");
    text("tlColSearchRule", "Условия");
    for (const char* name : {"tbAddSC", "miAdd"}) {
        text(name, "Добавить условие");
        controls_.SetHint(QLatin1String(name), Tr(QStringLiteral("Добавить условие")));
    }
    for (const char* name : {"tbEditSC", "miEdit"}) {
        text(name, "Редактировать условие");
        controls_.SetHint(QLatin1String(name), Tr(QStringLiteral("Редактировать условие")));
    }
    for (const char* name : {"tbDelSC", "miDel"}) {
        text(name, "Удалить условие");
        controls_.SetHint(QLatin1String(name), Tr(QStringLiteral("Удалить условие")));
    }
    text("btnFind", "Начать поиск");
    text("btnCancelSearch", "Прервать");
    controls_.SetText(QStringLiteral("lbTotalFind"), Tr(QStringLiteral("Найдено изделий: ")) + QLatin1Char('0'));
    LoadLastOptions();
}

QStringList FindFrame::FindWhereItems() const {
    return {Tr(QStringLiteral("Хранилище")), Tr(QStringLiteral("Выделенный пакет"))};
}

// The order is the meaning of findWordsRule_: Find maps index 0, 1 and 2 to its rule codes by
// position, so a reordering here needs the same one there.
QStringList FindFrame::FindWordsRuleItems() const {
    return {Tr(QStringLiteral("Совпадение каждого слова")), Tr(QStringLiteral("Совпадение любого слова")),
            Tr(QStringLiteral("Точное совпадение"))};
}

void FindFrame::SetKind(SearchKind kind) {
    kind_ = kind;
    controls_.SetChecked(QStringLiteral("rbFindByName"), kind == byName);
    controls_.SetChecked(QStringLiteral("rbFindByDes"), kind == byDesignation);
    controls_.SetChecked(QStringLiteral("rbFindByAttrs"), kind == byAttrs);
    UpdatePanels();
}

void FindFrame::UpdatePanels() {
    controls_.SetVisible(QStringLiteral("pnSimpleSearch"), kind_ == byName);
    controls_.SetVisible(QStringLiteral("pnSearchByDesignation"), kind_ == byDesignation);
    controls_.SetVisible(QStringLiteral("pnSearchByAttrs"), kind_ == byAttrs);
    height_ = kind_ == byAttrs ? kAttrsHeight : kSimpleHeight;
    emit LayoutChanged();
}

void FindFrame::UpdateConditionButtons() {
    const bool selected = currentCondition_ >= 0 && currentCondition_ < ConditionCount();
    for (const char* name : {"tbEditSC", "tbDelSC", "miEdit", "miDel"})
        controls_.SetEnabled(QLatin1String(name), selected);
}

void FindFrame::SetFindWhere(int item) {
    findWhere_ = item;
    SaveLastOptions();
    // The part types on offer depend on the context, so the list is rebuilt after a switch. A
    // selection is made first, because scanFolders returns an empty list without one.
    if (!main_.Tree().IsEmpty() && !main_.FirstSelected())
        main_.SelectNode(main_.Tree().Top(0));
    FillDesPartTypes();
    emit OptionsChanged();
}

void FindFrame::SetFindWordsRule(int item) {
    findWordsRule_ = item;
    SaveLastOptions();
    emit OptionsChanged();
}

// The indices are stored, not the texts, so they don't depend on the language. A failed write is
// logged and the choice still holds in memory.
void FindFrame::SaveLastOptions() {
    try {
        SettingsStore store = SettingsStore::User();
        const QString key = QLatin1String(kClientSettingsKey);
        store.CreateKey(key);
        store.WriteInteger(key, QLatin1String(kFindContextValue), findWhere_);
        store.WriteInteger(key, QLatin1String(kFindTypeValue), findWordsRule_);
        store.WriteInteger(key, QLatin1String(kDesPartTypeValue), desPartType_);
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in SetLastSelectedSearchOptions: ") + textOfError(error));
    }
}

void FindFrame::LoadLastOptions() {
    // The defaults are the selected folder, the third word rule and the first part type. A missing
    // value ends the reading, so with the second absent the first stored one counts and the others
    // stay 2 and 0.
    int values[3] = {ctxSelectedFolder, 2, 0};
    try {
        const SettingsStore store = SettingsStore::User();
        const QString key = QLatin1String(kClientSettingsKey);
        const char* const names[3] = {kFindContextValue, kFindTypeValue, kDesPartTypeValue};
        for (int i = 0; i < 3; ++i) {
            const std::optional<qint32> value = store.ReadInteger(key, QLatin1String(names[i]));
            if (!value)
                throw Error(QStringLiteral("No value \"%1\" in the key %2").arg(QLatin1String(names[i]), key));
            values[i] = *value;
        }
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in GetLastSelectedSearchOptions: ") + textOfError(error));
    }
    // Stored numbers out of range are taken into it.
    findWhere_ = wrapIndex(values[0], 2);
    findWordsRule_ = wrapIndex(values[1], 3);
    // The part types may not be loaded yet. With none or one in the list 0 is the only index that
    // fits, so wrapping waits until there are at least two.
    desPartType_ = desPartTypes_.size() < 2 ? 0 : wrapIndex(values[2], int(desPartTypes_.size()));
    emit OptionsChanged();
}

std::vector<TreeItem*> FindFrame::scanFolders() const {
    std::vector<TreeItem*> folders;
    TreeItem* first = main_.FirstSelected();
    if (!first)
        return folders;
    // The selected item is taken whatever its type; the folder types are asked for only below it.
    folders.push_back(first);
    std::vector<const TreeItem*> below;
    collectFolders(first, {ntPartFolder, ntKTEFolder}, below);
    for (const TreeItem* item : below)
        folders.push_back(const_cast<TreeItem*>(item));
    return folders;
}

void FindFrame::FillDesPartTypes() {
    AttrTypesSet types;
    try {
        if (findWhere_ == ctxStorage) {
            types = AllPartTypes();
        } else {
            QStringList ids;
            for (const TreeItem* item : scanFolders())
                if (item->Node)
                    ids.append(QString::number(item->Node->IndexID));
            if (!ids.isEmpty())
                Content::GetPartTypesInFolders(ids.join(QStringLiteral(", ")), fSISystemState, types);
            // Type 0 joins the set in a folder context even when the folders don't report it.
            types.set(0);
        }
        desPartTypes_.clear();
        TypesManager& manager = Content::GetTypesManager(fSISystemState);
        for (int i = 0; i < manager.ClassCount(); ++i) {
            const ClassTypeObj& type = manager.GetClassTypeObjByInd(i);
            // The range test stands before types.test, because an ID outside 0..255 has no bit in
            // the set.
            if (type.clTypeID >= 0 && type.clTypeID < 256 && types.test(std::size_t(type.clTypeID)))
                desPartTypes_.emplace_back(TranslateDataString(type.clTypeName), type.clTypeID);
        }
        // The list is sorted by name.
        std::stable_sort(desPartTypes_.begin(), desPartTypes_.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in FillDesPartTypes: ") + textOfError(error));
    }
    // An index into the former list means nothing now. The reset also runs after an error, when
    // the list may be the old one or half filled.
    desPartType_ = 0;
    emit OptionsChanged();
}

QString FindFrame::GetSearchRootOID() const {
    if (findWhere_ == ctxSelectedFolder) {
        // The focused item wins over the first selected one; they can differ when several items
        // are selected. Neither of them, or an item without a node, gives an empty OID.
        TreeItem* focused = main_.Tree().ItemOf(main_.TreeSelection().currentIndex());
        if (!focused)
            focused = main_.FirstSelected();
        return focused && focused->Node ? focused->Node->OID() : QString();
    }
    // In the storage context the open tab decides the root, and the favourites tab shares the root
    // of the main one.
    switch (main_.CurrentTab()) {
    case MainForm::tabMain:
    case MainForm::tabFavorites: return QLatin1String(kRootFolderOID);
    case MainForm::tabKTE: return QLatin1String(kKTERootOID);
    case MainForm::tabTKR: return QLatin1String(kTKRRootOID);
    case MainForm::tabUser: return QLatin1String(kUserClassificationOID);
    default: return QString();
    }
}

// --- Conditions -----------------------------------------------------------------------------------------------

void FindFrame::SetConditionActive(int row, bool active) {
    if (row < 0 || row >= ConditionCount())
        return;
    conditions_[std::size_t(row)].active = active;
    emit ConditionsChanged();
}

void FindFrame::SetCurrentCondition(int row) {
    // -1 stands for no current row and disables the edit and delete buttons.
    currentCondition_ = row >= 0 && row < ConditionCount() ? row : -1;
    UpdateConditionButtons();
}

// Hands out an editor ready to show, or null without a form factory. The session state has to be
// set before FillAttrTree, which otherwise returns with an empty tree. Whoever gets an editor
// gives it back with FreeAddFindCondForm.
AddFindCondForm* FindFrame::prepareEditor() {
    UIForms* forms = main_.Forms();
    if (!forms)
        return nullptr;
    AddFindCondForm* editor = forms->CreateAddFindCondForm();
    editor->SetSSS(fSISystemState);
    if (!main_.Tree().IsEmpty() && !main_.FirstSelected())
        main_.SelectNode(main_.Tree().Top(0));
    TreeItem* first = main_.FirstSelected();
    editor->FillAttrTree(first ? first->Node : nullptr, main_.CurrentTab(), GetSearchRootOID());
    return editor;
}

void FindFrame::AddCondition() {
    AddFindCondForm* editor = prepareEditor();
    if (!editor)
        return;
    if (editor->ShowModal() == AddFindCondForm::mrOk) {
        if (const SearchAttribute* attr = editor->SelectedSearchAttribute()) {
            // Results found by the former set of conditions no longer match it.
            ClearResults();
            ConditionRow row;
            // attr points into the editor's tree, so the row gets a SearchAttribute of its own,
            // which stays valid after the editor is freed below.
            row.condition = std::make_unique<FindCondition>(
                std::make_unique<SearchAttribute>(attr->PartType(), attr->GetSearchAttrType(), attr->GetAttrType()),
                editor->GetVisibleBoolCondition(), editor->GetVisibleArgument());
            row.text = editor->FormulaText();
            row.active = true;
            conditions_.push_back(std::move(row));
            emit ConditionsChanged();
        }
    }
    main_.Forms()->FreeAddFindCondForm();
    UpdateConditionButtons();
}

void FindFrame::EditCondition() {
    if (currentCondition_ < 0 || currentCondition_ >= ConditionCount())
        return;
    AddFindCondForm* editor = prepareEditor();
    if (!editor)
        return;
    ConditionRow& row = conditions_[std::size_t(currentCondition_)];
    // Needs the tree that prepareEditor has filled. The row keeps its place and its active mark;
    // OK replaces just the condition and its text, and Cancel leaves both.
    editor->Preselect(*row.condition);
    if (editor->ShowModal() == AddFindCondForm::mrOk) {
        if (const SearchAttribute* attr = editor->SelectedSearchAttribute()) {
            row.condition = std::make_unique<FindCondition>(
                std::make_unique<SearchAttribute>(attr->PartType(), attr->GetSearchAttrType(), attr->GetAttrType()),
                editor->GetVisibleBoolCondition(), editor->GetVisibleArgument());
            row.text = editor->FormulaText();
            emit ConditionsChanged();
        }
    }
    main_.Forms()->FreeAddFindCondForm();
}

void FindFrame::DeleteCondition() {
    if (currentCondition_ < 0 || currentCondition_ >= ConditionCount())
        return;
    const QString text = Tr(QStringLiteral("Удалить условие?")) + QLatin1Char('\n') +
                         conditions_[std::size_t(currentCondition_)].text;
    if (ShowMessage(text, Caption(), MsgIcon::Question, MsgButtons::YesNo) != kMsgYes)
        return;
    conditions_.erase(conditions_.begin() + currentCondition_);
    // The index would now point at the following row, or past the end, so no row is current.
    currentCondition_ = -1;
    UpdateConditionButtons();
    emit ConditionsChanged();
}

// --- The search -----------------------------------------------------------------------------------------------

QString FindFrame::ProgressText() const {
    return QString::number(progressPosition_) + QLatin1Char('/') + QString::number(progressMax_);
}

void FindFrame::ClearResults() {
    sr_.clear();
    emit ResultsChanged();
}

void FindFrame::SetSearching(bool searching) {
    searching_ = searching;
    controls_.SetVisible(QStringLiteral("pbSearch"), searching);
    controls_.SetVisible(QStringLiteral("btnCancelSearch"), searching);
    controls_.SetVisible(QStringLiteral("btnFind"), !searching);
}

void FindFrame::Find() {
    // The callbacks call ProcessMessages, so a new Find can arrive in the middle of a scan; it is
    // ignored.
    if (searching_)
        return;
    // A cancel left from the previous search would stop this one at its first progress report.
    CancelSearch = false;
    FindConditer conditer(fSISystemState);
    conditer.SetSCallBack(
        [this](int maxClasses, int classesScanned, bool& stopSearch) {
            // Waiting events are handled first, so a cancel pressed since the last report is
            // already in CancelSearch when it is copied to stopSearch.
            ProcessMessages();
            progressMax_ = maxClasses;
            progressPosition_ = classesScanned;
            emit ProgressChanged();
            stopSearch = CancelSearch;
        },
        [this](const QString&, const QString& location, AbstractNode* node) {
            if (!node)
                return;
            // The name is stored beside the node as the sort key for the end of the search.
            sr_.emplace_back(node->InternalName(), node);
            if (auto* part = dynamic_cast<AbstractPartNode*>(node))
                part->FindLocation = location;
            controls_.SetText(QStringLiteral("lbTotalFind"),
                              Tr(QStringLiteral("Найдено изделий: ")) + QString::number(sr_.size()));
            ProcessMessages();
        });
    // The conditer gets a plain pointer, so the condition is declared out here to live until
    // StartScan has returned.
    std::unique_ptr<FindCondition> simple;
    if (kind_ == byName) {
        static const int codes[3] = {bcContainAllStr, bcContainAnyStr, bcContainStr};
        const int code = findWordsRule_ >= 0 && findWordsRule_ < 3 ? codes[findWordsRule_] : 0;
        simple = std::make_unique<FindCondition>(std::make_unique<SearchAttribute>(0, satName, 101), code, SimpleSearch);
        conditer.AddCondition(simple.get());
    } else if (kind_ == byDesignation) {
        // desPartType_ is a place in the list and .second is the type ID behind it. With the list
        // empty the ID falls back to 0.
        const int partType = desPartType_ >= 0 && desPartType_ < int(desPartTypes_.size())
                                 ? desPartTypes_[std::size_t(desPartType_)].second
                                 : 0;
        simple = std::make_unique<FindCondition>(std::make_unique<SearchAttribute>(PartTypeId(partType), satDesignation, 102),
                                                 bcMatchMask, DesMask);
        conditer.AddCondition(simple.get());
    } else {
        // Checked before anything is cleared, so the results of the last search stay when there is
        // nothing to look for.
        const bool anyActive = std::any_of(conditions_.begin(), conditions_.end(), [](const ConditionRow& row) { return row.active; });
        if (!anyActive) {
            ShowMessage(Tr(QStringLiteral("Не заданы условия поиска.")), Caption(), MsgIcon::Warning);
            return;
        }
        for (const ConditionRow& row : conditions_)
            if (row.active)
                conditer.AddCondition(row.condition.get());
        QString folders;
        if (findWhere_ == ctxSelectedFolder) {
            TreeItem* focused = main_.Tree().ItemOf(main_.TreeSelection().currentIndex());
            if (!focused)
                focused = main_.FirstSelected();
            if (focused && focused->Node) {
                // Builds a quoted list of the folder and the folders below it: OIDs A, B and C
                // give "A", "B", "C". In the storage context the text stays empty.
                folders = QLatin1Char('"') + focused->Node->OID() + QLatin1Char('"');
                std::vector<const TreeItem*> below;
                collectFolders(focused, {ntPartFolder, ntKTEFolder}, below);
                for (const TreeItem* item : below)
                    if (item->Node)
                        folders += QStringLiteral(", \"") + item->Node->OID() + QLatin1Char('"');
            }
        }
        conditer.SetScanFoldersOIDs(folders);
    }
    ClearResults();
    progressMax_ = 0;
    progressPosition_ = 0;
    controls_.SetText(QStringLiteral("lbTotalFind"), QStringLiteral("0"));
    SetSearching(true);
    emit ProgressChanged();
    try {
        conditer.StartScan(GetSearchRootOID(), true, false);
    } catch (const std::exception& error) {
        // Hits made before the failure are kept; sorting and SetSearching(false) below run in
        // either case, which brings the find button back.
        SystemLogWarning(QStringLiteral("Error in search: ") + textOfError(error));
        ShowMessage(UserErrorText(error, Tr(QStringLiteral("Условия поиска не проверены"))), Caption(), MsgIcon::Error);
    }
    std::stable_sort(sr_.begin(), sr_.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    SetSearching(false);
    emit ResultsChanged();
}

// --- The condition editor -------------------------------------------------------------------------------------

AddFindCondForm::AddFindCondForm() = default;

void AddFindCondForm::FillAttrTree(AbstractNode* selectedNode, int tabIndex, const QString& rootFolder) {
    (void)selectedNode;
    (void)tabIndex;
    // Old indices would point into rows that are about to go, so selection and panel are dropped
    // along with them.
    rows_.clear();
    selectedClass_ = selectedAttr_ = -1;
    panel_ = pnNone;
    if (!fSISystemState)
        return;
    AttrTypesSet types;
    QString context;
    try {
        // A root other than the storage root limits the classes to the part types found in that
        // folder and the folders below it. An unknown root adds no ID of its own and leaves the
        // context name empty.
        if (rootFolder != QLatin1String(kRootFolderOID)) {
            QStringList ids;
            AbstractNode* root = Content::GetNodeByOID(rootFolder);
            if (root) {
                ids.append(QString::number(root->IndexID));
                context = TranslateDataString(root->InternalName());
            }
            // Goes over the nodes that Content holds rather than the window's tree; the root is
            // skipped, as its ID is already in the list.
            for (int i = 0; i < Content::GetNodesCount(); ++i) {
                AbstractNode* node = Content::GetNode(i);
                const int type = node->NodeType();
                if ((type == ntPartFolder || type == ntKTEFolder || type == ntTKRFolder) && node != root &&
                    NodeLiesUnder(*node, rootFolder))
                    ids.append(QString::number(node->IndexID));
            }
            if (!ids.isEmpty())
                Content::GetPartTypesInFolders(ids.join(QStringLiteral(", ")), *fSISystemState, types);
            types.set(0);
        } else {
            types = AllPartTypes();
            context = Tr(QStringLiteral("Хранилище"));
        }
        currentFolder_ = Tr(QStringLiteral("Атрибуты изделий в контексте ")) + QLatin1Char('"') + context +
                         QStringLiteral("\":");
        TypesManager& manager = Content::GetTypesManager(*fSISystemState);
        for (int i = 0; i < manager.ClassCount(); ++i) {
            const ClassTypeObj& type = manager.GetClassTypeObjByInd(i);
            if (type.clTypeID < 0 || type.clTypeID > 255 || !types.test(std::size_t(type.clTypeID)))
                continue;
            ClassRow row;
            row.name = TranslateDataString(type.clTypeName);
            row.code = type.clTypeID;
            // clTypeAttrs is indexed by the attribute's place in the manager, not by its type ID;
            // the loop stops at 256 or at the manager's count, whichever is smaller.
            for (int index = 0; index < 256 && index < manager.AttrTypeCount(); ++index) {
                if (!type.clTypeAttrs.test(std::size_t(index)))
                    continue;
                const AttrTypeObj& attr = manager.GetAttrTypeObjByInd(index);
                if (!attr.atIsKeyArg || attr.atTypeID < 0 || attr.atTypeID > 255)
                    continue;
                // This decides the kind of rule later on: ID 45 becomes satIndexAttr and gets the
                // number panel in Select, ID 101 becomes satName and gets the text panel.
                const SearchAttrType sat = attr.atTypeID >= 1 && attr.atTypeID <= 99 ? satIndexAttr : satName;
                row.attrs.push_back(AttrRow{TranslateDataString(attr.atTypeName),
                                            std::make_unique<SearchAttribute>(PartTypeId(type.clTypeID), sat,
                                                                              AttrTypeId(attr.atTypeID))});
            }
            if (row.attrs.empty())
                continue;
            std::stable_sort(row.attrs.begin(), row.attrs.end(), [](const AttrRow& a, const AttrRow& b) {
                return QString::localeAwareCompare(a.name, b.name) < 0;
            });
            rows_.push_back(std::move(row));
        }
        // Sorting moves the rows, while each SearchAttribute stays where it is behind its
        // unique_ptr. Row indices hold until the next fill.
        std::stable_sort(rows_.begin(), rows_.end(), [](const ClassRow& a, const ClassRow& b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Error in FillAttrTree: ") + MessageOf(error));
    }
    emit TreeChanged();
    UpdateFormula();
}

// The pointer belongs to the tree and ends with the next FillAttrTree or with the editor. Null
// means that no attribute is chosen, such as when just a class row is.
const SearchAttribute* AddFindCondForm::SelectedSearchAttribute() const {
    if (selectedClass_ < 0 || selectedClass_ >= int(rows_.size()))
        return nullptr;
    const ClassRow& row = rows_[std::size_t(selectedClass_)];
    if (selectedAttr_ < 0 || selectedAttr_ >= int(row.attrs.size()))
        return nullptr;
    return row.attrs[std::size_t(selectedAttr_)].attr.get();
}

// GetVisibleBoolCondition and Preselect translate these positions to rule codes and back, so the
// three must agree: for numbers 0, 1 and 2 are equal, less and more.
QStringList AddFindCondForm::ConditionItems(Panel panel) {
    switch (panel) {
    case pnIntCondition: return {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
    case pnStringCondition:
        return {Tr(QStringLiteral("Содержит")), Tr(QStringLiteral("Не содержит")), Tr(QStringLiteral("Совпадает с"))};
    case pnStringListCondition: return {Tr(QStringLiteral("Совпадает с")), Tr(QStringLiteral("Не совпадает с"))};
    default: return {};
    }
}

void AddFindCondForm::Select(int classRow, int attrRow) {
    // An attribute index counts only under a known class; with three classes Select(2, -1) marks
    // the last class alone and leaves the panel at pnNone.
    const bool known = classRow >= 0 && classRow < int(rows_.size());
    selectedClass_ = known ? classRow : -1;
    selectedAttr_ = known && attrRow >= 0 && attrRow < int(rows_[std::size_t(classRow)].attrs.size()) ? attrRow : -1;
    const Panel before = panel_;
    panel_ = pnNone;
    panelAttrName_.clear();
    if (const SearchAttribute* attr = SelectedSearchAttribute()) {
        // A name rule compares texts; the key attributes the tree offers are numbers.
        if (attr->GetSearchAttrType() == satName)
            panel_ = pnStringCondition;
        else
            panel_ = pnIntCondition;
        const ClassRow& row = rows_[std::size_t(selectedClass_)];
        panelAttrName_ = QLatin1Char('(') + row.name + QStringLiteral(") ") + row.attrs[std::size_t(selectedAttr_)].name;
    }
    // The rule index belongs to the list of one panel. Moving between two number attributes keeps
    // "<", moving to a text attribute starts over at 0.
    if (panel_ != before)
        conditionIndex_ = 0;
    UpdateFormula();
}

void AddFindCondForm::SetConditionIndex(int index) {
    conditionIndex_ = index;
    UpdateFormula();
}

void AddFindCondForm::SetStrVal(const QString& value) {
    strVal_ = value;
    UpdateFormula();
}

void AddFindCondForm::SetIntVal(double value) {
    intVal_ = value;
    UpdateFormula();
}

void AddFindCondForm::SetListIndex(int index) {
    listIndex_ = index;
    UpdateFormula();
}

// Derives the formula, the value text and the OK state from the current choices, so the setters
// above end with a call to it. With class Bolt, attribute Length, rule 1 and value 8 the formula
// reads "(Bolt)Length < 8".
void AddFindCondForm::UpdateFormula() {
    QString attrText;
    if (SelectedSearchAttribute()) {
        const ClassRow& row = rows_[std::size_t(selectedClass_)];
        attrText = QLatin1Char('(') + row.name + QLatin1Char(')') + row.attrs[std::size_t(selectedAttr_)].name;
    }
    const QStringList items = ConditionItems(panel_);
    const QString conditionText = conditionIndex_ >= 0 && conditionIndex_ < items.size() ? items[conditionIndex_] : QString();
    QString valueText;
    switch (panel_) {
    case pnStringCondition: valueText = strVal_; break;
    // Fifteen significant digits bring 0.1 out as 0.1; with 17 it would read 0.10000000000000001.
    case pnIntCondition: valueText = QString::number(intVal_, 'g', 15); break;
    case pnStringListCondition: valueText = listIndex_ >= 0 && listIndex_ < listValues_.size() ? listValues_[listIndex_] : QString(); break;
    default: break;
    }
    FValueString = valueText;
    // The rule keeps its number with "."; the user reads it with the display separator.
    fFormulaText = attrText + QLatin1Char(' ') + conditionText + QLatin1Char(' ') +
                   (panel_ == pnIntCondition ? DisplayValueText(valueText) : valueText);
    // A number always has a text, so for number rules the choice of an attribute is enough to
    // enable OK; text rules also need a value.
    okEnabled_ = !attrText.isEmpty() && !valueText.isEmpty();
    emit Changed();
}

// Looks the code up by panel, as index 0 means bcEq for numbers and bcContainStr for texts. An
// index outside the list gives 0.
int AddFindCondForm::GetVisibleBoolCondition() const {
    switch (panel_) {
    case pnIntCondition: {
        static const int codes[3] = {bcEq, bcLess, bcMore};
        return conditionIndex_ >= 0 && conditionIndex_ < 3 ? codes[conditionIndex_] : 0;
    }
    case pnStringCondition: {
        static const int codes[3] = {bcContainStr, bcNotContainStr, bcEqualStr};
        return conditionIndex_ >= 0 && conditionIndex_ < 3 ? codes[conditionIndex_] : 0;
    }
    case pnStringListCondition: {
        static const int codes[2] = {bcContainStr, bcNotContainStr};
        return conditionIndex_ >= 0 && conditionIndex_ < 2 ? codes[conditionIndex_] : 0;
    }
    default: return 0;
    }
}

// Finds the first attribute with the condition's part type and attribute type and sets the editor
// to it. When the tree holds none, nothing is changed.
void AddFindCondForm::Preselect(const FindCondition& condition) {
    const SearchAttribute& wanted = condition.SearchAttr();
    for (int c = 0; c < int(rows_.size()); ++c)
        for (int a = 0; a < int(rows_[std::size_t(c)].attrs.size()); ++a) {
            const SearchAttribute& attr = *rows_[std::size_t(c)].attrs[std::size_t(a)].attr;
            if (attr.PartType() != wanted.PartType() || attr.GetAttrType() != wanted.GetAttrType())
                continue;
            // Select resets the rule index when the panel changes, so the index from the condition
            // has to be set after it.
            Select(c, a);
            int index = 0;
            switch (condition.GetBoolCondition()) {
            case bcLess: index = 1; break;
            case bcEq: index = 0; break;
            case bcMore: index = 2; break;
            case bcContainStr: index = 0; break;
            case bcNotContainStr: index = 1; break;
            case bcEqualStr: index = 2; break;
            default: index = 0; break;
            }
            conditionIndex_ = index;
            if (panel_ == pnIntCondition) {
                double value = 0;
                // An argument that doesn't parse as a number becomes 0.
                intVal_ = TryStrToFloatAnySep(condition.Argument(), value) ? value : 0;
            } else if (panel_ == pnStringCondition) {
                strVal_ = condition.Argument();
            } else if (panel_ == pnStringListCondition) {
                listIndex_ = int(listValues_.indexOf(condition.Argument()));
            }
            UpdateFormula();
            return;
        }
}

void AddFindCondForm::btOKClick() {
    // Recomputes first, so the decision rests on the present values; without an attribute or a
    // value the editor stays open.
    UpdateFormula();
    if (okEnabled_)
        Close(mrOk);
}

void AddFindCondForm::btHelpClick() {
    ShowHelpContext(kHelpContext);
}

}  // namespace quillon
