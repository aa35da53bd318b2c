// User library data storages: the four levels, their stored form by version and the temporary buffer.
#include <gtest/gtest.h>

#include "TestDocument.h"

namespace ornil2::testing {
namespace {

namespace o1 = outside::ornil1;

// Gives back one reference instead of deleting, since the storages and items are reference
// counted.
struct Released {
    template <class T>
    void operator()(T* p) const {
        if (p) p->Release();
    }
};
// A Ref takes over a reference the caller already has and adds none. It therefore suits pointers
// from Create, GetItem and GetItemByName, which are returned with a reference to release.
template <class T>
using Ref = std::unique_ptr<T, Released>;

// Items get the values 0 to items - 1 and the same comment. The caller receives the storage with a
// reference to release.
CountedStorage* storageWith(const char16_t* name, int items) {
    const o1::string n(name);
    CountedStorage* s = CountedStorage::Create(&n);
    for (int i = 0; i < items; ++i) {
        // This reference goes at the end of each pass, and from then on the storage's own
        // reference keeps the item alive.
        Ref<CountedStorageItem> item(CountedStorageItem::Create());
        item->SetValue(Variant(std::int32_t(i)));
        item->SetComment(o1::string(u"значение"));
        s->Add(item.get());
    }
    return s;
}

TEST(UserLibStorages, InterfacesAndRemovals) {
    Ref<CountedStorage> s(storageWith(u"S", 2));
    EXPECT_EQ(s->QueryInterface(kIfUserLibDataStorage), s.get());
    // Id 0 is answered like the storage's own id. Both successful queries add a reference, which
    // the two Release calls below give back; the refused query adds none.
    EXPECT_EQ(s->QueryInterface(0), s.get());
    EXPECT_EQ(s->QueryInterface(kIfUserLibDataStorageItem), nullptr);
    s->Release();
    s->Release();
    Ref<CountedStorageItem> stranger(CountedStorageItem::Create());
    // Removing an item that belongs to no storage must fail and leave the stamp as it was.
    const std::uint32_t stamp = s->GetStampVal();
    EXPECT_FALSE(s->RemoveObj(stranger.get()));
    EXPECT_EQ(s->GetStampVal(), stamp);
    EXPECT_EQ(s->GetItem(2), nullptr);
    // This reference keeps the item alive after its removal, so its parent name can still be
    // checked to be empty.
    Ref<UserLibDataStorageItem> first(s->GetItem(0));
    EXPECT_EQ(first->GetParentName().u16(), u"S");
    EXPECT_TRUE(s->RemoveObj(first.get()));
    EXPECT_TRUE(first->GetParentName().empty());
    EXPECT_EQ(s->Count(), 1u);

    Ref<CountedStorage> original(storageWith(u"T", 3));
    Ref<UserLibDataStorage> dup(original->Duplicate());
    // Duplicate hands over one reference more than the Ref will release, so the extra one is
    // dropped here and the object stays usable.
    dup->Release();
    EXPECT_EQ(dup->GetStampVal(), original->GetStampVal() + 3);
}

// The whole tree written at a version and read back into a new manager.
Ref<CountedStoragesMng> roundTrip(UserLibDataStoragesMng& m, std::int32_t version, std::size_t* bytes = nullptr) {
    o1::membuf buffer;
    o1::writer w(buffer, version);
    EXPECT_TRUE(m.Write(w));
    if (bytes) *bytes = buffer.size();
    // Writer and reader share the buffer's position, so it must return to the start before
    // reading. The reader also has to be given the version used for writing.
    buffer.seek(0);
    o1::reader r(buffer, version);
    Ref<CountedStoragesMng> back(CountedStoragesMng::Create(nullptr));
    EXPECT_TRUE(back->Read(r));
    return back;
}

TEST(UserLibStorages, StoredFormFollowsTheVersion) {
    Ref<CountedStoragesMng> m(CountedStoragesMng::Create(nullptr));
    Ref<CountedStorages> list(CountedStorages::Create());
    Ref<CountedStorage> plain(storageWith(u"Крепёж", 2));
    Ref<CountedStorage> system(storageWith(u"SYSTEM_PROPERTY_ADDITIONAL_FOR_PARTS", 1));
    plain->SetPass(o1::string(u"секрет"));
    plain->SetLibVersion(7);
    list->Add(plain.get());
    list->Add(system.get());
    m->Add(list.get());

    // Starts at 1 so that the zero below must come from the write. At 0x0A000007 Write succeeds
    // but stores nothing, and reading that back gives an empty manager.
    std::size_t bytes = 1;
    Ref<CountedStoragesMng> none = roundTrip(*m, 0x0A000007, &bytes);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(none->Count(), 0u);

    struct Case {
        // The cases sit on both sides of a boundary: up to 0x0D000001 the
        // SYSTEM_PROPERTY_ADDITIONAL_FOR_PARTS storage is left out, giving 1, and from 0x0D000002
        // both are stored, giving 2.
        std::int32_t version;
        unsigned storages;
    } cases[] = {{0x0A000008, 1}, {0x0D000001, 1}, {0x0D000002, 2}, {o1::defaultVersion(), 2}};
    for (const Case& c : cases) {
        Ref<CountedStoragesMng> back = roundTrip(*m, c.version);
        ASSERT_EQ(back->Count(), 1u) << std::hex << c.version;
        Ref<UserLibDataStorages> l(back->GetItem(0));
        EXPECT_EQ(l->Count(), c.storages) << std::hex << c.version;
        Ref<UserLibDataStorage> s(l->GetItemByName(o1::string(u"Крепёж")));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetPass().u16(), u"секрет");
        EXPECT_EQ(s->GetLibVersion(), 7);
        ASSERT_EQ(s->Count(), 2u);
        Ref<UserLibDataStorageItem> item(s->GetItem(1));
        EXPECT_EQ(item->GetComment().u16(), u"значение");
        EXPECT_EQ(item->GetValue().Type(), VT_I4);
        EXPECT_EQ(l->GetItemByName(o1::string(u"нет такого")), nullptr);
    }
}

TEST(UserLibStorages, TemporaryBufferEditsAreCommittedOrDropped) {
    Ref<CountedStorages> list(CountedStorages::Create());
    Ref<CountedStorage> s(storageWith(u"старое", 1));
    list->Add(s.get());
    ASSERT_TRUE(s->CreateTmpBuffer());
    // Only one buffer can be open at a time; a second request is refused and the first stays in
    // use.
    EXPECT_FALSE(s->CreateTmpBuffer());
    s->SetName(o1::string(u"новое"));
    s->SetPass(o1::string(u"потеряется"));
    // While a buffer is open the getters answer from it, so the edit shows at once although the
    // storage still has its old name.
    EXPECT_EQ(s->GetName().u16(), u"новое");
    o1::membuf buffer;
    o1::writer w(buffer, o1::defaultVersion());
    s->Write(w);
    buffer.seek(0);
    o1::reader r(buffer, o1::defaultVersion());
    Ref<CountedStorage> written(CountedStorage::Create(nullptr));
    written->Read(r);
    EXPECT_EQ(written->GetName().u16(), u"старое") << "the storage itself is written, not its buffer";
    // Passing false throws the buffer away, and the old name shows through again.
    EXPECT_TRUE(s->ClearTmpBuffer(false));
    EXPECT_EQ(s->GetName().u16(), u"старое");

    ASSERT_TRUE(s->CreateTmpBuffer());
    s->SetName(o1::string(u"новое"));
    s->SetPass(o1::string(u"потеряется"));
    EXPECT_TRUE(s->ClearTmpBuffer(true));
    EXPECT_EQ(s->GetName().u16(), u"новое");
    // A commit carries the name over but not the password, which stays empty as it was before the
    // edit.
    EXPECT_TRUE(s->GetPass().empty());
    EXPECT_EQ(list->Count(), 1u);

    // Emptied in the buffer and committed: the storage leaves its list (the test's reference keeps it).
    ASSERT_TRUE(s->CreateTmpBuffer());
    s->RemoveAll();
    // The count comes from the buffer too; the list loses the storage only when the empty buffer
    // is committed.
    EXPECT_EQ(s->Count(), 0u);
    EXPECT_TRUE(s->ClearTmpBuffer(true));
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_FALSE(s->ClearTmpBuffer(true)) << "no parent any more";
}

} // namespace
} // namespace ornil2::testing
