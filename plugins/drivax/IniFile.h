#pragma once

// A small INI file with the profile rules the host's data files follow: section and key names compare
// without regard to case, a key written again keeps its place and takes the new value, and the keys of
// a section come back in file order.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace plugins::drivax {

// The text of a data file's bytes: UTF-8 when they are valid UTF-8, else Windows-1251 (files written on
// Windows).
QString DataFileText(const QByteArray& bytes);

class IniFile {
public:
    using Entry = QPair<QString, QString>;

    // Parses the text of a file. Lines before the first section and lines without "=" are skipped;
    // blanks around names and values go.
    void Parse(const QString& text);
    // Reads a file, its text as DataFileText gives it, a leading byte-order mark dropped.
    // A missing file gives an empty document; a file that exists but cannot be read throws PluginError.
    void Load(const QString& path);
    // Writes the document through a temporary file renamed into place; PluginError on failure.
    void Save(const QString& path) const;

    bool HasSection(const QString& section) const;
    QList<Entry> SectionEntries(const QString& section) const;
    QString Value(const QString& section, const QString& key, const QString& defaultValue) const;
    bool HasKey(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    QString Text() const;

private:
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Section* findSection(const QString& name) const;

    QList<Section> sections_;
};

}  // namespace plugins::drivax
