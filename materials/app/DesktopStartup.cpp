#include "materials/app/DesktopStartup.h"

#include "materials/app/BusActivation.h"
#include "materials/app/MainForm.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/model/sql/CatalogDatabase.h"
#include "materials/model/sql/SecretServiceStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDir>
#include <QFileInfo>

namespace materials {

namespace {

const TResourceString rsAlreadyRunning{"Приложение уже запущено."};
const TResourceString rsCoreCaption{"Велмира"};
const TResourceString rsNoConnection{"Не настроено соединение с базой данных.\nОбратитесь к администратору баз данных."};
const TResourceStringRegistration coreObjectTexts{"_CoreObject", {&rsAlreadyRunning, &rsCoreCaption, &rsNoConnection}};

}  // namespace

TDesktopStartupServices::TDesktopStartupServices(const TStartOptions& options, const QString& lockFolder)
    : options_(options), lock_(lockFolder) {}

TDesktopStartupServices::~TDesktopStartupServices() {
    delete mainWindow_.data();
    delete placeholder_.data();
    if (connected_) CloseCatalogDatabase(QString::fromLatin1(kCatalogConnectionName));
}

void TDesktopStartupServices::RegisterServer(bool install) {
    if (install) {
        RegisterAutomationServer(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    } else {
        UnregisterAutomationServer();
    }
}

bool TDesktopStartupServices::CheckSingleInstance() {
    if (lock_.Acquire()) return true;
    SetError(Tr(rsAlreadyRunning), true);
    return false;
}

void TDesktopStartupServices::CreateDataModules() {
    // The configuration file must exist before anything reads settings, the connection among them.
    EnsureConfigFile();
    GetRegistryXML().LoadFromFile(ConfigFileName());
    InstallDesktopSecretStore();
    commonUtils_ = std::make_unique<TdmCommonUtils>();
    InstallObjectImageIndex();
}

bool TDesktopStartupServices::Connect() {
    const QString connection = options_.Database.isEmpty() ? GetConnectionString() : options_.Database;
    if (connection.isEmpty()) {
        SetError(Tr(rsNoConnection), true);
        return false;
    }
    maskedConnection_ = MaskConnectionString(connection);
    try {
        OpenCatalogDatabase(connection, QString::fromLatin1(kCatalogConnectionName));
    } catch (const EMaterialsError& error) {
        SetError(error.Message(), true);
        return false;
    }
    connected_ = true;
    return true;
}

void TDesktopStartupServices::CreateConnectedModules() {}

void TDesktopStartupServices::SetTitles(const QString& dialogCaption, const QString& applicationTitle) {
    SetDialogCaption(dialogCaption);
    QCoreApplication::setApplicationName(QStringLiteral("materials"));
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        gui->setApplicationDisplayName(applicationTitle);
    }
}

void TDesktopStartupServices::CreatePlaceholderWindow() { placeholder_ = new TfrmDummy(); }

void TDesktopStartupServices::CreateMainWindow(bool show) {
    mainWindow_ = new TfrmMain(maskedConnection_);
    mainWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    GetFormManager().SetClient(mainWindow_);
    GetFormManager().SetAutomation(automation_);
    const QString helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Materials.chm"));
    if (QFileInfo::exists(helpFile)) SetApplicationHelpFile(helpFile);
    if (show) mainWindow_->show();
}

void TDesktopStartupServices::InitializeApplication() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) throw EMaterialsError(bus.lastError().message());
    if (!bus.registerService(QString::fromLatin1(kAutomationServiceName))) {
        throw EMaterialsError(bus.lastError().message());
    }
}

int TDesktopStartupServices::RunMessageLoop() { return QCoreApplication::exec(); }

void TDesktopStartupServices::SetError(const QString& text, bool fatal) {
    errorText_ = text;
    failed_ = failed_ || (fatal && !text.isEmpty());
    if (text.isEmpty()) return;
    if (automation_ && !(mainWindow_ && mainWindow_->isVisible())) return;
    ShowErrorMessage(text, Tr(rsCoreCaption));
}

TfrmMain* TDesktopStartupServices::MainWindow() const { return mainWindow_; }

QWidget* TDesktopStartupServices::PlaceholderWindow() const { return placeholder_; }

}  // namespace materials
