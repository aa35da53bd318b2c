// The plug-in as the host's design library runs it: design-host loads the built Drivax.so and calls its entry
// point with the data file's path.
#include "outside/host/tests/DesignHostRun.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data file in a folder that does not exist is said before the main window is shown, so that no one calculates a
// drive whose results cannot be written; the call returns what a dialogue without results returns.
TEST(DrivaxHostRoadTest, AMissingDataFolderIsSaidBeforeTheMainWindow) {
    QTemporaryDir dataHome;
    QTemporaryDir data;
    ASSERT_TRUE(dataHome.isValid() && data.isValid());
    const QString missing = data.filePath(QStringLiteral("no/such"));
    const auto run = outside::host::testing::RunDesignHost(
        QStringLiteral(DESIGN_HOST_PATH), dataHome.path(),
        {QStringLiteral("--script"), QStringLiteral("ok"), QStringLiteral("--timeout"), QStringLiteral("20"),
         QStringLiteral(DRIVAX_LIBRARY_PATH), QStringLiteral("KestrumRun_DrivaxCalc"), missing + QStringLiteral("/drive.dat")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("message: ВАНТРЕЛ-MURTEX 5: Папка данных %1 не доступна: такой папки нет\n"
                                      "Результаты расчета некуда записать.\nresult: 0\n")
                           .arg(missing))
        << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

}  // namespace
