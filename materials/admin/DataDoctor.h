#pragma once
// The data doctor "Проверка данных": the catalog's repair and check tool. The window lists its actions as check
// boxes; the user ticks some and starts them; each runs to its end, is then shown as done and cannot run again in
// this window. Long actions report progress through the shared indicator and can be stopped ("Стоп", then Yes to
// "Остановить проверку?"). The model's changes are saved after each action.
//
//   if (ShowDataDoctor(objectSpace)) mainWindow.Refresh(false);   // some action was done
//
// Actions: applicability, categories, integrity (with its report, DataDoctorIntegrity.h), sortament-instance names,
// and the hidden external classifier and accounting system.

#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace om {
class Object;
}

namespace materials {

namespace extid {
// The opener of "Проверка данных".
inline constexpr QStringView DataDoctor = u"datadoctor";
}  // namespace extid

class TExtensionSet;

class TDataDoctorActions;
class TObjectSpace;

// The section the window's texts and the actions' captions are translated in.
inline constexpr const char* kDataDoctorSection = "frmToolsDataDoctor";

// The live object of a database id: the one memory holds, else read from the database; none when it is deleted or
// unknown. The actions read the ids they will visit first, together (TCatalogPersistence::ObjectsByIds).
om::Object* LiveObjectById(TObjectSpace& space, qint64 id);

// One action of the window.
class TDataDoctorAction {
public:
    explicit TDataDoctorAction(TDataDoctorActions& owner);
    virtual ~TDataDoctorAction();
    TDataDoctorAction(const TDataDoctorAction&) = delete;
    TDataDoctorAction& operator=(const TDataDoctorAction&) = delete;

    // The caption as written (translated by Caption).
    virtual QString GetCaption() const = 0;
    // Called on every action of the list after each start.
    virtual void AfterRun() {}
    // True on success.
    virtual bool Execute() = 0;

    TDataDoctorActions& Owner() const { return owner_; }
    TObjectSpace& Space() const;
    QString Caption() const;

    bool Ticked() const { return ticked_; }
    // A done action keeps its tick.
    void SetTicked(bool ticked);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Done() const { return done_; }
    void SetDone(bool done);
    bool Stoppable() const { return stoppable_; }
    bool Highlighted() const { return highlighted_; }
    void SetHighlight(bool on);

protected:
    bool stoppable_ = false;

private:
    TDataDoctorActions& owner_;
    bool ticked_ = false;
    bool visible_ = true;
    bool done_ = false;
    bool highlighted_ = false;
};

// The list of actions, in the window's order.
class TDataDoctorActions {
public:
    explicit TDataDoctorActions(TObjectSpace& space);
    ~TDataDoctorActions();

    TObjectSpace& Space() const { return space_; }

    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto action = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = action.get();
        Append(std::move(action));
        return raw;
    }
    int Count() const { return int(actions_.size()); }
    TDataDoctorAction* At(int index) const { return actions_[size_t(index)].get(); }

    // Some action is visible, ticked and not done.
    bool CanStart() const;
    int DoneCount() const;
    int VisibleCount() const;
    // Layout of the check boxes: the k-th visible one at left 2, top 25 k, width = panel width - 4; the list is
    // 25 pixels a visible action high.
    static constexpr int kRowHeight = 25;
    int Height() const { return kRowHeight * VisibleCount(); }
    // The row of a visible action among the visible ones; -1 for a hidden one.
    int VisibleRow(const TDataDoctorAction* action) const;

    // Runs every visible, ticked action that is not done, in order; each is saved after it and the run ends after
    // one that failed. The result of the last action run, true when none ran.
    bool Run();

    // Told when an action is about to run (the action) and after a change of a check box or a run (none).
    std::function<void(TDataDoctorAction* action)> OnNotify;
    // Told when an action's state changed (tick, done, highlight, visibility).
    std::function<void(TDataDoctorAction* action)> OnActionChanged;
    // Saves the model's changes after an action (the long-operation window and the object space's save).
    std::function<void()> SaveChanges;

    void Notify(TDataDoctorAction* action) const;
    void ActionChanged(TDataDoctorAction* action) const;

private:
    void Append(std::unique_ptr<TDataDoctorAction> action);

    TObjectSpace& space_;
    std::vector<std::unique_ptr<TDataDoctorAction>> actions_;
};

// The window's behaviour.
class TDataDoctorLogic : public QObject {
    Q_OBJECT
public:
    // The six actions of the window, the last two hidden; without them the list starts empty (tests add theirs).
    explicit TDataDoctorLogic(TObjectSpace& space, bool withActions = true, QObject* parent = nullptr);
    ~TDataDoctorLogic() override;

    TDataDoctorActions& Actions() { return actions_; }
    static constexpr int kHelpContext = 841;

    QString Caption() const;
    QString StatusText() const { return status_; }
    int BarMinimum() const { return barMin_; }
    int BarMaximum() const { return barMax_; }
    int BarPosition() const { return barPos_; }
    bool StartEnabled() const { return startEnabled_; }
    bool StopEnabled() const { return stopEnabled_; }
    bool CloseEnabled() const { return closeEnabled_; }
    bool Running() const { return running_; }

    // "Пуск": runs the ticked actions; a success box when the run succeeded.
    void Start();
    // "Стоп": the next progress report asks whether to stop.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }
    // The check box of an action was clicked.
    void SetTicked(TDataDoctorAction* action, bool ticked);
    // Whether some action was done (the window's result).
    bool Result() const { return actions_.DoneCount() > 0; }

    // The progress handler the shared indicator is bound to while the actions run.
    bool Progress(TProgressCode code, int value, const QString& text);
    // Lets the application process its messages at each progress report (the window's default); tests replace it.
    std::function<void()> ProcessEvents;

signals:
    void Changed();
    void ActionChanged(TDataDoctorAction* action);

private:
    void Notified(TDataDoctorAction* action);

    TDataDoctorActions actions_;
    QString status_;
    int barMin_ = 0;
    int barMax_ = 100;
    int barPos_ = 0;
    bool startEnabled_ = false;
    bool stopEnabled_ = false;
    bool closeEnabled_ = true;
    bool running_ = false;
    bool stopRequested_ = false;
};

// The window: a thin view of the logic.
class TfrmToolsDataDoctor : public TObjectSpaceForm {
    Q_OBJECT
public:
    explicit TfrmToolsDataDoctor(TDataDoctorLogic& logic, QWidget* parent = nullptr);

    TDataDoctorLogic& Logic() { return logic_; }
    QWidget* ActionsPanel() const { return pnActions_; }
    QCheckBox* CheckBoxOf(const TDataDoctorAction* action) const;
    QLabel* ProgressCaption() const { return pnProgressCaption_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QPushButton* StartButton() const { return btnStart_; }
    QPushButton* StopButton() const { return btnStop_; }
    QPushButton* CloseButton() const { return btnClose_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void LayoutActions();
    void Sync();
    void SyncAction(TDataDoctorAction* action);

    TDataDoctorLogic& logic_;
    QGroupBox* gbActions_ = nullptr;
    QWidget* pnActions_ = nullptr;
    std::vector<QCheckBox*> boxes_;
    QLabel* pnProgressCaption_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    bool laidOut_ = false;
};

// Shows the window modally over the object space; true when some action was done.
bool ShowDataDoctor(TObjectSpace& space);
// The main window's "Проверка данных" of the edit mode ("datadoctor"; the catalog refreshes after an action).
void InstallDataDoctor(TExtensionSet& into);

// ---- the repair actions ----

// "Проверка применяемости": the applicability marks and composite marks of the whole catalog computed anew.
class TDataDoctorActionAbility : public TDataDoctorAction {
public:
    using TDataDoctorAction::TDataDoctorAction;
    QString GetCaption() const override;
    bool Execute() override;
};

// "Проверка категорий": the reference holders of access categories built anew from the direct holders.
class TDataDoctorActionCategories : public TDataDoctorAction {
public:
    using TDataDoctorAction::TDataDoctorAction;
    QString GetCaption() const override;
    bool Execute() override;
};

// "Синхронизация обозначений экземпляров сортаментов": every instance named by its plain designation; stoppable.
class TDataDoctorActionSortamentExNames : public TDataDoctorAction {
public:
    explicit TDataDoctorActionSortamentExNames(TDataDoctorActions& owner);
    QString GetCaption() const override;
    bool Execute() override;
    // Every 2000th instance asks the main window to show the names so far (quick), and the end once more (full).
    // The default repaints the main window; a full reload waits for the window's close (the main window then
    // refreshes), since reloading would take the objects away from under the running action.
    std::function<void(bool quick)> RefreshMain;
    int Collected() const { return collected_; }

private:
    int collected_ = 0;
};

// "Внешний классификатор. Проверка и синхронизация" (hidden): nothing to do.
class TDataDoctorActionLegacyData : public TDataDoctorAction {
public:
    using TDataDoctorAction::TDataDoctorAction;
    QString GetCaption() const override;
    bool Execute() override { return true; }
};

// "Интеграция с 1С. Синхронизация" (hidden): no objects to work on.
class TDataDoctorAction1C : public TDataDoctorAction {
public:
    using TDataDoctorAction::TDataDoctorAction;
    QString GetCaption() const override;
    bool Execute() override { return true; }
};

}  // namespace materials
