/*
 * Loads the component library for the host's commands and fetches the text of its last error.
 */
#include "outside/vantrel/QuillonLibrary.h"

#include <QFileInfo>

namespace outside::vantrel {

ComponentLoad LoadComponent(QLibrary& component, const QString& library, QTextStream& err) {
    // QLibrary would look for a bare name in the system's library folders, so such a name is
    // refused before anything is loaded.
    if (!QFileInfo(library).isAbsolute()) {
        err << "the component must be named by an absolute path: " << library << Qt::endl;
        return ComponentLoad::NotAbsolute;
    }
    component.setFileName(library);
    if (!component.load()) {
        err << "cannot load " << library << ": " << component.errorString() << Qt::endl;
        return ComponentLoad::NotLoaded;
    }
    return ComponentLoad::Loaded;
}

QString LastComponentError(decltype(&QuillonErrorInfo) errorInfo, decltype(&QuillonFreeString) freeString) {
    char16_t* text = errorInfo();
    // fromUtf16 makes a copy, so the component's buffer can be freed before the message is
    // returned; no text gives an empty message.
    const QString message = text ? QString::fromUtf16(text) : QString();
    freeString(text);
    return message;
}

}  // namespace outside::vantrel
