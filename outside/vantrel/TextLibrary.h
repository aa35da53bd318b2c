#pragma once
// The host's document libraries: a library catalog whose items are the host's text documents, read
// from and written into the item's directory, and the object an item node holds.
#include "ornil2/trees/DocLibrary.h"
#include "outside/vantrel/TextDocument.h"

namespace outside::vantrel {

class TextVDStore final : public ornil2::VDStore {
public:
    // Holds one reference of the document.
    TextVDStore(TextDocument* doc, ornil2::VantrelDocInfo* info);
    ObjectStore* Clone() const override;
    TextDocument* Document() const { return static_cast<TextDocument*>(GetVantrelDocument()); }
};

class TextLibraryCat : public ornil2::ILvdCat {
public:
    using ILvdCat::ILvdCat;
    // Documents read so far (for tests).
    int documentsRead = 0;
    // Writing a document fails from this count of writes on (for tests of failed rewrites); -1 never.
    int failWritesAfter = -1;

protected:
    bool GetObjectFromCurrent(ornil2::FieldNodeInit& data) override;
    bool WriteObjectToCurrent(ornil2::ObjectStore& object) override;

private:
    int writes_ = 0;
};

// A generic container shown as a tree: any kind of container is accepted (its root name is not
// checked), sections carry bit 4 and items bit 8.
class ContainerTree final : public ornil2::ICatTree {
public:
    explicit ContainerTree(const outside::ornil1::string& fileName);
};

} // namespace outside::vantrel
