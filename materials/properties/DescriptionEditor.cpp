/*
 * Moves rich text between an object's "strings" blob and an editable document, and keeps the two
 * in step. Binding an object runs Reload, which fills the document, clears its modified flag, arms
 * a one-shot watch and signals the frame. A later change heard by the watch queues another Reload,
 * so the cycle re-arms itself. SaveDescription goes the other way and holds saving_ set, so that
 * its own writes do not trigger a reload. The frame adds the edit, menu and key handling over that
 * document, and the outside editor exchanges the same serialized text with it.
 */
#include "materials/properties/DescriptionEditor.h"

#include "materials/foundation/DataStream.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/properties/RichText.h"

#include "platform/objectmodel/System.h"
#include "platform/pictures/Pictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsDescriptionCaption{"Описание"};
constexpr TResourceString rsDescriptionSaveError{
    "Ошибка при сохранении описания объекта.\n%s.\nВозможная причина - неподдерживаемый формат графического файла."};
constexpr TResourceString rsBlobEditorError{"Ошибка при загрузке библиотеки BlobEditor.dll\n%s"};
constexpr TResourceString rsUndo{"Отменить"};
constexpr TResourceString rsCut{"Вырезать"};
constexpr TResourceString rsCopy{"Копировать"};
constexpr TResourceString rsPaste{"Вставить"};
constexpr TResourceString rsDelete{"Удалить"};
constexpr TResourceString rsSelectAll{"Выделить все"};
constexpr TResourceString rsExternal{"Открыть в отдельном окне..."};
// The registration and the menu table both hold addresses of these strings, so they have to stay
// namespace-scope objects rather than temporaries.
const TResourceStringRegistration descriptionTexts{
    "DescriptionEditor",
    {&rsDescriptionCaption, &rsDescriptionSaveError, &rsBlobEditorError, &rsUndo, &rsCut, &rsCopy, &rsPaste,
     &rsDelete, &rsSelectAll, &rsExternal}};

// The format is taken by value because replace works in place. Every "%s" is filled with the same
// value, and a "%s" inside the value itself is not expanded again.
QString FillS(QString format, const QString& value) { return format.replace(QStringLiteral("%s"), value); }

// Gives null for a null object, a class without the member, an empty link and a link to a deleted
// description. Callers can therefore treat all four as "no description". The member is looked up
// first, so get is not asked for a name the class lacks.
om::Object* DescriptionOf(om::Object* object) {
    if (!object || !object->classInfo().member(u"description")) return nullptr;
    om::Object* description = object->get(u"description").toObject();
    return description && !description->isDeleted() ? description : nullptr;
}

TShowBlobEditor LoadBlobEditorFromProgramFolder() {
    const QString path = BlobEditorLibraryPath();
    if (path.isEmpty()) return nullptr;
    // Loaded once and kept: the entry point stays valid for the life of the program.
    static QLibrary library;
    // A failed load leaves the library unloaded, so the next call tries again. After a success
    // this block is skipped and only the symbol is resolved, which gives null if the library does
    // not export it.
    if (!library.isLoaded()) {
        library.setFileName(path);
        if (!library.load()) return nullptr;
    }
    return reinterpret_cast<TShowBlobEditor>(library.resolve("ShowBlobEditor"));
}

}  // namespace

QString BlobEditorLibraryPath() {
    // applicationDirPath needs an application object, so without one the answer is an empty path.
    if (!QCoreApplication::instance()) return {};
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BlobEditor.so"));
    return QFileInfo::exists(path) ? path : QString();
}

// Hears the next change of the object's description link and of the description's text, once each; Arm again after.
class TDescriptionEditorLogic::TWatch : public om::Subscriber {
public:
    explicit TWatch(TDescriptionEditorLogic& logic) : logic_(logic) {}
    // Up to two subscriptions are made: one on the owner's link, one on the text of the
    // description it points to now. An owner without a description gets only the first, and when a
    // description is linked later, the reload that follows arms the second.
    void Arm(om::Object* owner) {
        if (!owner) return;
        if (const om::MemberInfo* link = owner->classInfo().member(u"description"))
            owner->objectSystem().subscribe(*owner, *link, *this);
        if (om::Object* description = DescriptionOf(owner))
            if (const om::MemberInfo* text = description->classInfo().member(u"strings"))
                description->objectSystem().subscribe(*description, *text, *this);
    }
    void receive(om::Object& object, const om::MemberInfo&) override {
        // An owner going away is forgotten at once: it may be freed before the reload runs.
        if (&object == logic_.owner_ && object.isDeleted()) logic_.owner_ = nullptr;
        // This check comes after the owner is forgotten, so a deletion heard during a save still
        // clears the pointer. The reload is queued because it replaces this very watch, which must
        // not be destroyed inside its own receive. With the logic as context object, Qt drops the
        // pending call if the logic is destroyed first.
        if (logic_.saving_) return;
        // A change of one member spends that subscription only; a new watch replaces the rest.
        QMetaObject::invokeMethod(&logic_, [l = &logic_] { l->Reload(); }, Qt::QueuedConnection);
    }

private:
    TDescriptionEditorLogic& logic_;
};

TDescriptionEditorLogic::TDescriptionEditorLogic(QObject* parent)
    : QObject(parent), document_(std::make_unique<suite::pictures::GuardedDocument>()) {
    // Only a default: the member is public, so a host can put another loader here or leave it
    // empty, which CanOpenExternal and OpenExternalEditor both check.
    LoadEditor = LoadBlobEditorFromProgramFolder;
}

// Defined here because TWatch is incomplete in the header, and unique_ptr needs the full type to
// delete it.
TDescriptionEditorLogic::~TDescriptionEditorLogic() = default;

// The signal goes out even when the value is unchanged, so listeners must cope with repeats.
void TDescriptionEditorLogic::SetEditable(bool editable) {
    editable_ = editable;
    emit EditableChanged(editable);
}

bool TDescriptionEditorLogic::IsModified() const { return document_->isModified(); }

// Dropping the old watch before arming the new one keeps a single subscriber per logic, tied to
// the current owner and its current description.
void TDescriptionEditorLogic::Watch() {
    watch_ = std::make_unique<TWatch>(*this);
    watch_->Arm(owner_);
}

// The object is not owned. Null unbinds: the reload then leaves an empty, unmodified document.
// Edits not yet saved are discarded, so a host that wants them calls SaveDescription first.
void TDescriptionEditorLogic::SetOwnerObject(om::Object* object) {
    owner_ = object;
    Reload();
}

void TDescriptionEditorLogic::Reload() {
    document_->clear();
    if (om::Object* description = DescriptionOf(owner_))
        LoadDescriptionDocument(description->get(u"strings").toBytes(), *document_);
    // Clearing and loading are themselves edits of the document, so the flag is reset after them.
    // Otherwise a freshly loaded text could count as modified and be written back by
    // SaveDescription.
    document_->setModified(false);
    Watch();
    emit Reloaded();
}

// Touches the document only; the bound object's stored description stays as it is.
void TDescriptionEditorLogic::Clear() { document_->clear(); }

bool TDescriptionEditorLogic::SaveDescription() {
    if (!owner_ || !editable_ || !IsModified()) return true;
    saving_ = true;
    // The destructor runs on every way out, including the failed save and exceptions. It first
    // lets changes through again, then arms a new watch, because the writes made here may have
    // spent the old subscriptions.
    struct TDone {
        TDescriptionEditorLogic& l;
        ~TDone() {
            l.saving_ = false;
            l.Watch();
        }
    } done{*this};
    om::Object* description = DescriptionOf(owner_);
    // A text without characters is still kept when its HTML holds an image. Blanks count as text:
    // a document of one space gives " " and is stored.
    if (document_->isEmpty() || (document_->toPlainText().isEmpty() && document_->toHtml().indexOf(u"<img") < 0)) {
        if (description) description->deleteObject();
        document_->setModified(false);
        return true;
    }
    QByteArray stored;
    // Serializing comes before any change to the object. On failure the old description and the
    // modified flag both stay, so the user can correct the text and save again.
    try {
        stored = SaveDescriptionDocument(*document_);
    } catch (const std::exception& e) {
        // The program's own exceptions carry a Unicode message; for others the narrow what() text
        // is decoded with the local encoding.
        const QString message = dynamic_cast<const EMaterialsError*>(&e) ? static_cast<const EMaterialsError&>(e).Message()
                                                                         : QString::fromLocal8Bit(e.what());
        ShowErrorMessage(FillS(Tr(rsDescriptionSaveError), message));
        return false;
    }
    // A new description is linked only once its text is written.
    if (!description) {
        description = owner_->objectSystem().create(u"Description");
        description->set(u"strings", om::Value(stored));
        owner_->set(u"description", om::Value(description));
    } else {
        description->set(u"strings", om::Value(stored));
    }
    document_->setModified(false);
    return true;
}

// Formatting does not take part: making a word bold leaves the checksum the same, while changing a
// letter alters the data it is computed from.
std::int64_t TDescriptionEditorLogic::TextChecksum() const {
    TDataStream stream;
    stream.WriteString(document_->toPlainText());
    return stream.GetCheckSum();
}

// The order matters: the loader, which may load the library, is not called until an object is
// bound.
bool TDescriptionEditorLogic::CanOpenExternal() const { return owner_ && LoadEditor && LoadEditor() != nullptr; }

void TDescriptionEditorLogic::OpenExternalEditor(QWidget* parent) {
    QByteArray text;
    try {
        // The editor receives the document as it stands, including unsaved edits, and not the blob
        // stored in the object.
        text = SaveDescriptionDocument(*document_);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(FillS(Tr(rsDescriptionSaveError), e.Message()));
        return;
    }
    const TShowBlobEditor show = LoadEditor ? LoadEditor() : nullptr;
    if (!show) return;
    const QString caption = Tr(rsDescriptionCaption);
    try {
        // The text buffer is both input and output, and is read back only on a result of 1. Any
        // other result leaves the document untouched.
        if (show(parent, &text, &caption, !editable_) == 1) {
            const bool wasModified = IsModified();
            LoadDescriptionDocument(text, *document_);
            // Set after loading so that the next SaveDescription sees a change to store.
            document_->setModified(true);
            (void)wasModified;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(FillS(Tr(rsBlobEditorError), QString::fromLocal8Bit(e.what())));
    }
}

// ---- the frame ----

TfrmDescriptionEditor::TfrmDescriptionEditor(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frmDescriptionEditor"));
    setWindowTitle(Tr(rsDescriptionCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QTextEdit(this);
    edit_->setObjectName(QStringLiteral("RichEdit"));
    // The edit shows the logic's own document, so typing changes it directly and nothing has to be
    // copied before a save.
    edit_->setDocument(&logic_.Document());
    edit_->setLineWrapMode(QTextEdit::NoWrap);
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: key presses reach the edit itself, while mouse double clicks arrive
    // at its viewport.
    edit_->installEventFilter(this);
    edit_->viewport()->installEventFilter(this);
    layout->addWidget(edit_);
    connect(&logic_, &TDescriptionEditorLogic::EditableChanged, this, [this](bool e) { ApplyEditable(e); });
    connect(&logic_, &TDescriptionEditorLogic::Reloaded, this, [this] { edit_->setDocument(&logic_.Document()); });
    connect(edit_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        edit_->setFocus();
        UpdatePopupMenu();
        PopupMenu()->popup(edit_->mapToGlobal(at));
    });
    // Matches the logic's initial state, for which no EditableChanged has been sent.
    ApplyEditable(false);
}

TfrmDescriptionEditor::~TfrmDescriptionEditor() {
    // The document belongs to the logic, which goes after the edit.
    edit_->setDocument(nullptr);
}

void TfrmDescriptionEditor::ApplyEditable(bool editable) {
    edit_->setReadOnly(!editable);
    QPalette palette = edit_->palette();
    // Read-only text takes the button colour as its background, so it looks like part of the form.
    // Both colours come from the application palette, so switching back and forth does not
    // accumulate changes.
    palette.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base)
                                              : QApplication::palette().color(QPalette::Button));
    edit_->setPalette(palette);
}

QMenu* TfrmDescriptionEditor::PopupMenu() {
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    const bool editable = logic_.IsEditable();
    struct TItem {
        const TResourceString* caption;
        const char* name;
        QKeySequence key;
        bool editableOnly;
        bool separatorBefore;
        std::function<void()> run;
    };
    // Fields after the shortcut are: shown only when editable, separator before, action.
    const TItem items[] = {
        {&rsUndo, "Undo", QKeySequence(QStringLiteral("Ctrl+Z")), true, false, [this] { edit_->undo(); }},
        {&rsCut, "Cut", QKeySequence(QStringLiteral("Ctrl+X")), true, true, [this] { edit_->cut(); }},
        {&rsCopy, "Copy", QKeySequence(QStringLiteral("Ctrl+C")), false, false, [this] { edit_->copy(); }},
        {&rsPaste, "Paste", QKeySequence(QStringLiteral("Ctrl+V")), true, false, [this] { edit_->paste(); }},
        {&rsDelete, "Delete", QKeySequence(QStringLiteral("Ctrl+Del")), true, false,
         [this] { edit_->textCursor().removeSelectedText(); }},
        {&rsSelectAll, "SelectAll", QKeySequence(QStringLiteral("Ctrl+A")), false, true, [this] { edit_->selectAll(); }},
        {&rsExternal, "External", QKeySequence(), false, true, [this] { logic_.OpenExternalEditor(window()); }},
    };
    for (const TItem& item : items) {
        if (item.separatorBefore) menu_->addSeparator();
        QAction* action = menu_->addAction(Tr(*item.caption));
        // For a frame named "frmDescriptionEditor" the first action becomes
        // "frmDescriptionEditor_bbUndo". UpdatePopupMenu finds actions by the part after "_bb", so
        // the names in the table and there must agree.
        action->setObjectName(QStringLiteral("%1_bb%2").arg(objectName(), QString::fromLatin1(item.name)));
        action->setShortcut(item.key);
        action->setVisible(editable || !item.editableOnly);
        // The connection keeps its own copy of the function, so it outlives the local table.
        connect(action, &QAction::triggered, this, item.run);
    }
    return menu_;
}

void TfrmDescriptionEditor::UpdatePopupMenu() {
    QMenu* menu = PopupMenu();
    const bool selection = edit_->textCursor().hasSelection();
    const QMimeData* clip = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
    for (QAction* a : menu->actions()) {
        // Takes the part after the last "_bb", giving "Undo" from "frmDescriptionEditor_bbUndo".
        // Separators have no name and SelectAll has no branch, so both stay as they are.
        const QString name = a->objectName().section(QStringLiteral("_bb"), -1);
        if (name == u"Undo") a->setEnabled(logic_.IsModified());
        else if (name == u"Cut" || name == u"Copy" || name == u"Delete") a->setEnabled(selection);
        else if (name == u"Paste") a->setEnabled(clip && clip->hasText());
        else if (name == u"External") a->setEnabled(logic_.CanOpenExternal());
    }
}

bool TfrmDescriptionEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key, so Escape only moves the focus and does not reach the
        // host dialog. Without a button, or once it is destroyed and the QPointer is null, the key
        // takes its normal course.
        if (key->key() == Qt::Key_Escape && CancelButton) {
            CancelButton->setFocus();
            return true;
        }
    }
    // When no outside editor can be opened, the double click passes on and selects a word as
    // usual.
    if (watched == edit_->viewport() && event->type() == QEvent::MouseButtonDblClick && logic_.CanOpenExternal()) {
        logic_.OpenExternalEditor(window());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---- descriptions of copies ----

om::Object* CopyDescription(om::Object* description, om::System& system) {
    if (!description) return nullptr;
    // The copy is not linked to any object yet; the caller does that, as CopyDescriptionTo shows.
    om::Object* copy = system.create(u"Description");
    // The text is kept as stored: a copy reads to the same document.
    copy->set(u"strings", om::Value(description->get(u"strings").toBytes()));
    return copy;
}

// The target and the source must be different objects, because the target's description is deleted
// before the source's is read.
void CopyDescriptionTo(om::Object& target, om::Object& source) {
    if (om::Object* old = DescriptionOf(&target)) old->deleteObject();
    if (om::Object* copy = CopyDescription(DescriptionOf(&source), target.objectSystem()))
        target.set(u"description", om::Value(copy));
}

void WriteDescriptionText(om::Object* description, TDataStream& stream) {
    // No description writes no value at all, whereas an existing one with empty text still writes
    // an empty string, so the two leave different streams.
    if (!description) return;
    stream.WriteString(RichTextToPlainText(description->get(u"strings").toBytes()));
}

}  // namespace materials
