#pragma once
// The window of the program clipboard: one page per kind of object it holds (property values, sortament
// instances, property definitions, designation patterns), each shown only while it holds such objects.

#include "materials/forms/ManagedForm.h"

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QTabWidget;

namespace om {
class Object;
}

namespace materials {

class TProgramClipboard;

class TfrmClipBoard : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmClipBoard(TProgramClipboard& clipboard, QWidget* parent = nullptr);

    // Re-reads the pages from the clipboard and brings the first page that holds objects to the front.
    void Reload();
    QTabWidget* Pages() const { return pages_; }
    QListWidget* Page(int page) const { return lists_[page]; }
    om::Object* Focused() const;
    void Focus(int page, int row);
    // "Удалить из буфера обмена": asks, removes the focused object; the last one closes the window.
    void DeleteFocused();
    void UpdateCommands();
    QAction* DeleteAction() const { return delete_; }
    QAction* InformAction() const { return inform_; }
    QAction* PasteAction() const { return paste_; }

    // Yes/No question; unset: the message box.
    std::function<bool(const QString&)> Confirm;

    // A caller that takes designation patterns sets both for one showing: whether the focused pattern may be
    // pasted (with the text the status bar shows) and the paste, after which the window closes. "Вставить" is
    // offered on the patterns' page only while both are set.
    std::function<bool(om::Object* pattern, QString& message)> CanPaste;
    std::function<void(om::Object* pattern)> Paste;
    QLabel* StatusBar() const { return status_; }

private:
    TProgramClipboard& clipboard_;
    QTabWidget* pages_ = nullptr;
    QListWidget* lists_[4] = {};
    QAction* delete_ = nullptr;
    QAction* inform_ = nullptr;
    QAction* paste_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace materials
