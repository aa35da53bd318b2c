#include "outside/ornil1/Spool.h"

#include <map>
#include <typeindex>
#include <unordered_set>
#include <unordered_map>
#include <vector>

namespace outside::ornil1 {

namespace {

// Tags before an object pointer in a stream.
enum PointerTag : std::uint8_t { kNull = 0, kReference = 1, kNewRegistered = 2, kNewUnregistered = 3 };

// Nesting of objects inside objects that a stream may hold; deeper graphs are damaged or hostile.
constexpr int kMaxDepth = 2000;

struct ClassTables {
    std::map<std::string, const SpoolClass*, std::less<>> byName;
    std::map<std::string, std::string, std::less<>> aliases;
    std::unordered_map<std::type_index, const SpoolClass*> byType;
};

// Never destroyed: class records held by statics of other files may go after it at exit.
ClassTables& classes() {
    static auto* tables = new ClassTables;
    return *tables;
}

int& depth() {
    static int d = 0;
    return d;
}

struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++depth() <= kMaxDepth) {}
    ~DepthGuard() { --depth(); }
};

} // namespace

// Objects read and written since the last flush. Process-wide: the entries of one container refer
// to objects of its other entries.
class SpoolTable {
public:
    // The registry in force: the innermost scope's, else the process's own.
    static SpoolTable& get() { return *stack().back(); }
    static void push() { stack().push_back(new SpoolTable); }
    static void pop() {
        auto& s = stack();
        if (s.size() < 2) return;
        SpoolTable* inner = s.back();
        s.pop_back();
        delete inner;
    }
    // An object destroyed is forgotten by every registry that knows it.
    static void forgetEverywhere(const SpoolBase* obj) {
        for (SpoolTable* t : stack()) t->forget(obj);
    }
    static bool nested() { return stack().size() > 1; }

    // The number of an object already written, or -1.
    std::int64_t writtenNumber(const SpoolBase* obj) const {
        auto it = written_.find(obj);
        return it == written_.end() ? -1 : std::int64_t(it->second);
    }
    void addWritten(const SpoolBase* obj) {
        written_.emplace(obj, std::uint32_t(written_.size() + writtenGone_));
        const_cast<SpoolBase*>(obj)->inTable_ = true;
    }
    void addRead(SpoolBase* obj) {
        readIndex_.emplace(obj, std::uint32_t(read_.size()));
        read_.push_back(obj);
        obj->inTable_ = true;
    }
    SpoolBase* readObject(std::uint32_t n) const { return n < read_.size() ? read_[n] : nullptr; }

    // Ownership: each object read is claimed by at most one owner, the object whose fields were being
    // read when the claim came (null: the caller of the outermost read). A claim that would make an
    // object own itself through its owners is refused, so owners never form a cycle.
    bool claim(const SpoolBase* obj) {
        if (claimed_.count(obj)) return false;
        const SpoolBase* owner = reading_.empty() ? nullptr : reading_.back();
        for (const SpoolBase* o = owner; o; o = ownerOf(o))
            if (o == obj) return false;
        const_cast<SpoolBase*>(obj)->inTable_ = true;
        claimed_.emplace(obj, owner);
        return true;
    }
    bool claimed(const SpoolBase* obj) const { return claimed_.count(obj) != 0; }

    // Objects this reading made, so that a failed read can free them.
    void addMade(SpoolBase* obj) {
        obj->inTable_ = true;
        made_.insert(obj);
        outerMade_.push_back(obj);
    }
    bool alive(const SpoolBase* obj) const { return made_.count(obj) != 0; }
    void give(const SpoolBase* obj) { given_.insert(obj); }

    // One call of the readers: the outermost one, when it ends with the stream failed, frees what it made.
    void enterRead() { ++nesting_; }
    bool outermost() const { return nesting_ == 1; }
    bool leaveRead() { return --nesting_ == 0; }
    void pushReading(const SpoolBase* obj) { reading_.push_back(obj); }
    void popReading() { reading_.pop_back(); }

    // Deletes what the outermost read made that no owner keeps: the objects nobody claimed go, and with
    // them, through their owners, what they claimed. Objects whose owners lie outside the read (an object
    // read in place, an earlier read) stay with them.
    void freeFailedRead() {
        const std::vector<SpoolBase*> made = std::move(outerMade_);
        outerMade_.clear();
        for (SpoolBase* obj : made)
            if (alive(obj) && !claimed(obj)) delete obj;
    }
    void endOuterRead() { outerMade_.clear(); }

    void deleteUnclaimed() {
        std::vector<const SpoolBase*> orphans;
        for (const SpoolBase* obj : made_)
            if (!claimed(obj) && !given_.count(obj)) orphans.push_back(obj);
        for (const SpoolBase* obj : orphans)
            if (alive(obj) && !claimed(obj)) delete obj;
    }

    void forget(const SpoolBase* obj) {
        claimed_.erase(obj);
        made_.erase(obj);
        given_.erase(obj);
        if (written_.erase(obj)) ++writtenGone_;
        auto it = readIndex_.find(obj);
        if (it != readIndex_.end()) {
            read_[it->second] = nullptr;
            readIndex_.erase(it);
        }
    }
    void flush() {
        // While scopes are open an object may stand in an outer registry as well: its mark stays, so
        // that its destruction is still forgotten there.
        if (!nested()) {
            for (auto& [obj, n] : written_) const_cast<SpoolBase*>(obj)->inTable_ = false;
            for (SpoolBase* obj : read_)
                if (obj) obj->inTable_ = false;
            for (auto& [obj, owner] : claimed_) const_cast<SpoolBase*>(obj)->inTable_ = false;
            for (const SpoolBase* obj : made_) const_cast<SpoolBase*>(obj)->inTable_ = false;
        }
        written_.clear();
        writtenGone_ = 0;
        read_.clear();
        readIndex_.clear();
        claimed_.clear();
        made_.clear();
        given_.clear();
        outerMade_.clear();
    }
    std::size_t writtenCount() const { return written_.size() + writtenGone_; }
    std::size_t readCount() const { return read_.size(); }

private:
    // Never destroyed: persistent objects held by statics may go after it at exit.
    static std::vector<SpoolTable*>& stack() {
        static auto* tables = new std::vector<SpoolTable*>{new SpoolTable};
        return *tables;
    }

    std::unordered_map<const SpoolBase*, std::uint32_t> written_;
    // Objects written and destroyed since: their numbers stay taken.
    std::size_t writtenGone_ = 0;
    std::vector<SpoolBase*> read_;
    std::unordered_map<const SpoolBase*, std::uint32_t> readIndex_;
    // Claimed objects and their owners (null: the caller).
    std::unordered_map<const SpoolBase*, const SpoolBase*> claimed_;
    // Objects made by reading since the last flush, those the outermost read in progress made, and those
    // handed to the caller of an outermost read.
    std::unordered_set<const SpoolBase*> made_;
    std::vector<SpoolBase*> outerMade_;
    std::unordered_set<const SpoolBase*> given_;
    std::vector<const SpoolBase*> reading_;
    int nesting_ = 0;

    const SpoolBase* ownerOf(const SpoolBase* obj) const {
        auto it = claimed_.find(obj);
        return it == claimed_.end() ? nullptr : it->second;
    }
};

SpoolBase::~SpoolBase() {
    if (inTable_) SpoolTable::forgetEverywhere(this);
}

SpoolClass::SpoolClass(const char* name, CreateFn create, CastFn cast, ReadFn read, WriteFn write,
                       const std::type_info* type)
    : create(create), cast(cast), read(read), write(write), name_(name ? name : ""), type_(type) {
    classes().byName[name_] = this;
    if (type_) classes().byType[std::type_index(*type_)] = this;
}

SpoolClass::~SpoolClass() {
    auto& tables = classes();
    auto it = tables.byName.find(name_);
    if (it != tables.byName.end() && it->second == this) tables.byName.erase(it);
    if (type_) {
        auto t = tables.byType.find(std::type_index(*type_));
        if (t != tables.byType.end() && t->second == this) tables.byType.erase(t);
    }
}

namespace spool {

const SpoolClass* Reg::Find(std::string_view name) {
    auto& tables = classes();
    auto it = tables.byName.find(name);
    if (it != tables.byName.end()) return it->second;
    auto alias = tables.aliases.find(name);
    if (alias == tables.aliases.end()) return nullptr;
    it = tables.byName.find(alias->second);
    return it == tables.byName.end() ? nullptr : it->second;
}

const SpoolClass* Reg::FindByType(const std::type_info& type) {
    auto& byType = classes().byType;
    auto it = byType.find(std::type_index(type));
    return it == byType.end() ? nullptr : it->second;
}

void Reg::AddAlias(std::string_view alias, std::string_view name) {
    classes().aliases[std::string(alias)] = std::string(name);
}

void Reg::RemoveAlias(std::string_view alias) {
    auto& aliases = classes().aliases;
    auto it = aliases.find(alias);
    if (it != aliases.end()) aliases.erase(it);
}

void Reg::FlushRegistered() { SpoolTable::get().flush(); }
Reg::Scope::Scope() { SpoolTable::push(); }
Reg::Scope::~Scope() { SpoolTable::pop(); }
bool Reg::Claim(const SpoolBase* obj) { return obj && SpoolTable::get().claim(obj); }
void Reg::DeleteUnclaimed() { SpoolTable::get().deleteUnclaimed(); }
std::size_t Reg::WrittenCount() { return SpoolTable::get().writtenCount(); }
std::size_t Reg::ReadCount() { return SpoolTable::get().readCount(); }

} // namespace spool

namespace {

void writeClassName(writer& out, const std::string& name) {
    string text;
    text.set_str(name);
    out << text;
}

const SpoolClass* readClass(reader& in) {
    string text;
    in >> text;
    if (!in.good()) return nullptr;
    const SpoolClass* cls = spool::Reg::Find(text.get_str());
    if (!cls) in.setstate(kStateFailed);
    return cls;
}

} // namespace

void writeObjectPointer(writer& out, const SpoolBase* obj) {
    if (!out.good()) return;
    if (!obj) {
        out << std::uint8_t(kNull);
        return;
    }
    SpoolTable& table = SpoolTable::get();
    if (const std::int64_t n = table.writtenNumber(obj); n >= 0) {
        out << std::uint8_t(kReference) << std::uint32_t(n);
        return;
    }
    const SpoolClass* cls = spool::Reg::FindByType(typeid(*obj));
    DepthGuard guard;
    if (!cls || !guard.ok) {
        out.setstate(kStateFailed);
        return;
    }
    const bool registered = obj->RegistrableRec();
    out << std::uint8_t(registered ? kNewRegistered : kNewUnregistered);
    writeClassName(out, cls->Name());
    // Registered before its fields, so that a field pointing back at it becomes a reference.
    if (registered) table.addWritten(obj);
    cls->write(out, cls->cast(const_cast<SpoolBase*>(obj)));
}

namespace {

// Marks one call of the readers. The outermost call that ends with the stream failed frees everything it
// made that no owner outside it keeps, and gives null: a damaged stream leaves nothing behind.
class ReadScope {
public:
    explicit ReadScope(reader& in) : in_(in) { SpoolTable::get().enterRead(); }
    ~ReadScope() {
        SpoolTable& table = SpoolTable::get();
        if (!table.leaveRead()) return;
        if (in_.good()) {
            if (result_) table.give(result_);
            table.endOuterRead();
        } else {
            table.freeFailedRead();
        }
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    // The object the call gives, or null when the outermost call failed (its object is freed then).
    SpoolBase* result(SpoolBase* obj) {
        result_ = obj;
        return outermostFailed() ? nullptr : obj;
    }

private:
    bool outermostFailed() const { return !in_.good() && SpoolTable::get().outermost(); }
    reader& in_;
    SpoolBase* result_ = nullptr;
};

SpoolBase* readPointer(reader& in, bool (*accept)(SpoolBase*)) {
    std::uint8_t tag = 0;
    in >> tag;
    if (!in.good() || tag == kNull) return nullptr;
    SpoolTable& table = SpoolTable::get();
    if (tag == kReference) {
        std::uint32_t n = 0;
        in >> n;
        SpoolBase* obj = in.good() ? table.readObject(n) : nullptr;
        if (!obj || (accept && !accept(obj))) {
            in.setstate(kStateFailed);
            return nullptr;
        }
        return obj;
    }
    if (tag != kNewRegistered && tag != kNewUnregistered) {
        in.setstate(kStateFailed);
        return nullptr;
    }
    const SpoolClass* cls = readClass(in);
    DepthGuard guard;
    if (!cls || !guard.ok) {
        in.setstate(kStateFailed);
        return nullptr;
    }
    SpoolBase* obj = cls->create();
    void* as = obj ? cls->cast(obj) : nullptr;
    if (!as || (accept && !accept(obj))) {
        delete obj;
        in.setstate(kStateFailed);
        return nullptr;
    }
    obj->SetRegistrable(tag == kNewRegistered);
    table.addMade(obj);
    if (tag == kNewRegistered) table.addRead(obj);
    table.pushReading(obj);
    cls->read(in, as);
    table.popReading();
    return obj;
}

} // namespace

SpoolBase* readObjectPointer(reader& in, bool (*accept)(SpoolBase*)) {
    if (!in.good()) return nullptr;
    ReadScope scope(in);
    return scope.result(readPointer(in, accept));
}

SpoolBase* readOwnedObjectPointer(reader& in, bool (*accept)(SpoolBase*)) {
    if (!in.good()) return nullptr;
    ReadScope scope(in);
    SpoolTable& table = SpoolTable::get();
    SpoolBase* obj = readPointer(in, accept);
    // An outermost read that failed frees its object rather than hand it to the caller.
    const bool freed = !in.good() && table.outermost();
    if (obj && !freed && !table.claim(obj)) {
        in.setstate(kStateFailed);
        obj = nullptr;
    }
    return scope.result(obj);
}

bool writeObject(writer& out, const SpoolBase& obj) {
    const SpoolClass* cls = spool::Reg::FindByType(typeid(obj));
    if (!cls) out.setstate(kStateFailed);
    if (!out.good()) return false;
    const bool registered = obj.RegistrableRec() && SpoolTable::get().writtenNumber(&obj) < 0;
    out << registered;
    if (registered) SpoolTable::get().addWritten(&obj);
    cls->write(out, cls->cast(const_cast<SpoolBase*>(&obj)));
    return out.good();
}

bool readObject(reader& in, SpoolBase& obj) {
    const SpoolClass* cls = spool::Reg::FindByType(typeid(obj));
    if (!cls) in.setstate(kStateFailed);
    if (!in.good()) return false;
    ReadScope scope(in);
    bool registered = false;
    in >> registered;
    if (!in.good()) return false;
    SpoolTable& table = SpoolTable::get();
    if (registered) table.addRead(&obj);
    // The caller owns an object read in place.
    table.claim(&obj);
    table.pushReading(&obj);
    cls->read(in, cls->cast(&obj));
    table.popReading();
    return in.good();
}

} // namespace outside::ornil1
