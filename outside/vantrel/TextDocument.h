#pragma once
// The host's document: a text document whose content is its text, with the application libraries'
// storages kept in an entry of its own and a small preview picture; and the reader that makes it.
#include <QByteArray>
#include <QString>
#include <memory>

#include "ornil2/docfiles/DocAddInfo.h"
#include "ornil2/docfiles/DocReaderWriter.h"
#include "ornil2/docfiles/UserLibStorages.h"

namespace outside::vantrel {

using namespace ornil2;

class TextDocument final : public VantrelDocument {
public:
    explicit TextDocument(SysDocumentType type = kTextDocument, bool readOnly = false)
        : VantrelDocument(readOnly), type_(type), storages_(CountedStoragesMng::Create(this)) {}
    SysDocumentType GetDocumentType() const override { return type_; }
    outside::ornil1::string* GetAutoSortObjsString() override { return sortLetters.empty() ? nullptr : &sortLetters; }
    UserLibDataStoragesMng* GetUserLibDataStoragesMng() override { return storages_; }
    VantrelDocAddInfo* CreateDefaultVantrelAddInfo(const std::uint32_t* background, VantrelDocAddInfo*) override;
    bool Write(outside::ornil1::Catalog& catalog, bool autosave) override;
    bool Read(outside::ornil1::Catalog& catalog, ReadingRegime& regime) override;

    outside::ornil1::string sortLetters;
    QByteArray content;
    bool withPreview = true;
    // Writes an entry of the newest version as well (which an earlier version cannot store; for tests).
    bool newerEntry = false;
    static int destroyed;

private:
    ~TextDocument() override;
    SysDocumentType type_;
    CountedStoragesMng* storages_;
};

class TextDocumentReader final : public VantrelDocReader {
public:
    using VantrelDocReader::VantrelDocReader;
    ~TextDocumentReader() override;
    bool ReadDocumentOfType(SysDocumentType type, ReadingRegime& regime, bool flag) override;
    // The document read, the caller's from here on.
    TextDocument* Take();

private:
    TextDocument* doc_ = nullptr;
};

} // namespace outside::vantrel
