#pragma once
// The wizard component: every dialog that adds, changes or shows one catalog object is a wizard. Its host (a
// widget that is never shown) holds one panel per step and a TlxCustomWizard; Execute makes a wizard window
// (TlxWizardForm), lends it the step panels, runs it modally and gives the panels back.
//
//   TlxCustomWizard wizard;
//   wizard.SetMode(wmInsert);
//   wizard.Steps.Add()->Panel = pnStep0;        // the step's panel, a child of the host
//   wizard.OnApply = [&](TlxCustomWizard&, QVariant& value) { ...; };
//   if (wizard.Execute(StdWizardFormClass())) ...
//
// The three modes decide a run: insert (Back, Next, Finish and a header with the step caption), update (every
// visible step a tab, OK applies) and inform (read-only: Close, Help and an optional additional button). Changes
// are noticed by checksum: OnGetCheckSum writes the edited state into CheckSumStream, and a close without apply
// compares the stream's CRC-64 with the one taken when the window was shown.

#include "materials/foundation/DataStream.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace om {
class Object;
}

namespace materials {

class TlxCustomWizard;
class TlxWizardForm;

enum TlxWizardMode : quint8 { wmInsert = 0, wmUpdate = 1, wmInform = 2 };
constexpr int WizardModeCount = 3;

// The options are bits of one byte, in the order of the enumeration.
enum TlxWizardOption : quint8 {
    woUseCheckSum = 1,
    woUseStdCloseQuery = 2,
    woHideTopPanel = 4,
    woOneStepOnly = 8,
};
using TlxWizardOptions = quint8;

// A wizard or step that goes leaves the record of translated ones.
void ForgetLocalized(const void* object);

// "wmInsert", "wmUpdate", "wmInform": the identifiers the texts of a mode are translated under.
QString WizardModeName(TlxWizardMode mode);

// Every event is fired with the wizard as its sender.
using TlxWizardNotifyEvent = std::function<void(TlxCustomWizard& sender)>;
using TlxWizardGetValueEvent = std::function<void(TlxCustomWizard& sender, QVariant& value)>;
using TlxWizardCloseQueryEvent = std::function<void(TlxCustomWizard& sender, bool& canClose)>;

// A part of the window the wizard switches on or off and names: the status bar and the additional button.
class TlxWizardElement {
public:
    explicit TlxWizardElement(TlxCustomWizard& wizard) : wizard_(wizard) {}
    bool Visible() const { return visible_; }
    QString Caption() const { return caption_; }
    // Whether the user can press it (the additional button waits for the command it runs).
    bool Enabled() const { return enabled_; }
    // Each refreshes the shown window.
    void SetVisible(bool value);
    void SetCaption(const QString& value);
    void SetEnabled(bool value);

private:
    TlxCustomWizard& wizard_;
    bool visible_ = true;
    bool enabled_ = true;
    QString caption_;
};

class TlxWizardSteps;

class TlxWizardStep {
public:
    TlxWizardStep(TlxWizardSteps& owner, int index) : owner_(owner), index_(index) {}
    ~TlxWizardStep();
    TlxWizardSteps& Owner() const { return owner_; }

    int Index() const { return index_; }
    // The host's panel of the step (not owned); none for a step without a page.
    QPointer<QWidget> Panel;
    int PageKey = 0;

    // The caption in the wizard's mode; an empty one falls back once: insert to update, update and inform to the
    // other of the two.
    QString Caption() const;
    // Stores the caption of the wizard's mode; a non-empty text also fills the other modes' empty captions.
    void SetCaption(const QString& text);
    QString ModeCaption(TlxWizardMode mode) const { return captions_[mode]; }
    void SetModeCaption(TlxWizardMode mode, const QString& text);
    void SetCaptions(const QString& text);
    // The caption of a mode, with "Добавление", "Изменение" or "Информация" for an empty one.
    QString GetModeCaption(TlxWizardMode mode) const;
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // The panel's object name; empty without a panel.
    QString DisplayName() const;

    // Where the panel lived while it is lent to the window.
    QPointer<QWidget> SavedParent;
    QRect SavedBounds;

private:
    void Changed();

    TlxWizardSteps& owner_;
    int index_;
    std::array<QString, WizardModeCount> captions_;
    bool visible_ = true;
};

class TlxWizardSteps {
public:
    explicit TlxWizardSteps(TlxCustomWizard& wizard) : wizard_(wizard) {}
    TlxCustomWizard& Wizard() const { return wizard_; }

    TlxWizardStep* Add();
    TlxWizardStep* Item(int index) const;
    int Count() const { return static_cast<int>(steps_.size()); }
    // The first step counts as current until the window's start makes the first visible one current; -1: none.
    int CurrentIndex() const { return current_; }
    // Refreshes the shown window.
    void SetCurrentIndex(int index);
    TlxWizardStep* GetCurrent() const { return current_ >= 0 ? Item(current_) : nullptr; }

    // The first visible step after (Forward) or before From; CurrentIndex becomes it, or -1 when there is none.
    bool FindVisible(int from, bool forward);
    bool First() { return FindVisible(-1, true); }
    bool Next() { return FindVisible(current_, true); }
    bool Prior() { return FindVisible(current_, false); }
    // Whether Next or Prior would find a step; the current step stays.
    bool HasNext();
    bool HasPrior();
    int VisibleCount() const;

    // A step's captions or visibility changed: the shown window is laid out again.
    void Changed();

private:
    TlxCustomWizard& wizard_;
    std::vector<std::unique_ptr<TlxWizardStep>> steps_;
    int current_ = 0;
};

// The host controls the mode switches between editable and read-only.
class TlxWizardManagedControls {
public:
    explicit TlxWizardManagedControls(TlxCustomWizard& wizard) : wizard_(wizard) {}
    void Add(QWidget* control) { controls_.emplace_back(control); }
    int Count() const { return static_cast<int>(controls_.size()); }
    QWidget* Control(int index) const { return controls_.at(size_t(index)); }
    // Editable exactly when the mode is not inform.
    void ApplyMode();

private:
    TlxCustomWizard& wizard_;
    std::vector<QPointer<QWidget>> controls_;
};

// What the component asks of the window it runs in.
class IlxWizardWindow {
public:
    virtual ~IlxWizardWindow() = default;
    virtual void RefreshWindow(bool keepFocus) = 0;
    virtual void LayoutWindow() = 0;
    // Closes the window as a user would (the close query decides, unless the run was aborted).
    virtual void CloseWindow() = 0;
};

// The window a run uses; in the program always the standard wizard window.
using TlxWizardFormClass = std::function<TlxWizardForm*()>;

class TlxCustomWizard : public QObject {
    Q_OBJECT
public:
    explicit TlxCustomWizard(QObject* owner = nullptr);
    ~TlxCustomWizard() override;

    TlxWizardMode Mode() const { return mode_; }
    // A new mode is applied to the managed controls and, outside an update, lays the shown window out again.
    void SetMode(TlxWizardMode mode);

    TlxWizardSteps Steps{*this};
    TlxWizardElement Additional{*this};
    TlxWizardElement StatusBar{*this};
    TlxWizardManagedControls ManagedControls{*this};

    TlxWizardOptions Options = woUseCheckSum | woUseStdCloseQuery;
    bool HasOption(TlxWizardOption option) const { return (Options & option) != 0; }
    // The window's minimum size, also its starting size where not 0.
    int MinWidth = 0;
    int MinHeight = 0;
    // Whether the window may be resized.
    bool Sizeable = true;
    int HelpContext = 0;
    // The business object the wizard edits (not owned).
    om::Object* WizardObject = nullptr;
    // Carried for the catalog-object wizard, which ends an applied edit by it.
    bool MakePersistent = false;
    // The owner name the wizard's texts are translated under.
    QString WizardClass;

    // The window's caption in the wizard's mode; writing refreshes.
    QString Caption() const { return captions_[mode_]; }
    void SetCaption(const QString& text);
    QString GetModeCaption(TlxWizardMode mode) const { return captions_[mode]; }
    void SetModeCaption(TlxWizardMode mode, const QString& text) { captions_[mode] = text; }

    // Runs the wizard in a new window of the class; true exactly when the user applied and nothing aborted.
    bool Execute(const TlxWizardFormClass& windowClass);
    // Closes a shown window without a question.
    void Abort();
    void Refresh(bool keepFocus);
    void BeginUpdate() { ++updateLock_; }
    void EndUpdate();
    bool Updating() const { return updateLock_ > 0; }

    // The CRC-64 of what OnGetCheckSum writes (only with woUseCheckSum); the stream is emptied first.
    std::int64_t ComputeCheckSum();
    TDataStream CheckSumStream;
    std::int64_t StoredCheckSum = 0;
    // The help topic (OnGetHelpContext may choose another), shown only when the program has a help file.
    void ShowHelp();

    // Forms and frames whose panels the wizard borrows as extra steps; freed with the wizard.
    void AddOwnedForm(QObject* form);
    int OwnedFormCount() const { return static_cast<int>(ownedForms_.size()); }
    // The frame behind a step, by key.
    void RegisterPage(TlxWizardStep* step, int key, QObject* control);
    void UnregisterPage(TlxWizardStep* step, int key);
    QObject* FindPage(int key) const;

    // The window while Execute runs.
    TlxWizardForm* Form() const;
    bool Aborted() const { return aborted_; }
    // 0 applied, 1 cancelled, 2 aborted.
    int ExecuteResult() const { return executeResult_; }

    TlxWizardGetValueEvent OnApply;
    TlxWizardNotifyEvent OnShow;
    TlxWizardNotifyEvent OnSetup;
    TlxWizardNotifyEvent OnAdditionalClick;
    TlxWizardGetValueEvent OnStepComplete;
    // What the input still lacks, in the user's words ("Выберите документ на сортамент"): an OnStepComplete handler
    // that answers false may say it here (the window clears it before each question and shows it beside the
    // disabled button).
    QString WaitingFor;
    TlxWizardNotifyEvent OnStepChange;
    TlxWizardGetValueEvent OnCanNext;
    TlxWizardGetValueEvent OnCanPrior;
    TlxWizardCloseQueryEvent OnCloseQuery;
    TlxWizardNotifyEvent OnGetCheckSum;
    TlxWizardNotifyEvent OnGetConstraints;
    TlxWizardGetValueEvent OnGetHelpContext;
    TlxWizardGetValueEvent OnGetStatusBar;
    TlxWizardNotifyEvent OnRegistryRead;
    TlxWizardNotifyEvent OnRegistryWrite;

    // The window logic bound to the wizard while a window shows it; the component refreshes it, lays it out and
    // closes it through this.
    IlxWizardWindow* Window() const { return window_; }
    void SetWindow(IlxWizardWindow* window) { window_ = window; }
    void LayoutShown();

private:
    TlxWizardMode mode_ = wmInform;
    std::array<QString, WizardModeCount> captions_;
    QPointer<QDialog> form_;
    IlxWizardWindow* window_ = nullptr;
    std::vector<QPointer<QObject>> ownedForms_;
    std::map<int, QPointer<QObject>> pages_;
    int updateLock_ = 0;
    bool aborted_ = false;
    int executeResult_ = 1;
};

}  // namespace materials
