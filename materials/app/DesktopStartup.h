#pragma once
// The start-up services of the real program: the single-instance lock, the catalog connection, the windows, the
// session bus and the message loop.

#include "materials/app/SingleInstance.h"
#include "materials/app/StartMode.h"
#include "materials/app/Startup.h"

#include <QPointer>
#include <QWidget>
#include <QString>

#include <memory>

namespace materials {

class TdmCommonUtils;
class TfrmMain;
class TfrmDummy;

class TDesktopStartupServices : public TStartupServices {
public:
    // LockFolder: where the single-instance lock lives; empty: the user's runtime folder.
    explicit TDesktopStartupServices(const TStartOptions& options, const QString& lockFolder = {});
    ~TDesktopStartupServices() override;

    void RegisterServer(bool install) override;
    void SetAutomation(bool value) override { automation_ = value; }
    bool CheckSingleInstance() override;
    void CreateDataModules() override;
    bool Connect() override;
    void CreateConnectedModules() override;
    void SetTitles(const QString& dialogCaption, const QString& applicationTitle) override;
    void CreatePlaceholderWindow() override;
    void CreateMainWindow(bool show) override;
    void InitializeApplication() override;
    int RunMessageLoop() override;
    void ReleaseSingleInstance() override { lock_.Release(); }

    // A start-up failure: a box unless an automation run has no shown main window (nobody would see it).
    void SetError(const QString& text, bool fatal);
    const QString& ErrorText() const { return errorText_; }
    bool Failed() const { return failed_; }

    TfrmMain* MainWindow() const;
    QWidget* PlaceholderWindow() const;
    // The catalog connection in the form it may be shown in (password masked).
    const QString& MaskedConnection() const { return maskedConnection_; }

private:
    TStartOptions options_;
    TSingleInstanceLock lock_;
    bool automation_ = false;
    bool failed_ = false;
    bool connected_ = false;
    QString errorText_;
    QString maskedConnection_;
    std::unique_ptr<TdmCommonUtils> commonUtils_;
    QPointer<TfrmMain> mainWindow_;
    QPointer<TfrmDummy> placeholder_;
};

// The name of the program's connection to the catalog database.
inline constexpr const char* kCatalogConnectionName = "materials";

}  // namespace materials
