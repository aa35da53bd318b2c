#pragma once

#include <Qt>

namespace materials {

// The program-wide mouse cursor over all its windows (the override cursor). Qt::ArrowCursor is the default
// cursor: setting it removes the override. Without a GUI application only the value is kept.
Qt::CursorShape ScreenCursor();
void SetScreenCursor(Qt::CursorShape cursor);

}  // namespace materials
