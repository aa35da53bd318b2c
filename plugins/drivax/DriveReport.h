#pragma once

// The variables of the drive report, filled from the state as the report asks for them.

#include "plugins/drivax/DriveState.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace plugins::drivax {

// The report names in the order the report shows them.
const QStringList& DriveReportVariables();
// The text of report variable `name`; nothing for a name the report does not know. Values that need
// the speed of the driving pulley are "-" when it is not given.
std::optional<QString> DriveReportValue(const DriveState& state, const QString& name);

}  // namespace plugins::drivax
