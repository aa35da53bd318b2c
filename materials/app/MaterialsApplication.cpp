/*
 * Wraps Qt's event delivery so that standard and program exceptions from handlers end at the core
 * object, as a refused change or an application error.
 */
#include "materials/app/MaterialsApplication.h"

#include "materials/foundation/Exception.h"
#include "materials/space/CoreObject.h"

namespace materials {

bool TMaterialsApplication::notify(QObject* receiver, QEvent* event) {
    // Clauses are tried top down, so the specific refusals must stay ahead of the general errors.
    try {
        return QApplication::notify(receiver, event);
    } catch (const EObjectsGone& gone) {
        GetCoreObject().ChangeRefused(gone.UserText());
    } catch (const EObjectsLinked& linked) {
        GetCoreObject().ChangeRefused(linked.Message());
    } catch (const EObjectsChanged& changed) {
        GetCoreObject().ChangeRefused(changed.Message());
    } catch (const EMaterialsError& error) {
        GetCoreObject().ApplicationException(receiver, error.Message());
    } catch (const std::exception& error) {
        GetCoreObject().ApplicationException(receiver, UserErrorText(error));
    }
    // Reached only after a caught exception.
    return false;
}

}  // namespace materials
