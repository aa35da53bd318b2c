#pragma once
// The long-operation window: a small always-on-top window with an animation page (shown while many objects are
// saved) and a progress page (shown while a member of every object of a list is loaded). At most one exists.

#include "platform/objectmodel/Object.h"

#include <QString>

#include <memory>
#include <vector>

namespace materials {

class TfrmLongUpdates;

// What shows the window's state on the screen. The program installs its window (materials/services/widgets); a
// process without one shows nothing.
class TLongUpdatesView {
public:
    virtual ~TLongUpdatesView() = default;
    virtual void Show(const TfrmLongUpdates& state) = 0;
};
// Makes the view of a window when it is first shown; nullptr where there is no screen to show it on.
using TLongUpdatesViewFactory = std::unique_ptr<TLongUpdatesView> (*)();
void SetLongUpdatesView(TLongUpdatesViewFactory factory);

// The common animations callers pass; every caller passes aviFindFolder.
enum TCommonAVI : int { aviNone = 0, aviFindFolder = 1 };

// The window's state, what tests read; the widget only shows it.
class TfrmLongUpdates {
public:
    enum TPage { tsAnimate, tsProgressBar };

    TfrmLongUpdates();
    ~TfrmLongUpdates();

    QString Caption = QStringLiteral("Отказ от изменений");
    TPage Page = tsAnimate;
    TCommonAVI Animation = aviNone;
    bool Animating = false;
    QString ProgressText = QStringLiteral("Ждите...");
    int ProgressMax = 0;
    int ProgressPosition = 0;

    // The parameters of a running prefetch.
    QString MemberName;
    bool Forward = false;

    // Shows the state on the screen through the installed view; nothing without one.
    void Repaint();

private:
    std::unique_ptr<TLongUpdatesView> m_view;
};

// Shows the shared window on its animation page with Caption ("Сохранение изменений" when empty).
TfrmLongUpdates* ShowLongOperation(const QString& caption, TCommonAVI animation = aviFindFolder);
void HideLongOperation();
// The shared window while shown, else nullptr.
TfrmLongUpdates* CurrentLongOperation();

// Loads one member of every object of the list (the member's value is read as text and dropped) with visible
// progress, walking the list backwards unless Forward. An object without the member raises the runtime's error;
// the window is hidden on every way out.
void PrefetchMemberWithProgress(const std::vector<om::Object*>& list, const QString& memberName, bool forward);

}  // namespace materials
