#include "plugins/drivax/DrivaxPlugin.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/Translator.h"
#include "plugins/common/UserProfileDir.h"
#include "plugins/drivax/DataFile.h"
#include "plugins/drivax/MainWindow.h"
#include "plugins/drivax/MainWindowLogic.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace plugins::drivax {

namespace {

// The host's path: at most bufferSize bytes, up to the first zero.
QString hostDataPath(const char* dataPath, std::size_t bufferSize) {
    if (dataPath == nullptr || bufferSize == 0) {
        return {};
    }
    const void* end = std::memchr(dataPath, 0, bufferSize);
    const std::size_t length = end ? std::size_t(static_cast<const char*>(end) - dataPath) : bufferSize;
    return QString::fromUtf8(dataPath, qsizetype(length));
}

int runDrivaxDialogue(DriveState& state, void* parentWindow, char* dataPath, std::size_t bufferSize,
                      const std::function<void(MainWindow&)>& shown) {
    ApplicationScope application;
    if (!application.Usable()) {
        throw PluginError(NoWindowsText());
    }
    const QString given = hostDataPath(dataPath, bufferSize);
    // Without a path from the host the results go to a file of our own that no other user can reach.
    const bool ownFile = given.trimmed().isEmpty();
    // The data file is written when a calculation is finished: a folder that cannot take it is said now.
    if (!ownFile) {
        if (const QString problem = DataFolderProblem(QFileInfo(given).path()); !problem.isEmpty()) {
            CurrentPrompter().ShowMessage(HostParentWidget(parentWindow), state.MessageCaption, problem,
                                          MessageIcon::Exclamation);
            return 0;
        }
    }
    // The windows take their decimals when they are built.
    ReadDecimalsConfig(state);
    MainWindowLogic logic(state);
    MainWindow window(logic, HostParentWidget(parentWindow));
    if (ownFile) {
        logic.SetDataFilePath(CreateRuntimeResultFile());
    } else {
        logic.SetDataFilePath(given);
        try {
            ReadDataFile(state, given);
        } catch (const PluginError& e) {
            CurrentPrompter().ShowMessage(&window, state.MessageCaption, e.Message(), MessageIcon::Error);
        }
    }
    int result = 0;
    try {
        if (shown) {
            shown(window);
        }
        window.exec();
    } catch (...) {
        if (ownFile && !logic.ResultsWritten()) {
            QFile::remove(logic.DataFilePath());
        }
        throw;
    }
    if (logic.ResultsWritten()) {
        result = CopyPathToBuffer(logic.DataFilePath(), dataPath, bufferSize) ? 1 : -1;
    } else if (ownFile) {
        QFile::remove(logic.DataFilePath());
    }
    return result;
}

}  // namespace

void StartUpDrivax(DriveState& state, const QString& moduleFolder) {
    state.UserFolder = GetUserProfileDir(QString(), QStringLiteral("KESTRUM"));
    state.ModuleFolder = moduleFolder;
    LoadDictionary(moduleFolder + QStringLiteral("KestrumPlus.Dic"), DictionaryReading::LineList);
    state.MessageCaption = TranslateText(QStringLiteral("ВАНТРЕЛ-MURTEX 5"));
    state.BeltTypeNames = {TranslateText(QStringLiteral("кордтканевой")), TranslateText(QStringLiteral("кордшнуровой"))};
}

void ShutDownDrivax(DriveState& state) {
    ClearDictionary();
    state.VariantSection.clear();
    state.VariantDiameter.clear();
}

int RunDrivaxCalc(DriveState& state, void* parentWindow, char* dataPath, std::size_t bufferSize,
                  const std::function<void(MainWindow&)>& shown) noexcept {
    // Every window shares the one state, so a second call while a dialogue runs is refused.
    static bool running = false;
    if (running) {
        return 0;
    }
    running = true;
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag{running};
    return GuardedExport(state.MessageCaption.isEmpty() ? QStringLiteral("Drivax") : state.MessageCaption,
                         [&] { return runDrivaxDialogue(state, parentWindow, dataPath, bufferSize, shown); });
}

}  // namespace plugins::drivax
