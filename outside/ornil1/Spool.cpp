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

ClassTables& classes() {
    static ClassTables tables;
    return tables;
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
    static SpoolTable& get() {
        static SpoolTable table;
        return table;
    }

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
    bool claim(const SpoolBase* obj) {
        const_cast<SpoolBase*>(obj)->inTable_ = true;
        return claimed_.insert(obj).second;
    }
    void forget(const SpoolBase* obj) {
        claimed_.erase(obj);
        if (written_.erase(obj)) ++writtenGone_;
        auto it = readIndex_.find(obj);
        if (it != readIndex_.end()) {
            read_[it->second] = nullptr;
            readIndex_.erase(it);
        }
    }
    void flush() {
        for (auto& [obj, n] : written_) const_cast<SpoolBase*>(obj)->inTable_ = false;
        for (SpoolBase* obj : read_)
            if (obj) obj->inTable_ = false;
        for (const SpoolBase* obj : claimed_) const_cast<SpoolBase*>(obj)->inTable_ = false;
        written_.clear();
        writtenGone_ = 0;
        read_.clear();
        readIndex_.clear();
        claimed_.clear();
    }
    std::size_t writtenCount() const { return written_.size() + writtenGone_; }
    std::size_t readCount() const { return read_.size(); }

private:
    std::unordered_map<const SpoolBase*, std::uint32_t> written_;
    // Objects written and destroyed since: their numbers stay taken.
    std::size_t writtenGone_ = 0;
    std::vector<SpoolBase*> read_;
    std::unordered_map<const SpoolBase*, std::uint32_t> readIndex_;
    std::unordered_set<const SpoolBase*> claimed_;
};

SpoolBase::~SpoolBase() {
    if (inTable_) SpoolTable::get().forget(this);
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
bool Reg::Claim(const SpoolBase* obj) { return obj && SpoolTable::get().claim(obj); }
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

SpoolBase* readObjectPointer(reader& in, bool (*accept)(SpoolBase*)) {
    if (!in.good()) return nullptr;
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
    if (tag == kNewRegistered) table.addRead(obj);
    cls->read(in, as);
    return obj;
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
    bool registered = false;
    in >> registered;
    if (!in.good()) return false;
    if (registered) SpoolTable::get().addRead(&obj);
    // The caller owns an object read in place.
    SpoolTable::get().claim(&obj);
    cls->read(in, cls->cast(&obj));
    return in.good();
}

} // namespace outside::ornil1
