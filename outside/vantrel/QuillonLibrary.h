#pragma once
// Loading the standard-parts component for the host's commands: only a library named by its whole path.

#include "quillon/component/Quillon.h"

#include <QLibrary>
#include <QTextStream>

namespace outside::vantrel {

enum class ComponentLoad { Loaded, NotAbsolute, NotLoaded };

// Loads the library into `component`; otherwise says why on `err`.
ComponentLoad LoadComponent(QLibrary& component, const QString& library, QTextStream& err);

// The component's message of its last failing call on this thread (its text freed).
QString LastComponentError(decltype(&QuillonErrorInfo) errorInfo, decltype(&QuillonFreeString) freeString);

}  // namespace outside::vantrel
