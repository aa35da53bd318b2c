/*
 * Adds a text command to a tool bar, with its object name, hint and optional shortcut, and lets
 * Tab reach its button.
 */
#include "plugins/drivax/ToolCommand.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

namespace plugins::drivax {

QAction* AddToolCommand(QToolBar* bar, const char* objectName, const QString& text, const QString& hint,
                        const QKeySequence& shortcut) {
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setToolTip(shortcut.isEmpty() ? hint
                                          : hint + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + u')');
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    // QToolBar gives the buttons it makes no focus, so without this Tab would pass them by.
    if (QWidget* button = bar->widgetForAction(action)) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    return action;
}

}  // namespace plugins::drivax
