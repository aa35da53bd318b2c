#include "materials/forms/ManagedForm.h"

#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "platform/typing/TypeAhead.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QShowEvent>
#include <QUrl>
#include <QVariant>
#include <QWindow>

namespace materials {

namespace {

constexpr const char* kHelpContextProperty = "helpContext";

struct THelpState {
    QString File;
    std::function<void(const QString&, int)> Viewer;
};

THelpState& HelpState() {
    static THelpState state;
    return state;
}

// The desktop opens the help document; a topic cannot be addressed in a document of unknown kind, so every
// context shows the document from its start.
void OpenHelpDocument(const QString& helpFile, int context) {
    Q_UNUSED(context);
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

void HelpButtonClick(QObject* sender) { ShowHelpContext(HelpContextOf(sender)); }

// Window managers of some platforms (Wayland) place windows themselves; a program cannot move them there.
bool PlatformPlacesWindows() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// A stored placement keeps the window on a screen that still exists: the screen under the stored point, else the
// primary one. A window stored on a larger screen is made as small as the available area (never below its minimum)
// and then pulled inside it. The placement is that of the window's contents; `frame` is what the window manager's
// decoration takes above and beside them, so that the title bar and the borders stay on the screen too.
QRect FitToScreen(const QRect& stored, const QSize& minimum, const QMargins& frame) {
    QScreen* screen = QGuiApplication::screenAt(stored.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return stored;
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    const QSize size = stored.size().boundedTo(area.size()).expandedTo(minimum);
    const int x = std::max(area.left(), std::min(stored.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(stored.y(), area.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

// The decoration around a window's contents: known once the window manager has framed it, before that the style's
// title bar height above them.
QMargins FrameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0};
}

void OpenPlacementKey(TCustomRegistry& registry, const QObject* form) {
    registry.OpenKey(QStringLiteral("\\startup"));
    registry.OpenKey(FormClassNameOf(form));
}

}  // namespace

void THelpParams::SetHelpContext(int value) {
    HelpContext = value;
    Flags = value != 0 ? Flags | hpContext : Flags & ~unsigned(hpContext);
}

void THelpParams::SetButtonName(const QString& name) {
    ButtonName = name;
    Flags = !name.isEmpty() ? Flags | hpButtonName : Flags & ~unsigned(hpButtonName);
}

int HelpContextOf(const QObject* object) {
    return object ? object->property(kHelpContextProperty).toInt() : 0;
}

void SetHelpContextOf(QObject* object, int context) { object->setProperty(kHelpContextProperty, context); }

void SetApplicationHelpFile(const QString& fileName) { HelpState().File = fileName; }

QString ApplicationHelpFile() { return HelpState().File; }

void SetHelpViewer(std::function<void(const QString&, int)> viewer) { HelpState().Viewer = std::move(viewer); }

QString MissingHelpText() {
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Materials.chm"));
    return QStringLiteral("Справка не установлена: файл справки %1 не найден.").arg(QDir::toNativeSeparators(expected));
}

void ShowHelpContext(int context) {
    const THelpState& state = HelpState();
    if (state.File.isEmpty()) {
        // A help button that did nothing would look broken: say why there is no help.
        ShowInfoMessage(MissingHelpText());
        return;
    }
    if (state.Viewer) {
        state.Viewer(state.File, context);
    } else {
        OpenHelpDocument(state.File, context);
    }
}

namespace {
TModalRunner& CurrentModalRunner() {
    static TModalRunner runner;
    return runner;
}
}  // namespace

bool KeepAboveItsOwner(QDialog& dialog) {
    QWidget* owner = MessageBoxOwner();
    if (!owner || owner == &dialog || !owner->isVisible()) return false;
    if (const QWidget* parent = dialog.parentWidget(); parent && parent->window() == owner) return false;
    // A window that another program's window already holds (the code classifier opened for a caller) keeps it; one
    // the toolkit gave to whichever window it held active (the disabled main window below a module window, when the
    // window manager had just focused it) goes to its owner.
    if (dialog.windowHandle() && dialog.windowHandle()->transientParent() &&
        dialog.windowHandle()->transientParent()->type() == Qt::ForeignWindow)
        return false;
    // The window manager keeps a window above the one it is transient for and raises that one with it; without it, a
    // dialog opened from a module window would go behind that window, and the program would seem to hang, and one
    // of no window raised the main window over the window it was opened from (the typo-size window under its
    // editor's value dialog).
    dialog.winId();
    QWindow* window = dialog.windowHandle();
    if (!window) return false;
    window->setTransientParent(owner->windowHandle());
    return true;
}

int ExecModal(QDialog& dialog) {
    // The link goes when the run ends: a window kept for later runs serves the next opener free of this one.
    const QPointer<QWindow> linked = KeepAboveItsOwner(dialog) ? dialog.windowHandle() : nullptr;
    const auto release = qScopeGuard([&linked] {
        if (linked) linked->setTransientParent(nullptr);
    });
    if (TModalRunner runner = CurrentModalRunner()) return runner(dialog);
    const suite::typing::TypeAhead typeAhead;
    return dialog.exec();
}

TModalRunnerScope::TModalRunnerScope(TModalRunner runner) : saved_(std::move(CurrentModalRunner())) {
    CurrentModalRunner() = std::move(runner);
}

TModalRunnerScope::~TModalRunnerScope() { CurrentModalRunner() = std::move(saved_); }

QObject* FindComponentByName(QObject* root, const QString& name) {
    if (!root) return nullptr;
    for (QObject* child : root->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
        if (QObject* found = FindComponentByName(child, name)) return found;
    }
    return nullptr;
}

QString FormClassNameOf(const QObject* form) {
    const QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

// ---- TCustomManagedForm ----

TCustomManagedForm::TCustomManagedForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    TrackActivatedWindows();
    // The catalog's names, values and descriptions reach every window's labels, status lines and tooltips: shown as
    // written, never as HTML, in whatever process shows the window (the program's start installs the same rule).
    suite::pictures::ShowTextsAsWritten();
    InstallDesktopConventions();
}

void TCustomManagedForm::GetHelpParams(THelpParams& params) const {
    params.FormClassName = FormClassNameOf(this);
    params.SetButtonName(QStringLiteral("btnHelp"));
}

void TCustomManagedForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window that comes back from the task bar is not opened again.
    if (event->spontaneous()) return;
    DoShow();
    FitWindowTexts(*this);
}

void TCustomManagedForm::DoShow() { WireHelp(); }

void TCustomManagedForm::WireHelp() {
    THelpParams params;
    GetHelpParams(params);
    const int context = params.HelpContext != 0 ? params.HelpContext : GetFormHelpContext();
    SetHelpContextOf(this, context);
    if (params.ButtonName.isEmpty()) return;
    QObject* component = FindComponentByName(this, params.ButtonName);
    if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        SetHelpContextOf(button, context);
        // Reconnecting at every opening must not stack handlers.
        QObject::disconnect(button, &QAbstractButton::clicked, this, nullptr);
        connect(button, &QAbstractButton::clicked, this, [button] { HelpButtonClick(button); });
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        SetHelpContextOf(action, context);
        QObject::disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [action] { HelpButtonClick(action); });
    }
}

// ---- TManagedForm ----

TManagedForm::TManagedForm(QWidget* parent, Qt::WindowFlags flags) : TCustomManagedForm(parent, flags) {
    GetFormManager().AddForm(this);
}

TManagedForm::~TManagedForm() { GetFormManager().RemoveForm(this); }

void TManagedForm::DoShow() {
    // The controls of a window exist only once its constructor has run, so the window is localized before its
    // first opening rather than while it is made.
    if (!localized_) {
        localized_ = true;
        GetLocalizer()->LocalizeComponent(this);
    }
    TCustomManagedForm::DoShow();
    open_ = true;
    TFormManager& manager = GetFormManager();
    if (manager.Client() && dynamic_cast<IClientBlockingForm*>(this)) manager.BlockingFormShown(this);
    if (auto* owner = dynamic_cast<IFavoritesActionOwner*>(this)) {
        if (QAction* action = owner->GetFavoritesAction()) action->setChecked(manager.FavoritesShown());
    }
    TRegistryXML& registry = GetRegistryXML();
    if (dynamic_cast<IStoredPlacement*>(this)) RestorePlacement(registry);
    if (auto* stored = dynamic_cast<IStoredSettings*>(this)) {
        RestorePlacement(registry);
        stored->LoadSettings(registry);
    }
}

void TManagedForm::done(int result) {
    TCustomManagedForm::done(result);
    if (open_) DoClose();
}

void TManagedForm::DoClose() {
    open_ = false;
    TFormManager& manager = GetFormManager();
    if (manager.Client() && dynamic_cast<IClientBlockingForm*>(this)) manager.BlockingFormClosed(this);
    TRegistryXML& registry = GetRegistryXML();
    if (dynamic_cast<IStoredPlacement*>(this)) SavePlacement(registry);
    if (auto* stored = dynamic_cast<IStoredSettings*>(this)) {
        SavePlacement(registry);
        stored->SaveSettings(registry);
        registry.Flush();
    }
}

// The placement is that of the window's contents (geometry), saved and restored alike: the frame's position
// (pos, move) is the window manager's and is not known before the window is framed, so a window restored with it
// moved by its title bar at every start.
void TManagedForm::RestorePlacement(TCustomRegistry& registry) {
    OpenPlacementKey(registry, this);
    const int left = registry.ReadSize(QStringLiteral("Left"), geometry().x());
    const int top = registry.ReadSize(QStringLiteral("Top"), geometry().y());
    const int width = registry.ReadSize(QStringLiteral("Width"), this->width());
    const int height = registry.ReadSize(QStringLiteral("Height"), this->height());
    resize(width, height);
    if (!PlatformPlacesWindows())
        setGeometry(FitToScreen(QRect(QPoint(left, top), size()), minimumSize(), FrameMarginsOf(*this)));
}

void TManagedForm::SavePlacement(TCustomRegistry& registry) {
    OpenPlacementKey(registry, this);
    registry.WriteInteger(QStringLiteral("Left"), geometry().x());
    registry.WriteInteger(QStringLiteral("Top"), geometry().y());
    registry.WriteInteger(QStringLiteral("Width"), width());
    registry.WriteInteger(QStringLiteral("Height"), height());
}

}  // namespace materials
