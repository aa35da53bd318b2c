#include "materials/modules/codification/CodificationBinding.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/settings/SetupLogic.h"
#include "materials/model/ModelCast.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/model/ModelHelpers.h"
#include "materials/modules/codification/CodeAssignment.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/CodificationDialogs.h"
#include "materials/modules/codification/CodificationEditors.h"
#include "materials/modules/codification/CodificationSetup.h"
#include "materials/modules/codification/CodificationGroupWizard.h"
#include "materials/modules/codification/Codifier.h"
#include "materials/modules/codification/TableCodes.h"
#include "materials/modules/codification/TypoSizeCodes.h"
#include "materials/modules/codification/Codification.h"

namespace materials {

void InstallCodificationServices() {
    ModelServices& services = Services();
    services.composeCodificationCode = [](om::Object& object, const QString& delimiter) {
        return ComposeCodificationCode(ModelCast<TCodificationObject>(&object), delimiter);
    };
    services.hasNilMandatoryCode = [](om::Object& object) {
        return CodificationObjectHasNilMandatoryCode(ModelCast<TCodificationObject>(&object));
    };
}

void InstallCodificationWindows() {
    MainWindowHooks().ShowCodeClassifier = [](TCatalogSpace& space, bool select,
                                              std::function<bool(const QString&)> showLocation) {
        return ExecuteCodeClassifier(space, select, QString(), 0, std::move(showLocation));
    };
    MainWindowHooks().ShowCodifier = [](TCatalogSpace& space, om::Object* object) {
        return ExecuteCodifier(space, object, QString());
    };
    // The settings window's mask commands take their texts through the value input.
    SetupValueInput() = [](int mode, const QString& label, QString& text, bool allowEmpty, const TSetupValueCheck& check) {
        return ShowValueInputDialog(mode, label, text, allowEmpty, check);
    };
    WizardHooks().ExecuteCodifier = [](TCatalogSpace& space, om::Object& object, const QString& proposedText) {
        return ExecuteCodifier(space, &object, proposedText);
    };
    WizardHooks().ShowCodificationObjectInfo = [](TCatalogSpace& space, om::Object& coded, const QString& proposedName) {
        ShowCodificationObjectInfo(space, &coded, proposedName.isEmpty(), proposedName);
    };
    // The model's update of a codification object is the codifier for its object; its inform, the information.
    RegisterObjectWindow(QStringLiteral("CodificationObject"), [](om::Object& coded, bool update) {
        return RunWithCatalogSpace(coded, [&](TCatalogSpace& space) {
            if (update) return ExecuteCodifier(space, LinkOf(&coded, u"nativeObject"), QString());
            ShowCodificationObjectInfo(space, &coded, true, QString());
            return false;
        });
    });
    RegisterObjectWindow(QStringLiteral("CodificationGroup"), [](om::Object& group, bool update) {
        return RunWithCatalogSpace(group, [&](TCatalogSpace& space) {
            return ExecuteCodificationGroupEditor(space, update ? 1 : 2, &group, LinkOf(&group, u"partOf")) != nullptr;
        });
    });
    TCodifierWindows& codifier = CodifierWindows();
    codifier.GroupEditor = [](TCatalogSpace& space, int mode, om::Object* group, om::Object* parent) {
        return ExecuteCodificationGroupEditor(space, mode, group, parent);
    };
    codifier.Delete = [](TCatalogSpace& space, om::Object* element) { return ExecuteCodificationDelete(space, element); };
    codifier.SelectTemplate = [](TCatalogSpace& space, om::Object* start) { return SelectCodificationTemplate(space, start); };
    codifier.AssignCode = [](TCatalogSpace& space, om::Object* object, om::Object* group, const QString& name) {
        return ExecuteCodeAssignment(space, object, group, name);
    };
    codifier.ShowItemCodes = [](TCatalogSpace& space, om::Object* item, om::Object* coded) {
        if (om::Object* table = LinkOf(item, u"codificationTable")) {
            ShowCodificationTableCodes(space, table, nullptr, nullptr);
            return;
        }
        ShowTypoSizeCodes(space, IsKindOf(LinkOf(coded, u"nativeObject"), u"SortamentEx") ? coded : nullptr);
    };
    codifier.ShowObjectInfo = [](TCatalogSpace& space, om::Object* coded) {
        ShowCodificationObjectInfo(space, coded, true, QString());
    };
    codifier.Ask = [](const QString& question) { return AskYesNo(question); };
    codifier.Warn = [](const QString& text) { ShowWarningMessage(text); };
    codifier.ConfirmDependents = [](const std::vector<om::Object*>& objects, const std::function<void(om::Object*)>& each) {
        return ConfirmDependentObjects(objects, each);
    };
    codifier.Setup = [](TCatalogSpace& space) { ShowCodificationSetup(space); };
    TSetupWindows& setup = SetupWindows();
    setup.Attribute = [](TCatalogSpace& space, int mode, om::Object* attribute) {
        return ExecuteCodificationAttributeEditor(space, mode, attribute);
    };
    setup.AttributeValue = [](TCatalogSpace& space, bool update, om::Object* attribute, om::Object* value) {
        return ExecuteAttributeItemEditor(space, update, attribute, value, false);
    };
    setup.Table = [](TCatalogSpace& space, int mode, om::Object* table) {
        return ExecuteCodificationTableEditor(space, mode, table);
    };
    setup.Template = [](TCatalogSpace& space, int mode, om::Object* codeTemplate) {
        return ExecuteCodificationTemplateEditor(space, mode, codeTemplate);
    };
    setup.TemplateItem = [](TCatalogSpace& space, int mode, om::Object* codeTemplate, om::Object* item) {
        return ExecuteCodificationTemplateItemEditor(space, mode, codeTemplate, item);
    };
    setup.Delete = [](TCatalogSpace& space, om::Object* element) { return ExecuteCodificationDelete(space, element); };
    setup.TableCodes = [](TCatalogSpace& space, om::Object* table) { ShowCodificationTableCodes(space, table, nullptr, nullptr); };
    setup.TypoSizeCodes = [](TCatalogSpace& space) { ShowTypoSizeCodes(space, nullptr); };
    for (const char16_t* cls : {u"CodificationAttribute", u"CodificationTable", u"CodificationTemplate"})
        RegisterObjectWindow(QString::fromUtf16(cls), [cls](om::Object& element, bool update) {
            return RunWithCatalogSpace(element, [&](TCatalogSpace& space) {
                const int mode = update ? 1 : 2;
                const QString name = QString::fromUtf16(cls);
                if (name == u"CodificationAttribute") return ExecuteCodificationAttributeEditor(space, mode, &element) != nullptr;
                if (name == u"CodificationTable") return ExecuteCodificationTableEditor(space, mode, &element) != nullptr;
                return ExecuteCodificationTemplateEditor(space, mode, &element) != nullptr;
            });
        });
    RegisterObjectWindow(QStringLiteral("CodificationTemplateItem"), [](om::Object& item, bool update) {
        return RunWithCatalogSpace(item, [&](TCatalogSpace& space) {
            return ExecuteCodificationTemplateItemEditor(space, update ? 1 : 2, LinkOf(&item, u"template"), &item) != nullptr;
        });
    });
    TCodeChoiceWindows& choice = CodeChoiceWindows();
    choice.TableCodes = [](TCatalogSpace& space, om::Object* table, om::Object* subObject, om::Object* preselect) {
        return ShowCodificationTableCodes(space, table, subObject, preselect);
    };
    choice.TypoSizeCodes = [](TCatalogSpace& space, om::Object* coded) { ShowTypoSizeCodes(space, coded); };
}

void UninstallCodificationWindows() {
    MainWindowHooks().ShowCodeClassifier = nullptr;
    MainWindowHooks().ShowCodifier = nullptr;
    SetupValueInput() = nullptr;
    WizardHooks().ExecuteCodifier = nullptr;
    WizardHooks().ShowCodificationObjectInfo = nullptr;
    RegisterObjectWindow(QStringLiteral("CodificationObject"), nullptr);
    for (const char* cls : {"CodificationGroup", "CodificationAttribute", "CodificationTable", "CodificationTemplate",
                            "CodificationTemplateItem"})
        RegisterObjectWindow(QString::fromLatin1(cls), nullptr);
    SetupWindows() = {};
    CodifierWindows() = {};
    CodeChoiceWindows() = {};
}

TCodificationBinding::TCodificationBinding(TObjectSpace& space)
    : space_(space), previousActivate_(space.OnActivate), previousServices_(Services()) {
    InstallCodificationServices();
    space_.OnActivate = [this](TObjectSpace& activated) {
        if (om::System* system = activated.GetSystem()) EnsureCodificationTopics(*system);
        if (previousActivate_) previousActivate_(activated);
    };
    if (space_.IsActive() && space_.GetSystem()) EnsureCodificationTopics(*space_.GetSystem());
}

TCodificationBinding::~TCodificationBinding() {
    space_.OnActivate = previousActivate_;
    ModelServices& services = Services();
    services.composeCodificationCode = previousServices_.composeCodificationCode;
    services.hasNilMandatoryCode = previousServices_.hasNilMandatoryCode;
}

}  // namespace materials
