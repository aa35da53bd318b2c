/*
 * Keeps data of user libraries in a reference-counted tree: a manager holds storage lists, a list
 * holds storages, a storage holds items with a value and a comment. Parents own their children by
 * one reference each, while children point back without owning, and use that chain to reach the
 * document and its property cache. The templates at the top do the list work for the three
 * container levels, so adding, removing and reading follow the same rules on each. A storage can
 * also be edited in a temporary buffer that ClearTmpBuffer commits or drops.
 */
#include "ornil2/docfiles/UserLibStorages.h"

#include "ornil2/base/automation/VariantStream.h"
#include "ornil2/docfiles/Document.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Lies beyond any real list index, so passing it on to lend or removeElement simply yields null or
// false.
constexpr unsigned kNotFound = 0xFFFFFFFFu;

// Compares addresses, not contents, and gives the first match.
template <class T>
unsigned findIn(const std::vector<T*>& list, const T* x) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == x) return unsigned(i);
    return kNotFound;
}

// The result carries an added reference that the caller must release; an index past the end gives
// null.
template <class T>
T* lend(const std::vector<T*>& list, unsigned index) {
    if (index >= list.size()) return nullptr;
    list[index]->AddRef();
    return list[index];
}

// Tells the cache, borrowed from the parent chain, that an object came or went.
void tellCache(IfAdditionalPropertyTypeCash* cache, IfSomething* object, bool attached) {
    if (cache) cache->ObjectAttached(object, attached);
}

// The present flag and the element's record for each element, elements the factory makes on reading.
template <class Container, class Element, class Make>
bool readElements(Container& self, o1::reader& in, std::uint32_t n, Make make) {
    for (std::uint32_t i = 0; i < n && in.good(); ++i) {
        bool present = false;
        in >> present;
        // An absent element consists of its flag alone, so nothing more is read for it.
        if (!present || !in.good()) continue;
        Element* e = make();
        if (!e) continue;
        // The element is filled before Add, so it is complete by the time SetParent announces it
        // to the cache.
        e->Read(in);
        self.Add(e);
        // Add took a reference for the list, so the one that came from the factory is given up
        // here.
        e->Release();
    }
    // A failed element read shows only in the stream's state, which also ends the loop.
    return in.good();
}

// The element list of a container: each element held by one reference, its parent set while it is in.
template <class T, class Owner>
void addElement(std::vector<T*>& items, std::uint32_t& stamp, T* e, Owner* owner) {
    // Null is ignored and leaves the stamp as it was. Adding the same element twice is not
    // prevented: it would be listed twice and hold two references.
    if (!e) return;
    items.push_back(e);
    e->AddRef();
    e->SetParent(owner);
    ++stamp;
}

template <class T>
bool removeElement(std::vector<T*>& items, std::uint32_t& stamp, unsigned index) {
    if (index >= items.size()) return false;
    T* e = items[index];
    // The element leaves the list before its parent is cleared, so whoever is told of the removal
    // no longer finds it there. Release comes last because it may destroy the element.
    items.erase(items.begin() + index);
    e->SetParent(nullptr);
    e->Release();
    ++stamp;
    return true;
}

template <class T>
void removeElements(std::vector<T*>& items, std::uint32_t& stamp) {
    std::vector<T*> taken;
    // The list is emptied in one step before any element is touched, so code reached from
    // SetParent or Release cannot disturb this loop. The stamp rises even if the list was already
    // empty.
    taken.swap(items);
    for (T* e : taken) {
        e->SetParent(nullptr);
        e->Release();
    }
    ++stamp;
}

// Each element of a list or a manager as its present flag and its record.
template <class T>
bool writeElements(o1::writer& out, const std::vector<T*>& items) {
    // A version too old for this data gets no bytes at all, not even a count. The Read methods
    // make the same test, which keeps both sides aligned in the stream.
    if (out.version() < kUserLibDataVersion) return out.good();
    o1::WriteCOUNT(out, std::uint32_t(items.size()));
    for (const T* e : items) {
        out << true;
        e->Write(out);
    }
    return out.good();
}

} // namespace

// ---------------------------------------------------------------- item

UserLibDataStorageItem::~UserLibDataStorageItem() = default;

// Number 0 and the item's own number are accepted, and the returned pointer carries a reference
// for the caller. The other classes here answer the same way.
IfSomething* UserLibDataStorageItem::QueryInterface(unsigned number) {
    if (number != 0 && number != kIfUserLibDataStorageItem) return nullptr;
    AddRef();
    return this;
}

bool UserLibDataStorageItem::Write(o1::writer& out) const {
    if (out.version() < kUserLibDataVersion) return out.good();
    WriteVariant(out, value_);
    out << comment_;
    return out.good();
}

bool UserLibDataStorageItem::Read(o1::reader& in) {
    if (in.version() < kUserLibDataVersion) return in.good();
    // A value that cannot be read while the stream still looks good marks the stream as failed;
    // otherwise the containers' loops would go on from a wrong position.
    if (!ReadVariant(in, value_) && in.good()) in.setstate(o1::kStateFailed);
    in >> comment_;
    return in.good();
}

int UserLibDataStorageItem::CompareTforComm(const UserLibDataStorageItem* other) const {
    // A null partner compares as equal, so 0 does not prove that the comments match.
    if (!other) return 0;
    const int c = comment_.compare(other->comment_);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

IfAdditionalPropertyTypeCash* UserLibDataStorageItem::GetAdditionalPropertyTypeCash(bool keep) const {
    return parent_ ? parent_->GetAdditionalPropertyTypeCash(keep) : nullptr;
}

o1::string UserLibDataStorageItem::GetParentName() const { return parent_ ? parent_->GetName() : o1::string(); }

void UserLibDataStorageItem::SetParent(UserLibDataStorage* storage) {
    // The cache is reached through parent_. A new parent must therefore be set before the call,
    // while on removal the old one has to stay until the cache has been told. The storage and list
    // versions depend on the same order.
    if (storage) parent_ = storage;
    tellCache(GetAdditionalPropertyTypeCash(false), this, storage != nullptr);
    parent_ = storage;
}

// ---------------------------------------------------------------- storage

UserLibDataStorage::UserLibDataStorage(const o1::string* name) : name_(name ? *name : o1::string()) {}

UserLibDataStorage::UserLibDataStorage(const UserLibDataStorage& other, UserLibDataStorages* parent)
    : parent_(parent), name_(other.name_), libVersion_(other.libVersion_), stamp_(other.stamp_) {
    // Each item is cloned, so the two storages share none. The stamp starts at the other's value
    // and Add raises it once per item: a source with stamp 5 and three items gives a copy with
    // stamp 8.
    for (UserLibDataStorageItem* item : other.items_) {
        UserLibDataStorageItem* copy = item->Clone(this);
        Add(copy);
        copy->Release();
    }
}

UserLibDataStorage::~UserLibDataStorage() {
    // The buffer goes first and its pointer is cleared, because RemoveAll acts through work() and
    // has to reach this storage's own items.
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
    RemoveAll();
}

IfSomething* UserLibDataStorage::QueryInterface(unsigned number) {
    if (number != 0 && number != kIfUserLibDataStorage) return nullptr;
    AddRef();
    return this;
}

void UserLibDataStorage::SetPass(const o1::string& p) {
    // Edits go through work(), which need not return this object, and the stamp is raised on the
    // storage that was changed.
    work().pass_ = p;
    ++work().stamp_;
}

void UserLibDataStorage::SetLibVersion(std::int32_t v) {
    work().libVersion_ = v;
    ++work().stamp_;
}

void UserLibDataStorage::SetName(const o1::string& n) {
    work().name_ = n;
    ++work().stamp_;
}

UserLibDataStorageItem* UserLibDataStorage::GetItem(unsigned index) { return lend(work().items_, index); }

unsigned UserLibDataStorage::FindIt(const UserLibDataStorageItem* item) const { return findIn(work().items_, item); }

void UserLibDataStorage::Add(UserLibDataStorageItem* item) {
    UserLibDataStorage& w = work();
    // The item's parent becomes the storage that really holds it, which is w and not necessarily
    // this object.
    addElement(w.items_, w.stamp_, item, &w);
}

bool UserLibDataStorage::RemoveInd(unsigned index) {
    UserLibDataStorage& w = work();
    return removeElement(w.items_, w.stamp_, index);
}

void UserLibDataStorage::RemoveAll() {
    UserLibDataStorage& w = work();
    removeElements(w.items_, w.stamp_);
}

// Uses the storage's own fields rather than work(), so edits still waiting in a temporary buffer
// are not written. The count is a plain 32-bit number here, unlike the WriteCOUNT form of the
// lists above it, and Read relies on that.
bool UserLibDataStorage::Write(o1::writer& out) const {
    if (out.version() < kUserLibDataVersion) return out.good();
    out << std::uint32_t(items_.size());
    for (const UserLibDataStorageItem* item : items_) {
        out << true;
        item->Write(out);
    }
    out << name_ << pass_ << libVersion_;
    return out.good();
}

bool UserLibDataStorage::Read(o1::reader& in) {
    // The old items go even if the stream's version is too old to hold new ones.
    RemoveAll();
    if (in.version() < kUserLibDataVersion) return in.good();
    std::uint32_t n = 0;
    in >> n;
    // Each element takes at least its present flag.
    if (in.good() && n > in.bytesLeft()) in.setstate(o1::kStateFailed);
    // If the count was rejected, the stream is no longer good and the loop does not run at all.
    readElements<UserLibDataStorage, UserLibDataStorageItem>(*this, in, n,
                                                             [this] { return CreateNewUserLibDataStorageItem(); });
    in >> name_ >> pass_ >> libVersion_;
    return in.good();
}

void UserLibDataStorage::SetRegistrableObjects(bool flag) {
    for (UserLibDataStorageItem* item : work().items_) item->SetRegistrableObjects(flag);
}

IfAdditionalPropertyTypeCash* UserLibDataStorage::GetAdditionalPropertyTypeCash(bool keep) const {
    // A temporary buffer is cloned without a parent, so the storage's own parent serves as the
    // fallback. GetDocument and GetParent search the same way.
    const UserLibDataStorages* parent = work().parent_ ? work().parent_ : parent_;
    return parent ? parent->GetAdditionalPropertyTypeCash(keep) : nullptr;
}

VantrelDocument* UserLibDataStorage::GetDocument() const {
    const UserLibDataStorages* parent = work().parent_ ? work().parent_ : parent_;
    return parent ? parent->GetDocument() : nullptr;
}

UserLibDataStorages* UserLibDataStorage::GetParent() {
    UserLibDataStorages* parent = work().parent_ ? work().parent_ : parent_;
    // The caller gets its own reference to the parent and must release it.
    if (parent) parent->AddRef();
    return parent;
}

void UserLibDataStorage::SetParent(UserLibDataStorages* list) {
    UserLibDataStorage& w = work();
    if (list) w.parent_ = list;
    tellCache(GetAdditionalPropertyTypeCash(false), this, list != nullptr);
    w.parent_ = list;
    // Keeps this object's own link in step when the edits go to another one; ClearTmpBuffer and
    // the fallback above depend on it.
    if (&w != this) parent_ = list;
}

UserLibDataStorage* UserLibDataStorage::Duplicate() const {
    UserLibDataStorage* copy = Clone(nullptr);
    if (copy) copy->AddRef();
    return copy;
}

bool UserLibDataStorage::CreateTmpBuffer() {
    // An open buffer is never replaced, so a second call returns false and the pending edits
    // survive.
    if (buffer_) return false;
    buffer_ = Clone(nullptr);
    return buffer_ != nullptr;
}

bool UserLibDataStorage::ClearTmpBuffer(bool commit) {
    // Without a parent nothing happens and the buffer stays open.
    if (!parent_) return false;
    UserLibDataStorage* buffer = buffer_;
    // The field is cleared before RemoveAll and Add run, since both act through work() and must
    // now change this storage itself.
    buffer_ = nullptr;
    if (commit && buffer) {
        RemoveAll();
        name_ = buffer->name_;
        libVersion_ = buffer->libVersion_;
        for (UserLibDataStorageItem* item : buffer->items_) {
            // The buffer's items have the buffer as parent, so they are cloned for this storage
            // instead of being moved.
            UserLibDataStorageItem* copy = item->Clone(this);
            Add(copy);
            copy->Release();
        }
    }
    if (buffer) {
        // Taken out last: the list's reference may be the last one.
        buffer->Release();
        // This applies after a dropped buffer as well as a committed one: a storage left without
        // items is taken out of its list. As that may destroy this object, no member is touched
        // afterwards.
        if (items_.empty()) parent_->RemoveObj(this);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- storage list

UserLibDataStorages::UserLibDataStorages(const UserLibDataStorages& other, UserLibDataStoragesMng* parent)
    : parent_(parent), stamp_(other.stamp_) {
    for (UserLibDataStorage* s : other.items_) {
        // Clone returns a reference and Add takes another, so releasing the first leaves the copy
        // owned by the new list alone. The manager's copy constructor follows the same steps.
        UserLibDataStorage* copy = s->Clone(this);
        Add(copy);
        copy->Release();
    }
}

UserLibDataStorages::~UserLibDataStorages() { RemoveAll(); }

IfSomething* UserLibDataStorages::QueryInterface(unsigned number) {
    if (number != 0 && number != kIfUserLibDataStorages) return nullptr;
    AddRef();
    return this;
}

UserLibDataStorage* UserLibDataStorages::GetItem(unsigned index) { return lend(items_, index); }
unsigned UserLibDataStorages::FindIt(const UserLibDataStorage* s) const { return findIn(items_, s); }

void UserLibDataStorages::Add(UserLibDataStorage* s) { addElement(items_, stamp_, s, this); }
bool UserLibDataStorages::RemoveInd(unsigned index) { return removeElement(items_, stamp_, index); }
void UserLibDataStorages::RemoveAll() { removeElements(items_, stamp_); }

bool UserLibDataStorages::Write(o1::writer& out) const {
    if (out.version() < kUserLibDataVersion) return out.good();
    o1::WriteCOUNT(out, std::uint32_t(items_.size()));
    for (const UserLibDataStorage* s : items_) {
        // Older versions do not know the additional-property system's storages.
        const bool skip = out.version() <= kUserLibSystemStorageUpTo &&
                          s->GetName().find(o1::string(u"SYSTEM_PROPERTY_ADDITIONAL_FOR")) != o1::string::npos;
        // The count already includes skipped storages, so each still needs its flag: of three with
        // the second skipped, the stream holds count 3 and the flags true, false, true.
        out << !skip;
        if (!skip) s->Write(out);
    }
    return out.good();
}

bool UserLibDataStorages::Read(o1::reader& in) {
    RemoveAll();
    if (in.version() < kUserLibDataVersion) return in.good();
    const std::uint32_t n = o1::ReadCOUNT(in, true);
    return readElements<UserLibDataStorages, UserLibDataStorage>(*this, in, n,
                                                                 [this] { return CreateNewUserLibDataStorage(); });
}

void UserLibDataStorages::SetRegistrableObjects(bool flag) {
    for (UserLibDataStorage* s : items_) s->SetRegistrableObjects(flag);
}

IfAdditionalPropertyTypeCash* UserLibDataStorages::GetAdditionalPropertyTypeCash(bool keep) const {
    return parent_ ? parent_->GetAdditionalPropertyTypeCash(keep) : nullptr;
}

// Returns the first match in list order with an added reference for the caller, or null when no
// name fits.
UserLibDataStorage* UserLibDataStorages::GetItemByName(const o1::string& name) {
    for (UserLibDataStorage* s : items_)
        if (s->CompareVforName(name) == 0) return s->AddRef(), s;
    return nullptr;
}

VantrelDocument* UserLibDataStorages::GetDocument() const { return parent_ ? parent_->GetDocument() : nullptr; }

UserLibDataStorages* UserLibDataStorages::Duplicate() const {
    UserLibDataStorages* copy = Clone(nullptr);
    if (copy) copy->AddRef();
    return copy;
}

void UserLibDataStorages::SetParent(UserLibDataStoragesMng* manager) {
    if (manager) parent_ = manager;
    tellCache(GetAdditionalPropertyTypeCash(false), this, manager != nullptr);
    parent_ = manager;
}

// ---------------------------------------------------------------- manager

UserLibDataStoragesMng::UserLibDataStoragesMng(const UserLibDataStoragesMng& other, VantrelDocument* doc)
    : doc_(doc), stamp_(other.stamp_) {
    for (UserLibDataStorages* s : other.items_) {
        UserLibDataStorages* copy = s->Clone(this);
        Add(copy);
        copy->Release();
    }
}

UserLibDataStoragesMng::~UserLibDataStoragesMng() { RemoveAll(); }

IfSomething* UserLibDataStoragesMng::QueryInterface(unsigned number) {
    if (number != 0 && number != kIfUserLibDataStoragesMng) return nullptr;
    AddRef();
    return this;
}

UserLibDataStorages* UserLibDataStoragesMng::GetItem(unsigned index) { return lend(items_, index); }
unsigned UserLibDataStoragesMng::FindIt(const UserLibDataStorages* s) const { return findIn(items_, s); }

void UserLibDataStoragesMng::Add(UserLibDataStorages* s) { addElement(items_, stamp_, s, this); }
bool UserLibDataStoragesMng::RemoveInd(unsigned index) { return removeElement(items_, stamp_, index); }
void UserLibDataStoragesMng::RemoveAll() { removeElements(items_, stamp_); }

UserLibDataStorages* UserLibDataStoragesMng::DetatchInd(unsigned index) {
    if (index >= items_.size()) return nullptr;
    UserLibDataStorages* s = items_[index];
    // The parent is cleared while it can still lead to the cache, which is then told that the list
    // has gone.
    s->SetParent(nullptr);
    items_.erase(items_.begin() + index);
    ++stamp_;
    // Unlike RemoveInd there is no Release: the reference the manager held passes to the caller,
    // who must release it or add the list elsewhere.
    return s;
}

bool UserLibDataStoragesMng::Write(o1::writer& out) const { return writeElements(out, items_); }

bool UserLibDataStoragesMng::Read(o1::reader& in) {
    // Releasing the old lists also frees the storages and items below them, unless someone else
    // still holds a reference.
    RemoveAll();
    if (in.version() < kUserLibDataVersion) return in.good();
    const std::uint32_t n = o1::ReadCOUNT(in, true);
    return readElements<UserLibDataStoragesMng, UserLibDataStorages>(*this, in, n,
                                                                      [this] { return CreateNewUserLibDataStorages(); });
}

void UserLibDataStoragesMng::SetRegistrableObjects(bool flag) {
    for (UserLibDataStorages* s : items_) s->SetRegistrableObjects(flag);
}

IfAdditionalPropertyTypeCash* UserLibDataStoragesMng::GetAdditionalPropertyTypeCash(bool keep) const {
    IfAdditionalPropertyTypeCash* cache = doc_ ? doc_->GetAdditionalPropertyTypeCash() : nullptr;
    // The document hands out the cache with a reference. With keep the caller takes that over and
    // must release it; without keep the pointer is only borrowed and must not be released, which
    // is how tellCache uses it.
    if (cache && !keep) cache->Release();
    return cache;
}

unsigned CountedStorageItem::Release() {
    // The count is copied to a local because the member no longer exists after the delete.
    const unsigned left = --refs_;
    if (left == 0) delete this;
    return left;
}

unsigned CountedStorage::Release() {
    const unsigned left = --refs_;
    if (left == 0) delete this;
    return left;
}

unsigned CountedStorages::Release() {
    const unsigned left = --refs_;
    if (left == 0) delete this;
    return left;
}

// When the last reference goes, the destructor's RemoveAll releases the lists, and so on down the
// tree.
unsigned CountedStoragesMng::Release() {
    const unsigned left = --refs_;
    if (left == 0) delete this;
    return left;
}

} // namespace ornil2
