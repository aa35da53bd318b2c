#pragma once
// The description of a catalog object: the rich text kept in the "strings" blob of the Description the object owns.
// TDescriptionEditorLogic binds a text document to an object, follows changes of its description, and saves the
// edited text back when its host asks; TfrmDescriptionEditor ("Описание") is the frame that wizards, managers and
// editors embed: a rich-text edit over the logic's document, its context menu, Escape to the host's cancel button,
// and the larger outside editor on a double click.
//
//   TfrmDescriptionEditor frame(host);
//   frame.Logic().SetEditable(mode != wmInform);
//   frame.Logic().SetOwnerObject(material);
//   ... if (!frame.Logic().SaveDescription()) refuse the apply ...
//
// Also the description services of copies: CopyDescription, CopyDescriptionTo and WriteDescriptionText.

#include "platform/objectmodel/Object.h"

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QMenu;
class QTextDocument;
class QTextEdit;

namespace materials {

class TDataStream;

// The outside editor's entry point: (parent window, the rich text in and out, caption, read-only) -> 1 when the user
// changed the text. Loaded by absolute path from the program's folder.
using TShowBlobEditor = int (*)(QWidget* parent, QByteArray* text, const QString* caption, bool readOnly);
// The library's path beside the program; empty when the program has none.
QString BlobEditorLibraryPath();

class TDescriptionEditorLogic : public QObject {
    Q_OBJECT
public:
    explicit TDescriptionEditorLogic(QObject* parent = nullptr);
    ~TDescriptionEditorLogic() override;

    QTextDocument& Document() const { return *document_; }

    void SetEditable(bool editable);
    bool IsEditable() const { return editable_; }
    // Whether the text was edited since it was last loaded or saved.
    bool IsModified() const;
    // Clears the text, binds the object and loads its description; the modified flag is cleared.
    void SetOwnerObject(om::Object* object);
    om::Object* OwnerObject() const { return owner_; }
    // Writes an edited text into the object's description (a new one when it has none); an empty text deletes the
    // description. Nothing happens without an object, on a read-only frame or without changes. A text that cannot
    // be stored is reported ("Ошибка при сохранении описания объекта. ...") and keeps the old description; false
    // then.
    bool SaveDescription();
    void Clear();
    // The CRC-64 of the plain text as a typed data stream holds it (wizards notice changes by it).
    std::int64_t TextChecksum() const;
    // Reads the bound object's description again.
    void Reload();

    // The outside editor (the host saves afterwards): whether it can be opened, and the call.
    std::function<TShowBlobEditor()> LoadEditor;
    bool CanOpenExternal() const;
    void OpenExternalEditor(QWidget* parent);

signals:
    void EditableChanged(bool editable);
    void Reloaded();

private:
    class TWatch;
    void Watch();

    std::unique_ptr<QTextDocument> document_;
    om::Object* owner_ = nullptr;
    bool editable_ = false;
    bool saving_ = false;
    std::unique_ptr<TWatch> watch_;
};

class TfrmDescriptionEditor : public QFrame {
    Q_OBJECT
public:
    explicit TfrmDescriptionEditor(QWidget* parent = nullptr);
    ~TfrmDescriptionEditor() override;

    TDescriptionEditorLogic& Logic() { return logic_; }
    QTextEdit* Editor() const { return edit_; }
    // The host's cancel button, focused on Escape in the text.
    QPointer<QAbstractButton> CancelButton;
    // The context menu, built on first use; its states follow the text and the clipboard.
    QMenu* PopupMenu();
    void UpdatePopupMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyEditable(bool editable);

    TDescriptionEditorLogic logic_;
    QTextEdit* edit_ = nullptr;
    QMenu* menu_ = nullptr;
};

// ---- descriptions of copies ----
// A new Description in the system with the source's text; none for no source.
om::Object* CopyDescription(om::Object* description, om::System& system);
// Replaces the target's description by a copy of the source object's (none when the source has none).
void CopyDescriptionTo(om::Object& target, om::Object& source);
// The plain text of the description as a string value of the stream; nothing for no description.
void WriteDescriptionText(om::Object* description, TDataStream& stream);

}  // namespace materials
