#pragma once
// The base classes of the program's windows.
//
// TCustomManagedForm wires context help when the window is shown. TManagedForm adds what nearly every window of the
// catalog shares: it is known to the form manager from construction to destruction, is localized before it is
// first shown, reopens at its stored placement, loads and saves its own settings, and a module window blocks the
// main window while it is open. A window opts in by deriving from the interfaces of FormInterfaces.h:
//
//   class TfrmSuppliers : public TManagedForm, public IClientBlockingForm, public IStoredPlacement { ... };

#include <QDialog>
#include <QString>

#include <functional>

class QObject;

namespace materials {

class TCustomRegistry;

// The help wiring a window asks for while it is shown.
class THelpParams {
public:
    enum : unsigned { hpContext = 1, hpButtonName = 2 };

    unsigned Flags = 0;
    QString FormClassName;
    int HelpContext = 0;   // 0: none
    QString ButtonName;    // the help button or help action; empty: none

    void SetHelpContext(int value);
    void SetButtonName(const QString& name);
};

// The help context of a window, control or action (the Qt property "helpContext"; 0 when not set).
int HelpContextOf(const QObject* object);
void SetHelpContextOf(QObject* object, int context);

// The help file of the program; empty: no help is installed, and help buttons say so.
void SetApplicationHelpFile(const QString& fileName);
QString ApplicationHelpFile();
// What the help buttons say when no help file is installed (the file the program looked for).
QString MissingHelpText();
// Shows a topic of the help file (-1: its contents). The viewer is the desktop's document viewer unless another is
// installed (tests install one that records the call). Without a help file it shows MissingHelpText().
void ShowHelpContext(int context);
void SetHelpViewer(std::function<void(const QString& helpFile, int context)> viewer);

// Shows a dialog modally and answers its result. The keys typed while it opens, before it has the focus, reach it
// (suite::typing::TypeAhead). Tests install a runner that drives the dialog instead (it gets the dialog before
// it is shown and answers the result); runners nest, the innermost answering. A dialog opened from a window other
// than its parent's (a module window, the favourites, the modal window that opens it) stays above the window the
// user works in (MessageBoxOwner) for its run.
int ExecModal(QDialog& dialog);
// Makes the dialog transient for MessageBoxOwner unless it belongs to that window already; true when it did.
bool KeepAboveItsOwner(QDialog& dialog);
using TModalRunner = std::function<int(QDialog& dialog)>;
class TModalRunnerScope {
public:
    explicit TModalRunnerScope(TModalRunner runner);
    ~TModalRunnerScope();
    TModalRunnerScope(const TModalRunnerScope&) = delete;
    TModalRunnerScope& operator=(const TModalRunnerScope&) = delete;

private:
    TModalRunner saved_;
};

// The first object owned by Root, depth first in order of ownership, whose object name equals Name without regard
// to case; nullptr when none does.
QObject* FindComponentByName(QObject* root, const QString& name);

// The class name a window's stored values are kept under: the C++ class name without its namespace.
QString FormClassNameOf(const QObject* form);

class TCustomManagedForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomManagedForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The base names the window's class and the button "btnHelp"; a window calls it and sets its help context
    // (and "ActionHelp" where help is an action).
    virtual void GetHelpParams(THelpParams& params) const;
    // The window's own help context.
    virtual int GetFormHelpContext() const { return HelpContextOf(this); }

protected:
    void showEvent(QShowEvent* event) override;
    // The show step of the base: context help wired. Runs once per opening (not when a minimized window comes back).
    virtual void DoShow();

private:
    void WireHelp();
};

class TManagedForm : public TCustomManagedForm {
    Q_OBJECT
public:
    explicit TManagedForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TManagedForm() override;

    // Writes Left, Top, Width and Height under "\startup\<class name>". The main window calls it from its close
    // query; every window that stores its placement calls it when it closes.
    void SavePlacement(TCustomRegistry& registry);
    // Whether the window is open: between its show step and its close step.
    bool IsOpen() const { return open_; }

    void done(int result) override;

protected:
    void DoShow() override;
    // The close step: the main window enabled again, placement and settings saved.
    virtual void DoClose();
    void RestorePlacement(TCustomRegistry& registry);
    // Whether the window's texts were translated (at its first show): a part built later translates its own.
    bool Localized() const { return localized_; }

private:
    bool open_ = false;
    bool localized_ = false;
};

}  // namespace materials
