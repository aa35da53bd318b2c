#include "platform/objectmodel/ocl/ObjectLookup.h"

namespace om::ocl {

namespace {

qint64 KeyNumber(const QString& key) {
    const QString digits = key.mid(1);
    bool ok = !digits.isEmpty();
    for (QChar c : digits) ok = ok && c >= u'0' && c <= u'9';
    const qint64 n = ok ? digits.toLongLong(&ok) : 0;
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(digits), QString(), 0);
    return n;
}

ObjectRef FirstObject(const Value& v) {
    const Value all = v.asCollection();
    for (const Value& e : all.elements())
        if (e.isObject()) return e.toObject();
    return {};
}

// Evaluates an expression whose outside inputs are all variables; any failure counts as not found.
ObjectRef Quietly(Interpreter& ocl, const QString& expression, const Variables& variables, const Value& self = {}) {
    try {
        return FirstObject(ocl.evaluate(expression, self, variables));
    } catch (const std::exception&) {
        return {};
    }
}

ObjectRef DefaultCoatingMember(Interpreter& ocl, ObjectRef owner, ObjectRef coating, const QString& itemValue) {
    const ClassRef extAppClass = ocl.model().findClass(QStringLiteral("ExtApp"));
    if (!extAppClass) return {};
    const Variables vars{{QStringLiteral("varExtApp"), Value(extAppClass)},
                         {QStringLiteral("varAppId"), Value(QString::fromUtf16(kCoatingExtAppId))},
                         {QStringLiteral("varOwner"), Value(owner)},
                         {QStringLiteral("varCoating"), Value(coating)},
                         {QStringLiteral("varItem"), Value(itemValue)}};
    return Quietly(ocl,
                   QStringLiteral("varExtApp.allInstances->select(objectID=varAppId)->first.assembly"
                                  "->select(members.refPHO->includes(varOwner) and members.refPHO->includes(varCoating))"
                                  "->first.members->select((enumItem<>nil) and (enumItem.itemValue=varItem))->first"),
                   vars);
}

ObjectRef CoatingExByKey(Interpreter& ocl, const QString& key, const LookupServices& services) {
    const ObjectRef coating = FindObjectByKey(ocl, QStringLiteral("Coating"), key.mid(33, 33), services);
    if (!coating) return {};
    ObjectRef owner = FindObjectByKey(ocl, QStringLiteral("MaterialGroup"), key.left(33), services);
    if (!owner) owner = FindObjectByKey(ocl, QStringLiteral("Material"), key.left(33), services);
    if (!owner) return {};
    const QString item = key.mid(66, 255);
    if (services.findCoatingMember) return services.findCoatingMember(owner, coating, item);
    return DefaultCoatingMember(ocl, owner, coating, item);
}

}  // namespace

ObjectRef GetObjectByBoldId(ObjectModel& model, qint64 id) { return model.objectByDatabaseId(id); }

ObjectRef FindOrCreateExtApp(Interpreter& ocl, const QString& objectId, const QString& name) {
    ObjectModel& model = ocl.model();
    const ClassRef cls = model.findClass(QStringLiteral("ExtApp"));
    if (!cls) throw Error(QStringLiteral("The model has no class ExtApp"), QString(), 0);
    const Variables vars{{QStringLiteral("varClass"), Value(cls)}, {QStringLiteral("varId"), Value(objectId)}};
    ObjectRef app = FirstObject(ocl.evaluate(QStringLiteral("varClass.allInstances->select(objectID=varId)->first"), {}, vars));
    if (!app) {
        app = model.createObject(cls);
        model.writeMember(app, model.findMember(cls, QStringLiteral("objectID")), Value(objectId));
        model.writeMember(app, model.findMember(cls, QStringLiteral("name")), Value(name));
    }
    if (const MemberRef assembly = model.findMember(cls, QStringLiteral("assembly"))) {
        std::vector<ObjectRef> fetched;
        model.readMultiLink(app, assembly, fetched);
    }
    return app;
}

ObjectRef GetCoatingExtApp(Interpreter& ocl) {
    return FindOrCreateExtApp(ocl, QString::fromUtf16(kCoatingExtAppId), QStringLiteral("extAppCoating"));
}

ObjectRef GetGluingExtApp(Interpreter& ocl) {
    return FindOrCreateExtApp(ocl, QString::fromUtf16(kGluingExtAppId), QStringLiteral("extAppGluing"));
}

ClassRef GetObjectClass(const ObjectModel& model, const QString& expressionName) {
    try {
        return model.findClass(expressionName);
    } catch (const std::exception&) {
        return {};
    }
}

QString GetModelClassName(const ObjectModel& model, ObjectRef object) {
    return object ? model.className(model.classOf(object)).left(255) : QString();
}

ObjectRef FindObjectByKey(Interpreter& ocl, const QString& className, const QString& key, const LookupServices& services) {
    if (className.isEmpty() || key.isEmpty()) return {};
    ObjectModel& model = ocl.model();
    const ClassRef cls = GetObjectClass(model, className);
    // Object identifiers start with "V" and outside keys with "EK_": "M" and "P" keys never collide.
    if (key.front() == u'M') return model.objectByIdentity(KeyNumber(key));
    if (key.front() == u'P') return model.objectByDatabaseId(KeyNumber(key));
    if (!cls) return {};
    if (className.compare(u"CoatingEx", Qt::CaseInsensitive) == 0) return CoatingExByKey(ocl, key, services);

    const ClassRef measurement = model.findClass(QStringLiteral("MeasurementElement"));
    const Variables vars{{QStringLiteral("varClass"), Value(cls)}, {QStringLiteral("varKey"), Value(key)}};
    if (measurement && model.isKindOf(cls, measurement))
        return Quietly(ocl, QStringLiteral("varClass.allInstances->select(id=varKey)->first"), vars);

    QString attribute = QStringLiteral("objectID");
    Value wanted(key);
    if (key.startsWith(u"EK_")) {
        attribute = QStringLiteral("extKey");
        const QString outside = key.mid(3);
        wanted = services.makeExternalKey ? services.makeExternalKey(outside) : outside;
    }
    try {
        std::vector<ObjectRef> found;
        model.findByAttribute(cls, attribute, wanted, found);
        if (!found.empty()) return found.front();
    } catch (const std::exception&) {
        // a failed query counts as not found; the objects in memory are searched next
    }
    const Variables loaded{{QStringLiteral("varClass"), Value(cls)}, {QStringLiteral("varKey"), wanted}};
    return Quietly(ocl, QStringLiteral("varClass.allLoadedObjects->select(%1=varKey)->first").arg(attribute), loaded);
}

}  // namespace om::ocl
