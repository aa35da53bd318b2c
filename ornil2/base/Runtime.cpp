#include "ornil2/base/Runtime.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/ornil1/Spool.h"

namespace ornil2 {

unsigned FOB_REGISTER_FILE_MESSAGE = 0;

namespace {

struct Part {
    int step;
    int order;
    const char* name;
    StartupConstruct construct;
    StartupDestroy destroy;
};

struct RuntimeState {
    std::deque<Part> parts;  // a deque keeps the parts in place as more are added
    std::vector<const Part*> made;  // in order of construction
    std::vector<const char*> madeNames;
    bool running = false;
};

RuntimeState& state() {
    static RuntimeState s;
    return s;
}

const char kModuleAnchor = 0;

void makeFileMessage() { FOB_REGISTER_FILE_MESSAGE = RegisterWindowMessage(u"FOB_REGISTER_FILE_MESSAGE"); }
void dropFileMessage() { FOB_REGISTER_FILE_MESSAGE = 0; }

// Streams from before the class names carried their kind name the class without "struct ".
void addTreePathAlias() { outside::ornil1::spool::Reg::AddAlias(kTreePathOldClassName, kTreePathClassName); }
void removeTreePathAlias() { outside::ornil1::spool::Reg::RemoveAlias(kTreePathOldClassName); }

void emptyHookLists() {
    AppInitInstanceHandlers().HardFlush();
    AppExitInstanceHandlers().HardFlush();
    AppFrameActivateHandlers().HardFlush();
    AppOnIdleHandlers().HardFlush();
}

void addOwnParts() {
    static bool added = false;
    if (added) return;
    added = true;
    // Before every class of step 4, so the older name resolves whenever the class is there.
    AddStartupPart(StartupStep::PersistentClasses, -1000, "TreePath alias", addTreePathAlias, removeTreePathAlias);
    AddStartupPart(StartupStep::FileMessage, 0, "FOB_REGISTER_FILE_MESSAGE", makeFileMessage, dropFileMessage);
}

void construct(const Part& part) {
    if (part.construct) part.construct();
    state().made.push_back(&part);
    state().madeNames.push_back(part.name);
}

} // namespace

ModuleHandle LibraryModule() { return &kModuleAnchor; }

void AddStartupPart(StartupStep step, int order, const char* name, StartupConstruct construct,
                    StartupDestroy destroy) {
    RuntimeState& s = state();
    s.parts.push_back({int(step), order, name, construct, destroy});
    if (s.running) ornil2::construct(s.parts.back());
}

bool init() {
    addOwnParts();
    RuntimeState& s = state();
    if (s.running) return true;
    std::vector<const Part*> order;
    for (const Part& p : s.parts) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Part* x, const Part* y) {
        return x->step != y->step ? x->step < y->step : x->order < y->order;
    });
    s.running = true;
    s.made.clear();
    s.madeNames.clear();
    for (const Part* p : order) construct(*p);
    return true;
}

void shutdown() {
    RuntimeState& s = state();
    if (!s.running) return;
    outside::ornil1::GetReleaseFunctionArray().Release(LibraryModule());
    s.running = false;
    for (auto it = s.made.rbegin(); it != s.made.rend(); ++it)
        if ((*it)->destroy) (*it)->destroy();
    s.made.clear();
    emptyHookLists();
    // Objects of this library may be gone: no later stream may refer to them.
    outside::ornil1::spool::Reg::FlushRegistered();
}

bool IsInitialized() { return state().running; }

std::vector<const char*> ConstructedParts() { return state().madeNames; }

SArray<AppInitInstanceHandler>& AppInitInstanceHandlers() {
    static SArray<AppInitInstanceHandler> list;
    return list;
}
SArray<AppExitInstanceHandler>& AppExitInstanceHandlers() {
    static SArray<AppExitInstanceHandler> list;
    return list;
}
SArray<AppFrameActivateHandler>& AppFrameActivateHandlers() {
    static SArray<AppFrameActivateHandler> list;
    return list;
}
SArray<AppOnIdleHandler>& AppOnIdleHandlers() {
    static SArray<AppOnIdleHandler> list;
    return list;
}

namespace {

constexpr unsigned kFirstRegisteredMessage = 0xC000u;
constexpr unsigned kRegisteredMessages = 0x4000u;

// The desktop session's registry of message names: a file in the user's runtime folder (which lives
// as long as the session), one name a line, percent-encoded UTF-8; the name on line i has message
// 0xC000 + i. Lines are only ever added, under an exclusive lock, so every process of the session
// finds the same number for a name.
QString registryPath() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/ornil2-window-messages");
}

// The name's line in the registry, added when missing; -1 when the registry cannot be used.
long registryLine(const QByteArray& encoded) {
    const QString path = registryPath();
    if (path.isEmpty()) return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    QFile file;
    long line = -1;
    if (file.open(fd, QIODevice::ReadWrite)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The text ends with a line end, so the last piece is empty.
        const long count = long(lines.size()) - 1;
        for (long i = 0; i < count && line < 0; ++i)
            if (lines[i] == encoded) line = i;
        if (line < 0 && count < long(kRegisteredMessages) && file.seek(file.size()) &&
            file.write(encoded + '\n') == encoded.size() + 1 && file.flush())
            line = count;
        file.close();
    }
    ::close(fd);
    return line;
}

} // namespace

unsigned RegisterWindowMessage(const char16_t* name) {
    if (!name || !*name) return 0;
    static std::mutex mutex;
    static std::unordered_map<std::u16string, unsigned> known;
    // Numbers given out when the session's registry could not be used: distinct in this process only.
    static unsigned local = 0;
    const std::lock_guard lock(mutex);
    const std::u16string key(name);
    if (auto it = known.find(key); it != known.end()) return it->second;
    const long line = registryLine(QString::fromStdU16String(key).toUtf8().toPercentEncoding());
    unsigned number = 0;
    if (line >= 0)
        number = kFirstRegisteredMessage + unsigned(line);
    else if (local < kRegisteredMessages)
        number = kFirstRegisteredMessage + kRegisteredMessages - 1 - local++;
    if (number) known.emplace(key, number);
    return number;
}

} // namespace ornil2
