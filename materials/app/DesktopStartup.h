#pragma once
// The start-up services of the real program: the core object (single instance, start-up errors), the object space
// (connection, version check, activation), the windows, the session bus and the message loop.

#include "materials/app/StartMode.h"
#include "materials/app/Startup.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace materials {

class TAdminBinding;
class TCatalogWindows;
class TExtensionSet;
class TPropDefWindows;
class TPropValueWindows;
class TAutomationBinding;
class TAutomationWindows;
class TCodificationBinding;
class TAutomationService;
class TdmCommonUtils;
class TfrmClient;
class TfrmDummy;
class TModelServicesBinding;
class TObjectSpace;
class TPropertiesBinding;

class TDesktopStartupServices : public TStartupServices {
public:
    explicit TDesktopStartupServices(const TStartOptions& options);
    ~TDesktopStartupServices() override;

    void RegisterServer(bool install) override;
    void SetAutomation(bool value) override;
    bool CheckSingleInstance() override;
    void CreateDataModules() override;
    bool Connect() override;
    void CreateConnectedModules() override;
    void SetTitles(const QString& dialogCaption, const QString& applicationTitle) override;
    void CreatePlaceholderWindow() override;
    void CreateMainWindow(bool show) override;
    void InitializeApplication() override;
    int RunMessageLoop() override;
    void AnswerFailedStart() override;
    void ReleaseSingleInstance() override;

    TObjectSpace* ObjectSpace() const { return objectSpace_.get(); }
    // The catalog's main window (made by CreateMainWindow).
    TfrmClient* MainWindow() const;
    QWidget* PlaceholderWindow() const;
    // The catalog connection in the form it may be shown in (password masked).
    const QString& MaskedConnection() const { return maskedConnection_; }
    TAutomationService* AutomationService() const { return automationService_.get(); }

private:
    // The configuration accepted, the catalog prepared, the object space connected; every failure reported.
    bool ConnectCatalog();

    TStartOptions options_;
    QString maskedConnection_;
    std::unique_ptr<TdmCommonUtils> commonUtils_;
    std::unique_ptr<TObjectSpace> objectSpace_;
    // The windows the subsystems add to the catalog's windows, in the object space's registry; they go before it.
    std::unique_ptr<TCatalogWindows> catalogWindows_;
    std::unique_ptr<TPropDefWindows> propDefWindows_;
    std::unique_ptr<TPropValueWindows> propValueWindows_;
    std::unique_ptr<TExtensionSet> windows_;
    // The model's services of the running program; it goes before the object space does.
    std::unique_ptr<TModelServicesBinding> modelServices_;
    // The designation engine in the model and the object space; it goes before the model's services do.
    std::unique_ptr<TPropertiesBinding> properties_;
    // The administration's follow-up after saves; it goes before the designation engine does.
    std::unique_ptr<TAdminBinding> admin_;
    std::unique_ptr<TCodificationBinding> codification_;
    // The automation server in the model and the object space, its windows, and its objects on the session bus
    // (made after the windows, whose shown windows they watch); they go first.
    std::unique_ptr<TAutomationBinding> automation_;
    std::unique_ptr<TAutomationWindows> automationWindows_;
    std::unique_ptr<TAutomationService> automationService_;
    QMetaObject::Connection idleRepaint_;
    QPointer<TfrmClient> mainWindow_;
    QPointer<TfrmDummy> placeholder_;
};

class TRegistryXML;
// True when the configuration is sound, or damaged and the user chose to keep it as the backup and start anew
// (one question naming both files). Under automation nobody is asked: the start fails with the error (also in
// the trace log) and the file is left as it is. A false start has said why.
bool AcceptConfiguration(TRegistryXML& registry);

// The core object's idle work (its listed windows repainted, the database failures raised meanwhile looked at) each
// time the message loop of this thread has nothing left to do and is about to wait. Answers the connection, to be
// dropped when the program ends; none without a message loop.
QMetaObject::Connection ConnectIdleRepaint();

}  // namespace materials
