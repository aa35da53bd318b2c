#pragma once
// Satellite lock files: while a document is open for editing a small read-only file lies beside it
// and says who holds it (user, program run, document path). It is made exclusively and its creator
// keeps an advisory lock on it while it holds the document, so two runs never both hold one document,
// and a satellite whose creator no longer runs can be told from a live one.
#include <cstdint>
#include <string>
#include <vector>

#include "outside/ornil1/String.h"

namespace ornil2 {

inline constexpr unsigned char kSatelliteVersion = 50;
// The most bytes a satellite file is read of.
inline constexpr std::size_t kSatelliteMaxBytes = 16384;

// The satellite's name for a document path: its folder, "/", and the document's file name with the
// last character made "~" and "~$" put in front (names up to 10 characters), "~" in front and the
// first character made "$" (11), or the first two made "~$" (12 or more). Empty when the path has
// no folder or no file name.
void GetFileSatelliteName(const char16_t* path, outside::ornil1::string& out);
// This program run's identity (a UUID in text form, made once).
const outside::ornil1::string& RunIdentity();
// The logged-on user's name (empty when it cannot be had).
outside::ornil1::string LoggedOnUserName();

struct SatelliteData {
    SatelliteData();
    unsigned char version;
    outside::ornil1::string runId;
    outside::ornil1::string user;
    outside::ornil1::string path;
    // The user names only.
    bool operator==(const SatelliteData& other) const { return user == other.user; }

    // The version byte; user, run and path as narrow lines, then as UTF-16 lines.
    std::vector<std::uint8_t> Bytes() const;
    // The narrow lines (each cut at 259 characters), replaced by the wide ones from version 50 on.
    // False for bytes that hold no version byte or that end inside a line (the fields read stay).
    bool Read(const std::uint8_t* data, std::size_t size);
};

class FileSatellite {
public:
    FileSatellite() = default;
    // The satellite of that document.
    explicit FileSatellite(const char16_t* documentPath);
    FileSatellite(const FileSatellite&) = delete;
    FileSatellite& operator=(const FileSatellite&) = delete;
    // Keeps the file (a satellite outlives the object only through DeleteFileW).
    ~FileSatellite();

    void SetSatelliteFileName(const outside::ornil1::string& name) { name_ = name; }
    const outside::ornil1::string& GetSatelliteFileName() const { return name_; }
    bool IsCorrectFile(const outside::ornil1::string& name) const { return name_ == name; }
    const outside::ornil1::string& GetUserNameW() const { return data_.user; }
    const outside::ornil1::string& GetFileName() const { return data_.path; }
    void SetFileName(const outside::ornil1::string& path) { data_.path = path; }
    const SatelliteData& Data() const { return data_; }
    bool IsCreated() const { return created_; }

    // Makes the file (mode 0444) unless one is there; one whose creator no longer runs is replaced.
    // False without a name or when the file could not be made; IsCreated() tells whether this object
    // holds the file now.
    bool Write();
    // True without a name; else reads the file (false when it cannot be read or is not a satellite).
    bool Read();
    // Deletes the file: with `ownOnly` only the one this object made.
    void DeleteFileW(bool ownOnly);
    bool IsFileSatelliteCreateMyApp() const { return data_.runId == RunIdentity(); }

private:
    SatelliteData data_;
    outside::ornil1::string name_;
    bool created_ = false;
    int lockFd_ = -1;
};

// The satellite name of the document goes to `satellite`; false when there is no such file. Else its
// user, whether this run made it and whether it names exactly this path.
bool CheckFileSatellite(const char16_t* documentPath, outside::ornil1::string& satellite,
                        outside::ornil1::string& user, bool& mine, bool& samePath);
// True when a satellite's creator still holds it (its advisory lock is taken).
bool IsSatelliteHeld(const outside::ornil1::string& satellite);

} // namespace ornil2
