/*
 * Keeps the flags behind the main window's commands and moves inputs between the shared state and
 * data files. NewCalculation leaves finished_ alone; Create clears it.
 */
#include "plugins/drivax/MainWindowLogic.h"

#include "plugins/drivax/DataFile.h"


namespace plugins::drivax {

MainWindowLogic::MainWindowLogic(DriveState& state) : state_(state) {}

void MainWindowLogic::Create() {
    writeEnabled_ = false;
    state_.LastDataFileName = QStringLiteral("default.drivax_dat");
    resultsWritten_ = false;
    finished_ = false;
    ResetInputs(state_);
}

void MainWindowLogic::NewCalculation() {
    resultsWritten_ = false;
    ResetInputs(state_);
    writeEnabled_ = true;
}

void MainWindowLogic::ReadInputFile(const QString& path) {
    ReadDataFile(state_, path);
    // Reached only when ReadDataFile did not throw, so a failed read keeps the former name.
    state_.LastDataFileName = path;
}

void MainWindowLogic::WriteInputFile(const QString& path) {
    WriteDataFile(state_, path);
    state_.LastDataFileName = path;
}

void MainWindowLogic::FinishCalculation() {
    // Writing comes first: if it throws, neither flag is set and the dialogue goes on.
    WriteDataFile(state_, dataFilePath_);
    resultsWritten_ = true;
    finished_ = true;
}

}  // namespace plugins::drivax
