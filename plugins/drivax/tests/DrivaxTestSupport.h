#pragma once

// Tiny catalogues and a widget application for the plug-in's tests.

#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/DriveState.h"

#include <QApplication>
#include <QString>

namespace plugins::drivax::testing {

// One section "A" of "ГОСТ 1284.1-89" with its groove values, the R20 pulley diameters 63..4000 and
// belt lengths 400..4000 of the R20 series.
DriveCatalog SectionACatalog();
// Writes a catalogue as the four dBase tables (text in the OEM code page) into `folder` (ending "/").
void WriteCatalogTables(const DriveCatalog& catalog, const QString& folder);
// The inputs of the worked design example: D1 125, U_ 2, A_ 500, N 3, N1 1440, Kf 1.2, cord-cord.
DriveState WorkedExampleState();

QApplication& TestApplication();

}  // namespace plugins::drivax::testing
