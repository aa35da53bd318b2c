/*
 * Answers a named client request by looking its lower-cased name up in a table of handlers and
 * running the one found on the evaluator, which carries the request, the parameters, the response
 * and the result. The table starts with the handlers that come with this code and can be changed
 * while the program runs, but only under a fixed list of names. The dispatcher clears what the
 * previous request left before a handler starts, so handlers only add to the response. It also
 * bounds the wait for a locked catalog and turns catalog failures into answers.
 */
#include "materials/automation/ComRequest.h"

#include "materials/automation/ClientWindows.h"
#include "materials/foundation/DialogTools.h"

#include "materials/automation/ComRequestCategories.h"
#include "materials/automation/ComRequestClassifier.h"
#include "materials/automation/ComRequestProperties.h"
#include "materials/automation/ComRequestMaterials.h"
#include "materials/automation/ComRequestNewObject.h"
#include "materials/automation/ComRequestPairProperties.h"
#include "materials/automation/ComRequestMeasurements.h"
#include "materials/automation/ComRequestOCL.h"
#include "materials/automation/ComRequestSortaments.h"
#include "materials/automation/XMLObjectCreator.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/sql/CatalogWait.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/ObjectSpace.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <map>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// The names a handler may be registered under, all in lower case because the dispatcher lowers the
// request's name before its lookup. The list is wider than the starting table: "selectgroup" or
// "objectdelete", for example, is accepted for registration but has no handler until one is
// installed.
const QStringList kNames = {
    QStringLiteral("pairproperties"), QStringLiteral("evaluateexpression"), QStringLiteral("properties"),
    QStringLiteral("propertiesasxml"), QStringLiteral("setproperty"), QStringLiteral("setpropertydialog"),
    QStringLiteral("avclasses"), QStringLiteral("objectdialog"), QStringLiteral("objectupdate"),
    QStringLiteral("selectgroup"), QStringLiteral("objectnew"), QStringLiteral("classifier"),
    QStringLiteral("groupmembers"), QStringLiteral("groupmaterials"), QStringLiteral("taskinfo"),
    QStringLiteral("fileversion"), QStringLiteral("measuremententities"), QStringLiteral("measuremententity"),
    QStringLiteral("measurementuserunits"), QStringLiteral("measurementunitselect"), QStringLiteral("measurementunit"),
    QStringLiteral("selected"), QStringLiteral("addtoselected"), QStringLiteral("objectdelete"),
    QStringLiteral("search"), QStringLiteral("sortaments"), QStringLiteral("substitutes"),
    QStringLiteral("selectproperty"), QStringLiteral("selectcontext"), QStringLiteral("codificationtree"),
    QStringLiteral("codificationobjects"), QStringLiteral("codificationdialog"), QStringLiteral("sizeinfo"),
    QStringLiteral("sortamentmaterial"), QStringLiteral("setsortamentmaterialgosttu"),
    QStringLiteral("setcodematerialorsortamentex"), QStringLiteral("sortamentproperty"),
    QStringLiteral("getsortamentexbitmap"), QStringLiteral("getgosttu_dp_propdefs"), QStringLiteral("selectcoating"),
    QStringLiteral("selectadmcategory"), QStringLiteral("getadmcategoriesbyobject"),
    QStringLiteral("createobjectbyxml"), QStringLiteral("createorupdateobjectbyxml"),
};

// ASCII letters only, as the request names are.
QString asciiLower(const QString& text) {
    QString lower = text;
    // Only A to Z move, by the fixed distance of 32: 'T' (84) becomes 't' (116), so "TaskInfo"
    // finds "taskinfo". Other letters keep their case, and the locale plays no part.
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return lower;
}

void requestFileVersion(TComRequestEvaluator& e) { AddFileVersionAttributes(*e.GetResponse(), ProgramFileVersion()); }

void requestTaskInfo(TComRequestEvaluator& e) {
    // Task info is the file version answer with more attributes added, so a program built without
    // a version still answers the rest. The response arrives cleared; the writes below rely on
    // AttributeByName supplying an attribute that is not there yet.
    requestFileVersion(e);
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("TaskVersion"))->SetAsString(QStringLiteral("3.0"));
    a.AttributeByName(QStringLiteral("ExeFileName"))->SetAsString(QCoreApplication::applicationFilePath());
    a.AttributeByName(QStringLiteral("Version.Num"))->SetAsString(QStringLiteral("30"));
    a.AttributeByName(QStringLiteral("Version.SubNum"))->SetAsString(QStringLiteral("0"));
    a.AttributeByName(QStringLiteral("Application.Title"))->SetAsString(GetApplicationTitle());
    a.AttributeByName(QStringLiteral("ConnectionType"))->SetAsString(QStringLiteral("ADO"));
    // Never a password to another program.
    const QString masked = e.ObjectSpace() ? e.ObjectSpace()->Connection().Masked : QString();
    // Without an object space the attribute is still written, with an empty text.
    a.AttributeByName(QStringLiteral("ADOConnectionString"))->SetAsString(masked);
}

void requestAvClasses(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("Action"), kParamRequired, ptText)
        ->SetAllowedValues({bo::Variant(QStringLiteral("get")), bo::Variant(QStringLiteral("set")),
                            bo::Variant(QStringLiteral("all"))});
    if (!p.ValidateAll()) return;
    // Parameters are read by position, in the order they were added; Action is the first, hence 0.
    const QString action = p.Items(0)->Value.toString().toLower();
    TAPIElements& classes = e.APIClasses();
    // A set replaces the whole choice: every class is switched off first, then those named by the
    // request's attributes are switched on. All attributes are tried as class names, Action among
    // them, and a name that matches no class is passed over. The answer carries no attributes.
    if (action == QLatin1String("set")) {
        classes.SetFlagAll(acfEnabled, false);
        for (const bo::AttributePtr& attribute : e.GetRequest()->Attributes()->items())
            if (TAPIClass* cls = classes.FindByName(attribute->Name())) cls->SetEnabled(true);
        return;
    }
    // Anything that is neither "set" nor "all" is handled as "get", which answers the enabled
    // classes, while "all" answers the listed ones whether enabled or not. Each class found gives
    // one attribute, its name with its caption as the value.
    const bool all = action == QLatin1String("all");
    for (int i = 0; i < classes.Count(); ++i) {
        TAPIClass* cls = classes.GetItem(i);
        if (all ? cls->GetListed() : cls->GetEnabled())
            e.GetResponse()->Attributes()->AttributeByName(cls->GetName())->SetAsString(GetClassCaption(cls->BusinessClass()));
    }
}

void requestObjectDialog(TComRequestEvaluator& e) {
    // Serves both "objectdialog" and "objectupdate". The order of the Add calls fixes the
    // positions read below: 0 the class, 1 the object, 2 the client's window, 3 ReadOnly. The
    // class parameter comes first because the object parameter is built on it.
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    p.AddClientParam();
    p.AddParam(QStringLiteral("ReadOnly"), 0, ptBoolean);
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    // Must be made before a dialog opens and live until it has returned, since the dialog stays
    // above the client's window only while this scope exists.
    const TCallerWindowScope client(p.Items(2)->Value.toInt());
    if (p.Items(3)->Value.toBool()) {
        InformObjectByClass(object);
    } else {
        EditObjectByClass(object);
    }
}

void requestSearch(TComRequestEvaluator& e) {
    // Accepted and answered empty: the response stays as the dispatcher cleared it.
    Q_UNUSED(e);
}

std::map<QString, TComRequestHandler>& handlers() {
    // Built at the first call and shared by all the functions below, so a change made by
    // registration is seen by the next dispatch. Keys must be lower case: an entry spelled
    // otherwise would never be found. Several names may share a handler, as the two XML creation
    // requests do.
    static std::map<QString, TComRequestHandler> table = {
        {QStringLiteral("avclasses"), requestAvClasses},
        {QStringLiteral("objectdialog"), requestObjectDialog},
        {QStringLiteral("objectupdate"), requestObjectDialog},
        {QStringLiteral("taskinfo"), requestTaskInfo},
        {QStringLiteral("fileversion"), requestFileVersion},
        {QStringLiteral("search"), requestSearch},
        {QStringLiteral("evaluateexpression"), RequestEvaluateExpression},
        {QStringLiteral("groupmaterials"), RequestGroupMaterials},
        {QStringLiteral("substitutes"), RequestSubstitutes},
        {QStringLiteral("pairproperties"), RequestPairProperties},
        {QStringLiteral("sortaments"), RequestSortaments},
        {QStringLiteral("sortamentmaterial"), RequestSortamentMaterial},
        {QStringLiteral("setsortamentmaterialgosttu"), RequestSetSortamentMaterialGostTU},
        {QStringLiteral("setcodematerialorsortamentex"), RequestSetCodeMaterialOrSortamentEx},
        {QStringLiteral("sortamentproperty"), RequestSortamentProperty},
        {QStringLiteral("getsortamentexbitmap"), RequestGetSortamentExBitmap},
        {QStringLiteral("getgosttu_dp_propdefs"), RequestGetGostTUPropDefs},
        {QStringLiteral("sizeinfo"), RequestSizeInfo},
        {QStringLiteral("measuremententities"), RequestMeasurementEntities},
        {QStringLiteral("measuremententity"), RequestMeasurementEntity},
        {QStringLiteral("measurementunit"), RequestMeasurementUnit},
        {QStringLiteral("measurementuserunits"), RequestMeasurementUserUnits},
        {QStringLiteral("getadmcategoriesbyobject"), RequestGetAdmCategoriesByObject},
        {QStringLiteral("createobjectbyxml"), RequestCreateObjectByXml},
        {QStringLiteral("objectnew"), RequestObjectNew},
        {QStringLiteral("properties"), RequestProperties},
        {QStringLiteral("propertiesasxml"), RequestPropertiesAsXml},
        {QStringLiteral("setproperty"), RequestSetProperty},
        {QStringLiteral("classifier"), RequestClassifier},
        {QStringLiteral("groupmembers"), RequestGroupMembers},
        {QStringLiteral("createorupdateobjectbyxml"), RequestCreateObjectByXml},
    };
    return table;
}

}  // namespace

const QStringList& ComRequestNames() { return kNames; }

bool RegisterRequestHandler(const QString& name, TComRequestHandler handler) {
    // The name is compared as given, without lowering: "taskinfo" is accepted, "TaskInfo" refused
    // with false and the table left alone.
    if (!kNames.contains(name)) return false;
    // A handler replaces the one already there; an empty one removes the entry, and removing a
    // name that has none also answers true.
    if (handler) {
        handlers()[name] = std::move(handler);
    } else {
        handlers().erase(name);
    }
    return true;
}

bool HasRequestHandler(const QString& name) { return handlers().count(name) > 0; }

TComRequestHandler RequestHandler(const QString& name) {
    // Answers a copy, or an empty function when there is no entry. A caller can thus keep the
    // present handler, install its own and later register the kept one again; a kept empty one
    // then removes the entry.
    const auto it = handlers().find(name);
    return it == handlers().end() ? TComRequestHandler() : it->second;
}

TRequestResult DispatchComRequest(TComRequestEvaluator& evaluator) {
    const QString name = asciiLower(evaluator.GetRequest()->Name());
    // Cleared before the lookup, so that a name without a handler also leaves no parameters,
    // response or result of an earlier request behind.
    evaluator.Params().Clear();
    evaluator.GetResponse()->Clear();
    evaluator.ClearResult();
    // Handlers are installed only under the dispatcher's names.
    const auto it = handlers().find(name);
    // An unserved name is no error here: the caller gets a default-made result.
    if (it == handlers().end()) return {};
    // A copy: a handler may install handlers.
    const TComRequestHandler handler = it->second;
    // A catalog that failed under a request is answered as such (what happened, in the database's words), never as
    // a failed call; other errors fail the call.
    const TDatabaseErrorWatch database;
    // However many of its statements meet a catalog another program holds, the request waits for it once.
    const TCatalogWaitBudget budget;
    // The error watch and the wait budget are made outside the try block so that both cover the
    // whole handler, and the watch still exists in the catch, where it is consulted.
    try {
        handler(evaluator);
    } catch (const std::exception& error) {
        // The bare throw passes the same exception on with its own type. When the error was taken
        // as a catalog error, control goes on to the return below and the request is answered
        // normally.
        if (!evaluator.Params().AddCatalogError(error, database)) throw;
    }
    return evaluator.Result();
}

QString ProgramFileVersion() {
#ifdef MATERIALS_FILE_VERSION
    // The macro has to be a string literal, since QStringLiteral builds its data at compile time.
    // Without the macro the version is empty, which AddFileVersionAttributes takes as nothing to
    // report.
    return QStringLiteral(MATERIALS_FILE_VERSION);
#else
    return QString();
#endif
}

void SplitFileVersion(const QString& version, QString& major, QString& minor, QString& release, QString& build) {
    QString rest = version;
    const auto cut = [&rest](QString& part) {
        const qsizetype stop = rest.indexOf(u'.');
        // With no dot left the part is emptied and the rest kept, so the last piece always lands
        // in build: "5.2" gives major 5, empty minor and release, and build 2.
        if (stop < 0) {
            part.clear();
            return;
        }
        part = rest.left(stop);
        rest.remove(0, stop + 1);
    };
    cut(major);
    cut(minor);
    cut(release);
    // Takes whatever remains, further dots included: "1.2.3.4.5" leaves "4.5" here.
    build = rest;
}

void AddFileVersionAttributes(bo::Response& response, const QString& version) {
    // An empty version adds none of the five attributes, rather than five empty ones.
    if (version.isEmpty()) return;
    QString major, minor, release, build;
    SplitFileVersion(version, major, minor, release, build);
    bo::AttributeCollection& a = *response.Attributes();
    a.AttributeByName(QStringLiteral("Version"))->SetAsString(version);
    a.AttributeByName(QStringLiteral("Major"))->SetAsString(major);
    a.AttributeByName(QStringLiteral("Minor"))->SetAsString(minor);
    a.AttributeByName(QStringLiteral("Release"))->SetAsString(release);
    a.AttributeByName(QStringLiteral("Build"))->SetAsString(build);
}

}  // namespace materials
