/*
 * Keeps one cursor shape for the process and mirrors it as at most one entry on Qt's override
 * cursor stack.
 */
#include "materials/foundation/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace materials {

namespace {

struct TScreenCursorState {
    Qt::CursorShape Shape = Qt::ArrowCursor;
    bool OverrideSet = false;  // whether this unit put an override cursor on the application
};

TScreenCursorState& ScreenCursorState() {
    static TScreenCursorState state;
    return state;
}

}  // namespace

Qt::CursorShape ScreenCursor() { return ScreenCursorState().Shape; }

void SetScreenCursor(Qt::CursorShape cursor) {
    auto& state = ScreenCursorState();
    state.Shape = cursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (cursor == Qt::ArrowCursor) {
        if (state.OverrideSet) QGuiApplication::restoreOverrideCursor();
        state.OverrideSet = false;
    } else if (state.OverrideSet) {
        // Replaces the entry already pushed instead of stacking another, so one restore is enough
        // later: wait, cross, arrow runs as set, change, restore.
        QGuiApplication::changeOverrideCursor(QCursor(cursor));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(cursor));
        // Remembers the push, so setting the arrow never pops an override made elsewhere.
        state.OverrideSet = true;
    }
}

}  // namespace materials
