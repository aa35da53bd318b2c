#pragma once

// Tool-bar commands of the V-belt windows that the keyboard reaches: each has a shortcut, named in its
// hint, and its button takes the focus with Tab (Space then runs it).

#include <QKeySequence>
#include <QString>

class QAction;
class QToolBar;

namespace plugins::drivax {

QAction* AddToolCommand(QToolBar* bar, const char* objectName, const QString& text, const QString& hint,
                        const QKeySequence& shortcut);

}  // namespace plugins::drivax
