#pragma once
// The long-operation window on the screen: a small always-on-top window that shows the state of TfrmLongUpdates
// (materials/services/LongUpdates.h).

namespace materials {

// Makes the window the view of every long operation of the process (start-up does this once); a process without a
// widget application still shows none.
void InstallLongUpdatesWindow();

}  // namespace materials
