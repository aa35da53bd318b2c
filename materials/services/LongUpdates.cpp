#include "materials/services/LongUpdates.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/ScreenCursor.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace materials {

namespace {

std::unique_ptr<TfrmLongUpdates> g_longOperation;

// The window itself: a page of a running (indeterminate) bar in place of the animation, and a page with the
// label and the progress bar.
class LongUpdatesView : public QWidget {
public:
    LongUpdatesView() {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowMinMaxButtonsHint);
        resize(294, 59);
        setMinimumSize(289, 62);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(3, 3, 3, 3);
        m_pages = new QStackedWidget(this);
        layout->addWidget(m_pages);
        m_animation = new QProgressBar;
        m_animation->setTextVisible(false);
        m_pages->addWidget(m_animation);
        auto* progressPage = new QWidget;
        auto* progressLayout = new QVBoxLayout(progressPage);
        progressLayout->setContentsMargins(3, 3, 3, 3);
        m_label = new QLabel;
        m_label->setAlignment(Qt::AlignCenter);
        m_progress = new QProgressBar;
        progressLayout->addWidget(m_label);
        progressLayout->addWidget(m_progress);
        m_pages->addWidget(progressPage);
    }

    void Show(const TfrmLongUpdates& state) {
        setWindowTitle(state.Caption);
        m_pages->setCurrentIndex(state.Page == TfrmLongUpdates::tsAnimate ? 0 : 1);
        m_animation->setRange(0, state.Animating ? 0 : 1);
        m_label->setText(state.ProgressText);
        m_progress->setRange(0, std::max(0, state.ProgressMax));
        m_progress->setValue(state.ProgressPosition);
        if (!isVisible()) {
            if (const QWidget* screenOwner = QApplication::activeWindow())
                move(screenOwner->geometry().center() - rect().center());
            show();
        }
        repaint();
    }

private:
    QStackedWidget* m_pages;
    QProgressBar* m_animation;
    QLabel* m_label;
    QProgressBar* m_progress;
};

bool HasWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

TfrmLongUpdates::TfrmLongUpdates() = default;
TfrmLongUpdates::~TfrmLongUpdates() = default;

void TfrmLongUpdates::Repaint() {
    if (!HasWindows()) return;
    if (!m_view) m_view = std::make_unique<LongUpdatesView>();
    static_cast<LongUpdatesView*>(m_view.get())->Show(*this);
    QCoreApplication::processEvents();
}

TfrmLongUpdates* ShowLongOperation(const QString& caption, TCommonAVI animation) {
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
    window->ProgressMax = count - 1;
    window->Repaint();
    try {
        for (int i = 0; i < count; ++i) {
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
