#pragma once
// What the model services need of the database behind an object system. The object space implements both
// interfaces over its persistence mapping; tests implement them over in-memory objects.

#include "materials/services/TextNarrowing.h"
#include "platform/objectmodel/System.h"

#include <memory>
#include <optional>
#include <vector>

namespace materials {

// Writes the pending changes of an object system.
class IDatabaseWriter {
public:
    virtual ~IDatabaseWriter() = default;
    // Writes every dirty object of the system in one database transaction and marks each written object saved
    // (om::System::markSaved). Numbers are written with the C locale. On failure nothing is marked saved and the
    // error passes to the caller.
    virtual void WriteDirtyObjects(om::System& system) = 0;
    // True while a database transaction of the system runs: nothing may be saved or undone then.
    virtual bool InDatabaseTransaction() const { return false; }
};

// Reads objects of an object system from the database.
class IObjectFetcher {
public:
    virtual ~IObjectFetcher() = default;
    // The object with that database id, loaded, when the database holds it and it exists; otherwise nullptr.
    virtual om::Object* FetchObjectById(qint64 id) = 0;
    // Makes every object of the class (and its subclasses) present in the system.
    virtual void EnsureExtent(const om::ClassInfo& cls) { Q_UNUSED(cls); }
    // Loads the members of several objects in one go (before a loop reads them one by one).
    virtual void FetchObjects(const std::vector<om::Object*>& objects) { Q_UNUSED(objects); }
    // Loads one stored attribute of several objects in one go (before a loop changes it); the other members load
    // on first use. A fetcher that reads whole objects only does that.
    virtual void FetchAttribute(const std::vector<om::Object*>& objects, const QString& attribute) {
        Q_UNUSED(attribute);
        FetchObjects(objects);
    }
    // Loads one link (or link list) of several objects in one go; objects without that member are passed by.
    virtual void FetchLink(const std::vector<om::Object*>& objects, const QString& member) {
        Q_UNUSED(objects);
        Q_UNUSED(member);
    }
    // The objects of the class whose text attribute may match the text (a superset, narrowed by the database
    // where it can; the caller matches each in memory), in the order of the class's extent. None from a fetcher
    // that cannot narrow: the whole extent serves then.
    // Reads that belong together (the statements of one search) in one read transaction of the database, for as
    // long as the handle lives; none from a fetcher without a database.
    virtual std::shared_ptr<void> ReadTogether() { return nullptr; }
    virtual std::optional<std::vector<om::Object*>> TextCandidates(const om::ClassInfo& cls,
                                                                   const om::MemberInfo& attribute, TTextMatch match,
                                                                   const QString& text, TTextCase cases) {
        Q_UNUSED(cls);
        Q_UNUSED(attribute);
        Q_UNUSED(match);
        Q_UNUSED(text);
        Q_UNUSED(cases);
        return std::nullopt;
    }
};

// The fetcher of a system; the object space installs it when it activates and removes it (nullptr) before the
// system goes. A system without one is a system without a database: lookups find only what is in memory.
void SetObjectFetcher(const om::System& system, IObjectFetcher* fetcher);
IObjectFetcher* GetObjectFetcher(const om::System& system);

// Helpers over the fetcher of an object's system: do nothing without one.
void EnsureExtent(om::System& system, const om::ClassInfo& cls);
void FetchObjects(om::System& system, const std::vector<om::Object*>& objects);
void FetchAttribute(om::System& system, const std::vector<om::Object*>& objects, const QString& attribute);
void FetchLink(om::System& system, const std::vector<om::Object*>& objects, const QString& member);
// The fetcher's ReadTogether; none without a fetcher.
std::shared_ptr<void> ReadTogether(om::System& system);
// Puts objects in the order of their class's extent: stored ones by identifier, then new ones as they were made.
void SortInExtentOrder(std::vector<om::Object*>& objects);

// The candidates of a text match on a stored attribute of the class (IObjectFetcher::TextCandidates); without a
// fetcher, or for a member the class lacks, every object of the class in memory.
std::vector<om::Object*> TextCandidates(om::System& system, const om::ClassInfo& cls, QStringView attribute,
                                        TTextMatch match, const QString& text, TTextCase cases);

}  // namespace materials
