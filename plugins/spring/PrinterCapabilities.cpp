/*
 * Finds the paper sizes and bins of a printer, either from Qt or from text files that a separate
 * utility program leaves in a private folder. `PreparePrinter` takes Qt's answer and hands it to
 * `Refresh`, which starts the utility if no answer is waiting, then reads the files and deletes
 * them. The same code running inside the utility writes the files instead. The capability id file
 * marks a complete answer, so it is written last and removed last; when no answer can be used,
 * Qt's values stand.
 */
#include "plugins/spring/PrinterCapabilities.h"

#include "platform/files/ReplacingFile.h"
#include "plugins/common/Translator.h"
#include "plugins/common/UserProfileDir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins::spring {

namespace {

// Windows bin numbers of Qt's paper sources, and the names the utility writes for them.
struct PaperSourceName {
    QPrinter::PaperSource source;
    int bin;
    const char* name;
};
constexpr PaperSourceName paperSources[] = {
    {QPrinter::OnlyOne, 1, "Единственный лоток"}, {QPrinter::Lower, 2, "Нижний лоток"},
    {QPrinter::Middle, 3, "Средний лоток"},       {QPrinter::Manual, 4, "Ручная подача"},
    {QPrinter::Envelope, 5, "Конверты"},          {QPrinter::EnvelopeManual, 6, "Конверты вручную"},
    {QPrinter::Auto, 7, "Автовыбор"},             {QPrinter::Tractor, 8, "Трактор"},
    {QPrinter::SmallFormat, 9, "Малый формат"},   {QPrinter::LargeFormat, 10, "Большой формат"},
    {QPrinter::LargeCapacity, 11, "Большой лоток"}, {QPrinter::Cassette, 14, "Кассета"},
    {QPrinter::FormSource, 15, "Автоматически"},  {QPrinter::CustomSource, 256, "Особый лоток"},
};

// Null for a source outside the table; the caller then falls back to bin 15 and lists no named
// source.
const PaperSourceName* sourceEntry(QPrinter::PaperSource source) {
    for (const PaperSourceName& s : paperSources) {
        if (s.source == source) {
            return &s;
        }
    }
    return nullptr;
}

// Missing and Unsafe are kept apart because a missing name file is allowed, while one that fails
// the checks rejects the whole answer.
struct PrivateFile {
    enum State { Missing, Unsafe, Ok } state = Missing;
    QByteArray bytes;
};

// A file of this user's, read without following a link; larger files or others' files are not read.
PrivateFile readPrivateFile(const QString& path) {
    PrivateFile result;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe, and O_NOFOLLOW makes
    // it fail on a link.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.state = errno == ENOENT ? PrivateFile::Missing : PrivateFile::Unsafe;
        return result;
    }
    struct stat st {};
    // The checks use the open descriptor, so they hold for the very file that is read below even
    // if the name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > CapabilityFileLimit) {
        ::close(fd);
        result.state = PrivateFile::Unsafe;
        return result;
    }
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    ::close(fd);
    // Drops the zero filling if the file ended before the size that was measured.
    bytes.truncate(done);
    result.state = PrivateFile::Ok;
    result.bytes = bytes;
    return result;
}

bool pathExists(const QString& path) {
    struct stat st {};
    // `lstat` also finds a link whose target is gone; such a name is taken as well.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void removeFile(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

// Undoes `capabilityBytes`. The text after the last line break is an empty piece and is dropped,
// so "a\r\nb\r\n" gives two lines and an empty file gives none; empty lines in between keep their
// place, since the id file is read by position.
QStringList capabilityLines(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    QString text = decoder.decode(bytes);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QByteArray capabilityBytes(const QStringList& lines) {
    QStringEncoder encoder("windows-1251", QStringEncoder::Flag::Stateless);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += QByteArray(encoder.encode(line));
        bytes += "\r\n";
    }
    return bytes;
}

QStringList cutNames(const QStringList& names, int length) {
    QStringList cut;
    for (const QString& n : names) {
        cut << n.left(length);
    }
    return cut;
}

// A number line: empty takes the default; anything else must be a whole number.
std::optional<int> numberLine(const QStringList& lines, int index, int fallback) {
    // `value` gives an empty string past the end, so a file that is too short takes the defaults
    // too. "abc" or "210.5" gives no number and makes the caller refuse the file.
    const QString line = lines.value(index).trimmed();
    if (line.isEmpty()) {
        return fallback;
    }
    bool ok = false;
    const int value = line.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QList<QPageSize> standardPageSizes() {
    QList<QPageSize> sizes;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        if (QPageSize::PageSizeId(id) != QPageSize::Custom) {
            sizes << QPageSize(QPageSize::PageSizeId(id));
        }
    }
    return sizes;
}

}  // namespace

QString DefaultBinName() {
    return TranslateText(QStringLiteral("По умолчанию"));
}

// Returns the folder with a closing slash, so that file names can simply be appended, or an empty
// string when it does not qualify. It must be an absolute path to a directory of this user with no
// rights for group or others: mode 0700 passes, 0750 does not.
QString PrivateFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        return {};
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0) {
        return {};
    }
    return path.endsWith(u'/') ? path : path + u'/';
}

QString CapabilityFolder() {
    return PrivateFolder(GetEnvText(QStringLiteral("XDG_RUNTIME_DIR")));
}

PrinterCapabilities QtPrinterCapabilities(const QPrinter& printer) {
    PrinterCapabilities c;
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    // Sizes are in tenths of a millimetre: a width of 210 mm becomes 2100.
    c.paperWidth = int(std::lround(mm.width() * 10));
    c.paperHeight = int(std::lround(mm.height() * 10));
    const QPrinterInfo info(printer);
    QList<QPageSize> sizes = info.isNull() ? QList<QPageSize>() : info.supportedPageSizes();
    if (sizes.isEmpty()) {
        sizes = standardPageSizes();
    }
    // Cut to the table size, because the loop below uses the same index for the fixed array of
    // paper numbers.
    sizes = sizes.mid(0, PrinterCapabilities::PaperTableSize);
    c.paperCount = int(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        c.paperNames << sizes[i].name().left(PaperNameLength);
        c.paperNumbers[std::size_t(i)] = std::uint16_t(sizes[i].windowsId());
    }
    const PaperSourceName* current = sourceEntry(printer.paperSource());
    c.defaultBin = current ? current->bin : 15;
    c.binNames << DefaultBinName();
    c.binNumbers << -1;
    // Qt print support on Linux names only the printer's current paper source.
    if (current != nullptr) {
        c.binNames << TranslateText(QString::fromUtf8(current->name)).left(BinNameLength);
        c.binNumbers << current->bin;
        // The count leaves out the default entry that heads the name list. `ParseCapabilityFiles`
        // adds it again: a written 1 is read as 2.
        c.binCount = 1;
    }
    return c;
}

bool WriteCapabilityFiles(const QString& folder, const PrinterCapabilities& c) {
    if (folder.isEmpty()) {
        return false;
    }
    removeFile(folder + UtilityMarkFile);
    removeFile(folder + PaperNamesFile);
    const QString idPath = folder + CapabilityIdFile;
    // An answer that has not been collected yet is left as it is, and the caller learns that
    // nothing was written.
    if (pathExists(idPath)) {
        return false;
    }
    // The name files first: the capability file appears whole, and only after them (never when they could not be
    // written).
    const auto writeNames = [&folder](const QString& name, const QStringList& lines) {
        removeFile(folder + name);
        return suite::files::WriteFileWhole(folder + name, capabilityBytes(lines));
    };
    if (!writeNames(PaperNamesFile, cutNames(c.paperNames, PaperNameLength)) ||
        !writeNames(BinNamesFile, cutNames(c.binNames, BinNameLength))) {
        return false;
    }
    // Six lines whose order `ParseCapabilityFiles` relies on: width, height, paper count, first
    // paper name, default bin, bin count. The name in the fourth line is not read back.
    const QByteArray id = capabilityBytes({QString::number(c.paperWidth), QString::number(c.paperHeight),
                                           QString::number(c.paperCount), c.paperNames.value(0).left(PaperNameLength),
                                           QString::number(c.defaultBin), QString::number(c.binCount)});
    // `mkstemp` fills in the X's inside this array, so it holds the real name afterwards. The
    // temporary file lies in the same folder because a hard link cannot cross file systems.
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral(".printID.XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // A write that takes only part of the bytes counts as a failure, so a cut file is never
    // published.
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, id.constData(), size_t(id.size())) == ssize_t(id.size());
    // `close` stands first so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    // link() never replaces: a file another writer published first stays.
    written = written && ::link(temporary.constData(), QFile::encodeName(idPath).constData()) == 0;
    ::unlink(temporary.constData());
    return written;
}

// Checks the number lines before it touches the result: on false `capabilities` is unchanged. An
// absent paper name file leaves the caller's paper names, an absent bin name file leaves just the
// default bin.
bool ParseCapabilityFiles(const QByteArray& idFile, const std::optional<QByteArray>& paperNamesFile,
                          const std::optional<QByteArray>& binNamesFile, PrinterCapabilities& capabilities) {
    const QStringList lines = capabilityLines(idFile);
    const auto width = numberLine(lines, 0, 2099);
    const auto height = numberLine(lines, 1, 2969);
    const auto paperCount = numberLine(lines, 2, 17);
    const auto defaultBin = numberLine(lines, 4, 15);
    const auto binCount = numberLine(lines, 5, 1);
    if (!width || !height || !paperCount || !defaultBin || !binCount) {
        return false;
    }
    if (*width <= 0 || *height <= 0 || *paperCount < 0 || *paperCount > PrinterCapabilities::PaperTableSize
        || *binCount < 0 || *binCount + 1 > PrinterCapabilities::BinTableSize) {
        return false;
    }
    // Starts from the caller's values, so whatever the files do not carry is kept.
    PrinterCapabilities c = capabilities;
    c.paperWidth = *width;
    c.paperHeight = *height;
    c.paperCount = *paperCount;
    // The files hold paper names without numbers, so numbers from the earlier list would no longer
    // belong to them.
    c.paperNumbers.fill(0);
    if (paperNamesFile) {
        c.paperNames = cutNames(capabilityLines(*paperNamesFile), PaperNameLength);
    }
    c.defaultBin = *defaultBin;
    c.binNames = QStringList{DefaultBinName()};
    // A bin file without lines leaves the default bin: the list never loses its first entry.
    if (binNamesFile) {
        if (const QStringList names = cutNames(capabilityLines(*binNamesFile), BinNameLength); !names.isEmpty()) {
            c.binNames = names;
        }
    }
    c.binCount = *binCount + 1;
    capabilities = c;
    return true;
}

CapabilityRead ReadCapabilityFiles(const QString& folder, PrinterCapabilities& capabilities) {
    if (folder.isEmpty()) {
        return CapabilityRead::NoFiles;
    }
    const PrivateFile id = readPrivateFile(folder + CapabilityIdFile);
    // Without the id file the answer is not complete, so name files that may still be in the
    // making are neither read nor removed.
    if (id.state == PrivateFile::Missing) {
        return CapabilityRead::NoFiles;
    }
    const PrivateFile papers = readPrivateFile(folder + PaperNamesFile);
    const PrivateFile bins = readPrivateFile(folder + BinNamesFile);
    bool read = id.state == PrivateFile::Ok && papers.state != PrivateFile::Unsafe && bins.state != PrivateFile::Unsafe;
    if (read) {
        read = ParseCapabilityFiles(id.bytes,
                                    papers.state == PrivateFile::Ok ? std::optional<QByteArray>(papers.bytes) : std::nullopt,
                                    bins.state == PrivateFile::Ok ? std::optional<QByteArray>(bins.bytes) : std::nullopt,
                                    capabilities);
    }
    // An answer is used once, whether it was read or rejected, so the next refresh asks the
    // utility again. The id file goes last: while it exists `WriteCapabilityFiles` writes no new
    // name files that these removals could take away.
    removeFile(folder + PaperNamesFile);
    removeFile(folder + BinNamesFile);
    removeFile(folder + CapabilityIdFile);
    return read ? CapabilityRead::Read : CapabilityRead::Rejected;
}

PrinterCapabilityLayer::PrinterCapabilityLayer()
    : folder(CapabilityFolder()), programPath(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()) {}

bool PrinterCapabilityLayer::InsideUtility() const {
    return QFileInfo(programPath).fileName().compare(UtilityProgramName, Qt::CaseInsensitive) == 0;
}

QString PrinterCapabilityLayer::UtilityPath() const {
    if (programPath.isEmpty()) {
        return {};
    }
    // The utility is looked for beside the running program.
    return QFileInfo(programPath).absolutePath() + u'/' + UtilityProgramName;
}

// Runs the utility and returns when it has ended, could not be started or has used up its time. It
// reports no result; the caller looks at the files instead.
void PrinterCapabilityLayer::runUtility() {
    QProcess utility;
    utility.setProgram(UtilityPath());
    utility.setArguments({QStringLiteral("Open")});
    utility.setWorkingDirectory(QFileInfo(UtilityPath()).absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Hands over the folder that is read afterwards, so both sides use the same one even if
    // `folder` differs from the environment.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    utility.setProcessEnvironment(env);
    utility.setStandardOutputFile(QProcess::nullDevice());
    utility.start();
    if (!utility.waitForStarted(5000)) {
        return;
    }
    utilityStarted_ = true;
    // The event loop goes on (painting, timers) while the utility works; the user's input waits, so no
    // command of the plug-in can start twice meanwhile.
    QEventLoop loop;
    QTimer poll;
    int polls = 0;
    QObject::connect(&utility, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The limit is `maxPolls` times the poll interval; the state is tested as well, so the
        // wait does not hang on the finished signal alone.
        if (utility.state() == QProcess::NotRunning || ++polls >= maxPolls) {
            loop.quit();
        }
    });
    poll.start(pollIntervalMs);
    // A utility that has already ended would have sent its signal before the loop ran, where
    // `quit` has no effect.
    if (utility.state() != QProcess::NotRunning) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (utility.state() != QProcess::NotRunning) {
        // Time is up: the process is ended and waited for, as the QProcess object is about to go
        // out of scope.
        utility.kill();
        utility.waitForFinished(2000);
    }
}

PrinterCapabilities PrinterCapabilityLayer::Refresh(const PrinterCapabilities& driver) {
    utilityStarted_ = false;
    lastRead_ = CapabilityRead::NoFiles;
    // Inside the utility the values are published and returned at once; going on would make the
    // utility start itself.
    if (InsideUtility()) {
        WriteCapabilityFiles(folder, driver);
        return driver;
    }
    if (folder.isEmpty()) {
        return driver;
    }
    // An answer that already waits is read without starting the utility.
    if (!pathExists(folder + CapabilityIdFile)) {
        const QFileInfo utility(UtilityPath());
        if (utility.isFile() && utility.isExecutable()) {
            runUtility();
        }
    }
    // A copy is filled, so a rejected answer still returns the driver's values.
    PrinterCapabilities read = driver;
    lastRead_ = ReadCapabilityFiles(folder, read);
    return lastRead_ == CapabilityRead::Read ? read : driver;
}

PrinterCapabilities PrinterCapabilityLayer::PreparePrinter(QPrinter& printer) {
    const PrinterCapabilities c = Refresh(QtPrinterCapabilities(printer));
    if (lastRead_ == CapabilityRead::Read) {
        // Tenths go back to millimetres, 2100 to 210.0, and the fuzzy match lets a slightly
        // different size count as the standard one. Without a read answer the printer keeps its
        // own page size.
        printer.setPageSize(QPageSize(QSizeF(c.paperWidth / 10.0, c.paperHeight / 10.0), QPageSize::Millimeter, QString(),
                                      QPageSize::FuzzyMatch));
    }
    return c;
}

}  // namespace plugins::spring
