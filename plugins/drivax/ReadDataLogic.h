#pragma once

// Behaviour of the data-file preview ("Чтение исходных данных"): the inputs and subject lines of a
// chosen file in readable form, never its results section.

#include <QList>
#include <QString>
#include <QStringList>

namespace plugins::drivax {

struct PreviewRecord {
    int TYPE = 1;  // 0 section line, 1 value line
    QString NAME;
    QString VALUE;
};

// The file's lines without the "CalcData" section, with the keys replaced by their descriptions.
QStringList PreviewLines(const QStringList& fileLines);
// One record per line: "[..." lines are sections, the others split at "=" (a number shown with the shown separator).
QList<PreviewRecord> PreviewRecords(const QStringList& lines);

class ReadDataLogic {
public:
    explicit ReadDataLogic(const QString& moduleFolder);

    // The name shown first: the last data file, in the plug-in folder when it names no folder.
    QString InitialFileName(const QString& lastDataFileName) const;
    // A change of the file name: whether "Да" is enabled, and the records shown.
    void FileNameChanged(const QString& fileName);
    bool OkEnabled() const { return okEnabled_; }
    const QList<PreviewRecord>& Records() const { return records_; }
    // "Да": the file the main window then reads.
    void Accept(const QString& fileName) { chosen_ = fileName; }
    const QString& ChosenFileName() const { return chosen_; }

private:
    QString moduleFolder_;
    bool okEnabled_ = false;
    QList<PreviewRecord> records_;
    QString chosen_;
};

}  // namespace plugins::drivax
