#pragma once
// What a document container carries about the document beside its content: the information record
// (times, author, comment lines, organisation, reading regimes, passwords, and in autosave copies
// the name of the document that was saved) under "_VD_I", and the typed update stamps under
// "_DUS_D".
#include <cstdint>
#include <memory>
#include <vector>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/base/PArray.h"
#include "ornil2/documents/PasswordHolder.h"
#include "ornil2/documents/ReadingRegime.h"
#include "ornil2/docfiles/PackedDate.h"
#include "outside/ornil1/Catalog.h"

namespace ornil2 {

// Stream versions the record's parts appear at.
inline constexpr std::int32_t kDocInfoFirstVersion = 0x0580000B;
inline constexpr std::int32_t kDocInfoOrganisationAbove = 0x06000041;
inline constexpr std::int32_t kDocInfoRegimesAbove = 0x0B000022;
inline constexpr std::int32_t kDocInfoPasswordsAbove = 0x0C000034;
inline constexpr std::int32_t kUpdateStampsVersion = 0x0B000016;

// The simple name of the autosave entry: hash("_DI_A_MAIN") with the top four bits set (fixed at
// start-up).
std::uint16_t AutosaveEntryName();

class VantrelDocInfo {
public:
    // With `fill` both times are now and author, organisation, the first comment line, the
    // separators and the state-file number come from the document information options.
    explicit VantrelDocInfo(bool fill);
    VantrelDocInfo(const VantrelDocInfo& other) { *this = other; }
    // Reads itself from the container; without one, or when reading fails, a record filled from
    // the options.
    explicit VantrelDocInfo(outside::ornil1::Catalog* catalog);

    bool Write(outside::ornil1::Catalog& catalog, bool autosave, const VantrelDocInfo* source);
    bool Read(outside::ornil1::Catalog& catalog, bool flag = true);

    void PrepareAutosavedDocName(const char16_t* name, int number);
    void ReleaseAutosavedDocName() { autosavedName_.assign(nullptr); }
    const outside::ornil1::string& GetAutosavedName() const { return autosavedName_; }
    static void GetAutosavedDocName(outside::ornil1::Catalog& catalog, outside::ornil1::string& name);
    static bool CheckAutosavedDocument(outside::ornil1::Catalog& catalog);

    // Replaces the caller's regime by one of the document's: type -1 regime 0, type 7 the current
    // one, else the first equal, the first of the same name, or regime 0.
    void UpdateReadingRegime(ReadingRegime& regime) const;
    void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param) {
        regimes_.GetExternalFilesNames(files, param);
    }

    const DateTime& GetCreationTime() const { return created_; }
    const DateTime& GetModificationTime() const { return modified_; }
    void SetCreationTime(const DateTime& t) { created_ = t; }
    const outside::ornil1::string& GetAuthor() const { return author_; }
    void SetAuthor(const outside::ornil1::string& s) { author_ = s; }
    const outside::ornil1::string& GetOrganisation() const { return organisation_; }
    void SetOrganisation(const outside::ornil1::string& s) { organisation_ = s; }
    std::vector<outside::ornil1::string>& Comments() { return comments_; }
    const std::vector<outside::ornil1::string>& Comments() const { return comments_; }
    const outside::ornil1::string& GetSeparator1() const { return separator1_; }
    const outside::ornil1::string& GetSeparator2() const { return separator2_; }
    int GetStateFileNumber() const { return stateFile_; }
    ReadingRegimes& Regimes() { return regimes_; }
    PasswordHolder& Passwords() { return passwords_; }
    bool IsNew() const { return isNew_; }
    void SetNew(bool on) { isNew_ = on; }

    // Every field but the autosaved name and the new-document flag.
    bool operator==(const VantrelDocInfo& other) const;
    VantrelDocInfo& operator=(const VantrelDocInfo& other);

private:
    bool writeComments(outside::ornil1::Catalog& catalog) const;

    DateTime created_;
    DateTime modified_;
    outside::ornil1::string author_;
    std::vector<outside::ornil1::string> comments_;
    outside::ornil1::string organisation_;
    outside::ornil1::string separator1_;
    outside::ornil1::string separator2_;
    int stateFile_ = 0;
    ReadingRegimes regimes_;
    PasswordHolder passwords_;
    outside::ornil1::string autosavedName_;
    bool isNew_ = true;
};

using DocStampType = std::int32_t;

class TypifiedUpdateStamp {
public:
    TypifiedUpdateStamp(DocStampType type = 0, std::uint32_t stamp = 0) : type_(type), stamp_(stamp) {}
    DocStampType GetType() const { return type_; }
    std::uint32_t GetStamp() const { return stamp_; }
    void SetStamp(std::uint32_t s) { stamp_ = s; }
    friend bool operator==(const TypifiedUpdateStamp&, const TypifiedUpdateStamp&) = default;

private:
    DocStampType type_;
    std::uint32_t stamp_;
};

class DocumentUpdateStamps {
public:
    void Assign(const DocumentUpdateStamps& other) { list_ = other.list_; }
    void FlushStamps() { list_.clear(); }
    bool IsEmpty() const { return list_.empty(); }
    std::size_t Count() const { return list_.size(); }
    // One record per type: the first of that type gets the stamp, else one is appended.
    void SetUpdateStamp(DocStampType type, std::uint32_t stamp);
    void SetUpdateStamp(const TypifiedUpdateStamp& s) { SetUpdateStamp(s.GetType(), s.GetStamp()); }
    bool GetUpdateStamp(DocStampType type, std::uint32_t& stamp) const;
    bool RemoveUpdateStamp(DocStampType type);
    bool Write(outside::ornil1::Catalog& catalog) const;
    bool Read(outside::ornil1::Catalog& catalog);
    friend bool operator==(const DocumentUpdateStamps&, const DocumentUpdateStamps&) = default;

private:
    std::vector<TypifiedUpdateStamp> list_;
};

// Helpers of the document files: a file entry of the current directory created anew (an older
// one of that name deleted) at the catalog's version and opened for writing; null when it cannot
// be. And an existing one opened for reading (null when absent).
outside::ornil1::writer* CreateEntryForWriting(outside::ornil1::Catalog& catalog, const outside::ornil1::EntryName& name);
outside::ornil1::reader* OpenEntryForReading(outside::ornil1::Catalog& catalog, const outside::ornil1::EntryName& name);

} // namespace ornil2
