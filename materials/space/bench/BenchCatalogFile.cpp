#include "materials/space/bench/BenchCatalogFile.h"

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <stdexcept>
#include <vector>

namespace materials {

namespace {

constexpr int kGroups = 4;
constexpr int kSubgroups = 5;
constexpr int kInstancesPerPair = 100;
constexpr int kSortaments = 50;
constexpr int kSortamentGroups = 5;
constexpr int kMaterialsPerSortament = 20;
constexpr int kTypoSizesPerSortament = 40;
constexpr int kTuDocuments = 4;

// The marks a catalog's own objects carry: applicable ("Применяемость") for groups, materials, sortaments and
// their pairs; a document group and its proxies carry the kind of document (1 materials, 2 sortaments, 4 TU) beside
// it.
constexpr int kApplicable = 8;

// The stored key of an object made with a fixed GUID: "V" and its hex digits.
QString KeyOf(const char* guid) {
    return QStringLiteral("V") + QString::fromLatin1(guid).remove(u'{').remove(u'}').remove(u'-');
}

// Rows written straight into the catalog's tables, each object also in BOLD_OBJECT, with ids counted from 1; classes
// are named as the stored class table names them, in any case.
class TRowWriter {
public:
    TRowWriter(QSqlDatabase& database, const TCatalogMapping& mapping) : database_(database) {
        for (const auto& [name, c] : mapping.DefaultClassCodes()) codes_[name.toUpper()] = c;
        object_ = Prepare("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)");
    }
    // A new object of the class: its id, in BOLD_OBJECT, then the row of its table with the values after the two
    // key columns.
    qint64 Add(const char* className, QSqlQuery& row, const QVariantList& values) {
        const auto code = codes_.find(QString::fromLatin1(className).toUpper());
        if (code == codes_.end()) throw std::runtime_error(std::string("no class code for ") + className);
        const qint64 id = next_++;
        Run(object_, {id, code->second});
        QVariantList all{id, code->second};
        all.append(values);
        Run(row, all);
        return id;
    }
    QSqlQuery Prepare(const char* sql) {
        QSqlQuery query(database_);
        if (!query.prepare(QString::fromUtf8(sql))) throw std::runtime_error(query.lastError().text().toStdString());
        return query;
    }
    qint64 Next() const { return next_; }
    int Code(const char* className) const { return codes_.at(QString::fromLatin1(className).toUpper()); }

private:
    static void Run(QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
        if (!query.exec()) throw std::runtime_error(query.lastError().text().toStdString());
    }
    QSqlDatabase& database_;
    std::map<QString, int> codes_;
    QSqlQuery object_;
    qint64 next_ = 1;
};

}  // namespace

TBenchCatalogFile::TBenchCatalogFile() {
    fileName = dir.filePath(QStringLiteral("bench.db"));
    connectionString = QStringLiteral("Provider=SQLite;Data Source=") + fileName;
    database = OpenCatalogDatabase(connectionString, QStringLiteral("bench"));
    mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    CreateCatalogSchema(database, *mapping);
    TSqlTransaction transaction(database);
    TRowWriter w(database, *mapping);
    QSqlQuery node = w.Prepare("INSERT INTO ABSTREENODE (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPDEFDOMAIN, PARTOF) VALUES (?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery domain = w.Prepare("INSERT INTO PROPDEFDOMAIN (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPHAVINGOBJECT) VALUES (?, ?, ?, 0, ?, -1)");
    QSqlQuery propDef = w.Prepare("INSERT INTO PROPDEF (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PARTOF, MENTITYREFERENCE, PROPTYPE, CODE) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?)");
    QSqlQuery gost = w.Prepare("INSERT INTO GOST (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, URL, TITLE) VALUES (?, ?, ?, 0, ?, '', ?)");
    QSqlQuery proxy = w.Prepare("INSERT INTO GOST_PROXY (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PARTOF, GOST) VALUES (?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery pattern = w.Prepare("INSERT INTO DESIGNATIONPATTERN (BOLD_ID, BOLD_TYPE, OPTIONS, OWNER) VALUES (?, ?, 24, ?)");
    QSqlQuery field = w.Prepare("INSERT INTO FIELDDEF (BOLD_ID, BOLD_TYPE, EXPRESSION, PREFIX, ALIGNMENT, FIELDTYPE, OPTIONS, NUMB, NATIVENUMB, MEASUREMENTUNIT, DESIGNATIONPATTERN, BASEDON, PROPDEF) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, -1, ?, ?, ?)");
    QSqlQuery material = w.Prepare("INSERT INTO MATERIAL (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, ABILITY, GOST_MAT, PARTOF) VALUES (?, ?, ?, ?, ?, '', 1, ?, ?)");
    QSqlQuery sortament = w.Prepare("INSERT INTO SORTAMENT (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, GOST_SORT, SHAPE, PROCESSING, PARTOF) VALUES (?, ?, ?, ?, ?, ?, -1, -1, ?)");
    QSqlQuery link = w.Prepare("INSERT INTO SORTAMENTPROPDEF (BOLD_ID, BOLD_TYPE, OPTIONS, PROPDEF, SORTAMENT) VALUES (?, ?, 0, ?, ?)");
    QSqlQuery pair = w.Prepare("INSERT INTO SORTAMENTMATERIAL (BOLD_ID, BOLD_TYPE, OPTIONS, GOST_TU, MATERIAL, SORTAMENT) VALUES (?, ?, ?, ?, ?, ?)");
    QSqlQuery tsv = w.Prepare("INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, OPTIONS, ITEMVALUE, ITEMKEY, SORTAMENT) VALUES (?, ?, 0, ?, ?, ?)");
    QSqlQuery value = w.Prepare("INSERT INTO PROPVALUE (BOLD_ID, BOLD_TYPE, BU_ORIGIN, BU_MIN, BU_MAX, TEXTVALUE, FORMATTYPE, OPTIONS, ENUMITEM, PROPHAVINGOBJECT, PROPDEF, CONTEXT) VALUES (?, ?, ?, ?, ?, ?, ?, 0, -1, ?, ?, -1)");
    QSqlQuery ex = w.Prepare("INSERT INTO SORTAMENTEX (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, TYPOSIZEVALUE, SORTAMENTMATERIAL) VALUES (?, ?, ?, 0, ?, '', ?, ?)");
    materialGroupType = w.Code("MaterialGroup");
    const QVariant none = qint64(-1);
    auto key = [&](const char* prefix, qint64 id) { return QStringLiteral("V%1%2").arg(QLatin1String(prefix)).arg(id); };
    auto number = [&](qint64 owner, qint64 definition, double basic) {
        w.Add("PropValue", value, {basic, basic, basic, QString(), 1, owner, definition});
    };

    // The property domains a catalog keeps, with their fixed keys; the properties of materials and sortaments, each
    // bound to its measurement entity; the auxiliary property that holds a typo-size's designation.
    std::vector<qint64> domains;
    for (const TPropDefDomainFix& d : kPropDefDomains)
        domains.push_back(w.Add("PropDefDomain", domain, {KeyOf(d.Guid), QString::fromUtf8(d.Name)}));
    const qint64 common = w.Add("PropDefGroup", node, {key("PG", 1), 0, QStringLiteral("Физико-механические свойства"), domains[0], none});
    const qint64 dimensions = w.Add("PropDefGroup", node, {key("PG", 2), 0, QStringLiteral("Размеры проката"), domains[1], none});
    const qint64 strength = w.Add("PropDef", propDef, {key("PD", 1), QStringLiteral("Временное сопротивление σв"), common,
                                                        QStringLiteral("PRESSURE_TENSILE_STRENGTH"), 0, QString()});
    const qint64 diameter = w.Add("PropDef", propDef, {key("PD", 2), QStringLiteral("Диаметр d"), dimensions,
                                                        QStringLiteral("LENGTH_DIAMETER"), 0, QString()});
    const QString hiddenName = QStringLiteral("Вспомогательное");
    const qint64 hidden = w.Add("PropDef", propDef, {QString::fromUtf16(kHiddenPropDefObjectID), hiddenName, none, QString(), 2, hiddenName});

    // The documents: one for the materials of each group, one for each sortament, the TU documents of the pairs;
    // each in its document group through its proxy of that kind.
    auto documentGroup = [&](const QString& name, int kind) {
        return w.Add("GOSTGroup", node, {key("DG", kind), kApplicable | kind, name, none, none});
    };
    const qint64 materialDocs = documentGroup(QStringLiteral("Документы на материалы"), 1);
    const qint64 sortamentDocs = documentGroup(QStringLiteral("Документы на сортаменты"), 2);
    const qint64 tuDocs = documentGroup(QStringLiteral("Документы на ТУ"), 4);
    auto document = [&](const char* proxyClass, qint64 group, int kind, const QString& name) {
        const qint64 doc = w.Add("GOST", gost, {key("D", w.Next()), name, QStringLiteral("Документ %1").arg(name)});
        return w.Add(proxyClass, proxy, {key("P", w.Next()), kApplicable | kind, name, group, doc});
    };
    std::vector<qint64> tuProxies;
    std::vector<QString> tuNames;
    for (int k = 0; k < kTuDocuments; ++k) {
        tuNames.push_back(QStringLiteral("ТУ %1-2000").arg(k + 1));
        tuProxies.push_back(document("GOST_TU", tuDocs, 4, tuNames.back()));
        // An instance's designation: the sortament, the typo-size, the sortament's document, then the material and
        // the TU document, as the demo's TU patterns have it.
        const qint64 p = w.Add("DesignationPattern", pattern, {tuProxies.back()});
        auto add = [&](const char* expression, const char* prefix, int alignment, int type, int place, qint64 basedOn) {
            return w.Add("FieldDef", field, {QString::fromLatin1(expression), QString::fromUtf8(prefix), alignment, type,
                                             place, place, p, basedOn, none});
        };
        const qint64 first = add("sortamentMaterial.sortament.name", "", 0, 0, 0, -1);
        const qint64 separator = add("", "", 1, 4, 5, first);
        const qint64 size = add("typoSizeValue.itemValue", "", 2, 0, 1, separator);
        add("sortamentMaterial.sortament.gost_SORT.gost.name", " ", 1, 0, 2, size);
        const qint64 materialName = add("sortamentMaterial.material.name", "", 3, 0, 3, separator);
        add("sortamentMaterial.gost_TU.gost.name", " ", 1, 0, 4, materialName);
    }

    // Materials: four applicable groups of five subgroups, each group with its document.
    std::vector<qint64> subgroups, materialDocOf;
    std::vector<QString> materialDocName;
    for (int g = 0; g < kGroups; ++g) {
        const qint64 top = w.Add("MaterialGroup", node, {key("MG", g), kApplicable, QStringLiteral("Группа %1").arg(g), none, none});
        const QString docName = QStringLiteral("СТ М-%1").arg(g + 1);
        const qint64 doc = document("GOST_Mat", materialDocs, 1, docName);
        for (int s = 0; s < kSubgroups; ++s) {
            subgroups.push_back(w.Add("MaterialGroup", node, {key("MS", subgroups.size()), kApplicable,
                                                             QStringLiteral("Подгруппа %1.%2").arg(g).arg(s), none, top}));
            materialDocOf.push_back(doc);
            materialDocName.push_back(docName);
        }
    }
    std::vector<qint64> materials;
    std::vector<QString> materialNames;
    for (int m = 0; m < kSortaments * kMaterialsPerSortament; ++m) {
        const size_t group = size_t(m) % subgroups.size();
        materialNames.push_back(QStringLiteral("Сталь %1").arg(m));
        const qint64 id = w.Add("Material", material, {key("M", m), kApplicable, materialNames.back(), materialDocOf[group],
                                                        subgroups[group]});
        number(id, strength, 300e6 + 1e6 * (m % 400));
        materials.push_back(id);
    }

    // Sortaments in their applicable groups, each with its document, its defined size (the diameter) and its
    // typo-sizes: the size's designation in the auxiliary property, the diameter in metres (shown in mm).
    std::vector<qint64> sortamentGroups;
    for (int g = 0; g < kSortamentGroups; ++g)
        sortamentGroups.push_back(w.Add("SortamentGroup", node, {key("SG", g), kApplicable, QStringLiteral("Прокат %1").arg(g), none, none}));
    for (int s = 0; s < kSortaments; ++s) {
        const QString name = QStringLiteral("Сортамент %1").arg(s);
        const QString docName = QStringLiteral("СТ С-%1").arg(s + 1);
        const qint64 doc = document("GOST_SORT", sortamentDocs, 2, docName);
        const qint64 sid = w.Add("Sortament", sortament, {key("S", s), kApplicable, name, doc, sortamentGroups[size_t(s) % sortamentGroups.size()]});
        if (s == 0) firstSortament = sid;
        w.Add("SortamentPropDef", link, {diameter, sid});
        const qint64 own = w.Add("DesignationPattern", pattern, {sid});
        w.Add("FieldDef", field, {QString(), QString(), 0, 5, 0, 0, own, none, hidden});
        std::vector<qint64> sizes;
        std::vector<QString> sizeNames;
        for (int t = 0; t < kTypoSizesPerSortament; ++t) {
            const int millimetres = 10 + t;
            const QString item = QStringLiteral("%1x%2").arg(millimetres).arg(s + 1);
            const qint64 tid = w.Add("TypoSizeValue", tsv, {item, (NumberSortKey(millimetres) + item).left(80), sid});
            w.Add("PropValue", value, {0.0, 0.0, 0.0, item, 4, tid, hidden});
            number(tid, diameter, millimetres / 1000.0);
            sizes.push_back(tid);
            sizeNames.push_back(item);
        }
        for (int m = 0; m < kMaterialsPerSortament; ++m) {
            const size_t which = size_t(s * kMaterialsPerSortament + m);
            const size_t tu = which % tuProxies.size();
            const qint64 pid = w.Add("SortamentMaterial", pair, {kApplicable, tuProxies[tu], materials[which], sid});
            for (int i = 0; i < kInstancesPerPair; ++i) {
                const size_t t = size_t(i) % sizes.size();
                // The designation the TU document's pattern gives the instance.
                const QString designation = QStringLiteral("%1 %2 %3/%4 %5")
                                                .arg(name, sizeNames[t], docName, materialNames[which], tuNames[tu]);
                const qint64 eid = w.Add("SortamentEx", ex, {key("E", w.Next()), designation, sizes[t], pid});
                if (!firstInstance) firstInstance = eid;
            }
        }
    }
    ExecuteStatement(database, QStringLiteral("UPDATE BOLD_ID SET BOLD_ID = ?"), {w.Next()});
    transaction.Commit();
}

TBenchCatalogFile& BenchCatalogFile() {
    // Kept to the end of the process, its connection with it; its folder goes when the process ends.
    static TBenchCatalogFile* file = new TBenchCatalogFile;
    static const struct Removal {
        ~Removal() { file->dir.remove(); }
    } removal;
    return *file;
}

}  // namespace materials
