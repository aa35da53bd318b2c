/*
 * Lays out one push button per page above and below a tab widget, so that the active page opens
 * between them. A click, ShowPage and Refresh all end in ButtonClicked, which splits the page
 * numbers into two groups, switches the page and calls Arrange. Arrange also runs when the parent
 * widget is resized. Position in buttons_ is the page number, and guarded pointers keep that
 * numbering when a button is deleted elsewhere.
 */
#include "materials/controls/PageControlOutLook.h"

#include <QEvent>
#include <QTabBar>

namespace materials {

namespace {
constexpr int kPageButtonHeight = 22;
}

// With 5 pages and page 2 active, Top is 0, 1, 2 and Bottom is 3, 4. An active page of -1 puts
// them all in Bottom.
TlxPageBarLayout PageBarLayout(int pageCount, int activePage) {
    TlxPageBarLayout layout;
    for (int i = 0; i < pageCount; ++i) (i <= activePage ? layout.Top : layout.Bottom).push_back(i);
    return layout;
}

TlxPageControlOutLook::TlxPageControlOutLook(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

void TlxPageControlOutLook::SetPageControl(QTabWidget* pageControl) {
    pageControl_ = pageControl;
    if (!pageControl_ || !buttons_.isEmpty()) return;
    // The buttons become children of the page control's parent, because Arrange places them in
    // that widget's coordinates.
    QWidget* host = pageControl_->parentWidget();
    for (int i = 0; i < pageControl_->count(); ++i) {
        auto* button = new QPushButton(pageControl_->tabText(i), host);
        button->setObjectName(QStringLiteral("%1_Button%2").arg(objectName()).arg(i));
        button->setVisible(pageControl_->isTabVisible(i));
        if (!pageControl_->tabIcon(i).isNull()) button->setIcon(pageControl_->tabIcon(i));
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonClicked(i); });
        buttons_.append(button);
    }
    pageControl_->tabBar()->hide();
    if (host) host->installEventFilter(this);
    connect(pageControl_, &QObject::destroyed, this, [this] { pageControl_ = nullptr; });
    // Comes after the loop, since ButtonClicked takes the page count from buttons_.
    ButtonClicked(0);
}

QList<QPushButton*> TlxPageControlOutLook::Buttons() const {
    QList<QPushButton*> list;
    for (const auto& b : buttons_) list.append(b);
    return list;
}

void TlxPageControlOutLook::Refresh() {
    if (!pageControl_) return;
    // Both bounds are needed: pages may have been added or removed since the buttons were made.
    for (int i = 0; i < buttons_.size() && i < pageControl_->count(); ++i) {
        QPushButton* button = buttons_[i];
        if (!button) continue;
        button->setVisible(pageControl_->isTabVisible(i));
        button->setText(pageControl_->tabText(i));
        if (!pageControl_->tabIcon(i).isNull()) button->setIcon(pageControl_->tabIcon(i));
    }
    if (pageControl_->currentIndex() >= 0) ButtonClicked(pageControl_->currentIndex());
}

void TlxPageControlOutLook::ShowPage(int pageIndex) {
    if (pageIndex >= 0 && pageIndex < buttons_.size()) ButtonClicked(pageIndex);
}

void TlxPageControlOutLook::ButtonClicked(int pageIndex) {
    layout_ = PageBarLayout(static_cast<int>(buttons_.size()), pageIndex);
    if (pageControl_) pageControl_->setCurrentIndex(pageIndex);
    Arrange();
}

QList<QPushButton*> TlxPageControlOutLook::StackedButtons() const {
    QList<QPushButton*> list;
    // isHidden tells whether a button was hidden itself, so the answer also holds before the
    // window is shown.
    for (const std::vector<int>* group : {&layout_.Top, &layout_.Bottom})
        for (int i : *group)
            if (buttons_[i] && !buttons_[i]->isHidden()) list.append(buttons_[i]);
    return list;
}

void TlxPageControlOutLook::Arrange() {
    if (!pageControl_ || !pageControl_->parentWidget()) return;
    const QSize area = pageControl_->parentWidget()->size();
    int top = 0;
    for (int i : layout_.Top) {
        QPushButton* b = buttons_[i];
        if (!b || b->isHidden()) continue;
        b->setGeometry(0, top, area.width(), kPageButtonHeight);
        top += kPageButtonHeight;
    }
    int bottom = area.height();
    // Walks backwards so the last page sits on the lower edge. In a height of 300 with Top 0, 1, 2
    // and Bottom 3, 4, button 4 is at 278, button 3 at 256, and the page gets 66 to 256.
    for (auto it = layout_.Bottom.rbegin(); it != layout_.Bottom.rend(); ++it) {
        QPushButton* b = buttons_[*it];
        if (!b || b->isHidden()) continue;
        bottom -= kPageButtonHeight;
        b->setGeometry(0, bottom, area.width(), kPageButtonHeight);
    }
    // In a parent too low for the buttons the page shrinks to height 0 rather than a negative one.
    pageControl_->setGeometry(0, top, area.width(), std::max(0, bottom - top));
}

bool TlxPageControlOutLook::eventFilter(QObject* watched, QEvent* event) {
    if (pageControl_ && watched == pageControl_->parentWidget() && event->type() == QEvent::Resize) Arrange();
    return QObject::eventFilter(watched, event);
}

}  // namespace materials
