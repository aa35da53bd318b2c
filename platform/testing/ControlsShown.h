#pragma once
// Whether a window at its size shows every control it shows at all: a control squeezed below the least size its
// contents need (a group of radio buttons as an empty strip, a button whose caption is cut, a list two pixels
// high), or cut by the panel it sits in, is named. The controls of tool bars, the contents of scrolled areas and
// item views' own children are not measured so; but the texts a user reads in them are: a tool bar that puts
// commands behind its "»" button, tabs behind scroll arrows, a grid's column header whose caption is cut, a
// read-only field that shows the end of its text instead of its start, a field too narrow for a few letters.
// Header only: the test programs that show windows link Qt's widgets, the test support does not.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace suite::testing {

// The controls a user reads or works: buttons, edits, combo boxes, spin boxes, group boxes, progress bars, labels
// with text, tab bars with tabs, and lists, trees, grids and text areas (scrolled areas). Scroll bars are their area's.
inline bool IsCheckedControl(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) return true;
        return false;
    }
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w);
}

inline bool ShowsItsOwnWay(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QToolBar*>(p) || qobject_cast<const QAbstractItemView*>(p)) return true;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p); area && w->parentWidget() != area)
            return true;
        // A tab bar's, combo box's, text field's and spin box's own parts (scroll and clear buttons, the field of
        // the spin box) are laid out by their control.
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QComboBox*>(p) || qobject_cast<const QLineEdit*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    }
    return false;
}

// The least size the control needs to be read whole: its own least size (minimumSizeHint, or the minimum size
// set on it). A combo box shows its current entry in the width it gets and all of its entries in its list, so
// its width needs only its arrow and a few letters; a text field shows its start and scrolls. A tab bar whose tabs
// all fit is as wide as its tabs, less than the least size it gives for when they scroll.
inline QSize LeastShownSize(const QWidget* w) {
    QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (qobject_cast<const QTabBar*>(w)) least.setWidth(std::min(least.width(), w->sizeHint().width()));
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w))
        least.setWidth(std::min(least.width(), w->fontMetrics().averageCharWidth() * 4 + 24));
    return least;
}

// The texts of the window that are not shown whole, as "objectName (class): why" (see the top of this file).
inline QStringList TextsNotShown(const QWidget& window) {
    QStringList faults;
    const auto nameOf = [](const QWidget* w) {
        return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&window) || w->width() <= 0) continue;
        // A tool bar's commands behind its extension button.
        if (const auto* bar = qobject_cast<const QToolBar*>(w)) {
            for (const QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly)) {
                if (!more->isVisibleTo(&window)) continue;
                QStringList hidden;
                for (QAction* action : bar->actions()) {
                    const QWidget* shown = bar->widgetForAction(action);
                    if (action->isVisible() && !action->isSeparator() && (!shown || !shown->isVisibleTo(&window)))
                        hidden << (action->text().isEmpty() ? action->objectName() : action->text());
                }
                faults << nameOf(w) + QStringLiteral(": commands behind its \u00bb button (%1; %2 of %3 px)")
                                          .arg(hidden.join(QStringLiteral(", ")))
                                          .arg(bar->width())
                                          .arg(bar->sizeHint().width());
            }
            continue;
        }
        // Tabs behind scroll arrows (a tab bar of a tab widget or on its own).
        if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            bool any = false;
            for (int i = 0; i < tabs->count(); ++i) any = any || tabs->isTabVisible(i);
            const bool horizontal = tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth ||
                                    tabs->shape() == QTabBar::TriangularNorth || tabs->shape() == QTabBar::TriangularSouth;
            if (any && horizontal && tabs->sizeHint().width() > tabs->width())
                faults << nameOf(w) + QStringLiteral(": tabs behind scroll arrows (%1 of %2 px)")
                                          .arg(tabs->width())
                                          .arg(tabs->sizeHint().width());
            continue;
        }
        // A grid's column captions, each in the section it has (the sections a user scrolls to included).
        if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) <= 0) continue;
                const QString caption = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (caption.isEmpty() || caption.contains(u'\n')) continue;
                if (header->sectionSize(i) < header->sectionSizeHint(i))
                    faults << nameOf(w) + QStringLiteral(": caption \"%1\" cut (%2 of %3 px)")
                                              .arg(caption)
                                              .arg(header->sectionSize(i))
                                              .arg(header->sectionSizeHint(i));
            }
            continue;
        }
        const auto* edit = qobject_cast<const QLineEdit*>(w);
        if (!edit) continue;
        // A field of a tool bar (a search box) is measured too; one inside a grid, a list or another control is not.
        bool inner = false;
        for (const QWidget* p = w->parentWidget(); p && p != &window && !inner; p = p->parentWidget())
            inner = qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
                    qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QLineEdit*>(p) ||
                    (qobject_cast<const QAbstractScrollArea*>(p) && w->parentWidget() != p);
        if (inner) continue;
        const QFontMetrics metrics = edit->fontMetrics();
        // A field a few letters wide; one that shows a short text of its own is as wide as that text.
        const int letters = metrics.averageCharWidth() * 6 + 16;
        if (edit->width() < letters)
            faults << nameOf(w) + QStringLiteral(": %1 px wide, less than a few letters (%2 px)").arg(edit->width()).arg(letters);
        // A read-only field longer than it is shows the start of its text, not its end.
        const int textWidth = metrics.horizontalAdvance(edit->text());
        if (edit->isReadOnly() && textWidth > edit->contentsRect().width() - 8 && edit->cursorPosition() != 0)
            faults << nameOf(w) + QStringLiteral(": shows the end of \"%1\", not its start").arg(edit->text());
    }
    return faults;
}

// The controls not shown whole, as "objectName (class): why", and the texts not shown whole (TextsNotShown).
inline QStringList ControlsNotShown(const QWidget& window) {
    QStringList faults = TextsNotShown(window);
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&window) || !IsCheckedControl(w) || ShowsItsOwnWay(w, &window)) continue;
        const QString name = QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
        const QSize least = LeastShownSize(w);
        if (w->height() < least.height() || w->width() < least.width() || w->width() <= 0 || w->height() <= 0)
            faults << QStringLiteral("%1: %2x%3 where it needs %4x%5")
                          .arg(name)
                          .arg(w->width())
                          .arg(w->height())
                          .arg(least.width())
                          .arg(least.height());
        // Each panel it sits in shows it whole.
        for (const QWidget* inner = w; inner != &window && inner->parentWidget(); inner = inner->parentWidget()) {
            const QWidget* outer = inner->parentWidget();
            if (!outer->rect().contains(inner->geometry())) {
                faults << QStringLiteral("%1: cut by %2").arg(name, outer->objectName());
                break;
            }
        }
    }
    return faults;
}

}  // namespace suite::testing
