/*
 * Reads, changes and writes an INI document held as a list of sections, each with a list of
 * entries. Both lists keep file order, and a hash beside each maps a case-folded name to a
 * position in it, so a list and its hash must grow together. sectionFor and setEntry do that
 * adding. No single entry is ever removed, so stored positions stay right until Parse or Load
 * clears everything.
 */
#include "plugins/drivax/IniFile.h"

#include "plugins/common/PluginError.h"
#include "platform/files/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace plugins::drivax {

namespace {

// Names compare without regard to case: the form they are hashed by.
QString iniNameKey(const QString& name) {
    return name.toCaseFolded();
}

}  // namespace

QString DataFileText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, which
    // sends the whole text to the second decoder.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder ansi("windows-1251");
        text = ansi.decode(bytes);
    }
    return text;
}

void IniFile::Parse(const QString& text) {
    sections_.clear();
    sectionIndex_.clear();
    Section* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" takes the rest of the line: "[ab" and "[ab]" both name section
            // ab. A repeated name goes on filling the first section of that name. The pointer
            // stays valid because, during the loop, sections_ grows only here, where the pointer
            // is assigned anew.
            current = &sectionFor(line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString());
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current == nullptr || eq <= 0) {
            continue;
        }
        // The first "=" splits the line, so "a=b=c" stores "b=c" under a.
        setEntry(*current, line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
    }
}

void IniFile::Load(const QString& path) {
    // Emptied before the checks, so a missing file and a throw both leave an empty document.
    sections_.clear();
    sectionIndex_.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        return;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw PluginError(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(path));
    }
    QString text = DataFileText(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    Parse(text);
}

void IniFile::Save(const QString& path) const {
    if (!suite::files::WriteFileWhole(path, Text().toUtf8())) {
        throw PluginError(QStringLiteral("Не удалось записать файл \"%1\"").arg(path));
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const auto it = sectionIndex_.constFind(iniNameKey(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

IniFile::Section& IniFile::sectionFor(const QString& name) {
    const QString key = iniNameKey(name);
    const auto it = sectionIndex_.constFind(key);
    if (it != sectionIndex_.cend()) {
        return sections_[*it];
    }
    // Taken before the push, size() is the position the new section will have.
    sectionIndex_.insert(key, sections_.size());
    sections_.push_back(Section{name, {}, {}});
    return sections_.back();
}

const IniFile::Entry* IniFile::findEntry(const Section& section, const QString& key) {
    const auto it = section.keys.constFind(iniNameKey(key));
    return it == section.keys.cend() ? nullptr : &section.entries[*it];
}

void IniFile::setEntry(Section& section, const QString& key, const QString& value) {
    const QString folded = iniNameKey(key);
    const auto it = section.keys.constFind(folded);
    if (it != section.keys.cend()) {
        // The first spelling of the key stays: "Kf=1" followed by "KF=2" leaves one entry, "Kf=2".
        section.entries[*it].second = value;
        return;
    }
    section.keys.insert(folded, section.entries.size());
    section.entries.push_back({key, value});
}

bool IniFile::HasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

QList<IniFile::Entry> IniFile::SectionEntries(const QString& section) const {
    const Section* s = findSection(section);
    return s == nullptr ? QList<Entry>{} : s->entries;
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s != nullptr && findEntry(*s, key) != nullptr;
}

// A key that is present with an empty value gives the empty text, not defaultValue.
QString IniFile::Value(const QString& section, const QString& key, const QString& defaultValue) const {
    const Section* s = findSection(section);
    const Entry* e = s == nullptr ? nullptr : findEntry(*s, key);
    return e == nullptr ? defaultValue : e->second;
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    setEntry(sectionFor(section), key, value);
}

// Lines that Parse skipped are not kept, so they do not come back here.
QString IniFile::Text() const {
    QString text;
    for (const Section& s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries) {
            text += e.first + u'=' + e.second + u'\n';
        }
    }
    return text;
}

}  // namespace plugins::drivax
