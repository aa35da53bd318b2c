#pragma once
// Persistent classes: a registry of classes by their stored names, and the graph form of objects in
// streams (each object written once, then referred to by its number).
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "outside/ornil1/Stream.h"

namespace outside::ornil1 {

// Virtual base of every persistent class.
class SpoolBase {
public:
    SpoolBase() = default;
    // Copies take none of the source's stream registration.
    SpoolBase(const SpoolBase&) {}
    SpoolBase& operator=(const SpoolBase&) { return *this; }
    virtual ~SpoolBase();

    // A registrable object enters the registry of objects read or written when it passes through
    // a stream, so that later pointers to it are written as references; one that is not is written
    // whole every time.
    bool RegistrableRec() const { return registrable_; }
    void SetRegistrable(bool on) { registrable_ = on; }

private:
    friend class SpoolTable;
    bool registrable_ = true;
    bool inTable_ = false;
};

// Marks the constructor that the registry calls to make an object about to be read.
struct SpoolReading {};

class SpoolClass {
public:
    using CreateFn = SpoolBase* (*)();
    // The object as this class (as a void pointer the read and write functions take), or null when
    // it is not one.
    using CastFn = void* (*)(SpoolBase*);
    using ReadFn = void (*)(reader&, void*);
    using WriteFn = void (*)(writer&, const void*);

    // Registers the class under its stored name for as long as this record lives. With a type, the
    // objects of exactly that dynamic type are written under this name; without one the record only
    // reads (a stored name kept for old files).
    SpoolClass(const char* name, CreateFn create, CastFn cast, ReadFn read, WriteFn write,
               const std::type_info* type = nullptr);
    ~SpoolClass();
    SpoolClass(const SpoolClass&) = delete;
    SpoolClass& operator=(const SpoolClass&) = delete;

    const std::string& Name() const { return name_; }
    const std::type_info* Type() const { return type_; }
    CreateFn create;
    CastFn cast;
    ReadFn read;
    WriteFn write;

private:
    std::string name_;
    const std::type_info* type_;
};

namespace spool {

class Reg {
public:
    // The class registered under the name (or under a name the alias stands for); null when none.
    static const SpoolClass* Find(std::string_view name);
    // The class that writes objects of the dynamic type; null when none.
    static const SpoolClass* FindByType(const std::type_info& type);
    // Lets streams that store `alias` find the class registered as `name`.
    static void AddAlias(std::string_view alias, std::string_view name);
    static void RemoveAlias(std::string_view alias);
    // Forgets every object read or written so far. Reference numbers count from the last flush, so
    // a writer flushes before each independent file or group of entries, and its reader flushes at
    // the same points.
    static void FlushRegistered();
    // Marks an object that a reader gave out as taken by an owner: the object being read at the time
    // (the caller outside any read). False when an owner took it already, or when the object would own
    // itself through its owners: a damaged or hostile stream that names one object twice where each
    // place owns what it holds must not make two owners delete it. Owners claim what they own (through
    // readOwnedPointer or the owning arrays): an unclaimed object is nobody's.
    static bool Claim(const SpoolBase* obj);
    // Deletes the objects read since the last flush that no owner claimed and no outermost read handed
    // to its caller (made where a stream only pointed at them). For a reader done with a file and all it
    // read from it: non-owning pointers to those objects dangle afterwards.
    static void DeleteUnclaimed();
    // Objects registered for writing and for reading since the last flush.
    static std::size_t WrittenCount();
    static std::size_t ReadCount();

    // A registry of its own for as long as it lives, empty at the start: a file read or written
    // while another is being read or written (a style library a document's reading opens) numbers
    // its objects from 0 and leaves the outer file's numbering as it was. Objects the inner file
    // read that nobody claimed are the caller's to delete (DeleteUnclaimed inside the scope).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace spool

// An object pointer: null, a reference to an object already registered, or the object itself with
// its class name. A class that is not registered fails the stream and writes nothing of the object.
void writeObjectPointer(writer& out, const SpoolBase* obj);
// The object (made with the registered class's create function) or an earlier one; null for a null
// pointer or a failure. `accept`, when given, checks the object's class: an object it refuses fails
// the stream and, when it was made by this read, is deleted. An object whose own read failed is
// still returned (what was read stays) with the stream failed.
//
// An outermost read (one not made from inside another object's read) that fails frees everything it made
// that no owner outside it keeps (objects read in place and their claims stay with the caller) and gives
// null: a damaged stream leaves nothing behind. Non-owning pointers of an object read in place may point
// at freed objects then: an object a failed read filled is to be discarded.
SpoolBase* readObjectPointer(reader& in, bool (*accept)(SpoolBase*) = nullptr);
// The same for a pointer whose object the reader owns: the object is claimed for the object being read
// (or for the caller, at the outermost read). Null and the stream failed when another owner took it, or
// when owning it would make it own itself through its owners.
SpoolBase* readOwnedObjectPointer(reader& in, bool (*accept)(SpoolBase*) = nullptr);
// The object in place, without its class name; registered like a pointed-to object. False when its
// class is not registered or the stream failed.
bool writeObject(writer& out, const SpoolBase& obj);
bool readObject(reader& in, SpoolBase& obj);

template <class T>
T* readObjectPointer(reader& in) {
    SpoolBase* obj = readObjectPointer(in, [](SpoolBase* p) { return dynamic_cast<T*>(p) != nullptr; });
    return dynamic_cast<T*>(obj);
}

// An object pointer whose object the caller will own: null and the stream failed when the stream
// names an object that another owner has taken.
template <class T>
T* readOwnedPointer(reader& in) {
    return dynamic_cast<T*>(readOwnedObjectPointer(in, [](SpoolBase* p) { return dynamic_cast<T*>(p) != nullptr; }));
}

template <class T>
concept Persistent = std::derived_from<T, SpoolBase>;

template <Persistent T>
writer& operator<<(writer& out, const T* obj) {
    writeObjectPointer(out, obj);
    return out;
}

template <Persistent T>
reader& operator>>(reader& in, T*& obj) {
    obj = readObjectPointer<T>(in);
    return in;
}

// The functions of a class with static Read(reader&, T*) and Write(writer&, const T*) and a reading
// constructor T(SpoolReading) or a default constructor.
template <Persistent T>
struct SpoolFunctions {
    static SpoolBase* Create() {
        if constexpr (std::is_constructible_v<T, SpoolReading>)
            return new T(SpoolReading{});
        else
            return new T();
    }
    static void* Cast(SpoolBase* obj) { return dynamic_cast<T*>(obj); }
    static void Read(reader& in, void* obj) { T::Read(in, static_cast<T*>(obj)); }
    static void Write(writer& out, const void* obj) { T::Write(out, static_cast<const T*>(obj)); }
};

template <Persistent T>
std::unique_ptr<SpoolClass> MakeSpoolClass(const char* name, bool writesUnderName = true) {
    using F = SpoolFunctions<T>;
    return std::make_unique<SpoolClass>(name, &F::Create, &F::Cast, &F::Read, &F::Write,
                                        writesUnderName ? &typeid(T) : nullptr);
}

} // namespace outside::ornil1
