#pragma once
// An action acts only once a handler is bound to it. BindAction (triggered) and BindToggle (toggled) connect the
// handler and mark the action; the main window never enables an action that carries no mark, so a command whose
// window is not part of the program yet stays disabled instead of doing nothing.

#include <QAction>

#include <utility>

namespace materials {

inline constexpr char kActionHandledProperty[] = "materialsHandled";
// The index of an action's picture in the common image list (GiveActionsTheirPictures).
inline constexpr char kActionImageProperty[] = "imageIndex";

inline void MarkActionHandled(QAction* action) {
    if (action) action->setProperty(kActionHandledProperty, true);
}

inline bool HasActionHandler(const QAction* action) {
    return action && action->property(kActionHandledProperty).toBool();
}

template <class Handler>
QMetaObject::Connection BindAction(QAction* action, const QObject* context, Handler&& handler) {
    MarkActionHandled(action);
    return QObject::connect(action, &QAction::triggered, context, std::forward<Handler>(handler));
}

template <class Handler>
QMetaObject::Connection BindToggle(QAction* action, const QObject* context, Handler&& handler) {
    MarkActionHandled(action);
    return QObject::connect(action, &QAction::toggled, context, std::forward<Handler>(handler));
}

}  // namespace materials
