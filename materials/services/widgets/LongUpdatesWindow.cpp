/*
 * Builds a small two-page Qt window and registers its factory as the source of the long-operation
 * view. Each Show call copies the whole state it is given into the widgets, so the window keeps no
 * progress of its own between calls.
 */
#include "materials/services/widgets/LongUpdatesWindow.h"

#include "materials/services/LongUpdates.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace materials {

namespace {

// The window itself: a page of a running (indeterminate) bar in place of the animation, and a page with the
// label and the progress bar.
class LongUpdatesWindow : public QWidget, public TLongUpdatesView {
public:
    LongUpdatesWindow() {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowMinMaxButtonsHint);
        resize(294, 59);
        // The minimum wins over the size set above: a height of 59 becomes 62, while the width
        // stays 294.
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

    void Show(const TfrmLongUpdates& state) override {
        setWindowTitle(state.Caption);
        m_pages->setCurrentIndex(state.Page == TfrmLongUpdates::tsAnimate ? 0 : 1);
        // A range of 0 to 0 makes Qt draw a busy bar; 0 to 1 stops the movement.
        m_animation->setRange(0, state.Animating ? 0 : 1);
        m_label->setText(state.ProgressText);
        // The range goes first because setValue ignores a value outside the current one. A
        // negative maximum becomes 0, which shows as a busy bar.
        m_progress->setRange(0, std::max(0, state.ProgressMax));
        m_progress->setValue(state.ProgressPosition);
        // Centred only while hidden, so later updates leave a window the user has moved where it
        // is.
        if (!isVisible()) {
            if (const QWidget* screenOwner = QApplication::activeWindow())
                move(screenOwner->geometry().center() - rect().center());
            show();
        }
        // Paints at once instead of waiting for the event loop, which a long operation may not
        // reach.
        repaint();
    }

private:
    QStackedWidget* m_pages;
    QProgressBar* m_animation;
    QLabel* m_label;
    QProgressBar* m_progress;
};

std::unique_ptr<TLongUpdatesView> MakeLongUpdatesWindow() {
    // Qt cannot create a widget without a QApplication, so a console process gets null here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<LongUpdatesWindow>();
}

}  // namespace

void InstallLongUpdatesWindow() { SetLongUpdatesView(&MakeLongUpdatesWindow); }

}  // namespace materials
