// The fastener-set configurator's storage and hand-over: default sets per joint type in the user's settings,
// sets saved as server classes, the page's show and hide, the positioning round trip and the method answer the
// host builds the joint from.
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/TKRConfig.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include "outside/bosimple/RequestResponse.h"

#include "platform/bus/Invoke.h"

namespace quillon {
namespace {

namespace bo = outside::bosimple;

// New sets are created in this package, and SaveTKRConfig refuses a new set when the server has
// none under this OID. The methods package named next is treated differently: a save that doesn't
// find it creates it.
const QString kSetPackageOID = QStringLiteral("Base_TKR");
const QString kMethodsPackageOID = QStringLiteral("TKRMethodsPackOID");
const QString kPackageIID = QStringLiteral("{6DD649F8-CD7C-537E-A7A3-EBBC23347F13}");
const QString kClassificationNodeIID = QStringLiteral("{894EE57B-B3FB-5A3B-8CBC-EFA67CF81DD3}");
const QString kMethodIID = QStringLiteral("{6163C9E0-B490-5D83-9E14-5B97E23CE903}");

// Looks an entity up by OID and hands it back only when it supports the asked interface. A missing
// entity and one of another kind both come back as an empty reference, so callers need a single
// test.
bus::Reference storedEntity(const bus::Reference& server, const QString& oid, const QString& interfaceId) {
    const bus::Reference entity = bus::get(server, 17, {oid}).toObject();
    return entity && bus::supports(entity, interfaceId) ? entity : bus::Reference();
}

// The set's abstract method of one kind, made from its template the first time.
void ensureAbstractMethod(const bus::Reference& server, const bus::Reference& cls, const bus::Reference& methods,
                          const QString& oid, const QString& templateOID, const QString& body) {
    // The lookup by the method's own OID comes first, so a method that is already stored skips the
    // template and goes straight to the linking below.
    bus::Reference method = storedEntity(server, oid, kMethodIID);
    if (!method) {
        // Calling 39 on the class with the template returns a link, and the method is the object
        // read from that link through 16. Writing the OID under 13 is what lets the lookup above
        // find the method on the next save.
        const bus::Reference templ = storedEntity(server, templateOID, kMethodIID);
        const bus::Reference link = bus::call(cls, 39, {bus::Variant(templ)}).toObject();
        method = bus::get(link, 16).toObject();
        bus::put(method, 13, oid);
        bus::put(method, 26, -1);
        bus::put(method, 22, bus::Variant(methods));
        bus::put(method, 2, oid);
        bus::put(method, 46, body);
    }
    // The linking runs on each call, also when the method was found and not made, because a class
    // saved for the first time has no link to it yet. The object behind this link is put into the
    // methods package too.
    const bus::Reference link = bus::call(cls, 39, {bus::Variant(method)}).toObject();
    bus::put(bus::get(link, 16).toObject(), 22, bus::Variant(methods));
}

}  // namespace

// --- The page --------------------------------------------------------------------------------------------------

void TKRConfigForm::TKRConfigShow() {
    main_.Controls().SetVisible(QStringLiteral("pnTree"), false);
    main_.Controls().SetVisible(QStringLiteral("TreeSplitter"), false);
    main_.SetCurrentPage(QLatin1String(MainForm::kPageKTE));
    // A set is no favourite.
    for (const char* name : {"mAddToFav", "tbAddToFav", "PM_AddToFav"})
        main_.Controls().SetEnabled(QLatin1String(name), false);
    // Sent last, so that a listener finds the main form already switched to the configurator page.
    emit ShowRequested(true);
}

// Visibility is read first because OnFrameHide, which may store the default set, must run only for
// a page that was showing. Hiding a hidden page still returns the main form to its list and emits
// the signal, but writes no default.
void TKRConfigForm::TKRConfigHide() {
    const bool shown = IsVisible();
    if (shown)
        OnFrameHide();
    main_.SetCurrentPage(QLatin1String(MainForm::kPageList));
    main_.Controls().SetVisible(QStringLiteral("TreeSplitter"), true);
    main_.SetControlsVisibility();
    emit ShowRequested(false);
}

// Keeps the current set as the user's default for its joint type. All three conditions are needed:
// without a pivot there is no set to store, an unknown joint type has no value name to store
// under, and an unchanged set needs no write. The title is passed along, but the default branch of
// SaveTKRConfig doesn't use it.
void TKRConfigForm::OnFrameHide() {
    if (model_.GetPivot() && FJoiningType != jtUnknown && model_.ConfigIsChanged()) {
        const JoiningTypeInfo& info = JoiningTypeData(FJoiningType);
        SaveTKRConfig(QLatin1String(info.defaultValueName), QString::fromUtf8(info.defaultTitle), true);
    }
}

// The page is hidden before the tree and list are refreshed, so a changed default set is already
// in the settings when they are rebuilt. In edit mode the tree is then filtered again.
void TKRConfigForm::tbBackClick() {
    TKRConfigHide();
    main_.UpdateCurrentTree();
    main_.SetList(true);
    if (FInEditMode)
        main_.FilterTKRConfigTree();
}

// --- New, open, save, delete ---------------------------------------------------------------------------------------

void TKRConfigForm::CreateTKRConfig(const QString& documentID) {
    // Starts from the user's stored default for the selected joint type, or from a fresh set when
    // there is none. The fallback to jtEyeBoltAperture decides only which default is read;
    // CreateTKRConfigFor still gets the OID of the selected node, which is empty when nothing is
    // selected.
    TreeItem* selected = main_.FirstSelected();
    const QString typeOID = selected && selected->Node ? selected->Node->OID() : QString();
    TJoiningType type = JoiningTypeByOID(typeOID);
    if (type == jtUnknown)
        type = jtEyeBoltAperture;
    QString location;
    try {
        location = SettingsStore::User().ReadString(QLatin1String(kTKRDefaultsKey),
                                                    QLatin1String(JoiningTypeData(type).defaultValueName), QString());
    } catch (const std::exception& error) {
        // A failed read leaves the location empty, so the mark test below fails and a fresh set is
        // made.
        SystemLogWarning(QStringLiteral("Can't read TKR defaults: ") + MessageOf(error));
    }
    if (location.contains(QLatin1String("TKR:"))) {
        if (FInEditMode)
            model_.ParametrizeLocation(location);
        // A damaged default is not what the set was saved as: leaving the empty set unchanged keeps it as it is.
        if (GoToTKRLocation(location, fSISystemState ? fSISystemState->DocumentID : documentID))
            model_.SavedLocation = location;
    } else {
        CreateTKRConfigFor(typeOID, documentID);
    }
}

void TKRConfigForm::EditTKRConfig(const QString& oid) {
    LoadTKRConfig(oid);
}

// Finds the class whose OID is the code, reads its location and opens the set from it. No session,
// no server, no such class or a location that doesn't open all return false; only an exception is
// also logged as fatal. SavedLocation changes only after the set has opened.
bool TKRConfigForm::LoadTKRConfig(const QString& code) {
    BusyCursor busy;
    SystemLogEvent(QStringLiteral("Loading TKR configuration with code: '") + code + QStringLiteral("'..."));
    if (!fSISystemState || !state().ServerConnection || !state().ServerConnection->HasServer())
        return false;
    try {
        const bus::Reference server = state().ServerConnection->server();
        const bus::Reference cls = storedEntity(server, code, QLatin1String(kIGMClassInterface));
        if (!cls)
            return false;
        const QString location = bus::get(cls, 6).toString();
        if (!GoToTKRLocation(location, state().DocumentID))
            return false;
        model_.SavedLocation = location;
        return true;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("Can't load TKR configuration.") + MessageOf(error));
        return false;
    }
}

// Works in two modes. With defaultSaving the code is a value name in the user's settings, and
// neither the server nor className is touched. Otherwise the code is the OID of a server class,
// which is created or updated, linked to its two methods and, when new, entered in the index.
bool TKRConfigForm::SaveTKRConfig(const QString& code, const QString& className, bool defaultSaving) {
    BusyCursor busy;
    // Cleared at the start because SaveTKRConfigAs copies it to the new tree node; an index left
    // from an earlier save must not end up there.
    lastIndexID_ = 0;
    SystemLogEvent(QStringLiteral("Saving TKR configuration with code: '") + code + QStringLiteral("'..."));
    try {
        if (defaultSaving) {
            SettingsStore::User().WriteString(QLatin1String(kTKRDefaultsKey), code,
                                              UnAttachLocation(model_.GetTKRLocation(false)));
            return true;
        }
        if (!fSISystemState || !state().ServerConnection || !state().ServerConnection->HasServer())
            return false;
        const bus::Reference server = state().ServerConnection->server();
        const bus::Reference package = storedEntity(server, kSetPackageOID, kPackageIID);
        const bus::Reference typeNode = storedEntity(server, model_.TKROID(), kClassificationNodeIID);
        bus::Reference cls = storedEntity(server, code, QLatin1String(kIGMClassInterface));
        // Fixed before the class is created below, since cls is set from then on. The same flag
        // later decides between entering the class in the index and refreshing its tree node.
        const bool isNew = !cls;
        if (isNew) {
            const bus::Reference super = storedEntity(server, QStringLiteral("SYS_SUPERPART"), QLatin1String(kIGMClassInterface));
            if (!super || !package) {
                SystemLogFatal(QStringLiteral("Can't save TKR configuration: the set package or the super class is missing"));
                return false;
            }
            cls = bus::call(package, 22).toObject();
            bus::put(cls, 24, bus::Variant(typeNode));
            bus::put(cls, 20, bus::Variant(super));
            // The code becomes the class's OID, so the next save with this code finds the class
            // and takes the update path.
            bus::put(cls, 13, code);
        }
        // Taken once: the same text goes to the server here and into SavedLocation at the end, so
        // the two can't differ. For the location and the description, reading uses one member
        // number and writing the next: 6 and 7, 4 and 5.
        const QString location = model_.GetTKRLocation(false);
        bus::put(cls, 7, location);
        // An empty name means that the class keeps the one it has; tbSaveTKRConfigClick relies on
        // this when it saves over an existing set.
        if (!className.isEmpty())
            bus::put(cls, 2, className);
        bus::put(cls, 9, model_.GetConfigImagePath());
        const QString description = model_.TKRDescription();
        // The comparison has to come before the write on the next line, which replaces the old
        // description.
        const bool changed = bus::get(cls, 4).toString() != description;
        bus::put(cls, 5, description);
        bus::Reference methods = storedEntity(server, kMethodsPackageOID, kPackageIID);
        if (!methods) {
            methods = bus::call(package, 21).toObject();
            bus::put(methods, 2, QStringLiteral("TKRMethodsPack"));
            bus::put(methods, 7, bus::Variant());
            bus::put(methods, 20, bus::Variant(package));
            bus::put(methods, 9, bus::Variant());
            bus::put(methods, 13, kMethodsPackageOID);
            bus::call(server, 16);
        }
        // The body text carries its own double quotes, so the path is stored as a quoted string
        // and not as bare characters.
        ensureAbstractMethod(server, cls, methods, QStringLiteral("TKR_AbstractMethod_3D"),
                             QStringLiteral("BASE_AFB2BAC5DFC04ACB"), QStringLiteral("\"userdata/methods/Vantrel/3D/\""));
        ensureAbstractMethod(server, cls, methods, QStringLiteral("TKR_AbstractMethod_2D_vfr"),
                             QStringLiteral("BASE_BA4CFE41109C4F83"), QStringLiteral("\"userdata/methods/Vantrel/2D/\""));
        bus::call(server, 16);
        // A new class is entered in the index with 314, and the number returned is what
        // DeleteTKRConfig later sends to remove it. An existing class keeps its index; its tree
        // node gets the class name again only if the description changed.
        if (isNew) {
            lastIndexID_ = bus::call(server, 314,
                      {0, code, Content::GetTKRInstances().GenerateTKRName(bus::get(cls, 1).toString()),
                       bus::get(cls, 4).toString(), model_.TKROID(), QStringLiteral("BASE_A7F0AD867BEC4A57"),
                       QStringLiteral("BASE_F1FB68A47112403E"), bus::get(cls, 8).toString()})
                               .toInt();
        } else if (changed) {
            if (AbstractNode* node = Content::GetNodeByOID(code))
                Content::SetClassName(*node, bus::get(cls, 1).toString(), state());
        }
        model_.SavedLocation = location;
        return true;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("Can't save TKR configuration: ") + MessageOf(error));
        return false;
    }
}

void TKRConfigForm::ShowSaveFailure() {
    ShowMessage(Tr(QStringLiteral("Не удалось сохранить набор.")), Tr(QStringLiteral("Сохранение набора")), MsgIcon::Error);
}

// Saves over the open set only when it has a code and the tree holds a node for that code; in any
// other case the user is asked for a name and a new set is made. The page is shown again after a
// failure too.
void TKRConfigForm::tbSaveTKRConfigClick() {
    if (!model_.TKRCode.isEmpty())
        if (AbstractNode* node = Content::GetNodeByOID(model_.TKRCode)) {
            if (SaveTKRConfig(model_.TKRCode, QString(), false))
                node->SetDescription(model_.TKRDescription());
            else
                ShowSaveFailure();
            TKRConfigShow();
            return;
        }
    tbSaveTKRConfigExClick();
}

void TKRConfigForm::tbSaveTKRConfigExClick() {
    QString name = model_.TKRDesignation();
    if (!QueryTextInput(Tr(QStringLiteral("Введите имя нового набора")), fSISystemState, name,
                        Tr(QStringLiteral("Сохранение набора"))))
        return;
    SaveTKRConfigAs(name);
}

// Stores the set as a new class. The code is a fresh GUID, so SaveTKRConfig finds no class under
// it and creates one. Names are cut to 255 characters: one of 300 loses its last 45, one of 255
// stays whole.
void TKRConfigForm::SaveTKRConfigAs(QString name) {
    if (name.size() >= 256)
        name = name.left(255);
    const QString code = CreateGuidString();
    const QString previousCode = model_.TKRCode;
    model_.TKRCode = code;
    if (!SaveTKRConfig(code, name, false)) {
        // The earlier code is put back, so that the next plain save still goes to the set that was
        // open before.
        model_.TKRCode = previousCode;
        ShowSaveFailure();
        TKRConfigShow();
        return;
    }
    if (AbstractNode* node = Content::AddNode(code, name, model_.TKROID(), ntTKR)) {
        QString folder;
        // Failing to read the folder costs only the prefix of the picture path. The set is already
        // saved at this point, so the node is completed with the path as it stands.
        try {
            if (fSISystemState && state().ServerConnection && state().ServerConnection->HasServer())
                folder = state().ServerConnection->DataFolder();
        } catch (const std::exception& error) {
            SystemLogWarning(QStringLiteral("Can't read the server folder: ") + MessageOf(error));
        }
        // The server names pictures with "\"; this side reads them with "/".
        QString image = model_.GetConfigImagePath();
        // With folder "D:/data" and picture "sets\a.png", the node gets "D:/data/sets/a.png". The
        // path must be in place before LoadNodeImages is called for the node.
        image.replace(QLatin1Char('\\'), QLatin1Char('/'));
        node->ImageFile = folder.isEmpty() ? image : folder + QLatin1Char('/') + image;
        Content::LoadNodeImages(*node);
        node->SetDescription(model_.TKRDescription());
        // The index the server gave the new class: deleting it later names it.
        node->IndexID = lastIndexID_;
    }
    TKRConfigShow();
}

// Removes the set selected in the main tree after the user confirms. The order is server, content
// node, tree item: the item is still needed to reach its node, so it goes last.
void TKRConfigForm::DeleteTKRConfig() {
    BusyCursor busy;
    if (!fSISystemState || !state().ServerConnection || !state().ServerConnection->HasServer())
        return;
    TreeItem* item = main_.FirstSelected();
    if (!item || !item->Node)
        return;
    try {
        if (ShowMessage(Tr(QStringLiteral("Удалить набор")) + QLatin1Char(' ') + item->Text + QLatin1Char('?'),
                        ProductTitle(), MsgIcon::Question, MsgButtons::YesNo) != kMsgYes)
            return;
        const int indexID = item->Node->IndexID;
        // The server first: a set it keeps stays in the tree too.
        bus::call(state().ServerConnection->server(), 315, {indexID});
        SystemLogEvent(QStringLiteral("Deleting TKR configuration. Class was deleted from the server and its index"));
        Content::DelNode(*item->Node, state());
        SystemLogEvent(QStringLiteral("Deleting TKR configuration. Node was deleted from the tree"));
        main_.Tree().Delete(item);
        main_.SetList(true);
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("Can't to delete TKR configuration. Message: ") + MessageOf(error));
        ShowMessage(Tr(QStringLiteral("Не удалось удалить набор: ")) + UserErrorText(error), ProductTitle(), MsgIcon::Error);
    }
}

// Shows the advice until the user turns it off: a missing setting counts as 1, and only 0
// suppresses it. The user's choice is read from the form before FreeAdviceForm releases it. Errors
// are logged and go no further, since the advice isn't needed for work.
void TKRConfigForm::ShowAdvice() {
    try {
        SettingsStore store = SettingsStore::User();
        const QString key = QLatin1String(kTKRDefaultsKey);
        if (store.ReadInteger(key, QStringLiteral("ShowingAdvice"), 1) == 0)
            return;
        if (!forms_)
            return;
        AdviceForm* advice = forms_->CreateAdviceForm();
        advice->ShowModal();
        store.WriteInteger(key, QStringLiteral("ShowingAdvice"), advice->FShowNextTime() ? 1 : 0);
        forms_->FreeAdviceForm();
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("Can't show the advice: ") + MessageOf(error));
    }
}

// --- Positioning and pick --------------------------------------------------------------------------------------------

void TKRConfigForm::btnPositioningClick() {
    // Leaves the command and the location on the main form for the host and closes it with OK.
    // FPositioningClose has to be set before Close, because MainFormClosed reads it to keep the
    // configurator page in place.
    main_.Command = model_.TKRCommand();
    main_.Location = model_.GetTKRLocation(false);
    FPositioningClose = true;
    main_.Close(kModalOk);
}

void TKRConfigForm::ReturnFromTKRPositioning(const QString& location) {
    FWasPositioning = true;
    model_.RestoreByPosParams(location);
    // The first hole's rows are rebuilt from the restored model. Removing rows deletes their
    // items, so selectedContent_ is cleared as well; otherwise it could point to a deleted one.
    if (model_.FirstAperture() && groups_[gFirstHole]) {
        groups_[gFirstHole]->removeRows(0, groups_[gFirstHole]->rowCount());
        selectedContent_ = nullptr;
        MakeTLParamNodes(model_.FirstAperture()->OwnNode(), groups_[gFirstHole]);
    }
    FillParamsAccordingTKRMgr();
    emit ContentChanged();
}

// Empties one field of the location, the one ExtractAfterMarks picks between semicolons with count
// 6. The semicolons stay, so ";ABC;" becomes ";;" and the later fields keep their places. A
// location without that field, or with it empty, comes back unchanged.
QString TKRConfigForm::UnAttachLocation(const QString& location) {
    QString code;
    if (!ExtractAfterMarks(QStringLiteral(";"), QStringLiteral(";"), location, 6, code) || code.isEmpty())
        return location;
    QString result = location;
    result.remove(result.indexOf(code), code.size());
    return result;
}

// The page stays up when the form closed for positioning or when FDontCloseConfig was set. The
// flags are cleared on each close, so a request to stay counts for one close only.
void TKRConfigForm::MainFormClosed() {
    if (!FPositioningClose && !FDontCloseConfig) {
        TKRConfigHide();
        main_.Controls().SetEnabled(QStringLiteral("btnPick"), false);
    }
    FInEditMode = false;
    FPositioningClose = false;
    FDontCloseConfig = false;
}

// --- The method answer ----------------------------------------------------------------------------------------------

bo::ResponsePtr TKRConfigForm::GetTKRMethodResponse(const QString& fileFormat) {
    // Builds one answer for the whole set: placement data for each part goes under Method, and the
    // parts' own methods go under AssyPartsMethods. The header attributes are filled first, so
    // without a session or a pivot the caller still gets an answer, just one with no parts.
    auto response = std::make_shared<bo::Response>();
    const bo::ObjectPtr method = response->Add(QStringLiteral("Method"), QString(), QString());
    const bo::ObjectPtr parts = response->Add(QStringLiteral("AssyPartsMethods"), QString(), QString());
    const bo::ObjectPtr roles = response->Add(QStringLiteral("BaseRoles"), QString(), QString());
    response->Attributes()->Add(QStringLiteral("FORMAT"), fileFormat);
    QString designation = model_.TKRDesignation();
    // The designation comes from the node of the type being edited if there is one, then from the
    // node of the set's joint type, and last from the model.
    if (AbstractNode* node = Content::GetNodeByOID(EditingTKROID()))
        designation = TranslateDataString(node->InternalName());
    else if (AbstractNode* typeNode = Content::GetNodeByOID(model_.TKROID()))
        designation = TranslateDataString(typeNode->InternalName());
    roles->Attributes()->Add(QStringLiteral("Designation"), designation);
    method->Attributes()->Add(QStringLiteral("NX_IID"), model_.GetTKRLocation(false));
    // The view is sent only for a 2D set whose view box is shown. The test for a negative index
    // also guards the access to viewObjects_.
    if (controls_.Visible(QStringLiteral("cbTKRView2D")) && !is3D() && viewIndex_ >= 0)
        response->Add(QStringLiteral("AdditionalMethodParameters"), QString(), QString())
            ->Attributes()
            ->Add(QStringLiteral("BASE_DF140A40AB3446B8"),
                  QString::number(TKRManager::GetViewIndexFromName(viewObjects_[viewIndex_], true)));
    if (!fSISystemState || !model_.GetPivot())
        return response;
    Pivot& pivot = *model_.GetPivot();
    // For element type 13 all distances are moved back by three steps of the second thread. With a
    // step of 1.5 the shift is 4.5, so an element 20 from the origin is reported at 15.5.
    const double shift = pivot.ElementType() == 13 ? 3 * static_cast<Stud&>(pivot).SecondThreadStep() : 0;
    Packet* packet = model_.GetPacket();
    struct Part {
        Element* element;
        int kind;  // 0 stack element, 1 first hole, 2 second hole
    };
    // Stack elements come first, then the first and the second hole, and the answer keeps this
    // order. The list holds plain pointers into the model, so the model's elements must not change
    // while it is in use.
    std::vector<Part> list;
    for (int i = 0; i < model_.ElementCount(); ++i)
        if (model_.GetElement(i)->GetInstanceHolder())
            list.push_back({model_.GetElement(i), 0});
    if (model_.FirstAperture())
        list.push_back({model_.FirstAperture(), 1});
    if (model_.SecondAperture())
        list.push_back({model_.SecondAperture(), 2});
    for (const Part& part : list) {
        InstanceHolder* holder = part.element->GetInstanceHolder();
        if (!holder)
            continue;
        bo::ResponsePtr own;
        QString body;
        try {
            const bus::Reference answer = Content::GetMethod(*holder, state(), fileFormat);
            own = answer ? LocalResponse(answer) : nullptr;
            if (own)
                for (const bo::ObjectPtr& object : own->Objects()->items())
                    if (object->ClassID() == QLatin1String("Method")) {
                        if (const bo::AttributePtr attribute = object->Attributes()->Find(QStringLiteral("MethodBody")))
                            body = attribute->AsString();
                        break;
                    }
        } catch (const std::exception&) {
            // A part whose answer can't be read goes on without it.
        }
        // The body is empty when there was no answer, no Method object, no MethodBody or an
        // exception. The part is skipped before anything is added for it, so PartAttrs and
        // PartMethod stay matched one to one. Past this test own can't be null.
        if (body.isEmpty()) {
            SystemLogWarning(QStringLiteral("Can't to MethodBody for part ") + holder->Designation() + QLatin1Char('.'));
            continue;
        }
        const bo::ObjectPtr attrs = method->Objects()->Add(QStringLiteral("PartAttrs"), QString(), QString());
        const bo::ObjectPtr partMethod = parts->Objects()->Add(QStringLiteral("PartMethod"), holder->NodeOID(), QString());
        // Objects are copied one level deep, with their attributes.
        for (const bo::ObjectPtr& object : own->Objects()->items()) {
            const bo::ObjectPtr copy = partMethod->Objects()->Add(object->ClassID(), object->ObjectID(), object->Name());
            for (const bo::AttributePtr& attribute : object->Attributes()->items())
                copy->Attributes()->Add(attribute->Name(), attribute->Value());
        }
        const int stackIndex = model_.IndexOf(holder);
        // With the packet 10 from the origin, 30 wide, and a shift of 4.5, the first hole lies at
        // 5.5 and the second, on the far side, at 35.5. Without a packet both holes stay at 0.
        double distance = 0;
        if (part.kind == 0)
            distance = part.element->DistanceToOrigin() - shift;
        else if (packet && part.kind == 1)
            distance = packet->DistanceToOrigin() - shift;
        else if (packet)
            distance = packet->Width() + packet->DistanceToOrigin() - shift;
        const int type = part.element->ElementType();
        attrs->Attributes()->Add(QStringLiteral("Index"),
                                 part.kind == 0 ? QString::number(stackIndex) : QString::number(part.kind));
        attrs->Attributes()->Add(QStringLiteral("Distance"), DotText(distance));
        attrs->Attributes()->Add(QStringLiteral("Orientation"), BoolText(part.element->Orientation()));
        attrs->Attributes()->Add(QStringLiteral("Hole"), BoolText(IsHolePartType(type)));
        // True for elements that stand before the packet in the stack: with a packet index of 2
        // these are 0 and 1. Stud joints always report false.
        attrs->Attributes()->Add(QStringLiteral("OnPacket"),
                                 BoolText(stackIndex < model_.PacketIndex() && !IsStudJoint(FJoiningType)));
        attrs->Attributes()->Add(QStringLiteral("PartType"), QString::number(holder->PartType()));
        if (!IsPivotPartType(type) && type != 3)
            if (const auto* external = dynamic_cast<const ExternalElement*>(part.element))
                attrs->Attributes()->Add(QStringLiteral("Width"), DotText(external->Width()));
    }
    return response;
}

}  // namespace quillon
