#pragma once

#include "platform/objectmodel/ocl/Interpreter.h"

#include <QStringList>

namespace om::ocl {

// The program's own operations: innerBoldID, strToIntDef, trim, asCommaList, indexOf, indexofString,
// addrAsInteger, boldObjectIsNew, flagged, translate and persistenceState, registered in this order.
void RegisterOwnOperations(OperationRegistry& registry);

// Comma text: the texts separated by ","; a text holding a blank, a control character, a comma or a double
// quote is enclosed in double quotes with inner double quotes doubled; a single empty text gives "".
QString CommaText(const QStringList& texts);

// The names persistenceState answers for the states 0 to 3; empty for any other.
QString PersistenceStateName(PersistenceState state);

}  // namespace om::ocl
