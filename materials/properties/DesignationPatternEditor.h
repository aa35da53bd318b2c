#pragma once
// The designation-pattern editor (TfrmDesignationPatternEditor, "Шаблон обозначения"): the pattern in the visual
// control with its field list, designed (kind 0: fields added, moved, deleted, the pattern's flags) or ordered (kind
// 1, "Сортировка экземпляров сортамента": the sort order of the sortament instances); one undo block unless only
// viewed. The logic (TDesignationPatternEditorLogic) is what tests drive.

#include "materials/forms/ManagedForm.h"
#include "materials/properties/DesignationPatternControl.h"

#include <QAction>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace materials {

class TEnvironmentList;
class TUndoManager;

enum TPatternEditorKind : int { pekDesign = 0, pekSortOrder = 1 };

// What the editor asks of the windows of its caller (the catalog's, which own the field editor and the program
// clipboard: PatternEditorTools); a command whose tool is not given stays disabled.
struct TPatternEditorTools {
    // The field editor of a field, in the editor's wizard mode (2: view only), with the pattern owner's environment.
    std::function<void(TFieldDef* field, int wizardMode, const TEnvironmentList& environment)> EditField;
    // The program clipboard: the pattern put into it; the number of patterns it holds; its window shown with the
    // check of a chosen pattern (the refusal text, empty when it may be pasted) and, when the pattern may change,
    // the paste of the chosen pattern.
    std::function<void(TDesignationPattern* pattern)> CopyToClipBoard;
    std::function<int()> ClipBoardPatterns;
    std::function<void(const std::function<QString(TDesignationPattern*)>& check,
                       const std::function<void(TDesignationPattern*)>& paste)>
        ShowClipBoard;
};
class TDesignationPatternEditorLogic : public QObject {
    Q_OBJECT
public:
    TDesignationPatternEditorLogic(TDesignationPattern* pattern, int wizardMode, int kind, TUndoManager* undo,
                                   TPatternEditorTools tools = {}, QObject* parent = nullptr);
    ~TDesignationPatternEditorLogic() override;

    TDesignationPattern* Pattern() const { return pattern_; }
    const TEnvironmentList& Environment() const { return *environment_; }
    TlxDesignationPattern& Control() { return control_; }
    bool Editable() const { return mode_ != 2; }
    int Kind() const { return kind_; }
    QString Caption() const;

    // The fields of the list: the pattern order (design) or the sort order.
    std::vector<TFieldDef*> Fields() const;
    void SetCurrent(TFieldDef* field);
    TFieldDef* Current() const { return current_; }

    // The window shows: the control filled, the undo block started (not when only viewed), the hash taken.
    void Start();
    // A close: with OK or only viewed it may; otherwise a changed design asks, the sort order asks the undo
    // manager. False keeps the window open.
    bool CloseQuery(bool ok, const std::function<bool(const QString&)>& ask);
    // The block committed (OK) or taken back, the pattern's need of recalculation set when the design changed.
    void Finish(bool ok);
    // Whether the design changed (its hash differs from the one taken at the start).
    bool Changed() const;

    void UpdateActions();
    QAction* Action(const QString& name) const;
    const QList<QAction*>& Actions() const { return actions_; }

    std::function<void()> OnFieldsChanged;
    // The pattern was replaced by a pasted one (its fields and flags).
    std::function<void()> OnPatternReplaced;

private:
    QAction* Make(const char* name, const QString& caption, const QString& key, bool checkable = false);
    TFieldDef* NewField();
    void Add(const std::function<TlxFieldDef*(TFieldDef*)>& add);
    void DeleteFocused();
    void ApplyLayout();
    void Move(int delta);
    void SetOrdering(bool custom);
    void Fill();
    void ShowClipBoard();

    TDesignationPattern* pattern_;
    int mode_;
    int kind_;
    TUndoManager* undo_;
    TPatternEditorTools tools_;
    std::unique_ptr<TEnvironmentList> environment_;
    TlxDesignationPattern control_;
    QList<QAction*> actions_;
    TFieldDef* current_ = nullptr;
    QString startHash_;
    bool started_ = false;
};

class TfrmDesignationPatternEditor : public TManagedForm {
    Q_OBJECT
public:
    TfrmDesignationPatternEditor(TDesignationPattern* pattern, int wizardMode, int kind, TUndoManager* undo,
                                 bool showHelp, TPatternEditorTools tools = {}, QWidget* parent = nullptr);
    ~TfrmDesignationPatternEditor() override;

    TDesignationPatternEditorLogic& Logic() { return *logic_; }
    TlxDesignationPatternView* View() const { return view_; }
    QTableWidget* Grid() const { return grid_; }
    QPushButton* OkButton() const { return btnOk_; }
    void RefreshGrid();

    void done(int result) override;

protected:
    void DoShow() override;

private:
    std::unique_ptr<TDesignationPatternEditorLogic> logic_;
    TlxDesignationPatternView* view_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QCheckBox* deleteLeadingPrefix_ = nullptr;
    QCheckBox* hideEmptySizes_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    bool ok_ = false;
    bool filling_ = false;
};

// The editor of a pattern: true when, designing, the pattern changed; always false for the sort order.
bool ExecuteDesignationPatternEditor(int wizardMode, TDesignationPattern* pattern, int kind, bool showHelp,
                                     TPatternEditorTools tools = {});

}  // namespace materials
