#include "materials/app/MaterialsApplication.h"

#include "materials/foundation/Exception.h"
#include "materials/model/space/CoreObject.h"

namespace materials {

bool TMaterialsApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EMaterialsError& error) {
        GetCoreObject().ApplicationException(receiver, error.Message());
    } catch (const std::exception& error) {
        // None of the program's own messages (a fault of the program, memory short): said so in the user's words,
        // its technical words after them.
        GetCoreObject().ApplicationException(
            receiver, QStringLiteral("Внутренняя ошибка программы (%1)").arg(QString::fromLocal8Bit(error.what())));
    }
    return false;
}

}  // namespace materials
