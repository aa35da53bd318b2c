#pragma once
// The behaviour of the wizard window: which buttons a mode offers and what they read, the step navigation, the
// refresh that asks the host whether the input lets the user go on, the apply, the close query and help. It holds
// the window's state; the Qt window (TlxWizardForm) only shows it and forwards the user's actions.

#include "materials/forms/Wizard.h"

#include <QStringList>

#include <functional>

namespace om {
class Object;
}

namespace materials {

// The six buttons of the window, by index.
enum TlxWizardButtonIndex : int { wbAdditional = 0, wbBack = 1, wbNext = 2, wbOK = 3, wbCancel = 4, wbHelp = 5 };
constexpr int WizardButtonCount = 6;

// The window's texts, by index: "OK", "Закрыть", "Готово", "Далее >", "< Назад", "Отмена", "Справка",
// "Отказываетесь от внесенных изменений?".
QString WizardButtonText(int index);

struct TlxWizardButtonState {
    bool Visible = false;
    bool Enabled = true;
    bool Default = false;
    // The additional button stands at the left edge; the others from the right edge, in index order.
    bool AtLeft = false;
    QString Caption;
    QString Hint;
    // Only the additional button has a width of its own; 0 lets the window size the button.
    int Width = 0;
    int TabOrder = -1;
};

// What the logic needs of the window that shows it.
class IlxWizardView {
public:
    virtual ~IlxWizardView() = default;
    // Lend the step panels to the pages, and give them back.
    virtual void BuildPages(TlxCustomWizard& wizard) = 0;
    virtual void RestorePanels(TlxCustomWizard& wizard) = 0;
    // Show the logic's state.
    virtual void Sync() = 0;
    // The Next button takes the focus; a failure is ignored.
    virtual void FocusNextButton() = 0;
    // Close as a user would: the close query decides.
    virtual void RequestClose() = 0;
    // The width of a text on the button panel.
    virtual int TextWidth(const QString& text) const = 0;
};

class TlxWizardFormLogic : public IlxWizardWindow {
public:
    explicit TlxWizardFormLogic(IlxWizardView* view = nullptr) : view_(view) {}
    ~TlxWizardFormLogic() override;
    TlxWizardFormLogic(const TlxWizardFormLogic&) = delete;
    TlxWizardFormLogic& operator=(const TlxWizardFormLogic&) = delete;

    void SetView(IlxWizardView* view) { view_ = view; }

    // Binds (pages lent, buttons arranged, size and layout, OnSetup, the first checksum) or, with none, unbinds.
    virtual void SetWizard(TlxCustomWizard* wizard);
    TlxCustomWizard* Wizard() const { return wizard_; }
    bool Applied() const { return applied_; }

    void Layout();
    void Refresh(bool keepFocus);
    void UpdateButtons(bool keepFocus);
    void ArrangeButtons();
    bool AskCanNext();
    bool AskCanPrior();
    bool AskStepComplete();

    // The show handler (button captions, OnRegistryRead) and the start 100 ms later.
    void FormShow();
    void TimerOnShow();
    // Both, as the window runs them when it is shown.
    void ShowAndStart() {
        FormShow();
        TimerOnShow();
    }

    // The user's actions.
    void ActionNext();
    void ActionPrior();
    void ActionOK();
    void ActionCancel();
    void ActionHelp();
    void AdditionalClick();
    // A tab chosen.
    void PageChanged(int index);
    // Whether the window may close now; a refused close keeps the window and the input.
    bool CloseQuery();
    // The window closes, whatever the result.
    void FormClose();

    // IlxWizardWindow: what the component asks of its window.
    void RefreshWindow(bool keepFocus) override { Refresh(keepFocus); }
    void LayoutWindow() override { Layout(); }
    void CloseWindow() override;

    // The caption of the window's message boxes: the wizard's caption here.
    virtual QString GetMessageCaption() const;
    // The additional button's width: its caption ("Additional" when empty) measured, times 1.5.
    int GetAdditionalButtonWidth() const;

    // ---- the window's state ----
    const TlxWizardButtonState& Button(int index) const { return buttons_[size_t(index)]; }
    // The Next button finishes (tag 1) instead of moving on (tag 0).
    bool NextFinishes() const { return nextFinishes_; }
    QString WindowCaption() const { return windowCaption_; }
    QString TopCaption() const { return topCaption_; }
    QString StatusText() const { return statusText_; }
    // What the disabled Next, Finish or OK button waits for (the host's WaitingFor); empty while it is enabled.
    QString WaitText() const { return waitText_; }
    bool HeaderVisible() const { return headerVisible_; }
    bool StatusBarVisible() const { return statusBarVisible_; }
    bool TabsVisible() const { return tabsVisible_; }
    bool PagesEnabled() const { return pagesEnabled_; }
    // The pages without native look (insert mode and one-step wizards).
    bool FlatPages() const { return flatPages_; }
    int ActivePage() const { return activePage_; }
    int PageCount() const { return static_cast<int>(pageCaptions_.size()); }
    QString PageCaption(int page) const { return pageCaptions_.value(page); }
    bool PageTabVisible(int page) const { return page >= 0 && page < PageCount() && pageTabVisible_[size_t(page)]; }
    int IndicatorCount() const { return PageCount(); }
    int IndicatorStep() const { return activePage_; }
    bool IndicatorStepVisible(int step) const { return PageTabVisible(step); }
    // The close was asked for by the logic (applied, cancelled or aborted) and not yet answered by the view.
    bool CloseRequested() const { return closeRequested_; }
    // The window has closed (FormClose ran).
    bool Closed() const { return closed_; }

protected:
    void Changed();
    virtual void StatusBarChanged() {}
    void SetStatusText(const QString& text) { statusText_ = text; }

    IlxWizardView* view_;
    TlxCustomWizard* wizard_ = nullptr;

private:
    void SetActionCaption(int button, int textIndex);
    void PlaceButton(int button);

    bool applied_ = false;
    bool nextFinishes_ = false;
    std::array<TlxWizardButtonState, WizardButtonCount> buttons_;
    QString windowCaption_;
    QString topCaption_;
    QString statusText_;
    QString waitText_;
    bool headerVisible_ = false;
    bool statusBarVisible_ = true;
    bool tabsVisible_ = false;
    bool pagesEnabled_ = false;
    bool flatPages_ = true;
    int activePage_ = 0;
    QStringList pageCaptions_;
    std::vector<bool> pageTabVisible_;
    bool closeRequested_ = false;
    bool closed_ = false;
    int nextTab_ = 0;
};

// The standard wizard window's logic: message boxes carry the program's caption, and the status bar follows the
// edited object ("<displayName>: <displayValue>", updated whenever the value changes) unless the wizard supplies
// its own status text.
class TStdWizardFormLogic : public TlxWizardFormLogic {
public:
    explicit TStdWizardFormLogic(IlxWizardView* view = nullptr);
    ~TStdWizardFormLogic() override;

    void SetWizard(TlxCustomWizard* wizard) override;
    QString GetMessageCaption() const override;
    om::Object* GetWizardObject() const { return object_; }
    void SetStatusMember(const QString& name) { statusMember_ = name; }
    // Follows the expression anew and updates the status bar.
    void SetStatusExpression(const QString& expression);
    void UpdateStatusBar();
    // Whether a change of the followed value is waiting for the next turn of the event loop.
    bool StatusUpdatePending() const { return pending_; }

private:
    struct Follower;
    void Follow();
    void StatusBarChanged() override;

    om::Object* object_ = nullptr;
    QString statusMember_ = QStringLiteral("displayName");
    QString statusExpression_ = QStringLiteral("displayValue");
    std::unique_ptr<Follower> follower_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool pending_ = false;
};

}  // namespace materials
