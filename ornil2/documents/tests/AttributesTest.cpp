/*
 * Exercises attribute containers, shared links, hyperlinks, object flags and the external file
 * list through small concrete subclasses. The attribute tests count live groups and attributes in
 * one global, so a leak or a double delete shows as a wrong total; the hyperlink test counts freed
 * targets in the same way. The counters are global, so a test that uses one sets it to zero before
 * it creates anything. The hyperlink test also installs a global free function and a global
 * connector, and sets both back to null before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/documents/Attributes.h"
#include "ornil2/documents/HyperLink.h"
#include "ornil2/documents/SmartFileName.h"

namespace ornil2 {
namespace {

namespace o1 = outside::ornil1;

// Counts TestGroup and TestAttribute objects only. Links and containers are left out, so a link
// with its attribute and its group accounts for two.
int liveObjects = 0;

struct TestGroup : AbstractGroup {
    bool empty = false;
    TestGroup() { ++liveObjects; }
    // Written out because an implicit copy would not raise the counter while the destructor would
    // still lower it. Clone() comes through here, so the total would end below zero.
    TestGroup(const TestGroup& other) : AbstractGroup(other), empty(other.empty) { ++liveObjects; }
    ~TestGroup() override { --liveObjects; }
    bool IsEmpty() const override { return empty; }
    AbstractGroup* Clone() const override { return new TestGroup(*this); }
};

struct TestAttribute : AbstractAttribute {
    o1::string name;
    // Borrowed: duplicates share the pointer and the destructor does not delete it.
    OpSmartFileName* library = nullptr;
    explicit TestAttribute(const char16_t* n, OpSmartFileName* lib = nullptr) : name(n), library(lib) { ++liveObjects; }
    ~TestAttribute() override { --liveObjects; }
    // Returns a heap object by reference. The receiver owns it and has to delete its address.
    AbstractAttribute& Duplicate() const override { return *new TestAttribute(name.c_str(), library); }
    OpSmartFileName* GetSmartLibName() override { return library; }
    const o1::string& GetName() const override { return name; }
};

// The link takes over both pointers: releasing the last copy of a link destroys the attribute and
// the group.
struct TestLink : AbstractAttrLink {
    TestLink(AbstractAttribute* a, AbstractGroup* g) : AbstractAttrLink(a, g) {}
};

// Keeps the links in the order they were added and releases them at the end. The container is its
// own iterator and holds the single position, so two walks at once would disturb each other.
struct TestContainer : AbstractAttrContainer, IfAttrContainerIterator {
    std::vector<AbstractAttrLink*> links;
    std::size_t at = 0;
    ~TestContainer() override {
        for (AbstractAttrLink* l : links) AbstractAttrLink::Release(l);
    }
    int GetAttrCount() const override { return int(links.size()); }
    void AddLink(AbstractAttrLink& link) override { links.push_back(&link); }
    AbstractAttrLink& CreateLink(const AbstractGroup& group, AbstractAttribute* a) override {
        // The group stays the caller's, so the link gets a clone of it; the attribute is taken as
        // it is.
        return *new TestLink(a, group.Clone());
    }
    AbstractAttribute* GetFirstAttribute() override {
        at = 0;
        return GetNextAttribute();
    }
    AbstractAttribute* GetNextAttribute() override {
        // The position moves past the entry returned and stops at the end, so further calls keep
        // giving null.
        return at < links.size() ? &links[at++]->GetAttribute() : nullptr;
    }
    IfSomething* QueryInterface(unsigned) override { return nullptr; }
    // The container lives on the test's stack, so reference counting is a stub that deletes
    // nothing.
    unsigned AddRef() override { return 1; }
    unsigned Release() override { return 1; }
};

TEST(AttributesTest, AddingAttributesAndTheirLibraries) {
    liveObjects = 0;
    {
        // The scope destroys the container and both groups before the final count is taken.
        TestContainer container;
        TestGroup group, empty;
        empty.empty = true;
        AbstractAttribute* none = nullptr;
        container.AddAttribute(group, none);
        EXPECT_EQ(none, nullptr);
        EXPECT_TRUE(container.links.empty());
        AbstractAttribute* lost = new TestAttribute(u"lost");
        // An empty group takes no attribute, but AddAttribute() has still taken ownership: it
        // deletes the object and sets the caller's pointer to null.
        container.AddAttribute(empty, lost);
        EXPECT_EQ(lost, nullptr);
        EXPECT_EQ(liveObjects, 2);  // the two groups
        OpSmartFileName library(o1::string(u"/libs/attr.lat"));
        AbstractAttribute* one = new TestAttribute(u"mass", &library);
        AbstractAttribute* two = new TestAttribute(u"code", &library);
        AbstractAttribute* plain = new TestAttribute(u"plain");
        container.AddAttribute(group, one);
        container.AddAttribute(group, two);
        container.AddAttribute(group, plain);
        EXPECT_NE(one, nullptr);
        ASSERT_EQ(container.links.size(), 3u);
        // The empty group is refused here as well; with the filled one the same call adds a fourth
        // link.
        container.DuplicateAttributeToGroup(empty, *container.links[0]);
        EXPECT_EQ(container.links.size(), 3u);
        container.DuplicateAttributeToGroup(group, *container.links[0]);
        EXPECT_EQ(container.links.size(), 4u);
        // Two attributes of one library add one file; one without a library adds none.
        SPArray<VanDocExternalFileUse> files;
        // Of the four links, those of "mass", its duplicate and "code" share one library and
        // "plain" has none, so a single record is expected.
        container.GetExternalFilesNames(files, nullptr);
        ASSERT_EQ(files.Count(), 1u);
        EXPECT_EQ(files[0]->GetType(), kAttributeLibraryFile);
        EXPECT_EQ(files[0]->GetFileName(), o1::string(u"/libs/attr.lat"));
        // A handler that answers null changes nothing.
        ExternalFilesHandlingParam keep;
        keep.handler = [](VanDocExternalFileType, const char16_t*) -> const char16_t* { return nullptr; };
        SPArray<VanDocExternalFileUse> again;
        container.GetExternalFilesNames(again, &keep);
        EXPECT_FALSE(keep.changed);
        EXPECT_EQ(again.Count(), 1u);
    }
    EXPECT_EQ(liveObjects, 0);
}

// A copied link shares the attribute and the group instead of cloning them, so two links still
// mean two live objects. Both release orders are run because neither link may be the sole owner:
// the first release leaves 2 and the second leaves 0, whichever link goes first.
TEST(AttributesTest, CopiedLinksFreeSharedObjectsOnce) {
    liveObjects = 0;
    for (bool copyFirst : {true, false}) {
        auto* link = new TestLink(new TestAttribute(u"a"), new TestGroup());
        auto* copy = new TestLink(*link);
        EXPECT_EQ(&copy->GetAttribute(), &link->GetAttribute());
        EXPECT_EQ(liveObjects, 2);
        AbstractAttrLink::Release(copyFirst ? copy : link);
        EXPECT_EQ(liveObjects, 2);
        AbstractAttrLink::Release(copyFirst ? link : copy);
        EXPECT_EQ(liveObjects, 0);
    }
    AbstractAttrLink::Release(nullptr);
}

int freedTargets = 0;
// Matches the way the tests allocate targets, as arrays of unsigned char, which need delete[]
// through that type.
void countFree(void* target) {
    ++freedTargets;
    delete[] static_cast<unsigned char*>(target);
}

struct TargetLink : HyperLink {
    using HyperLink::HyperLink;
    bool Target(void* t) { return SetURL(t); }
};

TEST(HyperLinkTest, TargetsTitlesAndStreams) {
    HyperLink::SetTargetFree(countFree);
    freedTargets = 0;
    {
        TargetLink a(3, u"Заголовок");
        EXPECT_FALSE(a.Target(nullptr));
        ASSERT_TRUE(a.Target(new unsigned char[4]));
        EXPECT_TRUE(a.GoURL(0));
        {
            // The copy holds the same target, and its end must not free what the first link still
            // uses.
            HyperLink copy(a);
            EXPECT_EQ(copy.GetURL(), a.GetURL());
            EXPECT_TRUE(copy == a);
        }
        EXPECT_EQ(freedTargets, 0);
        HyperLink* later = new HyperLink(a);
        ASSERT_TRUE(a.Target(new unsigned char[2]));  // the old target stays with the copy
        EXPECT_EQ(freedTargets, 0);
        // This was the last holder of the first target, so the count goes from 0 to 1.
        delete later;
        EXPECT_EQ(freedTargets, 1);
        // Written and read back: the title, no target; two links without targets are equal.
        o1::membuf buf;
        o1::writer out(buf, o1::defaultVersion());
        const HyperLink written(a);  // stored as the library's class (a host's subclass registers its own)
        o1::writeObjectPointer(out, &written);
        ASSERT_TRUE(out.good());
        std::vector<std::uint8_t> bytes = buf.take();
        o1::membuf in(bytes.data(), bytes.size());
        o1::reader r(in, o1::defaultVersion());
        std::unique_ptr<HyperLink> back(o1::readOwnedPointer<HyperLink>(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetLinkText(), o1::string(u"Заголовок"));
        EXPECT_EQ(back->GetURL(), nullptr);
        // The link type does not survive the stream: the link written had 3 and the one read has
        // 0.
        EXPECT_EQ(back->GetLinkType(), 0);
        HyperLink other(1, u"other");
        // Type and title play no part in equality: these links differ in both and are equal
        // because neither has a target.
        EXPECT_TRUE(*back == other);
        EXPECT_FALSE(*back == a);
        // Duplicate: same type and title, no target.
        std::unique_ptr<AbstractAttribute> dup(&a.Duplicate());
        auto* link = dynamic_cast<HyperLink*>(dup.get());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetLinkType(), 3);
        EXPECT_EQ(link->GetURL(), nullptr);
        EXPECT_EQ(link->GetSmartLibName(), nullptr);
    }
    // The second target went with its only holder at the end of the scope.
    EXPECT_EQ(freedTargets, 2);
    HyperLink::SetTargetFree(nullptr);
    EXPECT_EQ(HyperLink::Cursor().shape(), Qt::PointingHandCursor);
    struct Connector : VdHyperTextConnector {} connector;
    // Each call returns the connector set before it: null at first, then this one. The last call
    // also keeps the global from pointing at a local object after the test.
    EXPECT_EQ(SetHtConnector(&connector), nullptr);
    EXPECT_EQ(GetHtConnector(), &connector);
    EXPECT_EQ(SetHtConnector(nullptr), &connector);
}

TEST(ObjectFlagsTest, BitsAndCopies) {
    PrObjectFlags flags(0);
    EXPECT_TRUE(flags.IsDefined());
    EXPECT_FALSE(flags.IsSelected() || flags.IsVisible() || flags.IsPhantom() || flags.IsDeleted());
    // The bit 0x08 stands for "not defined", which is why flags of 0 mean a defined object and
    // SetDefined(false) sets a bit.
    flags.SetDefined(false);
    EXPECT_EQ(flags.GetFlags(), 0x08);
    EXPECT_FALSE(flags.IsDefined());
    flags.InitFlags(0x1E0);  // the low byte only
    EXPECT_EQ(flags.GetFlags(), 0xE0);
    // The two calls add 0x11 between them: 0xE0 becomes 0xF1.
    flags.SetSelected(true);
    flags.SetDeleted(true);
    EXPECT_EQ(flags.GetFlags(), 0xF1);  // bits 5-7 kept
    PrObject object;
    object.InitFlags(0xFF);
    std::unique_ptr<PrObject> dup(object.Duplicate());
    EXPECT_EQ(dup->GetFlags(), 0xFF);
    // A null source is accepted and gives an object with no flags set.
    EXPECT_EQ(PrObject(static_cast<const PrObject*>(nullptr)).GetFlags(), 0);
    PrObject assigned;
    assigned = object;
    EXPECT_EQ(assigned.GetFlags(), 0xFF);
}

TEST(ExternalFilesTest, OneRecordPerFileTypeDataAndFirstFlag) {
    SPArray<VanDocExternalFileUse> list;
    int data = 0, other = 0;
    AddFileNameWithCheck(list, 4, u"/a/Lib.lat", &data, true, false, false, false);
    // The last three flags differ from the first call and still make no new record, as they are
    // not part of the key.
    AddFileNameWithCheck(list, 4, u"/a/Lib.lat", &data, true, true, true, true);
    EXPECT_EQ(list.Count(), 1u);
    AddFileNameWithCheck(list, 4, u"/A/LIB.LAT", &data, true, false, false, false);
    EXPECT_EQ(list.Count(), 1u);  // names differing in case are one key
    // Another data pointer makes a second record and another type, 24, a third. Empty and null
    // names are dropped, so the count stays at 3.
    AddFileNameWithCheck(list, 4, u"/a/Lib.lat", &other, true, false, false, false);
    EXPECT_EQ(list.Count(), 2u);
    AddFileNameWithCheck(list, 24, u"/a/Lib.lat", &data, true, false, false, false);
    AddFileNameWithCheck(list, 4, u"", &data, true, false, false, false);
    AddFileNameWithCheck(list, 4, nullptr, &data, true, false, false, false);
    EXPECT_EQ(list.Count(), 3u);
    o1::string name(u"/x");
    EXPECT_FALSE(CheckExternalFilesHandling(name, 4, nullptr));
    ExternalFilesHandlingParam param;
    // A parameter left at its defaults changes the name no more than a missing one does.
    EXPECT_FALSE(CheckExternalFilesHandling(name, 4, &param));
}

} // namespace
} // namespace ornil2
