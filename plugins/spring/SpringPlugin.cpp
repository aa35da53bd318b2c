#include "plugins/spring/SpringPlugin.h"

#include "platform/files/ReplacingFile.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/PluginHost.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/common/TrioDbf.h"
#include "plugins/common/UserProfileDir.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace plugins::spring {

// Watches the plug-in's windows during a call: translates each window when it is first shown, and
// turns Alt+X (exactly Alt) into the abort confirmation.
class SpringPlugin::KeyFilter : public QObject {
public:
    explicit KeyFilter(SpringPlugin& plugin) : plugin_(plugin) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !plugin_.IsPluginWindow(widget)) {
            return false;
        }
        if (event->type() == QEvent::Show && widget->isWindow()) {
            plugin_.Guard([widget] { TranslateForm(widget); });
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_X && key->modifiers() == Qt::AltModifier && !plugin_.asking_) {
                plugin_.AskAbortProgram();
                return true;
            }
        }
        return false;
    }

private:
    SpringPlugin& plugin_;
};

QString SpringTableName(int n) {
    return QStringLiteral("spces%1.DBF").arg(n, 3, 10, QChar(u'0'));
}

std::array<QStringList, 7> DefaultSpringMaterialLists() {
    // The second letter of "60C2ХА" and "60C2ХФА" is a Latin C, as the catalogue has always had it;
    // some lists end with a blank after "Другой материал". Both are dictionary keys: keep them.
    return {{
        {QStringLiteral("Проволока Б-1"), QStringLiteral("Другой материал")},
        {QStringLiteral("Проволока Б-2"), QStringLiteral("Проволока Б-2А-П"), QStringLiteral("51ХФА-Ш"),
         QStringLiteral("Другой материал")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("60C2ХА"), QStringLiteral("60C2ХФА"), QStringLiteral("60С2"), QStringLiteral("Другой материал")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("65Г"), QStringLiteral("51ХФА"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("60C2ХА"), QStringLiteral("60C2ХФА"), QStringLiteral("60С2"), QStringLiteral("65Г"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("Другой материал")},
    }};
}

SpringPlugin::SpringPlugin(SpringPluginDefinition definition, SpringFormFactory factory)
    : materialLists(DefaultSpringMaterialLists()), definition_(std::move(definition)), factory_(std::move(factory)) {}

SpringPlugin::~SpringPlugin() = default;

void SpringPlugin::StartUp(const QString& folder) {
    pluginFolder = folder;
    // The translator first looks for the host program's own dictionary; the plug-in's replaces it.
    const QString hostProgram = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!hostProgram.isEmpty()) {
        const QFileInfo program(hostProgram);
        LoadDictionary(program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".dic"));
    }
    LoadDictionary(pluginFolder + definition_.dictionaryName);
    for (QStringList& list : materialLists) {
        for (QString& name : list) {
            name = TranslateText(name);
        }
    }
}

void SpringPlugin::ShutDown() {
    ClearDictionary();
}

void SpringPlugin::ShowHelp(int topic) {
    lastHelpTopic = topic;
    if (QFileInfo::exists(helpFile)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
        return;
    }
    CurrentPrompter().ShowMessage(nullptr, ProductCaption(),
                                  FormatPercentS(TranslateText(QStringLiteral("Файл справки %s не найден (раздел %s)")),
                                                 {helpFile, QString::number(topic)}),
                                  MessageIcon::Information);
}

QString SpringPlugin::ProductCaption() const {
    return TranslateText(definition_.productCaption);
}

QString SpringPlugin::FormCaption(SpringRoad road) const {
    // A tail is looked up as written, a blank at its end included (the dictionary's key); the title shows no blank
    // after its last word.
    return TrimRightPrintable(ProductCaption() + TranslateText(road == SpringRoad::Project ? definition_.projectCaptionTail
                                                                                           : definition_.verifyCaptionTail));
}

QString SpringPlugin::userFolder() const {
    return GetUserProfileDir(QString(), definition_.userFolderFamily);
}

QString SpringPlugin::SpringTablePath(int n) const {
    const QString name = SpringTableName(n);
    const QString folder = userFolder();
    if (!folder.isEmpty() && QFileInfo::exists(folder + name)) {
        return folder + name;
    }
    return pluginFolder + name;
}

bool SpringPlugin::CheckSpringTables() {
    const QString folder = userFolder();
    // Without a per-user folder nothing is copied: the tables are read where they were installed.
    if (!folder.isEmpty()) {
        for (int n = 0; n < SpringTableCount; ++n) {
            const QString target = folder + SpringTableName(n);
            if (!QFileInfo::exists(target)) {
                suite::files::CopyFileWhole(pluginFolder + SpringTableName(n), target);
            }
            if (QFileInfo::exists(target)) {
                // A table copied from a read-only install keeps its marks; the user's copy is the user's.
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        }
    }
    for (int n = 0; n < SpringTableCount; ++n) {
        dbffile table;
        const QString path = SpringTablePath(n);
        if (!DbfOpen(table, path)) {
            CurrentPrompter().ShowMessage(inputForm_ ? inputForm_.data() : nullptr, ProductCaption(),
                                          TableProblemText(n, path, table.error), MessageIcon::Exclamation);
            return false;
        }
        DbfClose(table);
    }
    return true;
}

QString SpringPlugin::TableProblemText(int n, const QString& path, const QString& reason) const {
    const QString name = SpringTableName(n);
    QStringList lines{TranslateText(QStringLiteral("База %s не доступна")).replace(QStringLiteral("%s"), name),
                      path + QStringLiteral(": ") + reason};
    // A damaged per-user copy hides the installed table: say which one would open.
    const QString installed = pluginFolder + name;
    dbffile other;
    if (path != installed && DbfOpen(other, installed)) {
        lines << FormatPercentS(
            TranslateText(QStringLiteral("Исправная таблица установлена в %s; удалите поврежденную копию, и она будет скопирована заново.")),
            {installed});
    } else {
        const QString folder = userFolder().isEmpty() ? pluginFolder : userFolder();
        lines << FormatPercentS(TranslateText(QStringLiteral("Таблицу %s помещают в папку %s")), {name, folder});
    }
    return lines.join(u'\n');
}

bool SpringPlugin::IsPluginWindow(const QWidget* widget) const {
    if (inputForm_.isNull()) {
        return false;
    }
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == inputForm_.data()) {
            return true;
        }
    }
    return false;
}

void SpringPlugin::AskAbortProgram() {
    asking_ = true;
    const bool yes = CurrentPrompter().AskYesNo(nullptr, ProductCaption(),
                                                TranslateText(QStringLiteral("Прервать работу программы ?")),
                                                MessageIcon::Information);
    asking_ = false;
    if (!yes) {
        return;
    }
    abortFlag = true;
    // A close request to every form, from the first to the last; modal forms end their loops with Cancel.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !IsPluginWindow(w)) {
            continue;
        }
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
    }
}

void SpringPlugin::ShowCaughtException(const std::exception& e) {
    const QString text = (definition_.ownExceptionHandler ? QStringLiteral("My Handler caught: ") : QString())
                         + ExceptionText(e);
    CurrentPrompter().ShowMessage(nullptr, ProductCaption(), text,
                                  definition_.ownExceptionHandler ? MessageIcon::Information : MessageIcon::Error);
}

void SpringPlugin::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        ShowCaughtException(e);
    }
}

int SpringPlugin::Run(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) noexcept {
    return GuardedExport(definition_.productCaption, [&] { return runForm(road, hostWindow, dataFolderUtf8); });
}

int SpringPlugin::runForm(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) {
    ApplicationScope application;
    if (!application.Usable()) {
        throw PluginError(NoWindowsText());
    }
    if (!CheckSpringTables()) {
        return 0;
    }
    resultCancelFlag = false;
    dataFolder = HostDataFolder(dataFolderUtf8);
    // The result files are written at the end of the dialogue: a folder that cannot take them is said now.
    if (const QString problem = DataFolderProblem(dataFolder); !problem.isEmpty()) {
        CurrentPrompter().ShowMessage(nullptr, ProductCaption(), problem, MessageIcon::Exclamation);
        return 0;
    }
    abortFlag = false;
    QWidget* owner = HostParentWidget(hostWindow);
    helpFile = pluginFolder + definition_.helpName;

    if (!factory_) {
        throw PluginError(QStringLiteral("Нет формы ввода данных"));
    }
    std::unique_ptr<QDialog> form = factory_(road, owner);
    if (!form) {
        throw PluginError(QStringLiteral("Нет формы ввода данных"));
    }
    form->setWindowTitle(FormCaption(road));
    inputForm_ = form.get();
    KeyFilter filter(*this);
    qApp->installEventFilter(&filter);
    const int modalResult = form->exec();
    qApp->removeEventFilter(&filter);
    form.reset();
    if (abortFlag) {
        return -1;
    }
    return modalResult == QDialog::Accepted ? 1 : 0;
}

std::unique_ptr<QDialog> MakeSpringPlaceholderForm(QWidget* owner) {
    auto form = std::make_unique<QDialog>(owner);
    auto* layout = new QVBoxLayout(form.get());
    layout->addWidget(new QLabel(QStringLiteral("Расчет пружины"), form.get()));
    auto* buttons = new QDialogButtonBox(form.get());
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, form.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return form;
}

}  // namespace plugins::spring
