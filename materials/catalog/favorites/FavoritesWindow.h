#pragma once
// The favourites window "Избранное" (one shared window; the automation selection makes a private one), its folder
// dialog and its load dialog, and the routines other windows call: show or toggle the favourites, pick a favourite,
// add one, close the window.
//
//   ShowFavorites(system, selectVisible, [this](const QString& ref) { return Navigate(this, ref); });
//   AddToSelected(TSavedObject::CreateFromText(system, object->get(u"simpleLocation").toString()));
//   QString ref = SelectFromFavorites(system);   // modal; empty when nothing was chosen

#include "materials/catalog/favorites/Favorites.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

class TSavedObject;

// Modes of the favourites window.
enum TFavoritesMode : int { fmAutomation = 0, fmChooser = 1, fmSelect = 2, fmBrowse = 3 };

class TfrmSelected : public TManagedForm, public IStoredPlacement, public IReloadable {
    Q_OBJECT
public:
    explicit TfrmSelected(QWidget* parent = nullptr);
    ~TfrmSelected() override;

    // The system whose user's favourites are shown (the root looked up anew); nil shows nothing.
    void SetSystem(om::System* system);
    om::System* System() const { return system_; }
    om::Object* Root() const { return root_; }

    int Mode = fmBrowse;
    std::function<bool(const QString& reference)> Locate;
    bool Chosen() const { return chosen_; }
    void ClearChosen() { chosen_ = false; }

    // The element of the focused node; the root without one.
    om::Object* CurrentElement() const;
    // Where another window adds: the current element while the window is shown, else the root.
    om::Object* CurrentParent() const;
    // The elements of the selected nodes.
    std::vector<om::Object*> SelectedElements() const;
    // Rebuilds the tree (every level expanded), keeping the focus on the element it had.
    void Refresh();
    // Focuses the element's node.
    bool LocateElement(om::Object* element);
    QString StatusPath() const;
    void UpdateActions();
    QAction* Action(const QString& name) const;
    QTreeWidget* Tree() const { return tree_; }
    QTreeWidgetItem* NodeOf(om::Object* element) const;

    // The commands (also what the actions and tests run).
    void NewFolder();
    void RenameFolder();
    void Exclude();
    void LocateSelected();
    void Select();
    void SaveToFile(const QString& fileName);
    void LoadFromFile(const QString& fileName);
    // A drop onto the target element (the root for nil): a reference text from another window, or an element of
    // this tree moved there; false when refused.
    bool DropReference(om::Object* target, const QString& reference);
    bool DropElement(om::Object* target, om::Object* dragged);

    void SetAttached(bool value) override;
    void GetHelpParams(THelpParams& params) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(QTreeWidgetItem* parent, om::Object* element, int depth);
    // Pending changes of the catalog saved (before a file is written or read, and on close).
    void FindAndUpdate();
    om::Object* DropTarget(const QPoint& position) const;
    bool AcceptsDrop(const QMimeData* data, om::Object* target) const;

    om::System* system_ = nullptr;
    om::Object* root_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QList<QAction*> actions_;
    om::Object* dragged_ = nullptr;
    bool chosen_ = false;
};

// The shared window, made on first use; with a system it shows that system's user's favourites.
TfrmSelected* GetFavoritesForm(om::System* system = nullptr);
// The main window's and the search window's "Избранное...": closes the window when it is shown, else shows it (mode
// 1 with the main window's "Выбрать" visible, 3 otherwise).
void ShowFavorites(om::System& system, bool select, std::function<bool(const QString&)> locate);
// Modal choice of a favourite: its reference text, or an empty text.
QString SelectFromFavorites(om::System& system);
// The same for an automation client, in a private window.
QString SelectFromFavoritesForAutomation(om::System& system, quintptr windowHandle);
// A reference to the saved object under the current parent (the duplicate question when it is there already); the
// new reference or nil.
om::Object* AddToSelected(std::unique_ptr<TSavedObject> saved);
// A reference to the object, by its simpleLocation.
om::Object* AddObjectToSelected(om::Object* object);
void CloseFavoritesForm();
// The favourites tree's font, when the window exists (a window made later takes its font page's itself).
void SetFavoritesFont(const QFont& font);

// The folder dialog: mode 0 "Добавление", 1 "Изменение"; true on OK with the name and the root flag.
bool EditSelFolder(int mode, bool rootEnabled, QString& name, bool& root);
// The load dialog: -1 cancel, 0 replace, 1 add (the trimmed folder name).
int AskLoadSelectionMode(QString& folderName);

class TfrmSelFolderEditor : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmSelFolderEditor(QWidget* parent = nullptr);
    QLineEdit* NameEdit() const { return edName_; }
    QCheckBox* RootBox() const { return cbRoot_; }
    QPushButton* OkButton() const { return btnOk_; }
    // The length check of the name (1 to 255 characters); with Show the message box and the focus back.
    bool CheckName(bool show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edName_ = nullptr;
    QCheckBox* cbRoot_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

class TfrmMsgLoadSelection : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmMsgLoadSelection(QWidget* parent = nullptr);
    QRadioButton* ReplaceButton() const { return rbReplace_; }
    QRadioButton* AddButton() const { return rbAdd_; }
    QLineEdit* FolderEdit() const { return edtFolderName_; }
    QPushButton* OkButton() const { return btnOk_; }
    int Result() const { return result_; }
    QString FolderName() const { return folderName_; }

private:
    void UpdateState();
    QRadioButton* rbReplace_ = nullptr;
    QRadioButton* rbAdd_ = nullptr;
    QLineEdit* edtFolderName_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    int result_ = -1;
    QString folderName_;
};

}  // namespace materials
