#include "materials/properties/definitions/PropDefsBinding.h"

#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/suppliers/SuppliersLogic.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/HtmlReport.h"
#include "materials/properties/definitions/FieldDefEditor.h"
#include "materials/properties/definitions/PropDefManager.h"
#include "materials/properties/definitions/PropDefWizard.h"

#include <QApplication>

namespace materials {

namespace {

// The description frame as a page of an object wizard: editable unless the wizard only informs.
class TDescriptionPage : public IWizardObjectPage {
public:
    TDescriptionPage(TMaterialsWizard& wizard, om::Object& object) : frame_(new TfrmDescriptionEditor) {
        frame_->Logic().SetEditable(wizard.Mode() != wmInform);
        frame_->Logic().SetOwnerObject(&object);
    }
    QWidget* Page() override { return frame_; }
    std::int64_t CheckSum() override { return frame_->Logic().TextChecksum(); }
    void Save() override { frame_->Logic().SaveDescription(); }
    void Reread() override { frame_->Logic().Reload(); }

private:
    // Owned by the host it is docked into.
    TfrmDescriptionEditor* frame_;
};

}  // namespace

void InstallPropDefWindows() {
    RegisterObjectWindow(QStringLiteral("PropDef"), [](om::Object& propDef, bool update) {
        return RunWithCatalogSpace(propDef, [&](TCatalogSpace& space) {
            return ExecutePropDefWizard(space, update ? 1 : 2, &propDef, false, {}, LinkOf(&propDef, u"partOf")) !=
                   nullptr;
        });
    });
    WizardHooks().MakeDescriptionPage = [](TMaterialsWizard& wizard, om::Object& object) {
        return std::unique_ptr<IWizardObjectPage>(std::make_unique<TDescriptionPage>(wizard, object));
    };
    WizardHooks().ShowObjectHtmlReport = [](om::Object& object) { ShowObjectHtmlReport(&object); };
    // A new defined size of a sortament: numeric, enumeration or text.
    NewSortamentPropDefWizard() = [](TCatalogSpace& space, om::Object* group) {
        return ExecutePropDefWizard(space, 0, nullptr, true, {3, 4, 5}, group);
    };
    // The report files of this run go when the program ends (the desktop's viewer has read them by then).
    if (QCoreApplication* app = QCoreApplication::instance()) {
        static bool connected = false;
        if (!connected) QObject::connect(app, &QCoreApplication::aboutToQuit, [] { RemoveObjectReportFiles(); });
        connected = true;
    }
    MainWindowHooks().ShowPropDefManager = [](TCatalogSpace& space, bool editable) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.Domains = (1 << pdCommon) | (1 << pdSortament) | (1 << pdDesignation);
        settings.Editable = editable;
        settings.AllowCreate = false;
        settings.SearchInToolbar = false;
        settings.MakePersistent = false;
        ShowPropDefManager(space, settings);
    };
    // A pattern's information: its editor, only viewing.
    RegisterObjectWindow(QStringLiteral("DesignationPattern"), [](om::Object& object, bool update) {
        if (auto* shown = ModelCast<TDesignationPattern>(&object); shown && !update)
            ExecuteDesignationPatternEditor(2, shown, pekDesign, true);
        return false;
    });
    TPatternEditorHooks& pattern = PatternEditorHooks();
    pattern.EditField = [](TFieldDef* field, int mode, const TEnvironmentList& environment) {
        ExecuteFieldDefEditor(mode, environment, field);
    };
    pattern.CopyToClipBoard = [](TDesignationPattern* copied) { GetClipBoard().AddObject(copied); };
    pattern.ClipBoardPatterns = [] { return GetClipBoard().CountOfClass(u"DesignationPattern"); };
    pattern.ShowClipBoard = [](const std::function<QString(TDesignationPattern*)>& check,
                               const std::function<void(TDesignationPattern*)>& paste) {
        TfrmClipBoard window(GetClipBoard(), QApplication::activeWindow());
        window.CanPaste = [check](om::Object* chosen, QString& message) {
            message = check(ModelCast<TDesignationPattern>(chosen));
            return message.isEmpty();
        };
        if (paste) window.Paste = [paste](om::Object* chosen) { paste(ModelCast<TDesignationPattern>(chosen)); };
        window.Focus(cbpDesignationPattern, 0);
        ExecModal(window);
    };
    // The suppliers window's definitions: the suppliers' page alone, its search on a bar of its own, no undo blocks
    // of the manager's own (the window saves afterwards).
    SuppliersHooks().ShowPropDefManager = [](TCatalogSpace& space, bool editable) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.Domains = quint8(1 << pdSupplier);
        settings.Editable = editable;
        settings.AllowCreate = false;
        settings.HelpKind = 2;
        settings.SearchInToolbar = false;
        settings.MakePersistent = false;
        ShowPropDefManager(space, settings);
    };
    SearchHooks().SelectPropDef = [](TCatalogSpace& space, int kind, om::Object* current,
                                     std::function<bool(om::Object*)> take) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        // Defined sizes are definitions of sortaments; property values those of the common and designation pages.
        settings.Domains = kind == 2 ? quint8(1 << pdSortament) : quint8((1 << pdCommon) | (1 << pdDesignation));
        settings.AllowCreate = false;
        settings.Current = current;
        // The chooser closes on a definition the editor took and stays open on one it refused.
        settings.OnAction = [take](int action, om::Object* picked, int& handled) {
            if (action == 0) handled = take(picked) ? 0 : 1;
        };
        SelectPropDef(space, settings);
    };
}

void UninstallPropDefWindows() {
    RegisterObjectWindow(QStringLiteral("PropDef"), {});
    RegisterObjectWindow(QStringLiteral("DesignationPattern"), {});
    WizardHooks().MakeDescriptionPage = nullptr;
    WizardHooks().ShowObjectHtmlReport = nullptr;
    NewSortamentPropDefWizard() = nullptr;
    MainWindowHooks().ShowPropDefManager = nullptr;
    SuppliersHooks().ShowPropDefManager = nullptr;
    SearchHooks().SelectPropDef = nullptr;
    PatternEditorHooks() = TPatternEditorHooks{};
}

}  // namespace materials
