#pragma once
// F1 in a window of the property values opens its help topic, as the window's "Справка" button does.

#include "materials/forms/ManagedForm.h"

#include <QAction>
#include <QWidget>

namespace materials {

inline void AddHelpKey(QWidget& window, int context) {
    SetHelpContextOf(&window, context);
    auto* help = new QAction(&window);
    help->setObjectName(QStringLiteral("ActionHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    window.addAction(help);
    QObject::connect(help, &QAction::triggered, &window, [context] { ShowHelpContext(context); });
}

}  // namespace materials
