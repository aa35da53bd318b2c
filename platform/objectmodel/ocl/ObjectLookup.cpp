#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <array>

namespace om::ocl {

namespace {

// The number of an "M" (identity) or "P" (database id) key; false for any other key, which is then an
// identifier of its own ("MM", "MPA", "PA" are units, "PN-EN 10025-2" may be a document's objectID).
bool KeyNumber(const QString& key, qint64& n) {
    if (key.size() < 2 || (key.front() != u'M' && key.front() != u'P')) return false;
    const QString digits = key.mid(1);
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    bool ok = false;
    n = digits.toLongLong(&ok);
    return ok;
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

// The objects found lately by an identifier (objectID, extKey), by the model, class, attribute and value: a host
// asks for the same few objects again and again, and each lookup would otherwise query the database. An entry is
// used only while its object lives, exists and still carries the value it was found by (identifiers are unique, so
// that object is then the one a query would find).
class RecentLookups {
public:
    ObjectRef find(ObjectModel& model, ClassRef cls, const QString& attribute, const Value& wanted) {
        for (const Entry& e : entries_) {
            if (e.model != model.serial() || !(e.cls == cls) || e.attribute != attribute || !(e.wanted == wanted)) continue;
            const ObjectRef object = model.objectByIdentity(e.identity);
            if (!object || !model.isExisting(object) || !model.isKindOf(model.classOf(object), cls)) return {};
            const MemberRef member = model.findMember(model.classOf(object), attribute);
            if (!member || !(model.readAttribute(object, member) == wanted)) return {};
            return object;
        }
        return {};
    }
    void remember(ObjectModel& model, ClassRef cls, const QString& attribute, const Value& wanted, ObjectRef object) {
        entries_[next_] = Entry{model.serial(), cls, attribute, wanted, model.identityNumber(object)};
        next_ = (next_ + 1) % kEntries;
    }

private:
    struct Entry {
        quint64 model = 0;  // none
        ClassRef cls;
        QString attribute;
        Value wanted;
        qint64 identity = 0;
    };
    static constexpr size_t kEntries = 32;
    std::array<Entry, kEntries> entries_{};
    size_t next_ = 0;
};

RecentLookups& recentLookups() {
    // One thread uses its models; the entries of another thread's are never its own.
    thread_local RecentLookups recent;
    return recent;
}

// Whether the object is one of the class asked for by a number key: of the class or a subclass, or an assembly
// member asked for as "CoatingEx", the class such members are answered as. A number names any object of the
// process or the catalog; an object of another class is not the one a caller of this class asked for (and may
// read or change).
bool AnswersAs(ObjectModel& model, ObjectRef object, ClassRef cls, const QString& className) {
    const ClassRef of = model.classOf(object);
    if (cls && model.isKindOf(of, cls)) return true;
    if (className.compare(u"CoatingEx", Qt::CaseInsensitive) != 0) return false;
    const ClassRef member = GetObjectClass(model, QStringLiteral("AssemblyMember"));
    return member && model.isKindOf(of, member);
}

// Keys of objects of other kinds than those found by their objectID.
bool isObjectIdKey(const QString& key) {
    return !key.isEmpty() && key.front() != u'M' && key.front() != u'P' && !key.startsWith(u"EK_");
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
    const ClassRef measurement = model.findClass(QStringLiteral("MeasurementElement"));
    const bool measured = cls && measurement && model.isKindOf(cls, measurement);
    const Variables vars{{QStringLiteral("varClass"), Value(cls)}, {QStringLiteral("varKey"), Value(key)}};
    // A unit's identifier may itself read as a number key ("M2", "M3"): among measurement elements the
    // identifier wins, so that every unit of the catalogue is found by the id it is answered with.
    if (measured)
        if (const ObjectRef unit = Quietly(ocl, QStringLiteral("varClass.allInstances->select(id=varKey)->first"), vars))
            return unit;
    qint64 number = 0;
    if (KeyNumber(key, number)) {
        const ObjectRef found = key.front() == u'M' ? model.objectByIdentity(number) : model.objectByDatabaseId(number);
        return found && AnswersAs(model, found, cls, className) ? found : ObjectRef{};
    }
    if (!cls || measured) return {};
    if (className.compare(u"CoatingEx", Qt::CaseInsensitive) == 0) return CoatingExByKey(ocl, key, services);

    QString attribute = QStringLiteral("objectID");
    Value wanted(key);
    if (key.startsWith(u"EK_")) {
        attribute = QStringLiteral("extKey");
        const QString outside = key.mid(3);
        wanted = services.makeExternalKey ? services.makeExternalKey(outside) : outside;
    }
    RecentLookups& recent = recentLookups();
    try {
        if (const ObjectRef known = recent.find(model, cls, attribute, wanted)) return known;
        std::vector<ObjectRef> found;
        model.findByAttribute(cls, attribute, wanted, found);
        if (!found.empty()) {
            recent.remember(model, cls, attribute, wanted, found.front());
            return found.front();
        }
    } catch (const std::exception&) {
        // a failed query counts as not found; the objects in memory are searched next
    }
    const Variables loaded{{QStringLiteral("varClass"), Value(cls)}, {QStringLiteral("varKey"), wanted}};
    return Quietly(ocl, QStringLiteral("varClass.allLoadedObjects->select(%1=varKey)->first").arg(attribute), loaded);
}

ObjectRef RecentObjectByKey(ObjectModel& model, const QString& className, const QString& key) {
    if (className.isEmpty() || !isObjectIdKey(key) || className.compare(u"CoatingEx", Qt::CaseInsensitive) == 0) return {};
    const ClassRef cls = GetObjectClass(model, className);
    const ClassRef measurement = model.findClass(QStringLiteral("MeasurementElement"));
    if (!cls || (measurement && model.isKindOf(cls, measurement))) return {};
    return recentLookups().find(model, cls, QStringLiteral("objectID"), Value(key));
}

}  // namespace om::ocl
