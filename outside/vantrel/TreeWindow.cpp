/*
 * Opens a container file as a tree, edits it through a tree store, and shows it in a window with
 * menus. TreeWindowLogic does the work without any widgets: its operations act on the store's
 * current node, and a failing one leaves its reason in error_ and returns false. TreeWindow copies
 * the view's selection into the store, calls the logic, reports a failure and then rebuilds the
 * view from the store. A tree opened in memory reaches its file only through Save, which first
 * checks that the file still holds the bytes that were taken.
 */
#include "outside/vantrel/TreeWindow.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include "ornil2/base/ResourceWindows.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/WriteLock.h"
#include "outside/vantrel/TextLibrary.h"

namespace outside::vantrel {

namespace o1 = outside::ornil1;
using namespace ornil2;

namespace {
// Both conversions go through UTF-16, which is QString's own encoding, so names pass without a
// detour through an 8-bit code page.
o1::string str(const QString& s) { return o1::string(s.toStdU16String()); }
QString qs(const o1::string& s) { return QString::fromStdU16String(s.u16()); }
const char16_t* kSectionCommentFile = u"Comment";
} // namespace

TreeWindowLogic::~TreeWindowLogic() {
    if (store_) store_->Release();
}

// Returning false lets a caller record the reason and leave in one statement.
bool TreeWindowLogic::fail(const QString& why) {
    error_ = why;
    return false;
}

bool TreeWindowLogic::Open(const QString& file, bool inMemory) {
    error_.clear();
    const QString path = QFileInfo(file).absoluteFilePath();
    o1::EntryName root;
    {
        // The probe has a block of its own so that it is gone before the tree's source is made on
        // the same file. It also runs before the old store is released: a file that is no
        // container leaves the present tree open.
        o1::Catalog probe(str(path), o1::Catalog::kRead);
        if (!probe.good()) return fail(QStringLiteral("cannot open %1 as a container file").arg(file));
        root = probe.rootName();
    }
    if (store_) store_->Release();
    // Cleared at once, because an early return below would otherwise leave a released pointer for
    // the other methods, which test store_ for null.
    store_ = nullptr;
    file_ = path;
    // The root name alone decides whether the file is a library; any other container is shown as a
    // generic tree, where NewItem and Rebuild are refused.
    library_ = !root.isSimple() && (root.text() == o1::string(kFragmentsLibraryRoot) ||
                                    root.text() == o1::string(kModelsLibraryRoot));
    ICatTree* source;
    if (library_) {
        auto* cat = new TextLibraryCat(str(path), root.text());
        cat->SetCommentFileName(o1::string(kSectionCommentFile));
        source = cat;
    } else {
        source = new ContainerTree(str(path));
    }
    source_ = source;
    inMemory_ = inMemory;
    if (inMemory) {
        QFile bytes(path);
        if (!bytes.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(file));
        const QByteArray data = bytes.readAll();
        // Save compares the file with these bytes to find out whether somebody else has written it
        // in the meantime.
        taken_ = data;
        const std::vector<std::uint8_t> image(data.begin(), data.end());
        if (const IOS_ERROR_CODE code = source->OpenInMemory(&image); code != o1::IOS_OK) {
            // No store has been made yet at this point, so the source is released here and source_
            // is cleared with it.
            source->Release();
            source_ = nullptr;
            return fail(QStringLiteral("cannot take %1 into memory (code %2)").arg(file).arg(int(code)));
        }
    }
    store_ = new ILvdStore(LibraryImages(true), LibraryImages(false), *source, nullptr);
    // This reference is the one given up by the destructor or by the next Open.
    store_->AddRef();
    if (library_) store_->SetReadLevelFormNode(true);
    if (const IOS_ERROR_CODE code = store_->BuildTree(); code != o1::IOS_OK)
        return fail(QStringLiteral("cannot read the tree of %1 (code %2)").arg(file).arg(int(code)));
    return true;
}

bool TreeWindowLogic::Save() {
    if (!store_ || !source_) return fail(QStringLiteral("no file is open"));
    if (!inMemory_) return fail(QStringLiteral("the tree is written to its file as it changes"));
    const std::vector<std::uint8_t> image = source_->MemoryImage();
    if (image.empty()) return fail(QStringLiteral("the container in memory cannot be written out"));
    // Another program may have written the file since it was taken into memory: its changes are not overwritten.
    const suite::files::WriteLock lock(file_);
    if (!lock.held()) return fail(QStringLiteral("%1 is being written by another program").arg(file_));
    QFile current(file_);
    // Whole contents are compared, not times or sizes. A file that was rewritten with identical
    // bytes therefore still counts as unchanged, and one that can no longer be read counts as
    // changed.
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != taken_)
        return fail(QStringLiteral("%1 was changed by another program since it was taken into memory").arg(file_));
    // Closed before the write, so that this method does not itself hold the file open while it is
    // replaced.
    current.close();
    const QByteArray bytes(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    QString why;
    if (!suite::files::WriteFileWhole(file_, bytes, &why))
        return fail(QStringLiteral("cannot write %1: %2").arg(file_, why));
    // The file now holds the new bytes. Without this step the next Save would take its own earlier
    // write for another program's change.
    taken_ = bytes;
    return true;
}

bool TreeWindowLogic::Select(const QString& path) {
    if (!store_) return fail(QStringLiteral("no file is open"));
    // An empty path stands for the root; it has no names to parse and would fail the count test
    // below.
    if (path.isEmpty()) return store_->SetCurrentToRoot();
    TreePath p;
    o1::string text = str(path);
    p.MakePathFromString(text, false, false);
    if (!p.Count()) return fail(QStringLiteral("the path %1 has an empty name in it").arg(path));
    if (!store_->SetCurrentByPath(p, freezeKeep)) return fail(QStringLiteral("there is no node %1").arg(path));
    return true;
}

// Gives an empty string when no file is open or the store has no path for its current node.
QString TreeWindowLogic::CurrentPath() {
    TreePath p;
    if (!store_ || !store_->GetPathFromCurrent(p, freezeKeep)) return {};
    return qs(p.GetPathAsString());
}

bool TreeWindowLogic::NewSection(const QString& name) {
    if (!store_) return fail(QStringLiteral("no file is open"));
    if (name.isEmpty()) return fail(QStringLiteral("a section needs a name"));
    if (!store_->CanTreeBeModified()) return fail(QStringLiteral("the file cannot be changed"));
    // A document has no children, so the new section goes beside it: with a document of section A
    // current, the section is made in A. The move to the parent stays in force even if the
    // creation then fails.
    if (store_->IsCurrentFile()) store_->SetCurrentToParent();
    TreePath path;
    store_->GetPathFromCurrent(path, freezeKeep);
    TreeNodeInit data;
    data.type = nodeDir;
    data.name = str(name);
    TestingNewTreeStoreNodeName(*store_, data, false, false);
    if (const IOS_ERROR_CODE code = store_->CreateChildNodeByPath(path, data, false, false); code != o1::IOS_OK)
        return fail(QStringLiteral("the section %1 was not made (code %2)").arg(name).arg(int(code)));
    return true;
}

bool TreeWindowLogic::NewItem(const QString& name, const QString& text) {
    if (!store_) return fail(QStringLiteral("no file is open"));
    if (!library_) return fail(QStringLiteral("documents go into libraries only"));
    if (name.isEmpty()) return fail(QStringLiteral("a document needs a name"));
    if (!store_->CanTreeBeModified()) return fail(QStringLiteral("the file cannot be changed"));
    if (store_->IsCurrentFile()) store_->SetCurrentToParent();
    TreePath path;
    store_->GetPathFromCurrent(path, freezeKeep);
    auto* doc = new TextDocument(kTextDocument);
    doc->content = text.toUtf8();
    TreeNodeInit data;
    data.type = nodeFile;
    data.name = str(name);
    // The store gets its own copy of the document information, separate from the one inside the
    // document.
    data.object = new TextVDStore(doc, new VantrelDocInfo(*doc->GetDocInfo()));
    // The TextVDStore holds a reference by now; after this release the document lives exactly as
    // long as its holders keep it.
    doc->Release();
    TestingNewTreeStoreNodeName(*store_, data, false, false);
    if (const IOS_ERROR_CODE code = store_->CreateChildNodeByPath(path, data, false, true); code != o1::IOS_OK) {
        // After a failure the object made above is still in data and is disposed of here; after a
        // success data is left alone.
        data.Clear();
        return fail(QStringLiteral("the document %1 was not stored (code %2)").arg(name).arg(int(code)));
    }
    return true;
}

bool TreeWindowLogic::Rename(const QString& name) {
    if (!store_) return fail(QStringLiteral("no file is open"));
    FieldNodeInit data;
    data.name = str(name);
    if (!store_->IsCurrentRoot()) TestingNewTreeStoreNodeName(*store_, data, true, true);
    // An empty name is not refused beforehand: the store decides, and the name only selects the
    // message.
    if (const IOS_ERROR_CODE code = store_->SetCurrentName(data.name, false); code != o1::IOS_OK)
        return fail(name.isEmpty() ? QStringLiteral("a name cannot be empty")
                                   : QStringLiteral("the node was not renamed (code %1)").arg(int(code)));
    return true;
}

bool TreeWindowLogic::Delete() {
    if (!store_) return fail(QStringLiteral("no file is open"));
    if (store_->IsCurrentRoot()) return fail(QStringLiteral("the root cannot be deleted"));
    TreePath path;
    // The deletion works by path, so the path is taken from the current node while that node still
    // exists.
    store_->GetPathFromCurrent(path, freezeKeep);
    if (!store_->DeleteNodeByPath(path)) return fail(QStringLiteral("the node was not deleted"));
    return true;
}

bool TreeWindowLogic::SetComment(const QStringList& lines) {
    if (!store_) return fail(QStringLiteral("no file is open"));
    // A document's comments belong to its object, which is where Comment reads them, so the object
    // is loaded before they are set.
    if (store_->IsCurrentFile()) store_->GetObjectFromCurrent(true);
    ornil2::Comment comment;
    for (const QString& line : lines) comment.Add(new o1::string(str(line)));
    if (!store_->SetCommentToCurrent(comment)) return fail(QStringLiteral("the comment was not written"));
    return true;
}

// Comments have two sources: a document keeps them in its object's information, while for other
// nodes the store is asked. An item whose object is missing or of another type gives an empty
// list, not an error.
QStringList TreeWindowLogic::Comment() {
    QStringList out;
    if (!store_) return out;
    if (store_->IsCurrentFile()) {
        if (auto* object = dynamic_cast<VDStore*>(store_->GetObjectFromCurrent(true)))
            if (const VantrelDocInfo* info = object->GetDocInfo())
                for (const o1::string& line : info->Comments()) out << qs(line);
        return out;
    }
    ornil2::Comment lines;
    store_->GetCommentFromCurrent(lines);
    // A null line becomes an empty string, so the number and order of lines are kept.
    for (const o1::string* line : lines) out << (line ? qs(*line) : QString());
    return out;
}

QString TreeWindowLogic::ItemText() {
    if (!store_ || !store_->IsCurrentFile()) return {};
    // The cast gives null for a missing object as well as for one of another type, and both lead
    // to an empty text.
    auto* object = dynamic_cast<TextVDStore*>(store_->GetObjectFromCurrent(true));
    return object && object->Document() ? QString::fromUtf8(object->Document()->content) : QString();
}

bool TreeWindowLogic::Copy() {
    if (!store_ || !store_->CopyToBufFromCurrent()) return fail(QStringLiteral("nothing was copied"));
    return true;
}

bool TreeWindowLogic::Cut() {
    if (!store_) return fail(QStringLiteral("no file is open"));
    TreePath path;
    store_->GetPathFromCurrent(path, freezeKeep);
    if (!store_->CutToBufByPath(path)) return fail(QStringLiteral("the node was not cut"));
    return true;
}

bool TreeWindowLogic::Paste() {
    if (!store_) return fail(QStringLiteral("no file is open"));
    RPArray<FieldNodeInit> items;
    // The clipboard's nodes are first checked and collected, and only their count goes on to the
    // insertion. When the check fails, the presence of a clipboard tells nodes of the wrong kind
    // from no nodes at all.
    if (!store_->PrepareForInsertFromClip(items, 0))
        return fail(TreeStoreClipboard() ? QStringLiteral("the clipboard holds nodes of another kind of file")
                                         : QStringLiteral("the clipboard is empty"));
    if (!store_->InsertFromClip(int(items.Count()))) return fail(QStringLiteral("the nodes were not pasted"));
    return true;
}

bool TreeWindowLogic::Rebuild() {
    if (!store_) return fail(QStringLiteral("no file is open"));
    if (!library_) return fail(QStringLiteral("only libraries are rebuilt"));
    if (!store_->AbsorbCatalog()) return fail(QStringLiteral("the library was not rebuilt; the file is as it was"));
    return true;
}

// Writes a node before its children, two spaces deeper for each level. A section A at depth 1 with
// the comments x and y gives "  > A  # x; y". Only children already present in the tree are
// visited; nothing is loaded for the listing.
void TreeWindowLogic::listLevel(TreeNode& node, int depth, QStringList& out) {
    const QChar mark = node.data.type == nodeRoot ? u'+' : node.data.type == nodeDir ? u'>' : u'-';
    QString line = QString(depth * 2, u' ') + mark + u' ' + qs(node.data.name);
    QStringList comments;
    for (const o1::string* c : node.data.comments) comments << (c ? qs(*c) : QString());
    if (!comments.isEmpty()) line += QStringLiteral("  # ") + comments.join(QStringLiteral("; "));
    out << line;
    for (const auto& child : node.children) listLevel(*child, depth + 1, out);
}

QStringList TreeWindowLogic::List() {
    QStringList out;
    if (store_ && store_->Root()) listLevel(*store_->Root(), 0, out);
    return out;
}

bool TreeWindowLogic::NewLibrary(const QString& file, bool models, QString& error) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // The root name chosen here is what Open later compares to recognise the file as a library.
    if (CreateFragOrModelLib(str(path), o1::string(models ? kModelsLibraryRoot : kFragmentsLibraryRoot))) return true;
    error = QStringLiteral("the library %1 could not be made").arg(file);
    return false;
}

// ---- the window

TreeWindow::TreeWindow(TreeWindowLogic& logic, QWidget* parent) : QMainWindow(parent), logic_(logic) {
    setWindowTitle(QFileInfo(logic_.File()).fileName());
    view_ = new QTreeView(this);
    view_->header()->hide();
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(view_);
    // Without a store the view stays empty and model_ is not set, which is why syncCurrent and
    // Reload test it first.
    if (logic_.Store()) {
        model_ = new TreeStoreModel(*logic_.Store(), this);
        view_->setModel(model_);
        view_->expand(model_->index(0, 0));
        // Connected after setModel, because setting a model gives the view a new selection model
        // and a connection to an earlier one would be lost.
        connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { syncCurrent(); });
    }
    buildMenus();
    connect(view_, &QWidget::customContextMenuRequested, this, &TreeWindow::contextMenu);
    resize(420, 480);
}

namespace {

// The tree window's commands, by the ids the host's menu resource gives them.
enum TreeCommand : unsigned {
    // The numbers run from 1 to 11 and have to match the menu resource, so inserting a command in
    // the middle would shift those after it. Zero stays free: an action without data yields 0,
    // which run ignores.
    cmdReload = 1, cmdClose, cmdNewSection, cmdRename, cmdDelete, cmdComment, cmdCopy, cmdCut, cmdPaste, cmdRebuild,
    cmdSave,
};
constexpr unsigned kTreeMenu = 100;
constexpr unsigned kNewSectionDialog = 200;
constexpr unsigned kRenameDialog = 201;
// The dialog's controls, by the ids of its templates.
enum : unsigned { ctlPrompt = 11, ctlOk = 12, ctlName = 13, ctlCancel = 14 };

// Without the host's resource library the window still has its commands: these menus, in its words.
std::unique_ptr<QMenu> defaultMenus() {
    // Has the shape buildMenus expects from a loaded menu: popups at the top level, and in them
    // actions that carry their command as data.
    auto menus = std::make_unique<QMenu>();
    auto add = [](QMenu* menu, const QString& text, unsigned command, const QKeySequence& keys) {
        QAction* a = menu->addAction(text);
        a->setData(command);
        a->setShortcut(keys);
    };
    QMenu* file = menus->addMenu(TreeWindow::tr("&File"));
    add(file, TreeWindow::tr("&Reload"), cmdReload, QKeySequence(Qt::Key_F5));
    add(file, TreeWindow::tr("&Save"), cmdSave, QKeySequence::Save);
    add(file, TreeWindow::tr("&Close"), cmdClose, QKeySequence(Qt::Key_Escape));
    QMenu* edit = menus->addMenu(TreeWindow::tr("&Edit"));
    add(edit, TreeWindow::tr("New &section..."), cmdNewSection, QKeySequence(Qt::Key_Insert));
    add(edit, TreeWindow::tr("&Rename"), cmdRename, QKeySequence(Qt::Key_F2));
    add(edit, TreeWindow::tr("&Delete"), cmdDelete, QKeySequence(QKeySequence::Delete));
    add(edit, TreeWindow::tr("C&omment..."), cmdComment, QKeySequence());
    edit->addSeparator();
    add(edit, TreeWindow::tr("&Copy"), cmdCopy, QKeySequence::Copy);
    add(edit, TreeWindow::tr("Cu&t"), cmdCut, QKeySequence::Cut);
    add(edit, TreeWindow::tr("&Paste"), cmdPaste, QKeySequence::Paste);
    edit->addSeparator();
    add(edit, TreeWindow::tr("Re&build library"), cmdRebuild, QKeySequence());
    return menus;
}

} // namespace

void TreeWindow::buildMenus() {
    // The menus are the host's: from its resource library, through the language dictionary.
    std::unique_ptr<QMenu> menus = VGLoadMenu(VantrelResModule(), int(kTreeMenu));
    if (!menus) menus = defaultMenus();
    for (QAction* top : menus->actions()) {
        QMenu* popup = top->menu();
        if (!popup) continue;
        // The new parent takes the popup out of the temporary menu, which is destroyed at the end
        // of this method and would take its children along. The window flags are passed again
        // because setParent without them resets them, and the popup would become an embedded child
        // widget.
        popup->setParent(this, popup->windowFlags());
        menuBar()->addMenu(popup);
        for (QAction* a : popup->actions()) {
            if (a->isSeparator()) continue;
            const unsigned command = a->data().toUInt();
            // The context menu is the one that edits.
            if (command == cmdNewSection) editMenu_ = popup;
            if (command == cmdRebuild) a->setEnabled(logic_.IsLibrary());
            // Only a tree in memory is saved: a tree on its file writes every change at once.
            if (command == cmdSave) a->setEnabled(logic_.InMemory());
            a->setShortcutContext(Qt::WindowShortcut);
            // The command is captured by value, since the action fires long after this loop has
            // ended.
            connect(a, &QAction::triggered, this, [this, command] { run(command); });
        }
    }
}

// Each line has the menu, the command and its shortcut, parted by tabs, with the ampersands
// removed. An untranslated default menu gives File, Reload and F5 as its first line. The portable
// key format keeps the shortcuts the same on every platform and in every language.
QStringList TreeWindow::MenuLines() const {
    QStringList lines;
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu()) continue;
        const QString menu = top->text().remove(u'&');
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator())
                lines << menu + u'\t' + a->text().remove(u'&') + u'\t' + a->shortcut().toString(QKeySequence::PortableText);
    }
    return lines;
}

void TreeWindow::run(unsigned command) {
    switch (command) {
    case cmdReload:
        // The store is brought up to date first; Reload then only carries its state over to the
        // view.
        if (logic_.Store()) logic_.Store()->UpdateTree();
        Reload();
        break;
    case cmdClose: close(); break;
    case cmdNewSection: newSection(); break;
    case cmdRename: rename(); break;
    case cmdDelete: remove(); break;
    case cmdComment: comment(); break;
    case cmdCopy: act(logic_.Copy()); break;
    case cmdCut: act(logic_.Cut()); break;
    case cmdPaste: act(logic_.Paste()); break;
    case cmdRebuild: act(logic_.Rebuild()); break;
    case cmdSave: act(logic_.Save()); break;
    default: break;
    }
}

// The name is both the text offered and the result. It changes only when the dialog is accepted,
// so a caller's value survives a cancel.
bool TreeWindow::askName(unsigned dialogId, QString& name) {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgTreeName"));
    dialog.setWindowTitle(dialogId == kNewSectionDialog ? tr("New section") : tr("Rename"));
    auto* prompt = new QLabel(tr("Name:"), &dialog);
    auto* edit = new QLineEdit(name, &dialog);
    auto* ok = new QPushButton(tr("OK"), &dialog);
    auto* cancel = new QPushButton(tr("Cancel"), &dialog);
    // The ids are set before the template is applied below, so that its texts can be matched to
    // these controls.
    prompt->setProperty(kControlIdProperty, ctlPrompt);
    edit->setProperty(kControlIdProperty, ctlName);
    edit->setObjectName(QStringLiteral("edName"));
    ok->setProperty(kControlIdProperty, ctlOk);
    cancel->setProperty(kControlIdProperty, ctlCancel);
    ok->setDefault(true);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(edit, 0, 1, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The texts are the host's, from the dialog's template where the resource library has one.
    VGReLoadDlg(&dialog, VantrelResModule(), ResId(dialogId), true, nullptr);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = edit->text();
    return true;
}

void TreeWindow::syncCurrent() {
    if (!model_ || !logic_.Store()) return;
    // When the view has no node to offer, the store's current node stays as it was.
    if (TreeNode* node = model_->node(view_->currentIndex())) logic_.Store()->SetCurrent(node);
    statusBar()->showMessage(logic_.CurrentPath());
}

void TreeWindow::Reload() {
    if (!model_ || !logic_.Store()) return;
    // Read before the refresh, so that nothing the refresh does to the view's selection can change
    // which node is restored.
    TreeNode* current = logic_.Store()->Current();
    model_->Refresh();
    std::vector<TreeNode*> chain;
    for (TreeNode* n = current; n; n = n->parent) chain.push_back(n);
    // Goes from the root down, because a node's row can be found only after its parent's children
    // have been fetched. For an item in section A the chain is item, A, root and is walked
    // backwards: root and A are expanded, the item itself is not.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const QModelIndex index = model_->indexOf(*it);
        if (model_->canFetchMore(index)) model_->fetchMore(index);
        if (*it != current) view_->expand(index);
    }
    view_->setCurrentIndex(model_->indexOf(current));
}

void TreeWindow::act(bool ok) {
    if (!ok) QMessageBox::warning(this, windowTitle(), logic_.Error());
    // The view is rebuilt after a failure too, since a failed operation may already have moved the
    // current node, as NewSection does when it steps up from a document.
    Reload();
}

void TreeWindow::newSection() {
    // The store's current node decides where the section goes, so it is matched to the view's
    // selection before anything is asked.
    syncCurrent();
    QString name;
    if (askName(kNewSectionDialog, name)) act(logic_.NewSection(name));
}

void TreeWindow::rename() {
    syncCurrent();
    if (!view_->currentIndex().isValid()) return;
    QString name = view_->currentIndex().data().toString();
    if (askName(kRenameDialog, name)) act(logic_.Rename(name));
}

void TreeWindow::remove() {
    syncCurrent();
    // The question names the path of the node that was just made current, which is the same node
    // Delete then removes.
    if (QMessageBox::question(this, windowTitle(), tr("Delete %1?").arg(logic_.CurrentPath())) != QMessageBox::Yes)
        return;
    act(logic_.Delete());
}

void TreeWindow::comment() {
    syncCurrent();
    bool ok = false;
    // The lines are joined for editing and split again at the same character, so empty lines
    // inside the text survive. Clearing the text still gives a list of one empty line, and ok
    // tells that case from a cancel.
    const QString text = QInputDialog::getMultiLineText(this, tr("Comment"), tr("Lines:"),
                                                        logic_.Comment().join(QLatin1Char('\n')), &ok);
    if (ok) act(logic_.SetComment(text.split(QLatin1Char('\n'))));
}

void TreeWindow::contextMenu(const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    // A click on empty space keeps the earlier selection, and the menu then applies to that node.
    if (index.isValid()) view_->setCurrentIndex(index);
    syncCurrent();
    // The position is relative to the viewport, not to the view's frame, so it is the viewport
    // that maps it to the screen.
    editMenu_->exec(view_->viewport()->mapToGlobal(at));
}

} // namespace outside::vantrel
