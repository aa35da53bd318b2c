#include "plugins/drivax/IniFile.h"

#include "plugins/common/PluginError.h"
#include "platform/files/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace plugins::drivax {

namespace {

bool iniSameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString DataFileText(const QByteArray& bytes) {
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
    Section* current = nullptr;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = const_cast<Section*>(findSection(name));
            if (current == nullptr) {
                sections_.push_back(Section{name, {}});
                current = &sections_.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current == nullptr || eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (Entry& e : current->entries) {
            if (iniSameName(e.first, key)) {
                e.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            current->entries.push_back({key, value});
        }
    }
}

void IniFile::Load(const QString& path) {
    sections_.clear();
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
    for (const Section& s : sections_) {
        if (iniSameName(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

bool IniFile::HasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

QList<IniFile::Entry> IniFile::SectionEntries(const QString& section) const {
    const Section* s = findSection(section);
    return s == nullptr ? QList<Entry>{} : s->entries;
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (iniSameName(e.first, key)) {
                return true;
            }
        }
    }
    return false;
}

QString IniFile::Value(const QString& section, const QString& key, const QString& defaultValue) const {
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (iniSameName(e.first, key)) {
                return e.second;
            }
        }
    }
    return defaultValue;
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    auto* s = const_cast<Section*>(findSection(section));
    if (s == nullptr) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    for (Entry& e : s->entries) {
        if (iniSameName(e.first, key)) {
            e.second = value;
            return;
        }
    }
    s->entries.push_back({key, value});
}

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
