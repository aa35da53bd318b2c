#pragma once
// The single-purpose interfaces through which the form manager and the managed forms reach the program's windows.
// A window implements one by deriving from it; the manager finds it with dynamic_cast. None of them owns the
// window: a window lives as long as the window does, never as long as a pointer to one of its interfaces.

#include <QString>

class QAction;
class QWidget;

namespace om {
class Object;
}

namespace materials {

class TCustomRegistry;

// A module main window (search, coatings, suppliers, ...) that disables the main window while it is open.
class IClientBlockingForm {
public:
    virtual ~IClientBlockingForm() = default;
};

// A window with a favourites command whose checked state follows whether the favourites window is shown.
class IFavoritesActionOwner {
public:
    virtual ~IFavoritesActionOwner() = default;
    virtual QAction* GetFavoritesAction() = 0;
};

// A window that reopens at the position and size it had when it was last closed.
class IStoredPlacement {
public:
    virtual ~IStoredPlacement() = default;
};

// A window that keeps settings of its own next to its placement in the per-user configuration.
class IStoredSettings {
public:
    virtual ~IStoredSettings() = default;
    virtual void LoadSettings(TCustomRegistry& registry) = 0;
    virtual void SaveSettings(TCustomRegistry& registry) = 0;
};

// A window that takes a chosen object, by saved reference or directly.
class IObjectChooser {
public:
    virtual ~IObjectChooser() = default;
    virtual bool ChooseLocation(const QString& reference) = 0;
    virtual bool ChooseObject(om::Object* object) = 0;
};

// The main window: the kind of the tree that is shown.
class ITreeKindSource {
public:
    virtual ~ITreeKindSource() = default;
    virtual int GetTreeKind() = 0;
};

// The main window: shows the object that a saved reference names.
class INavigator {
public:
    virtual ~INavigator() = default;
    virtual bool Navigate(QWidget* caller, const QString& reference) = 0;
};

// The main window: an interactive selection asked for by an automation client.
class IObjectSelect {
public:
    virtual ~IObjectSelect() = default;
    virtual bool Select(bool show, QString& location, QWidget* callerWindow) = 0;
};

// The main window: repaints what a long maintenance operation changed.
class IRefreshable {
public:
    virtual ~IRefreshable() = default;
    virtual void Refresh(bool quick) = 0;
};

// A window holding model data: told before (false) and after (true) the object space reloads.
class IReloadable {
public:
    virtual ~IReloadable() = default;
    virtual void SetAttached(bool value) = 0;
};

}  // namespace materials
