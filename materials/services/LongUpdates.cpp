/*
 * Keeps one progress window for the process and drives a prefetch of objects through it. Callers
 * change the window's public state and then call Repaint, which hands that state to the installed
 * view and lets pending events run. The prefetch takes over the same window, so it replaces an
 * operation already shown.
 */
#include "materials/services/LongUpdates.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/ScreenCursor.h"

#include <QCoreApplication>

namespace materials {

namespace {

std::unique_ptr<TfrmLongUpdates> g_longOperation;

TLongUpdatesViewFactory g_viewFactory = nullptr;

}  // namespace

TfrmLongUpdates::TfrmLongUpdates() = default;
TfrmLongUpdates::~TfrmLongUpdates() = default;

void SetLongUpdatesView(TLongUpdatesViewFactory factory) { g_viewFactory = factory; }

void TfrmLongUpdates::Repaint() {
    // The view is made on the first repaint that finds a factory; if the factory gives none, the
    // next repaint asks again.
    if (!m_view && g_viewFactory) m_view = g_viewFactory();
    if (!m_view) return;
    m_view->Show(*this);
    QCoreApplication::processEvents();
}

TfrmLongUpdates* ShowLongOperation(const QString& caption, TCommonAVI animation) {
    // Assigning destroys a window still held, so a pointer from an earlier call must not be used
    // afterwards.
    g_longOperation = std::make_unique<TfrmLongUpdates>();
    TfrmLongUpdates* window = g_longOperation.get();
    window->Page = TfrmLongUpdates::tsAnimate;
    window->Animation = animation;
    window->Caption = caption.isEmpty() ? Tr(QStringLiteral("Сохранение изменений"), QStringLiteral("LongUpdates"))
                                        : caption;
    window->Animating = true;
    window->Repaint();
    return window;
}

void HideLongOperation() { g_longOperation.reset(); }

TfrmLongUpdates* CurrentLongOperation() { return g_longOperation.get(); }

void PrefetchMemberWithProgress(const std::vector<om::Object*>& list, const QString& memberName, bool forward) {
    const QString caption = Tr(QStringLiteral("Получение данных..."), QStringLiteral("LongUpdates"));
    TfrmLongUpdates* window = ShowLongOperation(caption, aviFindFolder);
    window->Page = TfrmLongUpdates::tsProgressBar;
    window->Animating = false;
    window->MemberName = memberName;
    window->Forward = forward;
    const Qt::CursorShape savedCursor = ScreenCursor();
    SetScreenCursor(Qt::BusyCursor);
    const int count = int(list.size());
    // Positions start at 0: three objects give a maximum of 2, and an empty list gives -1 and
    // skips the loop.
    window->ProgressMax = count - 1;
    window->Repaint();
    try {
        for (int i = 0; i < count; ++i) {
            // Backwards over three objects, i = 0, 1, 2 reads indexes 2, 1, 0 while the shown
            // position still rises.
            om::Object* object = list[size_t(forward ? i : count - 1 - i)];
            (void)object->get(memberName).toString();
            window->ProgressPosition = i;
            window->Repaint();
        }
    } catch (...) {
        SetScreenCursor(savedCursor);
        HideLongOperation();
        throw;
    }
    SetScreenCursor(savedCursor);
    HideLongOperation();
}

}  // namespace materials
