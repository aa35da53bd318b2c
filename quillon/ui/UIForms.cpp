/*
 * Builds, owns and frees the user interface in pairs: a logic object that exists with or without a
 * screen, and a widget over it that is made only when a QApplication runs. A pair is made at the
 * first Create call and handed out again by later ones, until the matching Free call. Callers get
 * only the logic; the widget holds a reference to it and therefore has to go first. The main
 * window is divided: its logic is returned to the caller and looked up again through frmMain,
 * while its widget stays here. Window positions pass between that logic and the user's settings
 * store, and loading the library registers the factories that lead here.
 */
#include "quillon/ui/UIForms.h"

#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "platform/qttexts/QtTexts.h"

#include "quillon/ui/ExtraProps.h"
#include "quillon/ui/ExtraPropsWidgets.h"
#include "quillon/ui/FindFrame.h"
#include "quillon/ui/FindWidgets.h"

#include "quillon/ui/IndexProgressWindow.h"

#include "quillon/ui/ConnectionDialog.h"
#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/NodeImages.h"
#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/ParamTableWindow.h"
#include "quillon/ui/SmallDialogWidgets.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/TKRConfig.h"

#include "quillon/component/Content.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"

#include <QApplication>

namespace quillon {

namespace {

// A function-local static is built at its first use, so the maker can be set during static
// initialization, as the end of this file does, whatever the order of the other globals.
UIForms::TKRFrameMaker& tkrFrameMaker() {
    static UIForms::TKRFrameMaker maker;
    return maker;
}

// Frees a window: the field is cleared first, then the widget and its logic go.
template <typename Logic, typename Widget>
void freeWindow(std::unique_ptr<Logic>& logic, std::unique_ptr<Widget>& widget) {
    // Both fields are null before either destructor runs, so code called from a destructor finds
    // the window already gone. With nothing created this does nothing, and Free may be called at
    // any time and repeatedly.
    std::unique_ptr<Widget> goneWidget = std::move(widget);
    std::unique_ptr<Logic> goneLogic = std::move(logic);
    // The widget was built on a reference to the logic, so the logic must outlive it.
    goneWidget.reset();
    goneLogic.reset();
}

}  // namespace

UIForms::UIForms() {
    // The server's names and descriptions reach tooltips and labels of every window, the main window's or not:
    // shown as written, never as HTML.
    if (WithWidgets()) suite::pictures::ShowTextsAsWritten();
}

// The dialogs go before the main widget, which was given to them as owner, and the widget goes
// before the form it refers to. Positions are saved while frmMain still exists, because they are
// read from it.
UIForms::~UIForms() {
    FreeAdviceForm();
    FreePTForm();
    FreeAboutForm();
    FreeAddToFavForm();
    // Goes before the property list freed next: opened over that list while it was modal, this
    // window has it as owner.
    FreeExtraPropForm();
    FreeExtraPropsForm();
    FreeAddFindCondForm();
    FreeSplashForm();
    FreeTextInputForm();
    if (frmMain) {
        // SaveControlPositions handles failures of the store itself, but reads the form's
        // positions outside its own try block. An exception leaving a destructor would end the
        // process.
        try {
            SaveControlPositions();
        } catch (...) {
            // Positions are not worth a failing session end.
        }
    }
    tkrFrame_.reset();
    mainWidget_.reset();
    frmMain.reset();
}

bool UIForms::WithWidgets() {
    // False without an application object and also under a plain QCoreApplication or
    // QGuiApplication; the Create methods then make the logic alone.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    // Every window of the component is made after this question: Qt's own dialogs and buttons in it speak Russian
    // like the component, in a host without Qt's Russian translation too.
    qttexts::InstallQtRussianTexts();
    return true;
}

// Null for a null state, for a state without a GUI and for a GUI of another class.
UIForms* FormsOf(SISystemState* state) {
    return state ? dynamic_cast<UIForms*>(state->GUI.get()) : nullptr;
}

std::unique_ptr<BrowserWindow> UIForms::CreateMainWindow(SISystemState& state, bool asMainWindow, quintptr ownerHandle) {
    // Remembered for CreateTKRConfigFrame, which makes no frame before this has run.
    state_ = &state;
    auto form = std::make_unique<MainForm>(this);
    if (WithWidgets()) {
        // The server's names and descriptions reach tooltips and labels: shown as written, never as HTML.
        suite::pictures::ShowTextsAsWritten();
        // The handle counts only when the window is not the main one. QWidget::find knows only
        // widgets of this process: for another handle it gives null, and the window has no owner.
        QWidget* owner = asMainWindow ? nullptr : QWidget::find(WId(ownerHandle));
        mainWidget_ = std::make_unique<MainWindow>(*form, owner);
    }
    // Ownership passes to the caller, while mainWidget_ keeps a reference to the form: the form
    // must not be destroyed before the widget.
    return form;
}

// Null while there is no main form, or when it is of another class; callers must check.
MainForm* UIForms::MainFormLogic() const {
    return dynamic_cast<MainForm*>(frmMain.get());
}

// Null without widgets or before CreateMainWindow; dialogs made then have no owner.
QWidget* UIForms::ownerWidget() const {
    return mainWidget_.get();
}

// --- Parameter table -----------------------------------------------------------------------------------------

ParamTableForm* UIForms::CreatePTForm(SISystemState* state) {
    if (!ptLogic_) {
        // The state and the main form are taken only when the pair is made. A later call with
        // another state gets the existing table until FreePTForm.
        ptLogic_ = std::make_unique<ParamTableForm>(state, frmMain.get());
        if (WithWidgets())
            ptWidget_ = std::make_unique<ParamTableDialog>(*ptLogic_, ownerWidget());
    }
    return ptLogic_.get();
}

void UIForms::FreePTForm() {
    freeWindow(ptLogic_, ptWidget_);
}

// --- Small windows -------------------------------------------------------------------------------------------

AboutForm* UIForms::CreateAboutForm() {
    if (!aboutLogic_) {
        aboutLogic_ = std::make_unique<AboutForm>();
        if (WithWidgets())
            aboutWidget_ = std::make_unique<AboutDialog>(*aboutLogic_, ownerWidget());
    }
    return aboutLogic_.get();
}

void UIForms::FreeAboutForm() {
    freeWindow(aboutLogic_, aboutWidget_);
}

AddToFavForm* UIForms::CreateAddToFavForm() {
    if (!favLogic_) {
        favLogic_ = std::make_unique<AddToFavForm>();
        if (WithWidgets())
            favWidget_ = std::make_unique<AddToFavDialog>(*favLogic_, ownerWidget());
    }
    return favLogic_.get();
}

void UIForms::FreeAddToFavForm() {
    freeWindow(favLogic_, favWidget_);
}

ExtraPropsForm* UIForms::CreateExtraPropsForm() {
    if (!propsLogic_) {
        propsLogic_ = std::make_unique<ExtraPropsForm>(this);
        if (WithWidgets())
            propsWidget_ = std::make_unique<ExtraPropsDialog>(*propsLogic_, ownerWidget());
    }
    return propsLogic_.get();
}

void UIForms::FreeExtraPropsForm() {
    freeWindow(propsLogic_, propsWidget_);
}

ExtraPropForm* UIForms::CreateExtraPropForm() {
    if (!propLogic_) {
        propLogic_ = std::make_unique<ExtraPropForm>();
        if (WithWidgets()) {
            // This window can be opened from a dialog that is itself modal. Owned by that dialog
            // it stays above it; the main window is the owner only when nothing modal runs.
            QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : ownerWidget();
            propWidget_ = std::make_unique<ExtraPropDialog>(*propLogic_, owner);
        }
    }
    return propLogic_.get();
}

void UIForms::FreeExtraPropForm() {
    freeWindow(propLogic_, propWidget_);
}

AddFindCondForm* UIForms::CreateAddFindCondForm() {
    if (!condLogic_) {
        condLogic_ = std::make_unique<AddFindCondForm>();
        if (WithWidgets()) {
            QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : ownerWidget();
            condWidget_ = std::make_unique<AddFindCondDialog>(*condLogic_, owner);
        }
    }
    return condLogic_.get();
}

void UIForms::FreeAddFindCondForm() {
    freeWindow(condLogic_, condWidget_);
}

void UIForms::ShowServerUnavailable(const QString& text) {
    // Without widgets the text is dropped and nothing waits for an answer.
    if (!WithWidgets()) return;
    ShowMessage(text, ProductTitle(), MsgIcon::Error);
}

void UIForms::CheckExtraPropFile() {
    ExtraProps::CheckExtraPropFile();
}

QStringList UIForms::GetExportAttrs() {
    return ExtraProps::GetExportAttrs();
}

TextInputForm* UIForms::CreateTextInputForm() {
    if (!textLogic_) {
        textLogic_ = std::make_unique<TextInputForm>();
        if (WithWidgets()) {
            QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : ownerWidget();
            textWidget_ = std::make_unique<TextInputDialog>(*textLogic_, owner);
        }
    }
    return textLogic_.get();
}

void UIForms::FreeTextInputForm() {
    freeWindow(textLogic_, textWidget_);
}

AdviceForm* UIForms::CreateAdviceForm() {
    if (!adviceLogic_) {
        adviceLogic_ = std::make_unique<AdviceForm>();
        if (WithWidgets())
            adviceWidget_ = std::make_unique<AdviceDialog>(*adviceLogic_, ownerWidget());
    }
    return adviceLogic_.get();
}

void UIForms::FreeAdviceForm() {
    freeWindow(adviceLogic_, adviceWidget_);
}

SplashForm* UIForms::CreateSplashForm() {
    if (!splashLogic_) {
        splashLogic_ = std::make_unique<SplashForm>();
        if (WithWidgets())
            splashWidget_ = std::make_unique<SplashWindow>(*splashLogic_, ownerWidget());
    }
    // Done at each call, not only the first, so an existing splash window also takes the current
    // caption. Without a main form the caption stays as it was.
    if (MainForm* main = MainFormLogic())
        splashLogic_->Caption = main->Controls().Text(QStringLiteral("frmMain"));
    if (splashWidget_)
        splashWidget_->setWindowTitle(splashLogic_->Caption);
    return splashLogic_.get();
}

void UIForms::FreeSplashForm() {
    freeWindow(splashLogic_, splashWidget_);
}

// --- Fastener sets -------------------------------------------------------------------------------------------

void UIForms::SetTKRFrameMaker(TKRFrameMaker maker) {
    // One maker serves all UIForms objects. Replacing it affects only frames not made yet, and an
    // empty one turns HasTKRFrameMaker false.
    tkrFrameMaker() = std::move(maker);
}

bool UIForms::HasTKRFrameMaker() {
    return static_cast<bool>(tkrFrameMaker());
}

TKRConfigFrame* UIForms::CreateTKRConfigFrame(QWidget* owner) {
    // The owner matters only in the call that makes the frame; later calls return the same frame
    // whatever they pass. The result is null while the maker or the state is missing, and the next
    // call tries again.
    if (!tkrFrame_ && tkrFrameMaker() && state_)
        tkrFrame_ = tkrFrameMaker()(*state_, owner);
    return tkrFrame_.get();
}

// --- Window positions ----------------------------------------------------------------------------------------

void UIForms::LoadControlPositions() {
    MainForm* main = MainFormLogic();
    if (!main)
        return;
    const QString key = QLatin1String(kWindowPositionsKey);
    try {
        const SettingsStore store = SettingsStore::User();
        if (!store.KeyExists(key)) {
            SystemLogWarning(QStringLiteral("Can't OpenRead RegKey: ") + key);
            return;
        }
        // Starts from the current positions, so a value absent from the store keeps its present
        // setting: with only MFLEFT stored as 40, left becomes 40 and the rest stays.
        WindowPositions p = main->Positions();
        const auto read = [&](const char* name, int& value) {
            if (const auto stored = store.ReadInteger(key, QLatin1String(name)))
                value = *stored;
        };
        int maximized = p.maximized ? 1 : 0;
        read("MFLEFT", p.left);
        read("MFTOP", p.top);
        read("MFWIDTH", p.width);
        read("MFHEIGHT", p.height);
        read("MFISFULLSCREEN", maximized);
        // Only exactly 1 means maximized: a stored 0 or 2 gives false, and an absent value returns
        // the current state unchanged.
        p.maximized = maximized == 1;
        read("MFTREESPLITTER", p.treeWidth);
        read("MFPROPERTIESSPLITTER", p.picturePanelHeight);
        read("MFIMAGESPLITTER", p.picturesWidth);
        // Applied in one step after all the reads, so a read that throws leaves the window as it
        // was.
        main->ApplyPositions(p);
    } catch (const std::exception&) {
        SystemLogWarning(QStringLiteral("Can't OpenRead RegKey: ") + key);
    }
}

void UIForms::SaveControlPositions() {
    MainForm* main = MainFormLogic();
    if (!main)
        return;
    const QString key = QLatin1String(kWindowPositionsKey);
    const WindowPositions p = main->Positions();
    try {
        SettingsStore store = SettingsStore::User();
        // LoadControlPositions gives up when this key does not exist. The value names below must
        // match the ones it reads.
        store.CreateKey(key);
        // The values are written one by one: a failure midway leaves the earlier ones new and the
        // later ones old.
        store.WriteInteger(key, QStringLiteral("MFISFULLSCREEN"), p.maximized ? 1 : 0);
        store.WriteInteger(key, QStringLiteral("MFLEFT"), p.left);
        store.WriteInteger(key, QStringLiteral("MFTOP"), p.top);
        store.WriteInteger(key, QStringLiteral("MFWIDTH"), p.width);
        store.WriteInteger(key, QStringLiteral("MFHEIGHT"), p.height);
        store.WriteInteger(key, QStringLiteral("MFTREESPLITTER"), p.treeWidth);
        store.WriteInteger(key, QStringLiteral("MFPROPERTIESSPLITTER"), p.picturePanelHeight);
        store.WriteInteger(key, QStringLiteral("MFIMAGESPLITTER"), p.picturesWidth);
    } catch (const std::exception&) {
        SystemLogFatal(QStringLiteral("Can't Create\\OpenWrite RegKey: ") + key);
    }
}

// --- Installation --------------------------------------------------------------------------------------------

void InstallUserInterface() {
    // The initializer runs once per process, so further calls change nothing and do not overwrite
    // a frame maker set in the meantime.
    static const bool installed = [] {
        // Only functions are registered here; no window is made and no QApplication is needed
        // until one of them is called.
        SetGUIFormsFactory([] { return std::make_unique<UIForms>(); });
        SetLoadNodeImagesFunction([](AbstractNode& node) { LoadNodeImages(node); });
        SetConnectionDialogFunction([](const QString& connectionString) { return RunConnectionDialog(connectionString); });
        SetIndexProgressFactory([] { return MakeIndexProgressWindow(); });
        UIForms::SetTKRFrameMaker([](SISystemState& state, QWidget* owner) { return MakeTKRConfigFrame(state, owner); });
        return true;
    }();
    (void)installed;
}

namespace {

// The library installs its user interface when it is loaded.
const bool userInterfaceInstalled = [] {
    // Runs during static initialization, so the setters it reaches must not rely on globals of
    // other source files being ready.
    InstallUserInterface();
    return true;
}();

}  // namespace

}  // namespace quillon
