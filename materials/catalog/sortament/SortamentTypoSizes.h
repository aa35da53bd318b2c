#pragma once
// The typo-sizes of one sortament ("Редактор типоразмеров"): every typo-size value with the values of the focused
// one, adding, changing and deleting typo-sizes, and group changes of how the values appear in the designation
// (prefix, suffix, shown, hidden). The window runs in one undo block that OK keeps and cancelling rolls back. The
// typo-size editor ("Редактирование типоразмера", "Ввод типоразмера") changes or adds one typo-size value.
//
//   ExecuteSortamentTypoSizes(space, sortament, focusedTypoSize);
//   InstallTypoSizeWindows(windows);   // "typosizes", the window the sortament wizard and the typo-size frame open
//
// A size value is changed in the value dialog of the space's property panel provider (none registered: the
// editor's change action stays disabled).

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/controls/LocatorLogic.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <QStringView>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QPushButton;
class QTableView;
class QToolBar;

namespace materials {

namespace extid {
// The opener of the typo-size window.
inline constexpr QStringView TypoSizes = u"typosizes";
}  // namespace extid

class TDesignationPattern;
class TExtensionSet;

// The group operations of the window's field menus.
enum TTypoSizeGroupKind : int { gkPrefix = 0, gkSuffix = 1, gkShow = 2, gkHide = 3 };

// The picture of a value's designation status in the window: 0 shown in the designation, 1 hidden from it; none
// (a null image) for a value whose property the pattern does not hold (-1).
QImage TypoSizeStatusImage(int status);

// The values of a typo-size without the auxiliary one, in their order, then the auxiliary one in extended mode or
// when the pattern shows it.
QString TypoSizeValuesExpression();

class TTypoSizeEditorLogic;

class TSortamentTypoSizesLogic : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kBaseExpression = "typoSizeValue->orderby(itemOrder)";

    explicit TSortamentTypoSizesLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSortamentTypoSizesLogic() override;

    TCatalogSpace& Space() const { return space_; }
    void SetSortament(om::Object* sortament);
    om::Object* Sortament() const { return sortament_; }
    QString StatusText() const;

    TExpressionListModel& TypoSizes() { return typoSizes_; }
    TExpressionListModel& Values() { return values_; }
    QItemSelectionModel& Selection() { return selection_; }

    om::Object* Focused() const;
    // Focuses and selects the typo-size's row (none: the list is only refreshed).
    void FocusTypoSizeValue(om::Object* typoSize);
    void FocusRow(int row);
    // The selected typo-sizes in list order.
    std::vector<om::Object*> SelectedTypoSizes() const;

    // The filter (the locator's "contains" on the designation): a plain piece of it, in any letter case.
    void SetFilterText(const QString& text);
    QString FilterText() const { return filterText_; }
    bool Extended() const { return extended_; }
    void SetExtended(bool on);
    bool ShowDiffering() const { return differing_; }
    void SetShowDiffering(bool on);
    void ApplyFilter();

    // The property definitions the four field menus offer (by TTypoSizeGroupKind).
    const std::vector<om::Object*>& MenuDefinitions(int kind) const { return menuDefs_[size_t(kind)]; }
    void BuildFieldMenus();

    void Insert();
    void Update();
    void Delete();
    // "Шаблон обозначения": the sortament's pattern (made when it has none) in the pattern editor, then the
    // designations built anew where it changed, and the field menus when the editor reports a change.
    void EditDesignPattern();
    // A field menu's entry: the change on every selected typo-size.
    void GroupOperation(int kind, om::Object* propDef);
    // OK: false (and the window stays) while a typo-size has no designation.
    bool CheckDesignations();
    bool OkEnabled() const { return typoSizes_.Count() > 0; }
    // Whether the focus is in the filter (the delete key belongs to it then).
    void SetLocatorFocused(bool on);
    void UpdateActions();

    QAction* ActionInsert() const { return actions_[0]; }
    QAction* ActionUpdate() const { return actions_[1]; }
    QAction* ActionDelete() const { return actions_[2]; }
    QAction* ActionExtended() const { return actions_[3]; }
    QAction* ActionShow() const { return actions_[4]; }
    QAction* ActionHide() const { return actions_[5]; }
    QAction* ActionPrefix() const { return actions_[6]; }
    QAction* ActionSuffix() const { return actions_[7]; }
    QAction* ActionFilter() const { return actions_[8]; }
    QAction* ActionDesignPattern() const { return actions_[9]; }
    const std::array<QAction*, 10>& Actions() const { return actions_; }
    QMenu* FieldMenu(int kind) const { return menus_[size_t(kind)]; }

    // The editor run by insert and update (mode 0 insert, 1 update; the value to change); unset:
    // ExecuteTypoSizeEditor.
    std::function<void(int mode, om::Object* typoSize, std::function<void(om::Object*)> reported)> RunEditor;
    // The prefix or suffix asked for a definition (kind 0 or 1); false when cancelled. Unset: EditPrefixSuffix.
    std::function<bool(int kind, om::Object* propDef, QString& text)> AskText;
    // The pattern editor (true when the pattern changed). Unset: ExecuteDesignationPatternEditor.
    std::function<bool(TDesignationPattern* pattern)> RunPatternEditor;
    // After the list, the focus or the actions changed.
    std::function<void()> OnChanged;

private:
    void TypoSizeReported(om::Object* typoSize);
    void FocusChanged();

    TCatalogSpace& space_;
    om::Object* sortament_ = nullptr;
    TExpressionListModel typoSizes_;
    TExpressionListModel values_;
    QItemSelectionModel selection_;
    std::array<QAction*, 10> actions_{};
    std::array<QMenu*, 4> menus_{};
    std::array<std::vector<om::Object*>, 4> menuDefs_;
    TlxLocatorLogic locator_;
    QString filterText_;
    bool extended_ = false;
    bool differing_ = false;
    bool locatorFocused_ = false;
    om::Object* lastReported_ = nullptr;
    om::Object* underChange_ = nullptr;
    int deletionListener_ = -1;
};

class TfrmSortamentTypoSizes : public TManagedForm, public IStoredPlacement, public IStoredSettings {
    Q_OBJECT
public:
    TfrmSortamentTypoSizes(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmSortamentTypoSizes() override;

    TSortamentTypoSizesLogic& Logic() { return logic_; }
    QTableView* TypoSizeGrid() const { return gTypoSizes_; }
    QTableView* ValuesGrid() const { return tvPropValue_; }
    QLineEdit* Locator() const { return lxLocator_; }
    QLabel* StatusPanel() const { return status_; }
    QPushButton* OkButton() const { return btnOK_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QToolBar* ToolBar() const { return toolBar_; }
    // Starts the window's undo block and binds the sortament (the show step of ExecuteSortamentTypoSizes).
    void Open(om::Object* sortament, om::Object* focused);
    void OkClick();
    bool Accepted() const { return accepted_; }
    void done(int result) override;
    // A block the window did not close (it was never closed by its buttons) is rolled back.
    void RollBackOpenBlock();
    // "gTypoSizes.Width": the width of the typo-size list beside the values.
    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    QSplitter* Splitter() const { return splitter_; }

protected:
    void DoShow() override;
    void DoClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    bool OnProgress(int code, int value);

    TCatalogSpace& space_;
    TSortamentTypoSizesLogic logic_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTableView* gTypoSizes_ = nullptr;
    QTableView* tvPropValue_ = nullptr;
    QLineEdit* lxLocator_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    bool accepted_ = false;
    bool undoStarted_ = false;
    bool progressBound_ = false;
};

// The window over a sortament, the typo-size to focus (none), modal.
void ExecuteSortamentTypoSizes(TCatalogSpace& space, om::Object* sortament, om::Object* typoSize);

class TTypoSizeEditorLogic : public QObject {
    Q_OBJECT
public:
    // Mode 0 insert (a new typo-size of the sortament), 1 update.
    TTypoSizeEditorLogic(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                         std::function<void(om::Object*)> reported, QObject* parent = nullptr);
    ~TTypoSizeEditorLogic() override;

    int Mode() const { return mode_; }
    om::Object* TypoSize() const { return typoSize_; }
    TExpressionListModel& Values() { return values_; }
    // Binds the value to change, or in insert mode makes the first new one; the caller is told of it.
    void Start(om::Object* typoSize);
    QString Designation() const;
    bool ContinueVisible() const { return mode_ == 0; }
    bool Continue = false;

    om::Object* FocusedValue() const { return focused_; }
    void SetFocusedValue(om::Object* value);
    // Whether the row's value has a check box, and whether it may change it.
    static bool HasCheck(om::Object* value);
    static bool CheckReadOnly(om::Object* value);

    // OK: true when the editor closes (false: a duplicate, or continuous input went on with a new value).
    bool Ok();
    // Closing without OK: a new value of insert mode goes (the caller is told of none).
    void Discard();
    bool Accepted() const { return accepted_; }

    // The value dialog for the focused value; `typed`: what the user began typing on its row.
    void UpdateValue(const QString& typed = {});
    void InvertSelection();
    void SelectAll(bool on);
    void UpdateActions();

    QAction* ActionUpdate() const { return actionUpdate_; }
    QAction* ActionSelectAll() const { return actionSelectAll_; }
    QAction* ActionUnSelectAll() const { return actionUnSelectAll_; }
    QAction* ActionInvertSelection() const { return actionInvert_; }

    std::function<void()> OnChanged;

private:
    void NewTypoSizeValue();
    void Rebuild();
    void SetVisible(om::Object* value, bool on);

    TCatalogSpace& space_;
    int mode_;
    om::Object* sortament_;
    bool extended_;
    std::function<void(om::Object*)> reported_;
    om::Object* typoSize_ = nullptr;
    om::Object* focused_ = nullptr;
    TExpressionListModel values_;
    bool accepted_ = false;
    QAction* actionUpdate_ = nullptr;
    QAction* actionSelectAll_ = nullptr;
    QAction* actionUnSelectAll_ = nullptr;
    QAction* actionInvert_ = nullptr;
    int deletionListener_ = -1;
};

class TfrmTypoSizeEditor : public TManagedForm, public IStoredPlacement {
    Q_OBJECT
public:
    // The column of the value's edit button (the last).
    static constexpr int kEditColumn = 6;
    TfrmTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                       std::function<void(om::Object*)> reported, QWidget* parent = nullptr);
    ~TfrmTypoSizeEditor() override;

    TTypoSizeEditorLogic& Logic() { return logic_; }
    QTableView* Grid() const { return tvPropValue_; }
    QLabel* DesignationLabel() const { return lbItemValue_; }
    QCheckBox* ContinueBox() const { return cbContinue_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    void Start(om::Object* typoSize);
    void OkClick();
    void done(int result) override;
    // What the editor's buttons never closed: its block rolled back, a new value discarded.
    void CloseOpenWork();

protected:
    // A key typed on the values grid opens the value dialog of the focused row with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();

    TCatalogSpace& space_;
    TTypoSizeEditorLogic logic_;
    QTableView* tvPropValue_ = nullptr;
    QLabel* lbItemValue_ = nullptr;
    QCheckBox* cbContinue_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool undoStarted_ = false;
};

// Mode 0 insert, 1 update; `reported` hears the value the editor starts on, each value OK accepts, and none when a
// new value is discarded.
void ExecuteTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* typoSize, bool extended,
                           std::function<void(om::Object*)> reported, om::Object* sortament);

// The typo-size window as the sortament wizard's follow-up and the typo-size frame's editor (the opener
// "typosizes": the request's Start is the sortament, its first object the typo-size to focus), and the TypoSizeValue
// window (which reports no change).
void InstallTypoSizeWindows(TExtensionSet& into);

}  // namespace materials
