/*
 * Keeps the user's column orders in one process-wide map, filled from a file by GlobalInit and
 * written back by GlobalFree. ChangeAttrSequence records the visible columns of a grid as
 * delimited text under a key of class and ort. SetColAttrSequence and SetAttrSequence look that
 * text up and move grid columns or tree rows to match. Changes stay in memory until GlobalFree,
 * and GlobalInit empties the map before it loads, so orders recorded before it are lost. Nothing
 * here locks the map.
 */
#include "quillon/component/AttributeSequence.h"

#include "quillon/component/ParamTable.h"
#include "quillon/component/ServerConnect.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace quillon {

namespace {

const QString kDelimiter = QStringLiteral("$$&");
const QString kKeyMark = QStringLiteral("%$#");

struct SwapEntry {
    // Keeps the spelling for the file, because the map key is case-folded and could not give it
    // back.
    QString key;  // OID%$#ort as written
    Swap swap;
};

// Keyed by OID%$#ort case-folded: the order of the file.
std::map<QString, SwapEntry>& sequences() {
    static std::map<QString, SwapEntry> store;
    return store;
}

QString keyOf(const QString& objectID, const QString& ortName) {
    return objectID + kKeyMark + ortName;
}

// The pointer leads into the map and stays valid while other entries come and go, but not once its
// own entry is erased.
const Swap* findSwap(const QString& objectID, const QString& ortName) {
    const auto found = sequences().find(keyOf(objectID, ortName).toCaseFolded());
    return found == sequences().end() ? nullptr : &found->second.swap;
}

// An existing entry wins: try_emplace changes nothing when the folded key is present. Of two lines
// in the file whose keys differ only in case, the first one counts.
void addEntry(const QString& key, const QString& sequence) {
    sequences().try_emplace(key.toCaseFolded(), SwapEntry{key, Swap(sequence)});
}

}  // namespace

int Swap::Count() const {
    // Each name ends with the delimiter, so "A$$&B$$&" counts 2, and text after the last delimiter
    // is not counted.
    return int(FParameters.count(kDelimiter));
}

QString Swap::GetItem(int index) const {
    // Works on a copy, cutting one name with its delimiter per pass. For index 1, "A$$&B$$&" is
    // cut to "B$$&" and "B" is extracted. The scan restarts at the front on every call.
    QString rest = FParameters;
    for (int i = 0; i < index; ++i)
        if (!DeleteBetween(QString(), kDelimiter, rest))
            return {};
    QString item;
    ExtractBetween(QString(), kDelimiter, rest, item);
    return item;
}

QDateTime GetFileCreationDate(const QString& fileName) {
    try {
        const QFileInfo info(fileName);
        // Despite the function's name this is the last modification time, which is what GlobalInit
        // compares to see whether the template is newer.
        return info.exists() ? info.lastModified().toLocalTime() : QDateTime();
    } catch (...) {
        SystemLogWarning(QStringLiteral("GetFileCreationDate failed"));
        return {};
    }
}

bool CopyFileToFolder(const QString& source, const QString& destFolder) {
    const QString target = QDir(destFolder).filePath(QFileInfo(source).fileName());
    // mkpath also succeeds when the folder already exists; if it fails, no copy is tried.
    return QDir().mkpath(destFolder) && suite::files::CopyFileWhole(source, target);
}

QString AttributeSequenceManager::FileName() {
    return GetAppDataPath() + QStringLiteral("swapfile.swp");
}

QString AttributeSequenceManager::DefaultTemplateFile() {
    return QFileInfo(GetOwnModuleFileName()).absolutePath() + QStringLiteral("/templates/swapfile.swp");
}

void AttributeSequenceManager::GlobalInit(const QString& templateFile) {
    sequences().clear();
    const QString user = FileName();
    const QString templ = templateFile.isEmpty() ? DefaultTemplateFile() : templateFile;
    const QDateTime templateDate = GetFileCreationDate(templ);
    // A missing template has an invalid date and so never causes the user's file to be removed.
    if (QFile::exists(user) && templateDate.isValid() && templateDate > GetFileCreationDate(user)) {
        QFile::remove(user);
        if (!CopyFileToFolder(templ, GetAppDataPath()))
            SystemLogEvent(QStringLiteral("FAILED COPY SWAPFILE2: ") + templ);
    }
    // Also runs after a failed replacement above, since the user's file is gone by then, and so
    // gives the copy a second try.
    if (!QFile::exists(user) && QFile::exists(templ) && !CopyFileToFolder(templ, GetAppDataPath()))
        SystemLogEvent(QStringLiteral("FAILED COPY SWAPFILE1: ") + templ);
    if (!QFile::exists(user))
        return;
    for (const QString& line : ReadUnicodeOrAnsiLines(user)) {
        // A line such as "12%$#M%$#A$$&B$$&" splits at the first two marks into class "12", ort
        // "M" and sequence "A$$&B$$&". Lines without a mark are skipped; with only one mark, the
        // rest is the ort and the sequence is empty.
        const qsizetype first = line.indexOf(kKeyMark);
        if (first < 0)
            continue;
        const qsizetype second = line.indexOf(kKeyMark, first + kKeyMark.size());
        const QString ort = line.mid(first + kKeyMark.size(), second < 0 ? -1 : second - first - kKeyMark.size());
        const QString sequence = second < 0 ? QString() : line.mid(second + kKeyMark.size());
        addEntry(keyOf(line.left(first), ort), sequence);
    }
}

void AttributeSequenceManager::GlobalFree() {
    try {
        // An empty map writes nothing, so an existing file stays as it is.
        if (!sequences().empty()) {
            QStringList lines;
            for (const auto& [folded, entry] : sequences())
                lines.append(entry.key + kKeyMark + entry.swap.commatext());
            WriteUtf16Lines(FileName(), lines);
        }
    } catch (const std::exception&) {
        SystemLogFatal(QStringLiteral("SwapperObj Destroy"));
    }
    // Runs after a failed write too, so the orders in memory are dropped either way.
    sequences().clear();
}

void AttributeSequenceManager::ChangeAttrSequence(const QString& ortName, const QString& objectID,
                                                  const SequenceColumnGrid& filters, const ParamTable& table) {
    const QString key = keyOf(objectID, ortName);
    // Must come before addEntry, which would otherwise keep the old order.
    sequences().erase(key.toCaseFolded());
    QString sequence;
    // Goes through positions from left to right and looks for the column shown at each. Hidden
    // columns have position -1 and never match. With A at position 1 and B at position 0, the text
    // becomes "B$$&A$$&".
    for (int position = 0; position < filters.ColumnCount(); ++position)
        for (int column = 0; column < filters.ColumnCount(); ++column) {
            const int tag = filters.ColumnTag(column);
            if (filters.ColumnVisibleIndex(column) == position && tag >= 0 && tag < table.ColCount())
                sequence += table.GetColName(tag) + kDelimiter;
        }
    addEntry(key, sequence);
}

bool AttributeSequenceManager::SetColAttrSequence(const QString& objectID, const QString& ortName,
                                                  SequenceColumnGrid& filters, SequenceColumnGrid& params,
                                                  const ParamTable& table) {
    const Swap* swap = findSwap(objectID, ortName);
    if (!swap)
        return false;
    for (int column = 0; column < filters.ColumnCount(); ++column) {
        const int tag = filters.ColumnTag(column);
        // A tag outside the table's columns has no name to look up, so that column is not moved.
        if (tag < 0 || tag >= table.ColCount())
            continue;
        const QString& name = table.GetColName(tag);
        for (int position = 0; position < swap->Count(); ++position)
            if (swap->GetItem(position) == name) {
                filters.MoveColumn(column, position);
                // The same logical index is used in both grids, so the parameter grid must list
                // its columns in the filter grid's order; it may have fewer.
                if (column < params.ColumnCount())
                    params.MoveColumn(column, position);
                break;
            }
    }
    return true;
}

void AttributeSequenceManager::SetAttrSequence(const QString& objectID, ParamsTreeNode& root) {
    for (int o = 0; o < root.ChildCount(); ++o) {
        ParamsTreeNode& ort = root.Child(o);
        const QString ortName = ort.Text(1);
        const Swap* swap = findSwap(objectID, ortName);
        if (!swap)
            continue;
        // Guards each ort separately: a failure drops that ort's stored order, and the loop goes
        // on with the next ort. Rows already moved stay where they are.
        try {
            const int count = swap->Count();
            const int children = ort.ChildCount();
            for (int i = 0; i < count; ++i) {
                // The rows show translated names, so the stored name is translated before the
                // comparison.
                const QString name = TranslateDataString(swap->GetItem(i));
                for (int j = 0; j < children; ++j) {
                    if (i == j || ort.Child(j).Text(0) != name)
                        continue;
                    // The last stored name goes to the end of the list, the others before child i
                    // + 1.
                    const int before = i == count - 1 ? ort.ChildCount() : i + 1;
                    ort.InsertCopyOfChild(j, before);
                    // A copy inserted at or before the original pushes it down by one. With i = 0
                    // and j = 2 the copy lands at 1 and the original is deleted at 3; with i = 1
                    // and j = 0 the copy goes in at 2 and the original is still at 0.
                    ort.DeleteChild(before <= j ? j + 1 : j);
                }
            }
        } catch (const std::exception&) {
            SystemLogWarning(QStringLiteral("Can't swap params\r\nOID= ") + objectID);
            sequences().erase(keyOf(objectID, ortName).toCaseFolded());
        }
    }
}

QString AttributeSequenceManager::Sequence(const QString& objectID, const QString& ortName) {
    const Swap* swap = findSwap(objectID, ortName);
    return swap ? swap->commatext() : QString();
}

int AttributeSequenceManager::Count() {
    return int(sequences().size());
}

}  // namespace quillon
