#pragma once
// Smart file names: the name of a file a document, a style library or an option refers to, stored
// relative to the file that holds the reference (or to a base folder under an alias) together with its
// absolute form, and resolved along a search order of places when used, so that a document moved with
// its files, or opened on another machine, still finds them. Stored names use '\' between parts, as the
// host's files do; they are read back with '/'.
#include <string>

#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class OpSmartFileName {
public:
    // Search order "12", no automatic check.
    OpSmartFileName();
    OpSmartFileName(const char16_t* searchOrder, bool autoCheck);
    // A name known to be valid.
    explicit OpSmartFileName(const outside::ornil1::string& fullName);
    virtual ~OpSmartFileName() = default;
    OpSmartFileName(const OpSmartFileName&) = default;
    OpSmartFileName& operator=(const OpSmartFileName&) = default;

    // The name, made relative to the main file when one is set.
    void SetSmartFileName(const char16_t* name, bool checkDone);
    void SetSmartFileName(const outside::ornil1::string& name, bool checkDone) { SetSmartFileName(name.c_str(), checkDone); }
    // Looks for the file along the search order: true when found (the resolved name is then its path).
    bool CheckSmartFileName();
    const outside::ornil1::string& GetStringFileName();
    const char16_t* GetSmartFileName() { return GetStringFileName().c_str(); }
    const outside::ornil1::string& GetRelativeFileName() const { return relative_; }
    const outside::ornil1::string& GetAbsoluteFileName() const { return absolute_; }
    const outside::ornil1::string& GetSearchOrder() const { return order_; }
    bool IsAutoCheck() const { return autoCheck_; }
    bool IsChecked() const { return checked_; }
    bool operator==(const OpSmartFileName& other) const;
    bool operator!=(const OpSmartFileName& other) const { return !(*this == other); }
    unsigned SizeOf() const;

    static void SetMainFileName(const char16_t* name);
    static const char16_t* GetMainFileName();
    static void SetBaseEquipment(const char16_t* folder, const char16_t* alias);

    friend outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const OpSmartFileName& name);
    friend outside::ornil1::reader& operator>>(outside::ornil1::reader& in, OpSmartFileName& name);

    // A name read from the stream and resolved; in a text the next call overwrites.
    static const outside::ornil1::string& GetReadAndCheckedStringFileName(outside::ornil1::reader& in,
                                                                         const char16_t* order, bool autoCheck);
    static const char16_t* GetReadAndCheckedFileName(outside::ornil1::reader& in, const char16_t* order, bool autoCheck);
    // The old record: one text.
    static const outside::ornil1::string& GetReadAndCheckedOldStringFileName(outside::ornil1::reader& in,
                                                                            const char16_t* order, bool autoCheck);
    static const char16_t* GetReadAndCheckedOldFileName(outside::ornil1::reader& in, const char16_t* order,
                                                        bool autoCheck);
    // The file by its name in the current folder (a bare name) or where it stands; the caller owns the
    // result. A name with * ? < > | or a double quote, with both separators or three of one in a row, or a
    // file not found: the open-error message and null.
    static OpSmartFileName* FindFileInCurrentOrAbsoluteDir(const char16_t* name);

private:
    struct SearchKeys;
    bool resolveOnDisk();
    bool resolveFromCache(SearchKeys& keys, bool& absenceKnown);
    bool resolveThroughCache(SearchKeys& keys);
    std::u16string placeOf(char16_t kind, const std::u16string& filePart, std::u16string& directory) const;
    bool testPlace(char16_t kind, const std::u16string& place, const std::u16string& filePart);

    outside::ornil1::string order_;
    outside::ornil1::string relative_;
    outside::ornil1::string absolute_;
    outside::ornil1::string resolved_;
    bool autoCheck_ = false;
    bool checked_ = false;
};

// The smart-name service of the base (resolution and stream records) over OpSmartFileName; installed at
// start-up.
void InstallSmartFileNameService();

} // namespace ornil2
