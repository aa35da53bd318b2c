/*
 * Moves text documents between a library catalog and the objects that tree nodes hold. Reading
 * enters the current item's directory, loads a document and wraps it in a TextVDStore; writing
 * takes the document out of such a store and puts it into the directory. Both leave the directory
 * again on success and on failure.
 */
#include "outside/vantrel/TextLibrary.h"

namespace outside::vantrel {

namespace o1 = outside::ornil1;

TextVDStore::TextVDStore(TextDocument* doc, ornil2::VantrelDocInfo* info) : VDStore(doc, nullptr, info) {
    if (doc) doc->AddRef();
}

ornil2::ObjectStore* TextVDStore::Clone() const {
    TextDocument* copy = nullptr;
    if (TextDocument* doc = Document()) {
        copy = new TextDocument(doc->GetDocumentType());
        copy->content = doc->content;
        if (doc->GetDocInfo()) copy->SetDocInfo(new ornil2::VantrelDocInfo(*doc->GetDocInfo()));
    }
    auto* clone = new TextVDStore(copy, GetDocInfo() ? new ornil2::VantrelDocInfo(*GetDocInfo()) : nullptr);
    // The store took its own reference, so giving up the creator's leaves the clone as the copy's
    // only holder.
    if (copy) copy->Release();
    return clone;
}

bool TextLibraryCat::GetObjectFromCurrent(ornil2::FieldNodeInit& data) {
    if (!cat_ || !current_ || !(current_->attr() & itemMask_)) return false;
    if (!cat_->cd(current_)) return false;
    auto* doc = new TextDocument(ornil2::kTextDocument);
    ornil2::ReadingRegime regime(ornil2::SAType{-1, 0});
    const bool ok = doc->Read(*cat_, regime);
    // Going up before the result is tested keeps the catalog's position right after a failed read
    // too.
    cat_->up();
    if (!ok) {
        doc->Release();
        return false;
    }
    ++documentsRead;
    // The old object goes only once the new document is read, so a failure leaves the node's data
    // untouched.
    delete data.object;
    auto* info = doc->GetDocInfo() ? new ornil2::VantrelDocInfo(*doc->GetDocInfo()) : nullptr;
    data.object = new TextVDStore(doc, info);
    doc->Release();
    return true;
}

bool TextLibraryCat::WriteObjectToCurrent(ornil2::ObjectStore& object) {
    auto* store = dynamic_cast<TextVDStore*>(&object);
    if (!cat_ || !current_ || !store || !store->Document() || !cat_->cd(current_)) return false;
    // With failWritesAfter at 2, the counts 0 and 1 pass and the third write is refused, as are
    // those after it.
    if (failWritesAfter >= 0 && writes_++ >= failWritesAfter) {
        cat_->up();
        return false;
    }
    TextDocument* doc = store->Document();
    // The item's comments live in the document information written with the document.
    if (store->GetDocInfo() && doc->GetDocInfo()) doc->GetDocInfo()->Comments() = store->GetDocInfo()->Comments();
    o1::spool::Reg::FlushRegistered();
    const bool ok = doc->Write(*cat_, false);
    cat_->up();
    return ok;
}

ContainerTree::ContainerTree(const o1::string& fileName) : ICatTree(fileName, o1::string(), 4, 8) {
    SetVersionLimit(0xFFFFFFFFu);
}

} // namespace outside::vantrel
