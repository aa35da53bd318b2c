#pragma once
// The wizard window: a header with the step caption and the step indicator (insert mode), the pages (the host's
// step panels, lent while the window is bound), the status bar and the button row. It shows the state of its
// logic (WizardFormLogic.h) and forwards the user's actions to it.

#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardFormLogic.h"

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace materials {

class TlxIndicator;

class TlxWizardForm : public TCustomManagedForm, protected IlxWizardView {
    Q_OBJECT
public:
    explicit TlxWizardForm(QWidget* parent = nullptr);
    ~TlxWizardForm() override;

    TlxWizardFormLogic& Logic() const { return *logic_; }
    void SetWizard(TlxCustomWizard* wizard);
    // What showing the window runs, for a window driven without being shown (tests): the show handler and the
    // start of the first step.
    void ShowAndStart() {
        started_ = true;
        logic_->ShowAndStart();
    }
    bool Applied() const { return logic_->Applied(); }

    // The window's parts (tests and pictures).
    QPushButton* Button(int index) const { return buttons_[size_t(index)]; }
    QGroupBox* Header() const { return gbTop_; }
    QLabel* TopCaption() const { return labTopCaption_; }
    TlxIndicator* Indicator() const { return indicator_; }
    QTabBar* Tabs() const { return tabs_; }
    QStackedWidget* Pages() const { return pages_; }
    QWidget* StatusBarPanel() const { return pnStatusBar_; }
    QLabel* StatusBarText() const { return statusText_; }
    QLabel* WaitingText() const { return waiting_; }

    void GetHelpParams(THelpParams& params) const override;

    // Escape and the close box run the close query.
    void reject() override;
    void done(int result) override;

protected:
    TlxWizardForm(std::unique_ptr<TlxWizardFormLogic> logic, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    void BuildPages(TlxCustomWizard& wizard) override;
    void RestorePanels(TlxCustomWizard& wizard) override;
    void Sync() override;
    void FocusNextButton() override;
    void RequestClose() override;
    int TextWidth(const QString& text) const override;

private:
    void FitSteps(const TlxCustomWizard& wizard);
    void FitTabs();
    void Create();

    std::unique_ptr<TlxWizardFormLogic> logic_;
    QGroupBox* gbTop_ = nullptr;
    QLabel* labTopCaption_ = nullptr;
    QWidget* pnIndicator_ = nullptr;
    TlxIndicator* indicator_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* pnStatusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* waiting_ = nullptr;
    QWidget* pnButtons_ = nullptr;
    std::array<QPushButton*, WizardButtonCount> buttons_{};
    bool closing_ = false;
    bool syncing_ = false;
    bool started_ = false;
};

// The window every catalog wizard runs in: its status bar follows the edited object, its message boxes carry the
// program's caption.
class TStdWizardForm : public TlxWizardForm {
    Q_OBJECT
public:
    explicit TStdWizardForm(QWidget* parent = nullptr);
    TStdWizardFormLogic& StdLogic() const { return static_cast<TStdWizardFormLogic&>(Logic()); }
};

// The class of the standard window, for TlxCustomWizard::Execute.
TlxWizardFormClass StdWizardFormClass();

}  // namespace materials
