/*
 * Connects the codifier to the model services, the catalog's commands and the activation of an
 * object space. Code and completeness questions reach one stateless service object, which forwards
 * them to the functions of Codification.h. The window installer registers openers and object
 * windows as callbacks: each unpacks a request or an object, calls a dialog function and turns its
 * result into the bool or object the caller expects. The binding installs the service for one
 * space and chains itself in front of the space's activation handler, so it has to be gone before
 * the space is.
 */
#include "materials/modules/codification/CodificationBinding.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/model/ModelHelpers.h"
#include "materials/modules/codification/CodeAssignment.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/CodificationDialogs.h"
#include "materials/modules/codification/CodificationEditors.h"
#include "materials/modules/codification/CodificationSetup.h"
#include "materials/modules/codification/CodificationWindows.h"
#include "materials/modules/codification/CodificationGroupWizard.h"
#include "materials/modules/codification/Codifier.h"
#include "materials/modules/codification/TableCodes.h"
#include "materials/modules/codification/TypoSizeCodes.h"
#include "materials/modules/codification/Codification.h"

namespace materials {

namespace {

// The codifier's codes. Holds no state: one serves every object space.
class TCodifierCodes : public CodificationServices {
public:
    QString ComposeCodificationCode(om::Object& object, const QString& delimiter) override {
        // The namespace qualifier is needed: inside the class the member of the same name hides
        // the free function, and an unqualified call would find only the member, which takes an
        // object reference.
        return materials::ComposeCodificationCode(ModelCast<TCodificationObject>(&object), delimiter);
    }
    bool HasNilMandatoryCode(om::Object& object) override {
        return CodificationObjectHasNilMandatoryCode(ModelCast<TCodificationObject>(&object));
    }
};

// Built on first use and kept until the program exits, so the reference handed to the services of
// a space does not depend on the lifetime of a binding.
TCodifierCodes& codifierCodes() {
    static TCodifierCodes codes;
    return codes;
}

}  // namespace

void InstallCodificationServices(TModelServices& services) { services.InstallBelow<CodificationServices>(codifierCodes()); }

void InstallCodificationServices(om::System& system) { InstallCodificationServices(ModelServicesOf(system)); }

void InstallCodificationWindows(TExtensionSet& into) {
    // "Классификатор материалов по коду..." of the main window's "Сервис": choosing for a client when the request
    // selects.
    const TMenuPlace classifier{
        .Menu = mmService, .Order = 30, .Action = QStringLiteral("ActionCodification2"), .Image = 98};
    into.Add<TOpener>(extid::CodeClassifier, QStringLiteral("Классификатор материалов по коду..."),
                      classifier, [](TOpenRequest& request) {
                          // The result goes back twice: the object itself in the request, and as
                          // the returned bool whether there is one. A null choice therefore
                          // answers false.
                          request.Chosen =
                              ExecuteCodeClassifier(request.Space, request.Select, QString(), 0, request.ShowInCatalog);
                          return request.Chosen != nullptr;
                      });
    // The codifier, of the edit mode: at the request's object (none: the codifier alone) with its proposed name;
    // true when a code was assigned.
    const TMenuPlace codifierPlace{
        .Menu = mmService, .Order = 510, .Action = QStringLiteral("ActionCodificator"), .Image = 57,
        .EditModeOnly = true};
    into.Add<TOpener>(extid::Codifier, QStringLiteral("Кодификатор..."), codifierPlace,
                      [](TOpenRequest& request) { return ExecuteCodifier(request.Space, request.Start, request.Text); });
    // The information of a codification object (the request's object) with the proposed name of its object.
    into.Add<TOpener>(extid::CodificationInfo, [](TOpenRequest& request) {
        // Without an object there is nothing to describe, so the opener answers false and shows no
        // window.
        if (!request.Start) return false;
        // The button that opens the object appears only when no name is proposed. With a proposed
        // name, that text stands in place of the stored name and the button is left out.
        ShowCodificationObjectInfo(request.Space, request.Start, request.Text.isEmpty(), request.Text);
        return true;
    });
    // The settings window's mask commands take their texts through the value input.
    into.Add<TValueInput>(extid::CodificationValueInput, ShowValueInputDialog);
    // The model's update of a codification object is the codifier for its object; its inform, the information.
    into.Add<TObjectWindow>(QStringLiteral("CodificationObject"), [](om::Object& coded, bool update) {
        return RunWithCatalogSpace(coded, [&](TCatalogSpace& space) {
            // The two windows take different objects: the codifier starts from the native object
            // behind the codification object, the information from the codification object itself.
            // Only the codifier's own result can make the answer true; informing ends in false.
            if (update) return ExecuteCodifier(space, LinkOf(&coded, u"nativeObject"), QString());
            ShowCodificationObjectInfo(space, &coded, true, QString());
            return false;
        });
    });
    into.Add<TObjectWindow>(QStringLiteral("CodificationGroup"), [](om::Object& group, bool update) {
        return RunWithCatalogSpace(group, [&](TCatalogSpace& space) {
            // Mode 1 edits and mode 2 only informs, here and in the class windows below. The
            // group's parent is read from its partOf link, because the editor takes it as a
            // separate argument.
            return ExecuteCodificationGroupEditor(space, update ? 1 : 2, &group, LinkOf(&group, u"partOf")) != nullptr;
        });
    });
    // The windows the codifier, its setup and the code assignment open.
    TCodificationWindows& windows = into.Add<TCodificationWindows>();
    TCodifierWindows& codifier = windows.Codifier;
    codifier.GroupEditor = [](TCatalogSpace& space, int mode, om::Object* group, om::Object* parent) {
        return ExecuteCodificationGroupEditor(space, mode, group, parent);
    };
    codifier.Delete = [](TCatalogSpace& space, om::Object* element) { return ExecuteCodificationDelete(space, element); };
    codifier.SelectTemplate = [](TCatalogSpace& space, om::Object* start) { return SelectCodificationTemplate(space, start); };
    codifier.AssignCode = [](TCatalogSpace& space, om::Object* object, om::Object* group, const QString& name) {
        return ExecuteCodeAssignment(space, object, group, name);
    };
    codifier.ShowItemCodes = [](TCatalogSpace& space, om::Object* item, om::Object* coded) {
        // An item with a table of its own shows that table's codes and stops there. An item
        // without one is handled as the typo-size item, whose codes are kept per sortament.
        if (om::Object* table = LinkOf(item, u"codificationTable")) {
            ShowCodificationTableCodes(space, table, nullptr, nullptr);
            return;
        }
        // The coded object is passed on only when its native object is a SortamentEx; otherwise
        // the typo-size window opens with null, as it does from the setup.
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
    TSetupWindows& setup = windows.Setup;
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
    // The three classes share one registration because their editors take the same arguments. The
    // inner callback must capture cls by value: it outlives the loop variable, while the string
    // literal that cls points to lasts as long as the program.
    for (const char16_t* cls : {u"CodificationAttribute", u"CodificationTable", u"CodificationTemplate"})
        into.Add<TObjectWindow>(QString::fromUtf16(cls), [cls](om::Object& element, bool update) {
            return RunWithCatalogSpace(element, [&](TCatalogSpace& space) {
                const int mode = update ? 1 : 2;
                const QString name = QString::fromUtf16(cls);
                if (name == u"CodificationAttribute") return ExecuteCodificationAttributeEditor(space, mode, &element) != nullptr;
                if (name == u"CodificationTable") return ExecuteCodificationTableEditor(space, mode, &element) != nullptr;
                // Reached only for CodificationTemplate, the one class of the loop's list not
                // tested above. A class added to the list needs its own test before this line.
                return ExecuteCodificationTemplateEditor(space, mode, &element) != nullptr;
            });
        });
    // Registered apart from the loop because this editor also needs the template that owns the
    // item, which is read from the item's template link.
    into.Add<TObjectWindow>(QStringLiteral("CodificationTemplateItem"), [](om::Object& item, bool update) {
        return RunWithCatalogSpace(item, [&](TCatalogSpace& space) {
            return ExecuteCodificationTemplateItemEditor(space, update ? 1 : 2, LinkOf(&item, u"template"), &item) != nullptr;
        });
    });
    TCodeChoiceWindows& choice = windows.CodeChoice;
    choice.TableCodes = [](TCatalogSpace& space, om::Object* table, om::Object* subObject, om::Object* preselect) {
        return ShowCodificationTableCodes(space, table, subObject, preselect);
    };
    choice.TypoSizeCodes = [](TCatalogSpace& space, om::Object* coded) { ShowTypoSizeCodes(space, coded); };
}

// The old handler is copied here, before the body replaces it. The new handler captures this,
// which is one reason the binding must be neither copied nor moved.
TCodificationBinding::TCodificationBinding(TObjectSpace& space)
    : space_(space), previousActivate_(space.OnActivate), codes_(space.Services(), codifierCodes()) {
    space_.OnActivate = [this](TObjectSpace& activated) {
        // The topics are made before the earlier handler runs, so that handler already finds them.
        // An activation without a system skips this step but still reaches the earlier handler.
        if (om::System* system = activated.GetSystem()) EnsureCodificationTopics(*system);
        if (previousActivate_) previousActivate_(activated);
    };
    // A space that is already active has had its activation before this handler was set, so the
    // topics are made at once instead of waiting for the next one.
    if (space_.IsActive() && space_.GetSystem()) EnsureCodificationTopics(*space_.GetSystem());
}

TCodificationBinding::~TCodificationBinding() {
    // Puts back exactly the handler saved at construction. Handlers stacked on one space must
    // therefore be removed in the reverse order of their installation. The installed service goes
    // after this body, when the members are destroyed.
    space_.OnActivate = previousActivate_;
}

}  // namespace materials
