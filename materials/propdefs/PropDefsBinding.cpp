#include "materials/propdefs/PropDefsBinding.h"

#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/HtmlReport.h"
#include "materials/propdefs/FieldDefEditor.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propdefs/PropDefWizard.h"

#include <QCoreApplication>

namespace materials {

namespace {

// The description frame as a page of an object wizard: editable unless the wizard only informs.
class TDescriptionPage : public IWizardObjectPage {
public:
    TDescriptionPage(om::Object& object, bool editable) : frame_(new TfrmDescriptionEditor) {
        frame_->Logic().SetEditable(editable);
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

class TDescriptionPages : public IWizardPageProvider {
public:
    QString Id() const override { return extid::DescriptionPage.toString(); }
    TWizardPageKey PageKey() const override { return pkDescription; }
    std::unique_ptr<IWizardObjectPage> MakePage(TCatalogSpace&, om::Object& object, bool editable) override {
        return std::make_unique<TDescriptionPage>(object, editable);
    }
};

class TFieldEditor : public IFieldDefEditor {
public:
    QString Id() const override { return extid::FieldDefEditor.toString(); }
    void EditField(TFieldDef* field, int wizardMode, const TEnvironmentList& environment) override {
        ExecuteFieldDefEditor(wizardMode, environment, field);
    }
};

// The definition manager on the pages of the domains given, without a search bar of its own and without making
// what it creates persistent (the caller's window saves).
void ShowManagerOf(TCatalogSpace& space, quint8 domains, bool editable, int helpKind) {
    TPropDefManagerSettings settings;
    InitPropDefManagerSettings(settings);
    settings.Domains = domains;
    settings.Editable = editable;
    settings.AllowCreate = false;
    if (helpKind) settings.HelpKind = helpKind;
    settings.SearchInToolbar = false;
    settings.MakePersistent = false;
    ShowPropDefManager(space, settings);
}

}  // namespace

TPropDefWindows::TPropDefWindows(TExtensionRegistry& registry) : extensions_(registry) {
    extensions_.Add<TObjectWindow>(QStringLiteral("PropDef"), [](om::Object& propDef, bool update) {
        return RunWithCatalogSpace(propDef, [&](TCatalogSpace& space) {
            return ExecutePropDefWizard(space, update ? 1 : 2, &propDef, false, {}, LinkOf(&propDef, u"partOf")) !=
                   nullptr;
        });
    });
    extensions_.Add<TDescriptionPages>();
    extensions_.Add<TOpener>(extid::Report, [](TOpenRequest& request) {
        if (request.Start) ShowObjectHtmlReport(request.Start);
        return true;
    });
    // A new defined size of a sortament: numeric, enumeration or text.
    extensions_.Add<TPicker>(extid::PropDefSortament, [](TPickRequest& request) {
        return ExecutePropDefWizard(request.Space, 0, nullptr, true, {3, 4, 5}, request.Parent);
    });
    // The report files of this run go when the program ends (the desktop's viewer has read them by then).
    if (QCoreApplication* app = QCoreApplication::instance()) {
        static bool connected = false;
        if (!connected) QObject::connect(app, &QCoreApplication::aboutToQuit, [] { RemoveObjectReportFiles(); });
        connected = true;
    }
    // "Свойства..." of the main window's "Сервис": the common, sortament and designation pages.
    const TMenuPlace place{
        .Menu = mmService, .Order = 110, .Action = QStringLiteral("ActionPropDefManager"), .Image = 17};
    extensions_.Add<TOpener>(extid::PropDefs, QStringLiteral("Свойства..."), place, [](TOpenRequest& request) {
        ShowManagerOf(request.Space, quint8((1 << pdCommon) | (1 << pdSortament) | (1 << pdDesignation)),
                      request.Editable, 0);
        return true;
    });
    // A pattern's information: its editor, only viewing.
    extensions_.Add<TObjectWindow>(QStringLiteral("DesignationPattern"), [](om::Object& object, bool update) {
        auto* shown = ModelCast<TDesignationPattern>(&object);
        if (!shown || update) return false;
        RunWithCatalogSpace(object, [shown](TCatalogSpace& space) {
            ExecuteDesignationPatternEditor(2, shown, pekDesign, true, PatternEditorTools(space));
            return false;
        });
        return false;
    });
    extensions_.Add<TFieldEditor>();
    // The suppliers window's definitions: the suppliers' page alone, its search on a bar of its own, no undo blocks
    // of the manager's own (the window saves afterwards).
    extensions_.Add<TOpener>(extid::PropDefsSuppliers, [](TOpenRequest& request) {
        ShowManagerOf(request.Space, quint8(1 << pdSupplier), request.Editable, 2);
        return true;
    });
    extensions_.Add<TPicker>(extid::PropDef, [](TPickRequest& request) -> om::Object* {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        // Defined sizes are definitions of sortaments; property values those of the common and designation pages.
        settings.Domains =
            request.Kind == 2 ? quint8(1 << pdSortament) : quint8((1 << pdCommon) | (1 << pdDesignation));
        settings.AllowCreate = false;
        settings.Current = request.Current;
        // The chooser closes on a definition the caller took and stays open on one it refused.
        settings.OnAction = [take = request.Accept](int action, om::Object* picked, int& handled) {
            if (action == 0) handled = take && take(picked) ? 0 : 1;
        };
        SelectPropDef(request.Space, settings);
        return nullptr;
    });
}

}  // namespace materials
