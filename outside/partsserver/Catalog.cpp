/*
 * Loads a parts catalog from XML into plain structs, looks entries up in it, and writes it back in
 * the same layout. LoadCatalog parses the file, fills the lists section by section through
 * readClass and readColumn, and finishes with AddFixedEntities, which supplies entries the file
 * lacks. SaveCatalog mirrors this through writeClass, so an attribute name or separator changed on
 * one side must be changed on the other. Lookups are linear scans that return pointers into the
 * catalog's own vectors. Faults in reading or writing surface as std::runtime_error carrying the
 * path.
 */
#include "outside/partsserver/Catalog.h"
#include "platform/files/ReplacingFile.h"

#include <QByteArray>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace outside::partsserver {

namespace {

// A missing attribute comes back as an empty string, because pugixml hands out a null attribute
// whose as_string() is "". Optional and absent attributes therefore need no separate check, but
// the two cases can't be told apart afterwards.
QString text(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).as_string());
}

// The two-argument arg() fills both places in one pass, so a "%2" inside the path is not taken for
// a placeholder. Being noreturn, it lets callers go on as if the check had passed.
[[noreturn]] void catalogFailed(const QString& path, const QString& what) {
    throw std::runtime_error(QStringLiteral("Catalog %1: %2").arg(path, what).toStdString());
}

Column readColumn(const pugi::xml_node& node) {
    Column column;
    column.id = text(node, "id");
    column.name = text(node, "name");
    column.typeWord = text(node, "type");
    column.attrType = node.attribute("attrtype").as_int();
    column.flags = node.attribute("flags").as_int();
    // The presence of a non-empty "free" attribute is what marks a free value; the flag bit is set
    // from it here and left out by writeClass. For example flags="1" free="10;200" gives flags 3,
    // minimum 10 and maximum 200.
    const QString range = text(node, "free");
    if (!range.isEmpty()) {
        column.flags |= kFlagFreeValue;
        // value() yields an empty string past the end of the list, so "10" alone reads as minimum
        // 10 and maximum 0 instead of failing.
        const QStringList bounds = range.split(QLatin1Char(';'));
        column.minimum = bounds.value(0).toDouble();
        column.maximum = bounds.value(1).toDouble();
        column.defaultValue = text(node, "default");
    }
    return column;
}

// Builds one class with its tables, placement parameters and method links. The path serves just
// for error messages. A class without OID or a row of the wrong width aborts the whole load, so no
// partly read catalog reaches the caller.
PartClass readClass(const pugi::xml_node& node, const QString& path) {
    PartClass part;
    part.index = node.attribute("index").as_int();
    part.oid = text(node, "oid");
    part.folder = text(node, "folder");
    part.partType = node.attribute("parttype").as_int();
    part.name = text(node, "name");
    part.description = text(node, "description");
    part.standard = text(node, "standard");
    part.shape = text(node, "shape");
    part.designation = text(node, "designation");
    part.picture = text(node, "picture");
    part.method2D = text(node, "method2d");
    part.method3D = text(node, "method3d");
    part.material = node.attribute("material").as_int();
    part.covering = node.attribute("covering").as_int();
    part.placement = text(node, "placement");
    // These two defaults must agree with writeClass, which omits the attributes when user is false
    // and indexed is true.
    part.user = node.attribute("user").as_bool(false);
    part.indexed = node.attribute("indexed").as_bool(true);
    part.storedLocation = text(node, "location");
    part.base = text(node, "base");
    if (part.oid.isEmpty())
        catalogFailed(path, QStringLiteral("a class without OID"));
    for (const pugi::xml_node& tableNode : node.children("table")) {
        Table table;
        table.name = text(tableNode, "name");
        table.standard = text(tableNode, "standard");
        // Columns are collected before the rows, wherever they stand in the element, because the
        // row check below compares against the finished column count.
        for (const pugi::xml_node& columnNode : tableNode.children("column"))
            table.columns.push_back(readColumn(columnNode));
        for (const pugi::xml_node& rowNode : tableNode.children("row")) {
            // Empty cells are kept, so "M8||20" gives three cells with the middle one empty. The
            // separator is not escaped: a "|" within a value would count as a cell boundary.
            QStringList row = QString::fromUtf8(rowNode.text().as_string()).split(QLatin1Char('|'));
            // Cells are matched to columns by position alone, so equal widths are required here.
            // Code that uses a column's position as an index into a row can rely on this for
            // loaded tables.
            if (row.size() != qsizetype(table.columns.size()))
                catalogFailed(path, QStringLiteral("a row of %1 columns in a table of %2 (%3)")
                               .arg(row.size()).arg(table.columns.size()).arg(part.oid));
            table.rows.push_back(std::move(row));
        }
        part.tables.push_back(std::move(table));
    }
    // The child elements named "placement" are separate from the attribute of the same name read
    // above: the attribute holds the text, the children hold the parameters.
    for (const pugi::xml_node& placement : node.children("placement"))
        part.placementParams.push_back({text(placement, "name"), text(placement, "param"), text(placement, "column")});
    for (const pugi::xml_node& link : node.children("method"))
        part.methods.push_back({text(link, "name"), text(link, "oid")});
    return part;
}

}  // namespace

// Adds up the columns of the tables before the given one, starting from 1. With tables of 3 and 2
// columns, table 1 and column 1 give 1 + 3 + 1 = 5. A table number past the end counts the
// existing tables and stops; the column number is not checked.
int PartClass::globalIndex(std::size_t table, std::size_t column) const {
    int index = 1;
    for (std::size_t t = 0; t < table && t < tables.size(); ++t)
        index += int(tables[t].columns.size());
    return index + int(column);
}

// Returns the first folder with this OID, or null. The pointer refers into the vector, so adding
// or removing folders can invalidate it; the other finders share this rule.
const Folder* Catalog::findFolder(const QString& oid) const {
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.oid == oid; });
    return found == folders.end() ? nullptr : &*found;
}

// as_const selects the const overload, without which this would call itself forever. Casting the
// const away again is valid since the catalog it was called on is not const.
Folder* Catalog::findFolder(const QString& oid) {
    return const_cast<Folder*>(std::as_const(*this).findFolder(oid));
}

const Folder* Catalog::findFolderByIndex(int index) const {
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.index == index; });
    return found == folders.end() ? nullptr : &*found;
}

const PartClass* Catalog::findClass(const QString& oid) const {
    const auto found = std::find_if(classes.begin(), classes.end(), [&](const PartClass& c) { return c.oid == oid; });
    return found == classes.end() ? nullptr : &*found;
}

PartClass* Catalog::findClass(const QString& oid) {
    return const_cast<PartClass*>(std::as_const(*this).findClass(oid));
}

// An index missing from the file reads as 0, and the base class of sets added by AddFixedEntities
// also has 0. Looking up 0 therefore returns whichever such class comes first in the list.
PartClass* Catalog::findClassByIndex(int index) {
    const auto found = std::find_if(classes.begin(), classes.end(), [&](const PartClass& c) { return c.index == index; });
    return found == classes.end() ? nullptr : &*found;
}

Package* Catalog::findPackage(const QString& oid) {
    const auto found = std::find_if(packages.begin(), packages.end(), [&](const Package& p) { return p.oid == oid; });
    return found == packages.end() ? nullptr : &*found;
}

Method* Catalog::findMethod(const QString& oid) {
    const auto found = std::find_if(methods.begin(), methods.end(), [&](const Method& m) { return m.oid == oid; });
    return found == methods.end() ? nullptr : &*found;
}

// Classes and folders draw on one number range, so the result lies above both. With the highest
// class at 7 and the highest folder at 9 it is 10; an empty catalog gives 1, which keeps 0 out of
// the numbers handed out. Gaps are not refilled. The number is not reserved: until an entry with
// it is added, a second call returns the same one.
int Catalog::nextClassIndex() const {
    int next = 1;
    for (const PartClass& part : classes)
        next = std::max(next, part.index + 1);
    for (const Folder& folder : folders)
        next = std::max(next, folder.index + 1);
    return next;
}

// Reads the whole file, parses it and copies the values into a new Catalog; nothing in the result
// refers to the XML document. A missing section is not an error: its loop runs over a null node
// and leaves the list empty.
Catalog LoadCatalog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        catalogFailed(path, file.errorString());
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.constData(), std::size_t(bytes.size()));
    if (!parsed)
        catalogFailed(path, QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = document.child("catalog");
    if (!root)
        catalogFailed(path, QStringLiteral("no catalog element"));
    Catalog catalog;
    catalog.title = text(root, "title");
    // The braces here and in the loops below fill the structs in the order their fields are
    // declared. Reordering fields of the same type in the header would still compile but put
    // values in the wrong place.
    for (const pugi::xml_node& node : root.child("attrtypes").children("attr"))
        catalog.attrTypes.push_back({node.attribute("classtype").as_int(), text(node, "classname"),
                                     node.attribute("type").as_int(), text(node, "name"), node.attribute("value").as_int(),
                                     node.attribute("key").as_int()});
    for (const pugi::xml_node& node : root.child("folders").children("folder"))
        catalog.folders.push_back({node.attribute("index").as_int(), text(node, "oid"), text(node, "parent"),
                                   text(node, "name"), text(node, "description")});
    for (const pugi::xml_node& node : root.child("classes").children("class"))
        catalog.classes.push_back(readClass(node, path));
    // The type falls back to 4 when absent, the same default as in ExtraParam.
    for (const pugi::xml_node& node : root.child("extraparams").children("param"))
        catalog.extraParams.push_back({node.attribute("id").as_int(), text(node, "name"), text(node, "code"),
                                       node.attribute("type").as_int(4), text(node, "list"), node.attribute("sys").as_int()});
    for (const pugi::xml_node& node : root.child("extravalues").children("value"))
        catalog.extraValues.push_back({node.attribute("id").as_int(), node.attribute("param").as_int(),
                                       text(node, "location"), text(node, "value")});
    // Locations are map keys, so if one is repeated the last entry in the file wins.
    for (const pugi::xml_node& node : root.child("extrafolders").children("folder"))
        catalog.extraFolders[text(node, "location")] = text(node, "oid");
    for (const pugi::xml_node& node : root.child("packages").children("package"))
        catalog.packages.push_back({text(node, "oid"), text(node, "name"), text(node, "parent")});
    for (const pugi::xml_node& node : root.child("methods").children("method"))
        catalog.methods.push_back({text(node, "oid"), text(node, "name"), text(node, "package"), text(node, "body"),
                                   node.attribute("flags").as_int()});
    // Must come after all sections are read: it adds what it can't find, and run earlier it would
    // create entries that the file then supplies a second time.
    AddFixedEntities(catalog);
    return catalog;
}

namespace {

// Appends without looking for an existing attribute, so a name must be set once per node. The node
// is a handle passed by value; the change still lands in the document.
void set(pugi::xml_node node, const char* name, const QString& value) {
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

// A double would convert silently to this overload and lose its fraction, which is why column
// bounds go through numberText.
void set(pugi::xml_node node, const char* name, int value) {
    node.append_attribute(name).set_value(value);
}

QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

void writeClass(pugi::xml_node parent, const PartClass& part) {
    pugi::xml_node node = parent.append_child("class");
    set(node, "index", part.index);
    set(node, "oid", part.oid);
    set(node, "folder", part.folder);
    set(node, "parttype", part.partType);
    set(node, "name", part.name);
    set(node, "description", part.description);
    set(node, "standard", part.standard);
    set(node, "shape", part.shape);
    set(node, "designation", part.designation);
    set(node, "picture", part.picture);
    set(node, "method2d", part.method2D);
    set(node, "method3d", part.method3D);
    set(node, "material", part.material);
    set(node, "covering", part.covering);
    // From here to the base, an attribute is written just when it differs from what readClass
    // assumes in its absence.
    if (!part.placement.isEmpty()) set(node, "placement", part.placement);
    if (part.user) set(node, "user", QStringLiteral("true"));
    if (!part.indexed) set(node, "indexed", QStringLiteral("false"));
    if (!part.storedLocation.isEmpty()) set(node, "location", part.storedLocation);
    if (!part.base.isEmpty()) set(node, "base", part.base);
    for (const Table& table : part.tables) {
        pugi::xml_node tableNode = node.append_child("table");
        set(tableNode, "name", table.name);
        set(tableNode, "standard", table.standard);
        for (const Column& column : table.columns) {
            pugi::xml_node columnNode = tableNode.append_child("column");
            set(columnNode, "id", column.id);
            set(columnNode, "name", column.name);
            set(columnNode, "type", column.typeWord);
            set(columnNode, "attrtype", column.attrType);
            // The free-value bit is masked out because the "free" attribute carries it. Flags of 3
            // are written as flags="1" plus the range, and flags of 2 as the range alone.
            if (column.flags & ~kFlagFreeValue) set(columnNode, "flags", column.flags & ~kFlagFreeValue);
            if (column.isFree()) {
                set(columnNode, "free", numberText(column.minimum) + QLatin1Char(';') + numberText(column.maximum));
                set(columnNode, "default", column.defaultValue);
            }
        }
        // The counterpart of the split in readClass: a row must have as many cells as the table
        // has columns, or the saved file will be refused at the next load.
        for (const QStringList& row : table.rows)
            tableNode.append_child("row").text().set(row.join(QLatin1Char('|')).toUtf8().constData());
    }
    for (const PlacementParam& placement : part.placementParams) {
        pugi::xml_node placementNode = node.append_child("placement");
        set(placementNode, "name", placement.name);
        set(placementNode, "param", placement.param);
        set(placementNode, "column", placement.column);
    }
    for (const MethodLink& link : part.methods) {
        pugi::xml_node linkNode = node.append_child("method");
        set(linkNode, "name", link.name);
        set(linkNode, "oid", link.method);
    }
}

}  // namespace

// Builds the complete document in memory and hands it over as one block of bytes, so the target
// file isn't touched until serialising is done. Writing covers entries added by AddFixedEntities
// too; the next load finds them by OID and does not add them again.
void SaveCatalog(const Catalog& catalog, const QString& path) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("catalog");
    set(root, "version", 1);
    set(root, "title", catalog.title);
    pugi::xml_node attrTypes = root.append_child("attrtypes");
    for (const AttrTypeRow& row : catalog.attrTypes) {
        pugi::xml_node node = attrTypes.append_child("attr");
        set(node, "classtype", row.classType);
        set(node, "classname", row.className);
        set(node, "type", row.type);
        set(node, "name", row.name);
        set(node, "value", row.valueType);
        set(node, "key", row.key);
    }
    pugi::xml_node folders = root.append_child("folders");
    for (const Folder& folder : catalog.folders) {
        pugi::xml_node node = folders.append_child("folder");
        set(node, "index", folder.index);
        set(node, "oid", folder.oid);
        set(node, "parent", folder.parent);
        set(node, "name", folder.name);
        set(node, "description", folder.description);
    }
    pugi::xml_node classes = root.append_child("classes");
    for (const PartClass& part : catalog.classes)
        writeClass(classes, part);
    pugi::xml_node params = root.append_child("extraparams");
    for (const ExtraParam& param : catalog.extraParams) {
        pugi::xml_node node = params.append_child("param");
        set(node, "id", param.id);
        set(node, "name", param.name);
        set(node, "code", param.code);
        set(node, "type", param.type);
        set(node, "list", param.list);
        set(node, "sys", param.sys);
    }
    pugi::xml_node values = root.append_child("extravalues");
    for (const ExtraValue& value : catalog.extraValues) {
        pugi::xml_node node = values.append_child("value");
        set(node, "id", value.id);
        set(node, "param", value.param);
        set(node, "location", value.location);
        set(node, "value", value.value);
    }
    pugi::xml_node extraFolders = root.append_child("extrafolders");
    // The map iterates in order of location, so these entries are written sorted, not in the order
    // they were read.
    for (const auto& [location, oid] : catalog.extraFolders) {
        pugi::xml_node node = extraFolders.append_child("folder");
        set(node, "location", location);
        set(node, "oid", oid);
    }
    pugi::xml_node packages = root.append_child("packages");
    for (const Package& package : catalog.packages) {
        pugi::xml_node node = packages.append_child("package");
        set(node, "oid", package.oid);
        set(node, "name", package.name);
        set(node, "parent", package.parent);
    }
    pugi::xml_node methods = root.append_child("methods");
    for (const Method& method : catalog.methods) {
        pugi::xml_node node = methods.append_child("method");
        set(node, "oid", method.oid);
        set(node, "name", method.name);
        set(node, "package", method.package);
        set(node, "body", method.body);
        set(node, "flags", method.flags);
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    QString error;
    if (!suite::files::WriteFileWhole(path, QByteArray::fromStdString(out.str()), &error))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
}

// Can be run repeatedly on the same catalog: packages, methods and the base class are added after
// a lookup by OID, and class links after a check that the class has none. Entries already present
// are left as they are, even if their name or body differs from the one given here.
void AddFixedEntities(Catalog& catalog) {
    const auto addPackage = [&](const QString& oid, const QString& name, const QString& parent) {
        if (!catalog.findPackage(oid))
            catalog.packages.push_back({oid, name, parent});
    };
    addPackage(QLatin1String(kSetPackage), QStringLiteral("Наборы крепежа"), QLatin1String(kRootFolder));
    const auto addMethod = [&](const QString& oid, const QString& name, const QString& body) {
        if (!catalog.findMethod(oid))
            catalog.methods.push_back({oid, name, QString(), body, 0});
    };
    // The inner quotes belong to the stored body, which is a quoted path and not a bare one.
    addMethod(QStringLiteral("BASE_AFB2BAC5DFC04ACB"), QStringLiteral("Шаблон метода 3D"), QStringLiteral("\"userdata/methods/3D/\""));
    addMethod(QStringLiteral("BASE_BA4CFE41109C4F83"), QStringLiteral("Шаблон метода 2D"), QStringLiteral("\"userdata/methods/2D/\""));
    addMethod(QStringLiteral("BASE_F1FB68A47112403E"), QString::fromUtf8(kMethod3DLink), QStringLiteral("\"userdata/methods/3D/\""));
    addMethod(QStringLiteral("BASE_A7F0AD867BEC4A57"), QString::fromUtf8(kMethod2DLink), QStringLiteral("\"userdata/methods/2D/\""));
    if (!catalog.findClass(QLatin1String(kSuperPart))) {
        PartClass super;
        // Index 0 stays clear of nextClassIndex, which starts at 1, and doesn't raise its result.
        super.index = 0;
        super.oid = QLatin1String(kSuperPart);
        super.name = QStringLiteral("Сборочная единица");
        super.description = QStringLiteral("Базовый класс наборов");
        super.shape = QStringLiteral("set");
        super.method2D = QStringLiteral("-");
        super.method3D = QStringLiteral("-");
        // Reading assumes true, so writeClass has to store this false explicitly for it to survive
        // a save.
        super.indexed = false;
        catalog.classes.push_back(super);
    }
    // Runs after the base class is in place, since adding a class during the loop could invalidate
    // its iterators. addMethod below appends to the catalog's methods, not to its classes, so the
    // loop stays valid.
    for (PartClass& part : catalog.classes) {
        // One existing link is enough to leave a class alone: a class with just a 3D link does not
        // gain a 2D one. Sets are skipped whatever their method codes.
        if (!part.methods.empty() || part.shape == QLatin1String("set"))
            continue;
        // A code of "-" means no such method. Otherwise the code itself serves as the OID of the
        // method linked. If two classes carry the same code, both link to one method, whose body
        // names the OID of the class that came first.
        if (part.method3D != QLatin1String("-")) {
            part.methods.push_back({QString::fromUtf8(kMethod3DLink), part.method3D});
            addMethod(part.method3D, QString::fromUtf8(kMethod3DLink), QStringLiteral("\"methods/3D/%1\"").arg(part.oid));
        }
        if (part.method2D != QLatin1String("-")) {
            part.methods.push_back({QString::fromUtf8(kMethod2DLink), part.method2D});
            addMethod(part.method2D, QString::fromUtf8(kMethod2DLink), QStringLiteral("\"methods/2D/%1\"").arg(part.oid));
        }
    }
}

}  // namespace outside::partsserver
