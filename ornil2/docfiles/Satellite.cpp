/*
 * Marks a document as in use through a small file beside it, and tells other runs who has it.
 * GetFileSatelliteName derives the file's name, SatelliteData converts the holder's details to and
 * from bytes, and FileSatellite creates, reads and deletes the file. Ownership rests on an
 * advisory lock tied to the descriptor that Write keeps open: while it stays open the satellite
 * counts as live, and once it is closed another run may replace the file. CheckFileSatellite and
 * IsSatelliteHeld look at a satellite without taking it over.
 */
#include "ornil2/docfiles/Satellite.h"

#include <QUuid>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

constexpr std::size_t kLineMax = 259;

std::string narrowPath(const o1::string& path) { return QString::fromStdU16String(path.u16()).toStdString(); }

void putNarrowLine(std::vector<std::uint8_t>& out, const o1::string& text) {
    for (char c : text.get_str()) out.push_back(std::uint8_t(c));
    out.push_back('\n');
}

// Low byte first, whatever the machine's byte order: "A" becomes 41 00 in hex and the closing line
// feed 0A 00.
void putWideLine(std::vector<std::uint8_t>& out, const o1::string& text) {
    for (char16_t c : text.u16()) {
        out.push_back(std::uint8_t(c & 0xFF));
        out.push_back(std::uint8_t(c >> 8));
    }
    out.push_back('\n');
    out.push_back(0);
}

// Whether a descriptor's advisory lock is free (the creator is gone).
bool lockIsFree(const std::string& path) {
    // Opening for reading is enough for flock, and the file is read-only anyway. A symbolic link
    // in its place makes the open fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A file that cannot be opened counts as locked, so Write does not replace it.
    if (fd < 0) return false;
    // The lock belongs to the open file, not the process, so this test also fails against a lock
    // this same run holds through another descriptor. If it succeeds, closing the descriptor gives
    // the lock back at once.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

void GetFileSatelliteName(const char16_t* path, o1::string& out) {
    out.assign(nullptr);
    if (!path) return;
    const std::u16string p(path);
    const std::size_t slash = p.find_last_of(u"/\\");
    if (slash == std::u16string::npos) return;
    // A slash at position 0 means the root folder, which must stay "/" rather than become empty.
    const std::u16string folder = p.substr(0, slash == 0 ? 1 : slash);
    std::u16string name = p.substr(slash + 1);
    if (folder.empty() || name.empty() || name == u"." || name == u"..") return;
    // For example "a.txt" gives "~$a.tx~", "drawing.vdr" (11) gives "~$rawing.vd~" and
    // "drawings.vdr" (12) gives "~$awings.vd~". Different documents can share one satellite name,
    // which is why the full path is stored inside the file.
    name.back() = u'~';
    std::u16string satellite;
    if (name.size() <= 10) satellite = u"~$" + name;
    else if (name.size() == 11) satellite = u"~$" + name.substr(1);
    else satellite = u"~$" + name.substr(2);
    out = o1::string(folder == u"/" ? u"/" + satellite : folder + u"/" + satellite);
}

const o1::string& RunIdentity() {
    // The text with braces is 38 characters long, so the cut at 39 keeps all of it.
    static const o1::string id(QUuid::createUuid().toString(QUuid::WithBraces).left(39).toStdU16String());
    return id;
}

o1::string LoggedOnUserName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return o1::string(QString::fromLocal8Bit(pw->pw_name).left(int(kLineMax)).toStdU16String());
    if (const char* user = std::getenv("USER"))
        return o1::string(QString::fromLocal8Bit(user).left(int(kLineMax)).toStdU16String());
    return {};
}

// A new object already carries this run's identity and user; Read replaces them with those of the
// file's creator.
SatelliteData::SatelliteData() : version(kSatelliteVersion), runId(RunIdentity()), user(LoggedOnUserName()) {}

std::vector<std::uint8_t> SatelliteData::Bytes() const {
    std::vector<std::uint8_t> out{version};
    for (const o1::string* s : {&user, &runId, &path}) putNarrowLine(out, *s);
    for (const o1::string* s : {&user, &runId, &path}) putWideLine(out, *s);
    return out;
}

// The three fields change only once all three narrow lines are complete. If the wide lines then
// break off, the narrow values remain.
bool SatelliteData::Read(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return false;
    version = data[0];
    std::size_t at = 1;
    o1::string narrow[3];
    for (o1::string& line : narrow) {
        std::size_t end = at;
        while (end < size && data[end] != '\n') ++end;
        if (end >= size) return false;
        // Only the stored text is cut; the position still moves past the whole line, so the next
        // one starts correctly.
        line.set_str(std::string_view(reinterpret_cast<const char*>(data + at), std::min(end - at, kLineMax)));
        at = end + 1;
    }
    user = narrow[0];
    runId = narrow[1];
    path = narrow[2];
    if (version < kSatelliteVersion) return true;
    o1::string wide[3];
    for (o1::string& line : wide) {
        std::u16string text;
        for (;;) {
            // A wide character needs two bytes, so a single byte left over counts as a broken
            // line.
            if (at + 1 >= size) return false;
            const char16_t c = char16_t(data[at] | (data[at + 1] << 8));
            at += 2;
            if (c == u'\n') break;
            text += c;
        }
        line = o1::string(text.substr(0, kLineMax));
    }
    user = wide[0];
    runId = wide[1];
    path = wide[2];
    return true;
}

FileSatellite::FileSatellite(const char16_t* documentPath) {
    GetFileSatelliteName(documentPath, name_);
    data_.path = o1::string(documentPath ? documentPath : u"");
}

FileSatellite::~FileSatellite() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool FileSatellite::Write() {
    if (name_.empty()) return false;
    if (created_) return true;
    const std::string target = narrowPath(name_);
    const std::size_t slash = target.rfind('/');
    // The temporary file lies in the same folder because link and rename work only within one file
    // system.
    std::string temporary = target.substr(0, slash + 1) + ".~sat.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const std::vector<std::uint8_t> bytes = data_.Bytes();
    // Content, mode and lock are all in place before the file gets its real name, so no other run
    // can see a half-written or unlocked satellite under that name.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fchmod(fd, 0444) == 0 &&
              ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ok) {
        // Linked into place only when no satellite is there: of two runs exactly one succeeds. A
        // satellite whose creator's lock is free is left over from a run that ended.
        ok = ::link(temporary.c_str(), target.c_str()) == 0;
        if (!ok && errno == EEXIST && lockIsFree(target)) {
            ok = ::rename(temporary.c_str(), target.c_str()) == 0;
        }
    }
    ::unlink(temporary.c_str());
    if (!ok) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open on purpose: closing it would release the lock and make the
    // satellite look abandoned.
    lockFd_ = fd;
    created_ = true;
    return true;
}

bool FileSatellite::Read() {
    if (name_.empty()) return true;
    const int fd = ::open(narrowPath(name_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::vector<std::uint8_t> bytes(kSatelliteMaxBytes);
    std::size_t size = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the end, an error
    // or a full buffer.
    for (ssize_t n; size < bytes.size() && (n = ::read(fd, bytes.data() + size, bytes.size() - size)) > 0;)
        size += std::size_t(n);
    ::close(fd);
    return data_.Read(bytes.data(), size);
}

void FileSatellite::DeleteFileW(bool ownOnly) {
    if (name_.empty() || (ownOnly && !created_)) return;
    ::unlink(narrowPath(name_).c_str());
    // The name is removed while the lock is still held. Were the lock released first, another run
    // could put its own satellite in place and lose it to the unlink.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    created_ = false;
}

bool CheckFileSatellite(const char16_t* documentPath, o1::string& satellite, o1::string& user, bool& mine,
                        bool& samePath) {
    GetFileSatelliteName(documentPath, satellite);
    struct stat st;
    // lstat also finds a dangling symbolic link. On this early return user, mine and samePath keep
    // the caller's values.
    if (satellite.empty() || ::lstat(narrowPath(satellite).c_str(), &st) != 0) return false;
    FileSatellite file;
    file.SetSatelliteFileName(satellite);
    file.Read();
    user = file.GetUserNameW();
    mine = file.IsFileSatelliteCreateMyApp();
    samePath = file.GetFileName() == o1::string(documentPath ? documentPath : u"");
    return true;
}

bool IsSatelliteHeld(const o1::string& satellite) {
    struct stat st;
    const std::string path = narrowPath(satellite);
    // A file that exists but cannot be opened is reported as held too.
    return ::lstat(path.c_str(), &st) == 0 && !lockIsFree(path);
}

} // namespace ornil2
