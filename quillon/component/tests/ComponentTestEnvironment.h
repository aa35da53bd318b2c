#pragma once

#include <QString>
#include <QStringList>

namespace quillon::testing {

// Every test runs with the per-user data and configuration folders, the all-users folder and the machine-wide
// settings file in a temporary folder, and with an application object for Qt's bus and socket classes.
QString ComponentTestRoot();
// The lines of the session log (empty when there is none).
QStringList SessionLogLines();
// Session log lines that contain the text.
QStringList SessionLogLinesWith(const QString& text);

}  // namespace quillon::testing
