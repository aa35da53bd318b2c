#pragma once

// A small INI file with the profile rules the host's data files follow: section and key names compare
// without regard to case, a key written again keeps its place and takes the new value, and the keys of
// a section come back in file order. Names are found through hashes of their case-folded form, so that reading
// or writing a file of many keys takes time in proportion to its size.

#include <QByteArray>
#include <QHash>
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
        QHash<QString, qsizetype> keys;  // case-folded key -> position in entries
    };
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name);
    static const Entry* findEntry(const Section& section, const QString& key);
    static void setEntry(Section& section, const QString& key, const QString& value);

    QList<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_;  // case-folded name -> position in sections_
};

}  // namespace plugins::drivax
