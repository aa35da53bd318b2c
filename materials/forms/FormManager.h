#pragma once
// The one form manager of the program: the living managed windows (newest first), the main (client) window, the
// stack of mouse cursors and whether the favourites window is shown. The catalog windows reach the main window and
// one another through it and through the interfaces of FormInterfaces.h.

#include "materials/forms/FormInterfaces.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <set>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace materials {

class TFormManager {
public:
    TFormManager();
    TFormManager(const TFormManager&) = delete;
    TFormManager& operator=(const TFormManager&) = delete;

    // The main window; start-up sets it, an automation selection replaces it.
    QWidget* Client() const { return client_; }
    void SetClient(QWidget* client);

    // The living managed windows, newest first.
    int FormCount() const { return static_cast<int>(forms_.size()); }
    QWidget* GetForm(int index) const { return forms_.at(static_cast<size_t>(index)); }
    void AddForm(QWidget* form);
    void RemoveForm(QWidget* form);

    // Callers pair PushCursor (usually the busy cursor) with PopCursor around long work. More pops than pushes
    // leave the default cursor.
    void PushCursor(Qt::CursorShape cursor);
    void PopCursor();
    void ApplyCursor();
    int CursorDepth() const { return static_cast<int>(cursors_.size()); }

    bool FavoritesShown() const { return favoritesShown_; }
    // Checks or unchecks the favourites command of every window that has one.
    void SetFavoritesShown(bool value);

    // A blocking module window opened or closed. The main window stays disabled while any of them is open, and the
    // blocking window is its transient (the window manager keeps it above the main window).
    void BlockingFormShown(QWidget* form);
    void BlockingFormClosed(QWidget* form);
    int BlockingFormCount() const { return static_cast<int>(blocking_.size()); }

    // Routing to the newest window that can answer; ChooseLocation and ChooseObject are true when none can.
    bool ChooseLocation(const QString& reference);
    bool ChooseObject(om::Object* object);
    // The answer of the window the control sits on: 0 (GetTreeKind) or false (Navigate) off any window or when
    // the window cannot answer.
    int GetTreeKind(QWidget* control);
    bool Navigate(QWidget* control, const QString& reference);
    // Under automation every selection gets a main window of its own, made by the select-window factory; else
    // the newest window that can select answers. False when nobody can.
    bool Select(bool show, QString& location, QWidget* callerWindow);
    void NotifyReload(bool attached);
    void RefreshClient(bool quick);

    // What the manager needs of the core object and the main window's unit, set by start-up.
    void SetAutomation(bool value) { automation_ = value; }
    bool Automation() const { return automation_; }
    // Makes a new main window bound to the object space, makes it the client and returns its selector.
    void SetSelectWindowFactory(std::function<IObjectSelect*()> factory) { selectWindowFactory_ = std::move(factory); }
    // Closes the favourites window when it is shown.
    void SetHideFavoritesHandler(std::function<void()> handler) { hideFavorites_ = std::move(handler); }
    void HideFavoritesWindow();

    // Forgets the windows, cursors and hooks (tests start each case from a new manager state).
    void Reset();

private:
    template <typename I>
    I* FirstImplementing() const;
    void KeepAboveTheClient(QWidget* form);
    // The main window was activated (a click on it): a window that holds it disabled takes the activation.
    void HandOffActivation();
    friend class TClientActivationWatch;

    QPointer<QWidget> client_;
    std::vector<QWidget*> forms_;
    std::vector<Qt::CursorShape> cursors_;
    std::set<QWidget*> blocking_;
    bool favoritesShown_ = false;
    bool automation_ = false;
    std::function<IObjectSelect*()> selectWindowFactory_;
    std::function<void()> hideFavorites_;
};

// The process-wide form manager.
TFormManager& GetFormManager();

// Pushes a cursor (the busy one unless told) for the scope and pops it on every way out.
class TCursorScope {
public:
    explicit TCursorScope(Qt::CursorShape cursor = Qt::WaitCursor) { GetFormManager().PushCursor(cursor); }
    ~TCursorScope() { GetFormManager().PopCursor(); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;
};

// A read-only edit takes its parent's colour and leaves the tab order.
void SetEditEditable(QLineEdit* edit, bool editable);
void SetEditsEditable(std::initializer_list<QLineEdit*> edits, bool editable);
// OK is enabled exactly when Ok; the cancel button reads "О&тмена" then, else CancelCaption ("&Закрыть" in every
// window: while nothing changed the button closes the window), and takes the focus when OK is off.
void UpdateOkCancelButtons(bool ok, QAbstractButton* okButton, QAbstractButton* cancelButton,
                           const QString& cancelCaption);
// Min <= length of the trimmed text <= Max; when not and ShowError, one error box names the range.
bool CheckTextLength(const QString& text, int min, int max, bool showError);

}  // namespace materials
