/*
 * Runs one modal call of a spring plug-in and turns its outcome into the exported number. Run
 * hands the call to runForm, which checks the tables and the data folder, has the factory make the
 * form, records it in inputForm_ and executes it under an application-wide event filter. The
 * filter recognises the plug-in's windows through inputForm_, so that pointer is set before the
 * form is shown. An abort travels through abortFlag: AskAbortProgram sets it and closes the
 * windows, and runForm reads it once the form's loop has ended.
 */
#include "plugins/spring/SpringPlugin.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/Translator.h"

#include <QApplication>
#include <QDialogButtonBox>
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
        // The filter sits on the application, so events of the host's own windows arrive here too;
        // they pass on unchanged.
        if (widget == nullptr || !plugin_.IsPluginWindow(widget)) {
            return false;
        }
        // Child widgets get Show events as well; only a window's own starts a translation. Guard
        // keeps a std::exception from travelling up through Qt's event dispatch.
        if (event->type() == QEvent::Show && widget->isWindow()) {
            plugin_.Guard([widget] { TranslateForm(widget); });
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // While the question is open, asking_ lets a further Alt+X pass as an ordinary key
            // instead of stacking a second question.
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

SpringPlugin::SpringPlugin(SpringPluginDefinition definition, SpringFormFactory factory)
    : SpringPluginState(std::move(definition)), factory_(std::move(factory)) {}

SpringPlugin::~SpringPlugin() = default;

// Null while runForm checks the tables, because the form is made after that check; null again once
// the form is destroyed, since a QPointer clears itself.
QWidget* SpringPlugin::CheckOwner() const {
    return inputForm_.data();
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

// What runForm throws has to end inside GuardedExport: an exception leaving a noexcept function
// terminates the process, and the host with it.
int SpringPlugin::Run(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) noexcept {
    return GuardedExport(definition_.productCaption, [&] { return runForm(road, hostWindow, dataFolderUtf8); });
}

int SpringPlugin::runForm(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) {
    // Declared first, so it is destroyed last, after the filter and the form, on a throw too.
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
    // The flag lives as long as the plug-in: a true left by an aborted call would make this one
    // return -1 as well.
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
    // Tested first, because an aborted form was rejected and would otherwise read as 0, a plain
    // cancel.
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
    // The button box only emits rejected; without this connection the Cancel button would leave
    // the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, form.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return form;
}

}  // namespace plugins::spring
