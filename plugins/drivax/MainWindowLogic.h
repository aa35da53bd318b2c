#pragma once

// Behaviour of the V-belt main window: the inputs of a new calculation, reading and writing input
// files, the state of the "Запись" command and the end of the plug-in's dialogue.

#include "plugins/drivax/DriveState.h"

#include <QString>

namespace plugins::drivax {

class MainWindowLogic {
public:
    explicit MainWindowLogic(DriveState& state);

    // Window creation: "Запись" disabled, no results written, inputs reset.
    void Create();
    // "Новый расчет".
    void NewCalculation();
    // A calculation window was shown and closed.
    void CalcWindowClosed() { writeEnabled_ = true; }
    // "Чтение" confirmed with `path`. PluginError when the file cannot be read; nothing changes then.
    void ReadInputFile(const QString& path);
    // "Запись" confirmed with `path`; PluginError when the file cannot be written.
    void WriteInputFile(const QString& path);
    // "Закончить расчеты": the chosen variant, already in the state, goes into the data file and the
    // dialogue ends once the calculation window closes.
    void FinishCalculation();

    bool WriteEnabled() const { return writeEnabled_; }
    bool ResultsWritten() const { return resultsWritten_; }
    bool Finished() const { return finished_; }
    const QString& DataFilePath() const { return dataFilePath_; }
    void SetDataFilePath(const QString& path) { dataFilePath_ = path; }
    DriveState& State() { return state_; }

private:
    DriveState& state_;
    QString dataFilePath_;
    bool resultsWritten_ = false;
    bool writeEnabled_ = false;
    bool finished_ = false;
};

}  // namespace plugins::drivax
