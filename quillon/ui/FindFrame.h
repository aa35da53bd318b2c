#pragma once
// The logic of the browser's search panel: the search options kept in the settings, the conditions and the
// search run.

#include "quillon/ui/UiCommon.h"

#include "quillon/component/SearchManager.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace quillon {

class AbstractNode;
class MainForm;
class SISystemState;
class TreeItem;
class UIForms;

// Registry values of the search panel's last options (integers in the client's settings key).
inline constexpr char kFindContextValue[] = "FindContext";
inline constexpr char kFindTypeValue[] = "FindType";
inline constexpr char kDesPartTypeValue[] = "DesPartType";

// The search panel of the browser's list page: classes by name, by designation mask or by a list of attribute
// conditions, searched under the whole storage or the folder selected in the browser's tree. The search runs
// on the calling thread; its callbacks keep the window alive. Found classes go to SR, sorted by name, which
// the browser's result list shows. Its controls' states are in Controls(): the radio buttons "rbFindByName",
// "rbFindByDes", "rbFindByAttrs", the panels "pnSimpleSearch", "pnSearchByDesignation", "pnSearchByAttrs",
// the buttons "btnFind", "btnCancelSearch", "tbAddSC", "tbEditSC", "tbDelSC" (popup "miAdd", "miEdit",
// "miDel"), the bar "pbSearch" and the label "lbTotalFind".
class FindFrame : public QObject {
    Q_OBJECT
public:
    enum SearchKind { byName = 0, byDesignation = 1, byAttrs = 2 };
    // Items of the search context.
    enum Context { ctxStorage = 0, ctxSelectedFolder = 1 };
    static constexpr int kAttrsHeight = 192;
    static constexpr int kSimpleHeight = 148;

    // CreateFrame: selects the tree's first node when nothing is selected, lays the panels out.
    FindFrame(MainForm& main, SISystemState& state);
    ~FindFrame() override;

    // Captions, then the last options.
    void localize();
    // The part types of the designation search for the context.
    void FillDesPartTypes();
    ControlStates& Controls() { return controls_; }
    // The title of the frame's message boxes (the browser window's caption).
    QString Caption() const;

    SearchKind Kind() const { return kind_; }
    // A radio button clicked: the other two go off and the panels are laid out again.
    void SetKind(SearchKind kind);
    int FrameHeight() const { return height_; }

    QStringList FindWhereItems() const;
    int FindWhere() const { return findWhere_; }
    // A change also saves the options, selects the tree's first node when none is and refills the part types.
    void SetFindWhere(int item);
    QStringList FindWordsRuleItems() const;
    int FindWordsRule() const { return findWordsRule_; }
    // A change saves the options.
    void SetFindWordsRule(int item);
    // Part types of the designation search: translated name and type code.
    const std::vector<std::pair<QString, int>>& DesPartTypes() const { return desPartTypes_; }
    int DesPartType() const { return desPartType_; }
    void SetDesPartType(int item) { desPartType_ = item; }
    QString SimpleSearch;
    QString DesMask;

    void LoadLastOptions();
    void SaveLastOptions();
    // The folder the search starts at: the focused tree node with "Выделенный пакет", else the root of the
    // browser's current tab.
    QString GetSearchRootOID() const;

    // --- Attribute conditions ----------------------------------------------------------------------------
    struct ConditionRow {
        std::unique_ptr<FindCondition> condition;
        QString text;
        bool active = true;
    };
    int ConditionCount() const { return int(conditions_.size()); }
    const ConditionRow& Condition(int row) const { return conditions_[std::size_t(row)]; }
    void SetConditionActive(int row, bool active);
    // The selected row (-1: none); edit and delete need one.
    int CurrentCondition() const { return currentCondition_; }
    void SetCurrentCondition(int row);
    void AddCondition();
    void EditCondition();
    void DeleteCondition();

    // --- The search -------------------------------------------------------------------------------------
    // "Начать поиск" (or Enter in a search text).
    void Find();
    // "Прервать": the scan stops at its next progress call.
    void Cancel() { CancelSearch = true; }
    bool Searching() const { return searching_; }
    int ProgressMax() const { return progressMax_; }
    int ProgressPosition() const { return progressPosition_; }
    QString ProgressText() const;
    // Found classes: internal name and node, sorted by name once the search ended.
    const std::vector<std::pair<QString, AbstractNode*>>& SR() const { return sr_; }
    void ClearResults();

    bool CancelSearch = false;

signals:
    void LayoutChanged();
    void OptionsChanged();
    void ConditionsChanged();
    void ProgressChanged();
    // The result list changed (cleared, or the search ended).
    void ResultsChanged();

private:
    void UpdatePanels();
    void UpdateConditionButtons();
    void SetSearching(bool searching);
    // Fills the condition editor of the form factory for the tree's selection; null without a factory.
    class AddFindCondForm* prepareEditor();
    std::vector<TreeItem*> scanFolders() const;

    MainForm& main_;
    SISystemState& fSISystemState;
    ControlStates controls_;
    SearchKind kind_ = byName;
    int height_ = kSimpleHeight;
    int findWhere_ = ctxSelectedFolder;
    int findWordsRule_ = 2;
    int desPartType_ = 0;
    std::vector<std::pair<QString, int>> desPartTypes_;
    std::vector<ConditionRow> conditions_;
    int currentCondition_ = -1;
    std::vector<std::pair<QString, AbstractNode*>> sr_;
    bool searching_ = false;
    int progressMax_ = 0;
    int progressPosition_ = 0;
};

// The editor of one attribute condition: the class types present in the search context with their key
// attributes, and a value panel for the chosen attribute.
class AddFindCondForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    enum Panel { pnNone = -1, pnIntCondition = 0, pnStringCondition = 1, pnStringListCondition = 2 };
    static constexpr int kHelpContext = 18;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    struct AttrRow {
        QString name;
        std::unique_ptr<SearchAttribute> attr;
    };
    struct ClassRow {
        QString name;
        int code = 0;
        std::vector<AttrRow> attrs;
    };

    AddFindCondForm();
    void SetSSS(SISystemState& state) { fSISystemState = &state; }
    // The class types of the folders under the root folder ("rxFMPack": all of them), each with its key
    // attributes; a class type without one is left out. Rows are sorted by name.
    void FillAttrTree(AbstractNode* selectedNode, int tabIndex, const QString& rootFolder);
    const std::vector<ClassRow>& Rows() const { return rows_; }
    // "Атрибуты изделий в контексте "<name>":".
    const QString& CurrentFolderText() const { return currentFolder_; }

    // The chosen row: an attribute of a class type, or the class type itself (attr -1); -1, -1 for none.
    void Select(int classRow, int attrRow);
    int SelectedClass() const { return selectedClass_; }
    int SelectedAttr() const { return selectedAttr_; }
    const SearchAttribute* SelectedSearchAttribute() const;
    Panel VisiblePanel() const { return panel_; }
    // The attribute's name in the panel: "(" class ") " attribute.
    const QString& PanelAttrName() const { return panelAttrName_; }
    static QStringList ConditionItems(Panel panel);
    int ConditionIndex() const { return conditionIndex_; }
    void SetConditionIndex(int index);
    const QString& StrVal() const { return strVal_; }
    void SetStrVal(const QString& value);
    double IntVal() const { return intVal_; }
    void SetIntVal(double value);
    const QStringList& ListValues() const { return listValues_; }
    int ListIndex() const { return listIndex_; }
    void SetListIndex(int index);

    void UpdateFormula();
    const QString& FormulaText() const { return fFormulaText; }
    bool OKEnabled() const { return okEnabled_; }
    // The condition code of the visible panel's choice (the search engine's codes); 0 when none applies.
    int GetVisibleBoolCondition() const;
    const QString& GetVisibleArgument() const { return FValueString; }
    // Makes the editor show a condition: its attribute chosen, its code and argument set.
    void Preselect(const FindCondition& condition);

    void btOKClick();
    void btCancelClick() { Close(mrCancel); }
    void btHelpClick();

signals:
    void TreeChanged();
    void Changed();

private:
    SISystemState* fSISystemState = nullptr;
    std::vector<ClassRow> rows_;
    QString currentFolder_;
    int selectedClass_ = -1;
    int selectedAttr_ = -1;
    Panel panel_ = pnNone;
    QString panelAttrName_;
    int conditionIndex_ = 0;
    QString strVal_;
    double intVal_ = 0;
    QStringList listValues_;
    int listIndex_ = -1;
    QString FValueString;
    QString fFormulaText;
    bool okEnabled_ = false;
};

}  // namespace quillon
