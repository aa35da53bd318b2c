#include "plugins/drivax/MainWindowLogic.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/drivax/DataFile.h"

#include <QStringList>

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
    state_.LastDataFileName = path;
}

void MainWindowLogic::WriteInputFile(const QString& path) {
    WriteDataFile(state_, path);
    state_.LastDataFileName = path;
}

void MainWindowLogic::FinishCalculation() {
    WriteDataFile(state_, dataFilePath_);
    resultsWritten_ = true;
    finished_ = true;
}

QString MainWindowLogic::TitleText(const QString& caption, const QString& versionText) {
    const QStringList parts = versionText.split(u'.');
    if (parts.size() < 3) {
        return caption;
    }
    return caption + u' ' + parts[0] + u'.' + parts[1] + u'.' + PadLeft(parts[2], 2, u'0');
}

}  // namespace plugins::drivax
