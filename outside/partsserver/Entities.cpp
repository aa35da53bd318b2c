/*
 * Wraps the catalogue's folders, part classes, packages and methods as bus objects that callers
 * read and change by member number. MakeEntity turns an OID into an object of the right kind, and
 * members of that object hand out further ones: a folder its classes, a class its attributes and
 * method links, a package new packages and classes. The objects share one ServerState and hold an
 * OID instead of a pointer to the record. Invoke therefore looks the record up on each call and
 * throws once it is gone, except for attributes, which carry a copy. Writes land directly in the
 * shared catalogue.
 */
#include "outside/partsserver/Entities.h"

#include "platform/bus/Error.h"

#include <QUuid>

namespace outside::partsserver {

namespace {

using bus::Arguments;
using bus::CallKind;
using bus::Variant;

// Being noreturn, it can end the default branch of an Invoke switch without a Variant to return.
// Callers get the member number and the kind of object in the message.
[[noreturn]] void unknownMember(int dispid, const char* what) {
    throw bus::Error(QStringLiteral("Unknown member %1 of %2").arg(dispid).arg(QLatin1String(what)));
}

// Interface identifiers are GUID text, whose hex digits may arrive in either case, so the
// comparison ignores case.
bool is(const QString& interfaceId, const char* id) {
    return interfaceId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0;
}

// Base of the objects handed to callers. It ties an OID to the shared state and leaves the meaning
// of the OID to the derived class: links and attributes store the OID of the class they belong to,
// not one of their own.
class Entity : public bus::Dispatchable {
public:
    Entity(std::shared_ptr<ServerState> state, QString oid) : state_(std::move(state)), oid_(std::move(oid)) {}
    const QString& oid() const { return oid_; }

protected:
    // Returns the live catalogue, not a snapshot. Pointers found through it are used within a
    // single call and not stored, since adding a record can move its neighbours in memory.
    Catalog& catalog() { return state_->catalog; }
    // Reads an object argument, such as a new parent, back to its OID. A null object, or one that
    // is not an Entity, gives an empty string, so a caller that needs a real target must check the
    // result.
    static QString oidOf(const Variant& value) {
        const auto* entity = dynamic_cast<Entity*>(value.toObject().get());
        return entity ? entity->oid_ : QString();
    }
    // Tells a write from a read for members that serve both under one number. Any kind of call
    // other than Get counts as a write if it brings exactly one argument; with none or several the
    // member falls through to its read branch.
    static bool writes(CallKind kind, const Arguments& args) { return kind != CallKind::Get && args.size() == 1; }

    // Shared ownership keeps the catalogue alive for as long as a caller holds any entity.
    std::shared_ptr<ServerState> state_;
    // Must change together with the record's own OID on a rename, or the next lookup through this
    // object would fail.
    QString oid_;
};

class MethodEntity : public Entity {
public:
    using Entity::Entity;

    // Write branches return an empty Variant, read branches the current value. Member 13 goes
    // through rename because links in the part classes also refer to the method's OID.
    Variant Invoke(int dispid, CallKind kind, Arguments& args) override {
        Method* method = catalog().findMethod(oid_);
        if (!method)
            throw bus::Error(QStringLiteral("Метод \"%1\" удален").arg(oid_));
        const bool write = writes(kind, args);
        switch (dispid) {
        case 1: return method->name;
        case 2: if (write) { method->name = args[0].toString(); return {}; } return method->name;
        case 3: return method->oid;
        case 4: return QString();
        case 13:
            if (write) { rename(args[0].toString()); return {}; }
            return method->oid;
        // An argument that is not an entity clears the package, because oidOf then returns an
        // empty string.
        case 22: if (write) { method->package = oidOf(args[0]); return {}; } return method->package;
        case 25: return false;
        case 26: if (write) { method->flags = args[0].toInt(); return {}; } return method->flags;
        case 46: if (write) { method->body = args[0].toString(); return {}; } return method->body;
        default: unknownMember(dispid, "IMethod");
        }
    }
    // A method also accepts the class interface identifier. Invoke does not learn which identifier
    // was asked for, so the member numbers mean the same through all three.
    bool Supports(const QString& id) override {
        return is(id, kMethodInterface) || is(id, kClassInterface) || is(id, kEntityInterface);
    }

private:
    // Changes the method's OID and the links that point at it. The duplicate check comes before
    // the first change, so a refused rename leaves the catalogue as it was. Renaming to the
    // present OID returns early, otherwise the method would be reported as its own duplicate.
    void rename(const QString& newOid) {
        if (newOid == oid_)
            return;
        if (catalog().findMethod(newOid))
            throw bus::Error(QStringLiteral("Метод \"%1\" уже есть").arg(newOid));
        // The lookup cannot come back null here: Invoke has just found the method under the same
        // oid_.
        catalog().findMethod(oid_)->oid = newOid;
        for (PartClass& part : catalog().classes)
            for (MethodLink& link : part.methods)
                if (link.method == oid_)
                    link.method = newOid;
        // Comes last because the lookup and the link comparison above still need the old OID.
        oid_ = newOid;
    }
};

// One entry in a class's list of methods, addressed by the class's OID and a position in that
// list. The position keeps naming the same link as long as links are only appended, as member 39
// of the class does.
class MethodLinkEntity : public Entity {
public:
    MethodLinkEntity(std::shared_ptr<ServerState> state, QString classOid, std::size_t index)
        : Entity(std::move(state), std::move(classOid)), index_(index) {}

    Variant Invoke(int dispid, CallKind, Arguments&) override {
        // Both the class and the position are checked anew on each call, so a link whose class was
        // removed or renamed, or whose list became shorter, ends in an error and not in a read
        // past the end.
        PartClass* part = catalog().findClass(oid_);
        if (!part || index_ >= part->methods.size())
            throw bus::Error(QStringLiteral("Связь с методом удалена"));
        const MethodLink& link = part->methods[index_];
        switch (dispid) {
        case 1: return link.name;
        case 3: return link.method;
        case 16: return Variant(bus::Reference(std::make_shared<MethodEntity>(state_, link.method)));
        case 25: return false;
        default: unknownMember(dispid, "method link");
        }
    }
    bool Supports(const QString& id) override { return is(id, kEntityInterface); }

private:
    std::size_t index_;
};

// Holds its own copy of the column, so it needs no catalogue lookup and goes on answering with the
// values from the moment it was created, even if the class changes later.
class AttributeEntity : public Entity {
public:
    AttributeEntity(std::shared_ptr<ServerState> state, QString classOid, Column column, bool user)
        : Entity(std::move(state), std::move(classOid)), column_(std::move(column)), user_(user) {}

    Variant Invoke(int dispid, CallKind, Arguments&) override {
        switch (dispid) {
        case 1: return column_.name;
        case 3: return column_.id;
        case 4: return user_ ? QStringLiteral("UserAttribute") : QStringLiteral("KeyAttribute");
        // Any type word other than "real" is reported as "string".
        case 16: return column_.typeWord == QLatin1String("real") ? QStringLiteral("real") : QStringLiteral("string");
        default: unknownMember(dispid, "class attribute");
        }
    }
    bool Supports(const QString& id) override { return is(id, kEntityInterface); }

private:
    Column column_;
    bool user_;
};

class FolderEntity;

class ClassEntity : public Entity {
public:
    using Entity::Entity;

    // Defined below FolderEntity: the two classes create each other through make_shared, which
    // needs the complete type.
    Variant Invoke(int dispid, CallKind kind, Arguments& args) override;
    bool Supports(const QString& id) override { return is(id, kClassInterface) || is(id, kEntityInterface); }

private:
    // Builds one flat list: the columns of the class's tables in table order, then the catalogue's
    // extra parameters, which are the same for all classes. Member 34 relies on this order to tell
    // key attributes from user ones.
    std::vector<Column> attributes() {
        std::vector<Column> columns;
        if (const PartClass* part = catalog().findClass(oid_))
            for (const Table& table : part->tables)
                columns.insert(columns.end(), table.columns.begin(), table.columns.end());
        // Extra parameters are dressed up as columns so that both sorts can share AttributeEntity.
        // Type 3 becomes "real", any other type "string".
        for (const ExtraParam& param : catalog().extraParams)
            columns.push_back(Column{param.code, param.name, param.type == 3 ? QStringLiteral("real") : QStringLiteral("string"),
                                     0, 0, 0, 0, {}});
        return columns;
    }
    // Length of the table part of attributes(), and so the index of the first user attribute.
    // Tables of 3 and 2 columns give 5: indexes 0 to 4 are key attributes, 5 and up are extra
    // parameters.
    std::size_t keyAttributeCount() {
        std::size_t count = 0;
        if (const PartClass* part = catalog().findClass(oid_))
            for (const Table& table : part->tables)
                count += table.columns.size();
        return count;
    }
};

class FolderEntity : public Entity {
public:
    using Entity::Entity;

    Variant Invoke(int dispid, CallKind kind, Arguments& args) override {
        Folder* folder = catalog().findFolder(oid_);
        if (!folder)
            throw bus::Error(QStringLiteral("Папка \"%1\" удалена").arg(oid_));
        const bool write = writes(kind, args);
        switch (dispid) {
        case 1: return folder->name;
        case 2: if (write) { folder->name = args[0].toString(); return {}; } return folder->name;
        // With one argument this number moves the folder, without one it reads the OID. An
        // argument that is not an entity yields an empty parent, which puts the folder at the top
        // of the tree.
        case 3:
            if (write) { setParent(*folder, oidOf(args[0])); return {}; }
            return folder->oid;
        case 4: return folder->description;
        case 5: if (write) { folder->description = args[0].toString(); return {}; } return folder->description;
        case 15: return int(classes().size());
        // The list is rebuilt for each call, so an index from an earlier count holds only while
        // the catalogue is unchanged. index() refuses negative values; the upper bound is enforced
        // by at(), which throws std::out_of_range.
        case 16: return Variant(bus::Reference(std::make_shared<ClassEntity>(state_, classes().at(index(args))->oid)));
        case 17: return int(children().size());
        case 18: return Variant(bus::Reference(std::make_shared<FolderEntity>(state_, children().at(index(args))->oid)));
        case 19:
            // The parent is looked up first, so a top-level folder, or one whose parent OID names
            // no folder, gives an empty value and not an object that would fail on first use.
            if (catalog().findFolder(folder->parent))
                return Variant(bus::Reference(std::make_shared<FolderEntity>(state_, folder->parent)));
            return {};
        default: unknownMember(dispid, "ICLASSIFICATIONNODE");
        }
    }
    bool Supports(const QString& id) override {
        return is(id, kClassificationNodeInterface) || is(id, kAbstractNodeInterface) || is(id, kEntityInterface);
    }

private:
    // A missing argument counts as -1 and is refused like any negative index, before the
    // conversion to an unsigned type could turn it into a huge one.
    static std::size_t index(const Arguments& args) {
        const int i = args.empty() ? -1 : args[0].toInt();
        if (i < 0)
            throw bus::Error(QStringLiteral("Index %1 out of bounds").arg(i));
        return std::size_t(i);
    }
    // Lists the classes filed directly in this folder, in catalogue order and without those in
    // subfolders. Classes not marked as indexed are left out, among them those fresh from package
    // member 22.
    std::vector<const PartClass*> classes() {
        std::vector<const PartClass*> found;
        for (const PartClass& part : catalog().classes)
            if (part.folder == oid_ && part.indexed)
                found.push_back(&part);
        return found;
    }
    std::vector<const Folder*> children() {
        std::vector<const Folder*> found;
        for (const Folder& folder : catalog().folders)
            if (folder.parent == oid_)
                found.push_back(&folder);
        return found;
    }
    // A folder never goes below itself: that would cut it and its subtree off the tree.
    void setParent(Folder& folder, const QString& parent) {
        // Walks from the new parent up to the root, looking for the folder being moved. With C
        // inside B inside A, moving A into C visits C, B, then A and is refused; moving C into A
        // visits just A and passes. An OID that names no folder ends the walk, and the depth limit
        // ends it if the stored parents already form a loop.
        QString walk = parent;
        for (int depth = 0; !walk.isEmpty() && depth < 10000; ++depth) {
            if (walk == folder.oid)
                throw bus::Error(QStringLiteral("Папку нельзя переместить в саму себя или в ее вложенную папку"));
            const Folder* up = catalog().findFolder(walk);
            walk = up ? up->parent : QString();
        }
        // Reached only after the whole walk, so a refused move leaves the old parent in place.
        folder.parent = parent;
    }
};

Variant ClassEntity::Invoke(int dispid, CallKind kind, Arguments& args) {
    PartClass* part = catalog().findClass(oid_);
    if (!part)
        throw bus::Error(QStringLiteral("Класс \"%1\" удален").arg(oid_));
    const bool write = writes(kind, args);
    // Checks argument 0 as an index into a list of the given size. For size 5 it accepts 0 to 4; a
    // missing argument counts as -1 and throws.
    const auto at = [&](std::size_t size) {
        const int i = args.empty() ? -1 : args[0].toInt();
        if (i < 0 || std::size_t(i) >= size)
            throw bus::Error(QStringLiteral("Index %1 out of bounds").arg(i));
        return std::size_t(i);
    };
    switch (dispid) {
    case 1: return part->name;
    case 2: if (write) { part->name = args[0].toString(); return {}; } return part->name;
    case 3: return part->oid;
    case 4: return part->description;
    case 5: if (write) { part->description = args[0].toString(); return {}; } return part->description;
    case 6: return part->storedLocation;
    case 7: if (write) { part->storedLocation = args[0].toString(); return {}; } return part->storedLocation;
    case 8: return part->picture;
    case 9: if (write) { part->picture = args[0].toString(); return {}; } return part->picture;
    case 10:
    case 24:
        // Unlike a folder's parent, a class's folder must exist: an empty or unknown OID throws
        // before anything is changed.
        if (write) {
            const QString folder = oidOf(args[0]);
            if (!catalog().findFolder(folder))
                throw bus::Error(QStringLiteral("Папка \"%1\" не найдена").arg(folder));
            part->folder = folder;
            return {};
        }
        return part->folder;
    case 13:
        if (write) {
            const QString newOid = args[0].toString();
            // Writing the present OID back is allowed, which is why the duplicate lookup is
            // skipped when the value is unchanged.
            if (newOid != oid_ && catalog().findClass(newOid))
                throw bus::Error(QStringLiteral("Класс \"%1\" уже есть").arg(newOid));
            part->oid = newOid;
            oid_ = newOid;
            return {};
        }
        return part->oid;
    case 16: return int(attributes().size());
    case 20: if (write) { part->base = oidOf(args[0]); return {}; } return part->base;
    case 23:
        // A class created by a package carries the package's OID as its folder, so this stays
        // empty unless a folder with that OID exists.
        if (catalog().findFolder(part->folder))
            return Variant(bus::Reference(std::make_shared<FolderEntity>(state_, part->folder)));
        return {};
    case 25: return false;
    case 30: return int(part->methods.size());
    case 34: {
        const std::vector<Column> columns = attributes();
        const std::size_t i = at(columns.size());
        // Compares the position with the number of table columns: with 5 of them, index 4 is a key
        // attribute and index 5 a user attribute.
        return Variant(bus::Reference(std::make_shared<AttributeEntity>(state_, oid_, columns[i], i >= keyAttributeCount())));
    }
    case 39: {
        const QString source = oidOf(args.at(0));
        const Method* method = catalog().findMethod(source);
        if (!method)
            throw bus::Error(QStringLiteral("Метод \"%1\" не найден").arg(source));
        // The class gets a copy of its own, which the caller may rename and file elsewhere.
        Method copy = *method;
        // The new OID is "M_" and the 32 hex digits of a random UUID in upper case, so the copy
        // does not share the source's OID.
        copy.oid = QStringLiteral("M_") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
        catalog().methods.push_back(copy);
        part->methods.push_back({method->name, copy.oid});
        // The link was appended just now, so the last position is its index.
        return Variant(bus::Reference(std::make_shared<MethodLinkEntity>(state_, oid_, part->methods.size() - 1)));
    }
    case 40: {
        const std::size_t i = at(part->methods.size());
        return Variant(bus::Reference(std::make_shared<MethodLinkEntity>(state_, oid_, i)));
    }
    default: unknownMember(dispid, "IGMCLASS");
    }
}

class PackageEntity : public Entity {
public:
    using Entity::Entity;

    Variant Invoke(int dispid, CallKind kind, Arguments& args) override {
        Package* package = catalog().findPackage(oid_);
        if (!package)
            throw bus::Error(QStringLiteral("Пакет \"%1\" удален").arg(oid_));
        const bool write = writes(kind, args);
        switch (dispid) {
        case 1: return package->name;
        case 2: if (write) { package->name = args[0].toString(); return {}; } return package->name;
        case 3: return package->oid;
        case 4: return QString();
        case 7:
        case 9: return {};
        case 13:
            if (write) {
                const QString newOid = args[0].toString();
                if (newOid != oid_ && catalog().findPackage(newOid))
                    throw bus::Error(QStringLiteral("Пакет \"%1\" уже есть").arg(newOid));
                package->oid = newOid;
                oid_ = newOid;
                return {};
            }
            return package->oid;
        case 20: if (write) { package->parent = oidOf(args[0]); return {}; } return package->parent;
        case 21: {
            // The OID is kept in a local and used for the returned object, since adding to the
            // package list may move the records and leave `package` pointing at old memory.
            const QString oid = QStringLiteral("P_") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
            catalog().packages.push_back({oid, QString(), oid_});
            return Variant(bus::Reference(std::make_shared<PackageEntity>(state_, oid)));
        }
        // Creates a class that belongs to the package until member 10 or 24 files it in a folder.
        // With indexed set to false it does not show up in a folder's class list.
        case 22: {
            PartClass part;
            part.oid = QStringLiteral("C_") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
            part.folder = oid_;
            part.shape = QStringLiteral("set");
            part.user = true;
            part.indexed = false;
            part.method2D = QStringLiteral("-");
            part.method3D = QStringLiteral("-");
            catalog().classes.push_back(part);
            return Variant(bus::Reference(std::make_shared<ClassEntity>(state_, part.oid)));
        }
        default: unknownMember(dispid, "IPACKAGE4");
        }
    }
    bool Supports(const QString& id) override { return is(id, kPackageInterface) || is(id, kEntityInterface); }
};

}  // namespace

// The order of the lookups decides when two kinds share an OID, which the duplicate checks on
// renaming do not rule out, as each looks at its own kind alone: folder first, then class, package
// and method. An empty OID gives null without a lookup.
bus::Reference MakeEntity(const std::shared_ptr<ServerState>& state, const QString& oid) {
    if (oid.isEmpty())
        return {};
    if (state->catalog.findFolder(oid))
        return std::make_shared<FolderEntity>(state, oid);
    if (state->catalog.findClass(oid))
        return std::make_shared<ClassEntity>(state, oid);
    if (state->catalog.findPackage(oid))
        return std::make_shared<PackageEntity>(state, oid);
    if (state->catalog.findMethod(oid))
        return std::make_shared<MethodEntity>(state, oid);
    return {};
}

}  // namespace outside::partsserver
