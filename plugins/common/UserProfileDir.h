#pragma once

#include <QString>

namespace plugins {

// Value of an environment variable; empty when it is not set.
QString GetEnvText(const QString& name);
bool FolderExists(const QString& path);

// The per-user data folder of a plug-in family, "<data home>/Zorvan/Vantrel-3D/<family>", created
// when missing, followed by "/" and `fileName`. The data home is $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share. Empty when the folder cannot be had; callers then use bare names.
QString GetUserProfileDir(const QString& fileName, const QString& family = QStringLiteral("HELVO"));

}  // namespace plugins
