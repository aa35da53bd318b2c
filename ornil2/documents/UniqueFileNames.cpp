/*
 * Hands out file names that are reserved by creating the file, and remembers each one until it is
 * released. A request builds the path, fills its run of X with letters, then alternates between
 * trying to create the file and counting the run up until a name is free. The list of names in use
 * and the files on disk are both consulted, since either can hold a name the other lacks. One
 * process-wide list serves callers, made at start-up or at first use.
 */
#include "ornil2/documents/UniqueFileNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cerrno>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/documents/NativeNames.h"

namespace ornil2 {

namespace {

constexpr std::size_t kMaxName = 259;
constexpr std::size_t kShortestRun = 6;

bool isX(char16_t c) { return c == u'X' || c == u'x'; }

// Counts the run up like an odometer: from its end, 'z' are passed over (and a '.' met then), the
// character reached goes up by one and the rest of the run, dots aside, becomes 'a'. False when every
// character is 'z'.
bool countUp(std::u16string& name, std::size_t begin, std::size_t end) {
    // With "abz" the z is passed, b becomes c and the tail resets, giving "aca"; "ab.zz" gives
    // "ac.aa", the dot keeping its place.
    std::size_t i = end;
    while (i > begin) {
        const char16_t c = name[i - 1];
        if (c == u'z' || c == u'.') {
            --i;
            continue;
        }
        ++name[i - 1];
        for (std::size_t k = i; k < end; ++k)
            if (name[k] != u'.') name[k] = u'a';
        return true;
    }
    return false;
}

// Creates the file for the name alone: false when it exists (or cannot be made).
bool createExclusively(const std::u16string& name, bool& otherFailure) {
    const QByteArray path = QFile::encodeName(QString::fromStdU16String(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only an existing file is worth another name; a missing folder or a denied right would fail
    // for each candidate, so the caller stops there.
    otherFailure = errno != EEXIST;
    return false;
}

// The range a to z matches what countUp steps through, with z as its last digit.
char16_t randomLetter() { return char16_t(u'a' + QRandomGenerator::system()->bounded(26)); }

TempFiles::LetterSource letterSource = randomLetter;

TempFiles* installedTempFiles = nullptr;

void makeTempFiles() {
    installedTempFiles = new TempFiles;
    SetUniqueFileNameService(installedTempFiles);
}

void destroyTempFiles() {
    // The service is withdrawn before the delete, so it never points at a destroyed list.
    SetUniqueFileNameService(nullptr);
    delete installedTempFiles;
    installedTempFiles = nullptr;
}

const StartupPart tempFilesPart(StartupStep::DocumentLists, 2, "temporary-file list", makeTempFiles, destroyTempFiles);

} // namespace

TempFiles& GetTempFiles() {
    if (!installedTempFiles) makeTempFiles();
    return *installedTempFiles;
}

void TempFiles::SetLetterSource(LetterSource source) { letterSource = source ? source : randomLetter; }

TempFiles::~TempFiles() {
    for (const auto& file : files_)
        if (file->deleteAtUnload) ::unlink(QFile::encodeName(QString::fromStdU16String(file->name)).constData());
}

// A listed name stays taken even when its file has since been deleted from disk, because its
// holder may still write to it.
bool TempFiles::listed(const std::u16string& name) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const auto& file) { return FileNameCompare(file->name.c_str(), name.c_str()); });
}

const char16_t* TempFiles::GetUniqueFileName(const char16_t* folder, const char16_t* nameTemplate,
                                             bool deleteAtUnload) {
    std::u16string name = folder ? folder : u"";
    if (name.empty() || name.back() != u'/') name += u'/';
    name += nameTemplate ? nameTemplate : LoadResString(1049, LibraryModule());
    if (name.size() > kMaxName) return nullptr;
    const std::size_t part = name.rfind(u'/') + 1;
    // A dot in first place does not count as an extension: ".XXXXXX" still gets one put in, as in
    // ".ab.def".
    const bool hasDot = std::count(name.begin() + long(part) + (part < name.size() ? 1 : 0), name.end(), u'.') > 0;
    // Only the first run in the file part is used, and any x starts it: "Xref_XXXXXX" yields a run
    // of one and is refused.
    std::size_t begin = part;
    while (begin < name.size() && !isX(name[begin])) ++begin;
    if (begin == name.size()) return nullptr;
    std::size_t end = begin;
    // Letters from the system's random source: a name nobody can guess from the time.
    while (end < name.size() && isX(name[end])) name[end++] = letterSource();
    if (end - begin < kShortestRun) return nullptr;
    if (!hasDot) name[end - 4] = u'.';
    for (;;) {
        bool otherFailure = false;
        if (!listed(name) && createExclusively(name, otherFailure)) break;
        if (otherFailure || !countUp(name, begin, end)) return nullptr;
    }
    // Each entry is allocated on its own, so the pointer returned here survives growth of the list
    // and lasts until the name is released.
    files_.push_back(std::make_unique<TempFile>(TempFile{name, deleteAtUnload}));
    return files_.back()->name.c_str();
}

void TempFiles::ReleaseUniqueFileName(const char16_t* name) {
    if (!name || !*name) return;
    const std::u16string text(name);
    const QByteArray path = QFile::encodeName(QString::fromStdU16String(text));
    // The file goes first: if it cannot be deleted, the entry stays listed and the name is not
    // handed out again.
    if (::unlink(path.constData()) != 0 && errno != ENOENT) return;
    auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& file) {
        return file->name.c_str() == name || FileNameCompare(file->name.c_str(), name);
    });
    // The caller's pointer may be this entry's own text, so it must not be used after the erase.
    if (it != files_.end()) files_.erase(it);
}

} // namespace ornil2
