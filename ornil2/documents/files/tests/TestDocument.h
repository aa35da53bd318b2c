#pragma once
// What the tests share: the application and the library started once, a document of the kind the host
// derives (its storages manager kept in an entry of its own, a default preview picture), and its reader.
#include <QByteArray>
#include <QString>
#include <memory>

#include "ornil2/documents/files/DocAddInfo.h"
#include "ornil2/documents/files/DocReaderWriter.h"
#include "ornil2/documents/files/UserLibStorages.h"

namespace ornil2::testing {

class TestDocument final : public VantrelDocument {
public:
    explicit TestDocument(SysDocumentType type = kTextDocument, bool readOnly = false)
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
    // Writes an entry of the newest version as well (which an earlier version cannot store).
    bool newerEntry = false;
    static int destroyed;

private:
    ~TestDocument() override;
    SysDocumentType type_;
    CountedStoragesMng* storages_;
};

class TestReader final : public VantrelDocReader {
public:
    using VantrelDocReader::VantrelDocReader;
    ~TestReader() override;
    bool ReadDocumentOfType(SysDocumentType type, ReadingRegime& regime, bool flag) override;
    // The document read, the caller's from here on.
    TestDocument* Take();

private:
    TestDocument* doc_ = nullptr;
};

// Path of a file in a test's folder as the library takes it.
inline std::u16string u16(const QString& s) { return s.toStdU16String(); }

} // namespace ornil2::testing
