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
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextLayout>
#include <QTreeView>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <functional>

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

// The cell texts of a list, tree or grid that are not shown whole, as "objectName (class): why": a view that
// scrolls sideways, and each text of a row in view that does not fit its cell (on the lines the cell has when the
// view wraps its texts, on one line else), as the item delegate lays it out: its margins, its picture and the
// tree's indentation taken off the cell.
inline QStringList CellTextsNotShown(const QAbstractItemView& view) {
    QStringList faults;
    const QString name = QStringLiteral("%1 (%2)").arg(view.objectName(), QLatin1String(view.metaObject()->className()));
    const QAbstractItemModel* model = view.model();
    if (!model || !view.isVisible()) return faults;
    if (view.horizontalScrollBar()->isVisible())
        faults << name + QStringLiteral(": scrolls sideways (%1 px more)").arg(view.horizontalScrollBar()->maximum());
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const auto* table = qobject_cast<const QTableView*>(&view);
    const bool wraps = (tree && tree->wordWrap()) || (table && table->wordWrap());
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect shown = view.viewport()->rect();
    // Whether the text fits the width and height, laid out as the delegate does.
    const auto fits = [wraps](const QString& text, const QFont& font, int width, int height) {
        if (width <= 0) return false;
        QTextOption option;
        option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
        QString line = text;
        line.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal needed = 0, widest = 0;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(wraps ? width : INT_MAX / 256);
            needed += row.height();
            widest = std::max(widest, row.naturalTextWidth());
        }
        layout.endLayout();
        return widest <= width + 0.5 && needed <= height + 0.5;
    };
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            if (tree && tree->isRowHidden(row, parent)) continue;
            if (table && table->isRowHidden(row)) continue;
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if ((tree && tree->isColumnHidden(column)) || (table && table->isColumnHidden(column))) continue;
                const QModelIndex index = model->index(row, column, parent);
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect cell = view.visualRect(index);
                if (text.isEmpty() || !cell.intersects(shown)) continue;
                int width = cell.width() - 2 * margin;
                if (!index.data(Qt::DecorationRole).isNull()) width -= view.iconSize().isValid() ? view.iconSize().width() + 2 * margin
                                                                                                 : 16 + 2 * margin;
                const QVariant fontData = index.data(Qt::FontRole);
                const QFont font = fontData.isValid() ? qvariant_cast<QFont>(fontData) : view.font();
                if (!fits(text, font, width, cell.height()))
                    faults << name + QStringLiteral(": \"%1\" cut (row %2, column %3: %4x%5 px)")
                                         .arg(text)
                                         .arg(row)
                                         .arg(column)
                                         .arg(cell.width())
                                         .arg(cell.height());
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && tree->isExpanded(first)) walk(first);
        }
    };
    walk(QModelIndex());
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
