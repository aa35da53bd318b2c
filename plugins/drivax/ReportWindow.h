#pragma once

// The drive report of the chosen variant: the report variables in a read-only table.

#include "plugins/drivax/DriveState.h"

#include <QDialog>

class QTableWidget;

namespace plugins::drivax {

class ReportWindow : public QDialog {
    Q_OBJECT
public:
    ReportWindow(const DriveState& state, QWidget* parent);
    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_;
};

// `ShowDriveReport`: the report of the variant in the state, shown modally.
void ShowDriveReport(QWidget* owner, const DriveState& state);

}  // namespace plugins::drivax
