#pragma once

// The printer capabilities of the spring plug-ins' report printer layer, and their exchange with the
// outside print utility `Kestrin` through three text files. Inside the utility the layer writes the
// current printer's capabilities; anywhere else, when the files are missing, it starts the utility
// from the running program's folder, then reads the files and deletes them. The files live in the
// user's runtime folder ($XDG_RUNTIME_DIR, a directory of this user's only), never in a shared one.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QPrinter;

namespace plugins::spring {

struct PrinterCapabilities {
    // The paper number table is 512 bytes of 16-bit numbers; the bin table has as many places.
    static constexpr int PaperTableSize = 256;
    static constexpr int BinTableSize = 256;

    int paperWidth = 0;   // tenths of a millimetre
    int paperHeight = 0;
    int paperCount = 0;
    QStringList paperNames;
    std::array<std::uint16_t, PaperTableSize> paperNumbers{};
    int defaultBin = 0;
    int binCount = 0;
    QStringList binNames;  // the first is "По умолчанию" (bin -1)
    QList<int> binNumbers;
};

inline const QString CapabilityIdFile = QStringLiteral("printID.Utm");
inline const QString PaperNamesFile = QStringLiteral("Kestrin.Utm1");
inline const QString BinNamesFile = QStringLiteral("Kestrin.Utm2");
inline const QString UtilityMarkFile = QStringLiteral("Kestrin.Utm");
// The utility's program, looked for only in the running program's folder.
inline const QString UtilityProgramName = QStringLiteral("kestrin");
constexpr qint64 CapabilityFileLimit = 64 * 1024;
constexpr int PaperNameLength = 64;
constexpr int BinNameLength = 24;

// "По умолчанию", the first bin name.
QString DefaultBinName();

// `path` when it is a directory of this user (not a link) that no one else may enter; else empty.
QString PrivateFolder(const QString& path);
// The exchange folder: $XDG_RUNTIME_DIR when it is private; empty (no exchange) otherwise.
QString CapabilityFolder();

// The driver's values as Qt print support gives them for the printer.
PrinterCapabilities QtPrinterCapabilities(const QPrinter& printer);

// The utility's side: deletes "Kestrin.Utm" and the paper names file, and when "printID.Utm" is not
// there writes it (published whole, never half written) with the two name files. False when nothing
// was written.
bool WriteCapabilityFiles(const QString& folder, const PrinterCapabilities& capabilities);

// The lines of the three files as the reading step takes them. `capabilities` keeps the driver's
// values when false is returned: a number line that is no number, a count past its table, or a size
// that is not positive.
bool ParseCapabilityFiles(const QByteArray& idFile, const std::optional<QByteArray>& paperNamesFile,
                          const std::optional<QByteArray>& binNamesFile, PrinterCapabilities& capabilities);

enum class CapabilityRead { NoFiles, Read, Rejected };
// The plug-ins' side: reads "printID.Utm" and the name files when they are there (regular files of this
// user, at most 64 KiB, not through links) and deletes all three.
CapabilityRead ReadCapabilityFiles(const QString& folder, PrinterCapabilities& capabilities);

// The layer's step that reads the current printer's settings.
class PrinterCapabilityLayer {
public:
    PrinterCapabilityLayer();

    QString folder;        // exchange folder; empty: the driver's values stand
    QString programPath;   // the running program
    int pollIntervalMs = 1000;
    int maxPolls = 181;

    // True when the running program is the utility itself (its file name, compared without case).
    bool InsideUtility() const;
    // The utility in the running program's folder.
    QString UtilityPath() const;
    // Inside the utility: writes the files and returns the driver's values. Elsewhere: starts the
    // utility when "printID.Utm" is missing (waiting for it without blocking the event loop, at most
    // `maxPolls` polls, then ending it), then reads and deletes the files.
    PrinterCapabilities Refresh(const PrinterCapabilities& driver);
    // The step for a printer: its driver's values, refreshed, with the paper size put on the printer.
    PrinterCapabilities PreparePrinter(QPrinter& printer);
    bool UtilityStarted() const { return utilityStarted_; }
    CapabilityRead LastRead() const { return lastRead_; }

private:
    void runUtility();

    bool utilityStarted_ = false;
    CapabilityRead lastRead_ = CapabilityRead::NoFiles;
};

}  // namespace plugins::spring
