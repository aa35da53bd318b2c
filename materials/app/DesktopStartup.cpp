#include "materials/app/DesktopStartup.h"
#include "materials/app/DummyWindow.h"
#include "materials/catalog/CatalogWindows.h"
#include "materials/catalog/classifier/ClassifierEditors.h"

#include "materials/app/BusActivation.h"
#include "materials/admin/AdminBinding.h"
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/DataDoctor.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/automation/AutomationBinding.h"
#include "materials/automation/AutomationService.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/automation/windows/AutomationWindows.h"
#include "materials/space/ModelServicesBinding.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/SecretServiceStore.h"
#include "materials/modules/codification/CodificationBinding.h"
#include "materials/modules/material/PairProperties.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/propdefs/PropDefsBinding.h"
#include "materials/propvalues/PropValuesBinding.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace materials {

namespace {

// What the program sent on the bus (the answer to the last call) leaves before it ends: the bus answers this call
// only after what was sent before it.
void SendPendingAnswers() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) bus.interface()->serviceOwner(QString::fromLatin1(kAutomationServiceName));
}

// The session bus is gone (its daemon ended or was killed) and its clients with it; no later client reaches this
// program through it. The program ends, so that it holds neither the single-instance lock nor the catalog for a bus
// nobody can reach it by: one started for automation at once, what is pending saved as it closes; a desktop program
// first tells its user, then closes as "Выход" closes it (what is pending is written; a refused save, or a window
// that will not close, keeps it open with everything he has).
void SessionBusLost() {
    const bool automation = GetCoreObject().Automation();
    const QString text = QStringLiteral("the session bus is lost: no client can reach the program any more");
    GetTracer().WriteFailureOrWarn(QStringLiteral("Application.SessionBusLost"), text);
    TAutomationService::SayEnding(text, true);
    if (automation) {
        // After the windows the clients' calls had open were cancelled (posted before this).
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
        ShowWarningMessage(QStringLiteral("Связь с шиной сеанса потеряна: другие программы больше не могут обратиться к "
                                          "справочнику. Программа будет закрыта, сделанные изменения будут сохранены."));
        if (auto* client = qobject_cast<QWidget*>(GetCoreObject().Client.data())) client->close();
    }, Qt::QueuedConnection);
}

}  // namespace

QMetaObject::Connection ConnectIdleRepaint() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return {};
    TCoreObject* core = &GetCoreObject();
    return QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, core, [core] { core->ApplicationIdle(); });
}

TDesktopStartupServices::TDesktopStartupServices(const TStartOptions& options) : options_(options) {}

TDesktopStartupServices::~TDesktopStartupServices() {
    // The no-clients rule asks this start's automation service, which goes here.
    GetCoreObject().OnNoClients = nullptr;
    if (mainWindow_ && GetCoreObject().Client == mainWindow_) GetCoreObject().Client = nullptr;
    delete mainWindow_.data();
    delete placeholder_.data();
    QObject::disconnect(idleRepaint_);
    automationService_.reset();
    automationWindows_.reset();
    automation_.reset();
    // The program clipboard holds objects of the catalog: it lets go of them before the object system goes.
    if (objectSpace_ && objectSpace_->GetSystem() && GetClipBoard().System() == objectSpace_->GetSystem())
        GetClipBoard().SetSystem(nullptr);
    GetApplyAbilityList().OnApplied = nullptr;
    codification_.reset();
    admin_.reset();
    properties_.reset();
    modelServices_.reset();
    // The windows leave the object space's registry before it goes.
    windows_.reset();
    propValueWindows_.reset();
    propDefWindows_.reset();
    catalogWindows_.reset();
    objectSpace_.reset();
}

void TDesktopStartupServices::RegisterServer(bool install) {
    if (install) {
        RegisterAutomationServer(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    } else {
        UnregisterAutomationServer();
    }
}

void TDesktopStartupServices::SetAutomation(bool value) {
    GetCoreObject().SetAutomation(value);
    GetFormManager().SetAutomation(value);
    // Under automation the main window stays hidden and the windows on the screen are those opened for clients:
    // the last of them closing is no reason to end. The program ends when its last client has gone.
    if (value) QGuiApplication::setQuitOnLastWindowClosed(false);
}

bool TDesktopStartupServices::CheckSingleInstance() { return GetCoreObject().CheckSingleInstance(); }

void TDesktopStartupServices::ReleaseSingleInstance() { GetCoreObject().ReleaseMutex(); }

void TDesktopStartupServices::CreateDataModules() {
    // The configuration file must exist before anything reads settings, the connection among them.
    EnsureConfigFile();
    GetRegistryXML().LoadFromFile(ConfigFileName());
    InstallDesktopSecretStore();
    commonUtils_ = std::make_unique<TdmCommonUtils>();
    objectSpace_ = std::make_unique<TObjectSpace>();
    // Bound before the connection, so that activation finishes the binding and the model's first derivations
    // already read the catalog.
    modelServices_ = std::make_unique<TModelServicesBinding>(*objectSpace_);
    properties_ = std::make_unique<TPropertiesBinding>(*objectSpace_);
    admin_ = std::make_unique<TAdminBinding>(*objectSpace_);
    codification_ = std::make_unique<TCodificationBinding>(*objectSpace_);
    automation_ = std::make_unique<TAutomationBinding>(*objectSpace_);
    automationWindows_ = std::make_unique<TAutomationWindows>(*objectSpace_);
    if (!idleRepaint_) idleRepaint_ = ConnectIdleRepaint();
}

bool AcceptConfiguration(TRegistryXML& registry) {
    if (registry.Damage().isEmpty()) return true;
    const QString file = QDir::toNativeSeparators(registry.FileName());
    const QString backupName = TRegistryXML::BackupFileName(registry.FileName());
    const QString backup = QDir::toNativeSeparators(backupName);
    // A copy an earlier start kept stays as it is, and the user is told so.
    const QString firstBackup = registry.FileName() + QStringLiteral(".bak");
    const QString kept = backupName == firstBackup
                             ? QString()
                             : QStringLiteral("\nПрежняя копия \"%1\" сохраняется без изменений.")
                                   .arg(QDir::toNativeSeparators(firstBackup));
    const QString damaged = QStringLiteral("Файл настроек \"%1\" повреждён: %2.").arg(file, registry.Damage());
    if (GetCoreObject().Automation()) {
        // Nobody can be asked: the start fails and the file stays as it is for the user to decide.
        const QString text = damaged + QStringLiteral("\nЗапустите программу с рабочего стола, чтобы сохранить его как \"%1\" "
                                                      "и начать новые настройки, или исправьте файл.")
                                           .arg(backup);
        GetCoreObject().SetError(text, true);
        return false;
    }
    const QString question =
        damaged + QStringLiteral("\n\nСохранить его как \"%1\" и начать новые настройки?").arg(backup) + kept +
        QStringLiteral("\nСтрока соединения с базой данных, если она была в файле, не будет прочитана: программа "
                       "откроет справочник, заданный при запуске, или свой справочник по умолчанию.\n"
                       "\"Нет\" — выход без изменений.");
    if (!AskWarning(question, QString(), mbYesNo)) return false;
    if (!registry.StartNewConfiguration(backupName)) {
        GetCoreObject().SetError(
            QStringLiteral("Не удалось переименовать файл настроек \"%1\" в \"%2\".").arg(file, backup), true);
        return false;
    }
    return true;
}

bool TDesktopStartupServices::Connect() {
    const bool connected = ConnectCatalog();
    // Under automation nobody sees a box: why the start failed stays in the trace log.
    if (!connected && GetCoreObject().Automation())
        GetTracer().WriteFailureOrWarn(QStringLiteral("TObjectSpace.Connect"), GetCoreObject().ErrorText());
    return connected;
}

bool TDesktopStartupServices::ConnectCatalog() {
    // The questions asked while connecting come before the titles are set, and carry the program's caption as
    // every later box does.
    if (GetDialogCaption().isEmpty()) SetDialogCaption(TranslatedDialogCaption());
    // A damaged configuration must not silently lead to another catalog: the user decides first.
    if (!AcceptConfiguration(GetRegistryXML())) return false;
    TConnectionParams connection;
    try {
        // Taken apart once, here: the object space opens, shows and logs what this value holds.
        connection = ExplicitConnection(options_.Database, options_.DatabaseFile);
        if (connection.Text.isEmpty()) connection = ReadConnectionString(GetConnectionString());
    } catch (const EMaterialsError& error) {
        GetCoreObject().SetErrorCode(ceConnection);
        GetCoreObject().SetError(error.Message(), true);
        return false;
    }
    maskedConnection_ = connection.Masked;
    objectSpace_->SetConnection(std::move(connection));
    // A new catalog is made only as the user's own file, or in an empty server database on the user's word (under
    // automation nobody answers: an empty server database stays no catalog).
    TCatalogPreparation preparation;
    preparation.OwnFile = DefaultDatabaseFile();
    preparation.AskToCreate = [](const QString& question) {
        return !GetCoreObject().Automation() && AskYesNo(question);
    };
    objectSpace_->Preparation = std::move(preparation);
    return objectSpace_->Connect();
}

void TDesktopStartupServices::CreateConnectedModules() {
    // The fast find's hit list goes stale with every finished undo block of the model.
    objectSpace_->OnResetFastFind = [] { GetFastFind().Reset(); };
}

void TDesktopStartupServices::SetTitles(const QString& dialogCaption, const QString& applicationTitle) {
    SetDialogCaption(dialogCaption);
    SetApplicationTitle(applicationTitle);
    // The desktop adds the display name to every window title that does not end with it: the program's name, so
    // that a box captioned with it reads "Велмира" (as the second start's box, shown before the titles are set)
    // and not "Велмира — Библиотека Велмира", and the main window "Библиотека Велмира" stays as it is.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setApplicationDisplayName(dialogCaption);
}

void TDesktopStartupServices::CreatePlaceholderWindow() { placeholder_ = new TfrmDummy(); }

void TDesktopStartupServices::CreateMainWindow(bool show) {
    // The windows the subsystems add to the catalog's windows, in the object space's registry. The windows of
    // catalog objects open by class from every window that shows an object.
    TExtensionRegistry& registry = objectSpace_->Extensions();
    catalogWindows_ = std::make_unique<TCatalogWindows>(registry);
    // Property definitions: their wizard and manager, and the description frame of every object wizard.
    propDefWindows_ = std::make_unique<TPropDefWindows>(registry);
    // Property values: their dialog, frame and windows, and the unit choice of automation clients.
    propValueWindows_ = std::make_unique<TPropValueWindows>(registry);
    windows_ = std::make_unique<TExtensionSet>(registry);
    // The external classifier's objects and groups.
    InstallClassifierWindows(*windows_);
    // Codification: the classifier by code.
    InstallCodificationWindows(*windows_);
    // The material modules, which edit property values in the value dialog.
    InstallModuleWindows(*windows_);
    // Access categories: their window and the user's category filter.
    InstallAdminCategoryWindows(*windows_);
    // The data doctor of the edit mode.
    InstallDataDoctor(*windows_);
    // The catalog's window makes itself the form manager's main window and the core object's client (the core
    // object decides from its visibility whether a start-up error may show a box).
    mainWindow_ = CreateCatalogMainWindow(objectSpace_.get());
    mainWindow_->setWindowTitle(TranslatedApplicationTitle());
    // After the applicability follows a save, the active tree shows the new marks.
    GetApplyAbilityList().OnApplied = [window = mainWindow_] {
        if (window) window->Logic().PostMessage(kMsgRepaintTree);
    };
    // Under automation every selection request gets a main window of its own.
    if (GetCoreObject().Automation()) InstallCatalogSelectWindows(objectSpace_.get());
    const QString helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Materials.chm"));
    if (QFileInfo::exists(helpFile)) SetApplicationHelpFile(helpFile);
    // The last automation client gone: under automation the program ends; otherwise its window stays in view.
    GetCoreObject().OnNoClients = [this, window = mainWindow_] {
        if (!GetCoreObject().Automation()) {
            if (window) window->show();
            return;
        }
        if (window) window->hide();
        // A client whose call was on its way meanwhile is served, not left without an answer.
        if (automationService_ && !automationService_->LeaveWhenNoClients(QString::fromLatin1(kAutomationServiceName)))
            return;
        TAutomationService::SayEnding(QStringLiteral("no client is left"), false);
        QCoreApplication::exit(0);
    };
    // The demo is loaded before the window shows, so that the window opens on it and takes the user's clicks only
    // then (the designation builder's and the save's windows show meanwhile).
    if (options_.Demo && !GetCoreObject().Automation()) mainWindow_->LoadDemoIntoEmptyCatalog();
    if (show) mainWindow_->show();
}

void TDesktopStartupServices::InitializeApplication() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) throw EMaterialsError(bus.lastError().message());
    // The objects first: a client the bus started the program for is answered as soon as the name is taken.
    automationService_ = std::make_unique<TAutomationService>(bus);
    automationService_->OnBusLost = [] { SessionBusLost(); };
    if (!automationService_->Register()) throw EMaterialsError(QStringLiteral("Объект %1 уже занят").arg(QLatin1String(kAutomationRootPath)));
    const QString name = QString::fromLatin1(kAutomationServiceName);
    if (!bus.registerService(name)) {
        // The bus says only that the name is not ours; whoever holds it is what a user must know to end it.
        QString reason = bus.lastError().message();
        if (QDBusConnectionInterface* busInterface = bus.interface()) {
            const QDBusReply<QString> owner = busInterface->serviceOwner(name);
            const QDBusReply<uint> pid = busInterface->servicePid(name);
            if (owner.isValid())
                reason = QStringLiteral("Имя %1 на шине сеанса уже занято: его держит %2%3").arg(name, owner.value(),
                             pid.isValid() ? QStringLiteral(" (процесс %1)").arg(pid.value()) : QString());
        }
        if (reason.isEmpty()) reason = QStringLiteral("Имя %1 на шине сеанса недоступно").arg(name);
        throw EMaterialsError(reason);
    }
    // A lost catalog ends the program: the client that met it has its answer first, and the bus starts a fresh
    // program for the next call.
    GetCoreObject().Terminate = [] {
        SendPendingAnswers();
        TAutomationService::SayEnding(
            QStringLiteral("the catalog is lost (the failure is in the trace log): %1").arg(GetCoreObject().ErrorText()), true);
        QCoreApplication::exit(1);
    };
}

namespace {

// The bus names the starter in the environment of a program it started for a call.
bool StartedByTheBus() { return qEnvironmentVariableIsSet("DBUS_STARTER_BUS_TYPE"); }

}  // namespace

int TDesktopStartupServices::RunMessageLoop() {
    // A program started for automation ends once no client is left, also when none ever made an object. One the
    // bus started (it says so in the environment) has a call waiting for it, and waits for that client however
    // slowly it got here; one started by hand has nobody to wait for.
    if (GetCoreObject().Automation())
        GetCoreObject().WatchClients(StartedByTheBus() ? TCoreObject::kFirstClientWait : 0);
    return QCoreApplication::exec();
}

void TDesktopStartupServices::AnswerFailedStart() {
    // Without the bus (that failure is in the trace log) nobody can be answered.
    if (!automationService_) return;
    // Only the bus's own start has a client on its way (the bus names the starter in the environment); a program
    // started by hand with --automation ends at once.
    if (!StartedByTheBus()) return;
    QString reason = GetCoreObject().ErrorText();
    if (reason.isEmpty()) reason = GetServerStatusText(GetCoreObject().ErrorCode());
    QEventLoop loop;
    automationService_->RefuseClients(reason, [&loop] { loop.quit(); });
    QTimer::singleShot(TCoreObject::kFirstClientWait, &loop, &QEventLoop::quit);
    loop.exec();
    SendPendingAnswers();
}

TfrmClient* TDesktopStartupServices::MainWindow() const { return mainWindow_; }

QWidget* TDesktopStartupServices::PlaceholderWindow() const { return placeholder_; }

}  // namespace materials
