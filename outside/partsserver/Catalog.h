#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace outside::partsserver {

// Column kind flags as the client reads them: 1 leaves the column out of the short location, 2 marks a free
// value (the user types it within the column's range and the server recomputes the table).
inline constexpr int kFlagOutOfShortLocation = 1;
inline constexpr int kFlagFreeValue = 2;

struct Column {
    QString id;        // attribute code
    QString name;      // "[Group]Name", or "Name [min;max]" for a free value
    QString typeWord;  // "real", "string", ...
    int attrType = 0;  // attribute type of the class type (0: none)
    int flags = 0;
    double minimum = 0;  // free values only
    double maximum = 0;
    QString defaultValue;

    bool isFree() const { return (flags & kFlagFreeValue) != 0; }
};

// One key-argument table ("ort"): named columns and the rows the standard allows.
struct Table {
    QString name;
    QString standard;
    std::vector<Column> columns;
    std::vector<QStringList> rows;
};

// One placement parameter of a design feature: the class's own name for it (what placement prefilters and
// the host's answers name), the host's key it stands for, and the column that carries it.
struct PlacementParam {
    QString name;    // "L", "d", ...
    QString param;   // the host's key: width, diameter, scrLength, scrPitch
    QString column;  // column id
};

struct MethodLink {
    QString name;    // "ВАНТРЕЛ 3D", "ВАНТРЕЛ 2D", ...
    QString method;  // the method's OID
};

struct PartClass {
    int index = 0;     // index id
    QString oid;
    QString folder;    // parent folder OID
    int partType = 0;
    QString name;
    QString description;
    QString standard;
    QString shape;        // bolt, nut, washer, spring, stud, eyebolt, hole, thole, chamfer, set
    QString designation;  // template: "{ID}" stands for the value of the column ID
    QString picture;
    QString method2D;
    QString method3D;
    int material = 0;
    int covering = 0;
    QString placement;  // placement text of a design feature; empty for parts
    std::vector<Table> tables;
    std::vector<PlacementParam> placementParams;
    std::vector<MethodLink> methods;
    bool user = false;     // listed by the user-class row set
    bool indexed = true;   // listed at all (a class made through the object model waits for its index entry)
    QString storedLocation;
    QString base;          // base class OID (saved sets: SYS_SUPERPART)

    // Global index (from 1, over all tables in order) of a column; tables and columns counted from 0.
    int globalIndex(std::size_t table, std::size_t column) const;
};

struct Folder {
    int index = 0;
    QString oid;
    QString parent;
    QString name;
    QString description;
};

struct AttrTypeRow {
    int classType = 0;
    QString className;
    int type = 0;
    QString name;
    int valueType = 0;
    int key = 0;
};

struct ExtraParam {
    int id = 0;
    QString name;
    QString code;
    int type = 4;
    QString list;
    int sys = 0;
};

struct ExtraValue {
    int id = 0;
    int param = 0;
    QString location;
    QString value;
};

struct Package {
    QString oid;
    QString name;
    QString parent;
};

struct Method {
    QString oid;
    QString name;
    QString package;
    QString body;
    int flags = 0;
};

// The whole catalog: what the server answers from, and what it changes on the client's requests. Loaded from
// the catalog file shipped with the server (or the copy kept in the storage folder once something changed).
struct Catalog {
    QString title;
    std::vector<Folder> folders;
    std::vector<PartClass> classes;
    std::vector<AttrTypeRow> attrTypes;
    std::vector<ExtraParam> extraParams;
    std::vector<ExtraValue> extraValues;
    std::map<QString, QString> extraFolders;  // location -> parent folder OID of its extra values
    std::vector<Package> packages;
    std::vector<Method> methods;

    const Folder* findFolder(const QString& oid) const;
    Folder* findFolder(const QString& oid);
    const Folder* findFolderByIndex(int index) const;
    const PartClass* findClass(const QString& oid) const;
    PartClass* findClass(const QString& oid);
    PartClass* findClassByIndex(int index);
    Package* findPackage(const QString& oid);
    Method* findMethod(const QString& oid);
    int nextClassIndex() const;
};

// Reads a catalog file; raises std::runtime_error naming the file and the fault.
Catalog LoadCatalog(const QString& path);
// Writes the catalog through a temporary file renamed into place; raises std::runtime_error on failure.
void SaveCatalog(const Catalog& catalog, const QString& path);

// The fixed entities the client relies on by OID, added when the file lacks them: the set package and its
// method package, the base class of saved sets, the method templates and the fixed method codes, and the
// methods of every class ("ВАНТРЕЛ 3D" and "ВАНТРЕЛ 2D" links).
void AddFixedEntities(Catalog& catalog);

inline constexpr char kRootFolder[] = "rxFMPack";
inline constexpr char kSetPackage[] = "Base_TKR";
inline constexpr char kSuperPart[] = "SYS_SUPERPART";
inline constexpr char kMethod3DLink[] = "ВАНТРЕЛ 3D";
inline constexpr char kMethod2DLink[] = "ВАНТРЕЛ 2D";

}  // namespace outside::partsserver
