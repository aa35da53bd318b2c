#pragma once
// Whether a window at its size shows every control it shows at all: a control squeezed below the least size its
// contents need (a group of radio buttons as an empty strip), or cut by the panel it sits in, is named. Tool bars
// (which move what does not fit into their extension menu), the contents of scrolled areas and item views' own
// children are left out: they show what does not fit in their own way.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QToolBar>
#include <QWidget>

namespace materials::formstest {

inline bool IsCheckedControl(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

inline bool ShowsItsOwnWay(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QToolBar*>(p) || qobject_cast<const QAbstractItemView*>(p)) return true;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p); area && w->parentWidget() != area)
            return true;
    }
    return false;
}

// The controls not shown whole, as "objectName (class): why".
inline QStringList ControlsNotShown(const QWidget& window) {
    QStringList faults;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&window) || !IsCheckedControl(w) || ShowsItsOwnWay(w, &window)) continue;
        const QString name = QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (w->height() < least.height() || w->width() <= 0)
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

}  // namespace materials::formstest
