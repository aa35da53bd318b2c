#pragma once
// The session bus starts the program for an automation client through an activation file that names the service
// and the command. "--regserver" installs the file for the user, "--unregserver" removes it.

#include <QString>

namespace materials {

// The bus name under which automation clients reach the program.
inline constexpr const char* kAutomationServiceName = "com.zorvan.Materials";

// The user's activation file: <user data folder>/dbus-1/services/com.zorvan.Materials.service.
QString ActivationFileName();
// The file's text: the service name and the program started with "--automation".
QString ActivationFileText(const QString& programPath);
// Writes the file (through a temporary file); raises EMaterialsError when it cannot be written or the program
// path is not absolute.
void RegisterAutomationServer(const QString& programPath);
// Removes the file; nothing when there is none. Raises EMaterialsError when it exists and cannot be removed.
void UnregisterAutomationServer();

}  // namespace materials
