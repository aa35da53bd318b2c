#pragma once
// The host's tree window: a container file or a document library shown as a tree with node images.
// TreeWindowLogic holds the behaviour (opening, walking, renaming, creating, deleting and commenting
// nodes, copying and pasting subtrees, making and rebuilding libraries) that tests drive without a
// screen; TreeWindow is the view with its menu, keys and context menu.
#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "ornil2/trees/DocLibrary.h"
#include "ornil2/trees/TreeModel.h"

class QTreeView;

namespace outside::vantrel {

class TreeWindowLogic {
public:
    TreeWindowLogic() = default;
    ~TreeWindowLogic();
    TreeWindowLogic(const TreeWindowLogic&) = delete;
    TreeWindowLogic& operator=(const TreeWindowLogic&) = delete;

    // Opens a file: a library of its kind, any other container as a plain tree. False with the
    // reason in Error(). In memory, the tree works on a copy of the file's container that reaches the
    // file only by Save.
    bool Open(const QString& file, bool inMemory = false);
    bool InMemory() const { return inMemory_; }
    // The container in memory written over the file (through a temporary file renamed over it).
    bool Save();
    bool IsLibrary() const { return library_; }
    ornil2::ILvdStore* Store() const { return store_; }
    const QString& Error() const { return error_; }
    const QString& File() const { return file_; }

    // The node of a "|" path becomes current (the empty path: the root).
    bool Select(const QString& path);
    QString CurrentPath();
    // The steps on the current node; each false with Error() set when refused.
    bool NewSection(const QString& name);
    bool NewItem(const QString& name, const QString& text);
    bool Rename(const QString& name);
    bool Delete();
    bool SetComment(const QStringList& lines);
    QStringList Comment();
    // The text of the current item's document.
    QString ItemText();
    bool Copy();
    bool Cut();
    bool Paste();
    bool Rebuild();
    // The tree as indented lines: a mark (+ root, > section, - item), the name, the comments.
    QStringList List();

    // A new empty library file ("Fragments library", or with models the 3D-document one).
    static bool NewLibrary(const QString& file, bool models, QString& error);

private:
    bool fail(const QString& why);
    void listLevel(ornil2::TreeNode& node, int depth, QStringList& out);
    ornil2::ILvdStore* store_ = nullptr;
    // The store's source, while the store lives.
    ornil2::ICatTree* source_ = nullptr;
    bool library_ = false;
    bool inMemory_ = false;
    QString error_;
    QString file_;
    // The file's bytes as the tree in memory last took or wrote them.
    QByteArray taken_;
};

class TreeWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TreeWindow(TreeWindowLogic& logic, QWidget* parent = nullptr);
    QTreeView* View() const { return view_; }
    // Shows the store again after its tree changed, with the current node selected.
    void Reload();
    // The menu bar's commands as lines "<menu>\t<command>\t<shortcut>", '&' marks left out (for scripts).
    QStringList MenuLines() const;

private:
    // The menu bar from the host's menu resource (its own words without the host's resource library).
    void buildMenus();
    void run(unsigned command);
    // The name dialog of a new section or a rename, its texts from the host's dialog template; false when cancelled.
    bool askName(unsigned dialogId, QString& name);
    void syncCurrent();
    void act(bool ok);
    void newSection();
    void rename();
    void remove();
    void comment();
    void contextMenu(const QPoint& at);

    TreeWindowLogic& logic_;
    ornil2::TreeStoreModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QMenu* editMenu_ = nullptr;
};

} // namespace outside::vantrel
