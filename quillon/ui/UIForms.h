#pragma once
// The session's form factory: it makes the client's windows (logic, and a widget where there is a screen)
// and keeps the browser window's place.

#include "quillon/component/BrowserWindow.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace quillon {

class AboutForm;
class AboutDialog;
class AddToFavForm;
class ExtraPropsForm;
class ExtraPropsDialog;
class ExtraPropForm;
class ExtraPropDialog;
class AddToFavDialog;
class AddFindCondForm;
class AddFindCondDialog;
class AdviceForm;
class AdviceDialog;
class MainForm;
class MainWindow;
class ParamTableForm;
class ParamTableDialog;
class SplashForm;
class SplashWindow;
class TextInputForm;
class TextInputDialog;
class TKRConfigFrame;

// Registry key of the main window's positions.
inline constexpr char kWindowPositionsKey[] = "Software\\Zorvan\\Norvex\\RNXClient\\SETTINGS\\UI";

// The session's form factory: it makes each window of the session on first demand (the browser window and,
// owned by it, the parameter table, about box, add-to-favourites, text-input, advice and splash windows),
// keeps it until it is freed or the session ends, and keeps the browser window's place and splitters in the
// user's settings. Windows get a widget when the process has a Qt GUI application; without one (tests of the
// logic) only their logic is made.
class UIForms : public GUIForms {
public:
    UIForms();
    ~UIForms() override;

    std::unique_ptr<BrowserWindow> CreateMainWindow(SISystemState& state, bool asMainWindow,
                                                    quintptr ownerHandle) override;
    void ShowServerUnavailable(const QString& text) override;
    // The browser window made by the select call, or null.
    MainForm* MainFormLogic() const;
    MainWindow* MainWidget() const { return mainWidget_.get(); }

    ParamTableForm* CreatePTForm(SISystemState* state);
    void FreePTForm();
    ParamTableForm* PTForm() const { return ptLogic_.get(); }
    ParamTableDialog* PTWidget() const { return ptWidget_.get(); }

    AboutForm* CreateAboutForm();
    void FreeAboutForm();
    AboutForm* AboutFormLogic() const { return aboutLogic_.get(); }

    AddToFavForm* CreateAddToFavForm();
    void FreeAddToFavForm();
    AddToFavForm* AddToFavFormLogic() const { return favLogic_.get(); }

    TextInputForm* CreateTextInputForm();
    void FreeTextInputForm();
    TextInputForm* TextInputFormLogic() const { return textLogic_.get(); }

    AdviceForm* CreateAdviceForm();
    void FreeAdviceForm();
    AdviceForm* AdviceFormLogic() const { return adviceLogic_.get(); }

    ExtraPropsForm* CreateExtraPropsForm();
    void FreeExtraPropsForm();
    ExtraPropsForm* ExtraPropsFormLogic() const { return propsLogic_.get(); }
    ExtraPropForm* CreateExtraPropForm();
    void FreeExtraPropForm();
    ExtraPropForm* ExtraPropFormLogic() const { return propLogic_.get(); }

    // The editor of a search condition.
    AddFindCondForm* CreateAddFindCondForm();
    void FreeAddFindCondForm();
    AddFindCondForm* AddFindCondFormLogic() const { return condLogic_.get(); }

    void CheckExtraPropFile() override;
    QStringList GetExportAttrs() override;

    SplashForm* CreateSplashForm();
    void FreeSplashForm();
    SplashForm* SplashFormLogic() const { return splashLogic_.get(); }

    // The fastener-set configurator, made by the installed maker (none: the browser offers no fastener-set
    // editing).
    TKRConfigFrame* CreateTKRConfigFrame(QWidget* owner);
    TKRConfigFrame* TKRFrame() const { return tkrFrame_.get(); }
    using TKRFrameMaker = std::function<std::unique_ptr<TKRConfigFrame>(SISystemState& state, QWidget* owner)>;
    static void SetTKRFrameMaker(TKRFrameMaker maker);
    static bool HasTKRFrameMaker();

    // The browser window's bounds and splitters from the user's settings (a missing key logs a warning and
    // changes nothing), and back.
    void LoadControlPositions();
    void SaveControlPositions();

    // Windows get widgets (a Qt GUI application runs); Qt's own texts are then made Russian for them.
    static bool WithWidgets();

private:
    QWidget* ownerWidget() const;

    SISystemState* state_ = nullptr;
    std::unique_ptr<MainWindow> mainWidget_;
    std::unique_ptr<ParamTableForm> ptLogic_;
    std::unique_ptr<ParamTableDialog> ptWidget_;
    std::unique_ptr<AboutForm> aboutLogic_;
    std::unique_ptr<AboutDialog> aboutWidget_;
    std::unique_ptr<AddToFavForm> favLogic_;
    std::unique_ptr<AddToFavDialog> favWidget_;
    std::unique_ptr<TextInputForm> textLogic_;
    std::unique_ptr<TextInputDialog> textWidget_;
    std::unique_ptr<AdviceForm> adviceLogic_;
    std::unique_ptr<AdviceDialog> adviceWidget_;
    std::unique_ptr<ExtraPropsForm> propsLogic_;
    std::unique_ptr<ExtraPropsDialog> propsWidget_;
    std::unique_ptr<ExtraPropForm> propLogic_;
    std::unique_ptr<ExtraPropDialog> propWidget_;
    std::unique_ptr<AddFindCondForm> condLogic_;
    std::unique_ptr<AddFindCondDialog> condWidget_;
    std::unique_ptr<SplashForm> splashLogic_;
    std::unique_ptr<SplashWindow> splashWidget_;
    std::unique_ptr<TKRConfigFrame> tkrFrame_;
};

// The form factory of a session (null when the session has none of ours).
UIForms* FormsOf(SISystemState* state);

// Installs the user interface into the component: the form factory, the node pictures, the connection
// dialog. Done once when the library is loaded; tests call it themselves.
void InstallUserInterface();

}  // namespace quillon
