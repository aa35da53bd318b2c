#include "materials/foundation/RegistryXML.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/foundation/XMLElement.h"
#include "platform/files/KeepAside.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/WriteLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace materials {

namespace {

// Whitespace alone is a legitimate value text, so a lone whitespace child is kept; comments a user wrote by
// hand survive a save.
constexpr unsigned kRegistryParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single;
constexpr const char* kRegistryDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string RegistryUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

bool RegistryNameIs(const pugi::xml_node& node, const char* element, const std::string& name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), element) == 0 &&
           name == node.attribute("name").value();
}

// The deepest key reached below Start along Pieces[From..], first in document order among equally deep ones;
// Depth is the number of pieces matched.
struct RegistryKeyMatch {
    pugi::xml_node node;
    qsizetype depth = 0;
};

RegistryKeyMatch DescendRegistryKeys(pugi::xml_node start, const std::vector<std::string>& pieces, qsizetype from) {
    RegistryKeyMatch best{start, from};
    if (from == static_cast<qsizetype>(pieces.size())) {
        return best;
    }
    for (pugi::xml_node child = start.first_child(); child; child = child.next_sibling()) {
        if (!RegistryNameIs(child, "key", pieces[static_cast<std::size_t>(from)])) {
            continue;
        }
        const RegistryKeyMatch match = DescendRegistryKeys(child, pieces, from + 1);
        if (match.depth == static_cast<qsizetype>(pieces.size())) {
            return match;
        }
        if (match.depth > best.depth) {
            best = match;
        }
    }
    return best;
}

// The text of every text node below the node, in document order; walked without recursion, so that no nesting
// can exhaust the stack.
void AppendRegistryText(const pugi::xml_node& node, std::string& out) {
    pugi::xml_node child = node.first_child();
    while (child) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element && child.first_child()) {
            child = child.first_child();
            continue;
        }
        while (!child.next_sibling() && child.parent() != node) {
            child = child.parent();
        }
        child = child.next_sibling();
    }
}

// Why a parsed configuration cannot be the program's own: a DOCTYPE (never written here; its entities would not
// be read as their author meant), nesting deeper than any settings need, or elements other than keys and values
// where keys belong. Empty when it is sound.
QString RegistryStructureFault(const pugi::xml_document& document) {
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            return QStringLiteral("в нём есть объявление DOCTYPE, которого не бывает в файле настроек");
        }
    }
    const pugi::xml_node root = document.document_element();
    int depth = 0;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const pugi::xml_node parent = node.parent();
            const bool keyPlace = parent == root || std::strcmp(parent.name(), "key") == 0;
            if (keyPlace && std::strcmp(node.name(), "key") != 0 && std::strcmp(node.name(), "data") != 0) {
                return QStringLiteral("элемент <%1> не является ни разделом, ни значением настроек")
                    .arg(QString::fromUtf8(node.name()));
            }
            if (node.first_child()) {
                if (++depth > TRegistryXML::kMaxDepth) {
                    return QStringLiteral("элементы вложены глубже %1 уровней").arg(TRegistryXML::kMaxDepth);
                }
                node = node.first_child();
                continue;
            }
        }
        while (!node.next_sibling() && node.parent() != root) {
            node = node.parent();
            --depth;
        }
        node = node.next_sibling();
    }
    return QString();
}

// Blanks between the keys of a hand-written file are layout, not values: kept, they would stand beside the keys a
// save adds and be written back as a different layout the next reading drops. Values keep their blanks.
void DropRegistryKeyLayout(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    pugi::xml_node node = root;
    while (node) {
        if (node == root || std::strcmp(node.name(), "key") == 0) {
            pugi::xml_node child = node.first_child();
            while (child) {
                const pugi::xml_node next = child.next_sibling();
                if (child.type() == pugi::node_pcdata &&
                    std::strspn(child.value(), " \t\r\n") == std::strlen(child.value())) {
                    node.remove_child(child);
                }
                child = next;
            }
        }
        // The next element in document order, below the root.
        pugi::xml_node next = node.first_child();
        while (next && next.type() != pugi::node_element) next = next.next_sibling();
        if (!next) {
            pugi::xml_node up = node;
            while (up != root) {
                next = up.next_sibling();
                while (next && next.type() != pugi::node_element) next = next.next_sibling();
                if (next) break;
                up = up.parent();
            }
        }
        node = next;
    }
}

// A text that holds nothing but blanks, an XML declaration and comments: a new, empty configuration.
bool IsEmptyRegistryText(const QByteArray& bytes) {
    QByteArray rest = bytes;
    if (rest.startsWith("\xEF\xBB\xBF")) rest.remove(0, 3);
    rest = rest.trimmed();
    if (rest.startsWith("<?xml")) {
        const qsizetype end = rest.indexOf("?>");
        if (end < 0) return false;
        rest = rest.mid(end + 2).trimmed();
    }
    while (rest.startsWith("<!--")) {
        const qsizetype end = rest.indexOf("-->");
        if (end < 0) return false;
        rest = rest.mid(end + 3).trimmed();
    }
    return rest.isEmpty();
}

void RemoveRegistryChildren(pugi::xml_node node) {
    while (pugi::xml_node child = node.first_child()) {
        node.remove_child(child);
    }
}

// The names of the keys from the document element down to the key.
std::vector<std::string> RegistryKeyPath(pugi::xml_node key) {
    std::vector<std::string> path;
    for (; key && key.parent() && key.parent().type() != pugi::node_document; key = key.parent()) {
        path.insert(path.begin(), key.attribute("name").value());
    }
    return path;
}

// The key at the path below the document element, the part of the path that is missing created.
pugi::xml_node OpenRegistryKey(pugi::xml_node start, const std::vector<std::string>& names) {
    const RegistryKeyMatch match = DescendRegistryKeys(start, names, 0);
    pugi::xml_node key = match.node;
    for (std::size_t i = static_cast<std::size_t>(match.depth); i < names.size(); ++i) {
        key = key.append_child("key");
        key.append_attribute("name").set_value(names[i].c_str());
    }
    return key;
}

pugi::xml_node FindOrCreateRegistryData(pugi::xml_node key, const std::string& name) {
    for (pugi::xml_node child = key.first_child(); child; child = child.next_sibling()) {
        if (RegistryNameIs(child, "data", name)) {
            return child;
        }
    }
    pugi::xml_node data = key.append_child("data");
    data.append_attribute("name").set_value(name.c_str());
    return data;
}

void SetRegistryData(pugi::xml_node data, const std::string& text, const std::string& type) {
    RemoveRegistryChildren(data);
    if (!text.empty()) {
        data.append_child(pugi::node_pcdata).set_value(text.c_str());
    }
    pugi::xml_attribute attribute = data.attribute("type");
    if (!attribute) {
        attribute = data.append_attribute("type");
    }
    attribute.set_value(type.c_str());
}

QByteArray ReadRegistryFile(const QString& fileName, bool& readable) {
    QFile file(fileName);
    readable = file.open(QIODevice::ReadOnly);
    return readable ? file.readAll() : QByteArray();
}

QString g_configFileName;

}  // namespace

TRegistryXML::TRegistryXML(const QString& fileName) {
    LoadFromFile(fileName);
}

pugi::xml_node TRegistryXML::RequireCurrentKey() const {
    if (currentKey_.empty()) {
        throw EMaterialsError(QStringLiteral("Не открыт раздел настроек."));
    }
    return currentKey_;
}

pugi::xml_node TRegistryXML::FindOrCreateData(const QString& name) {
    return FindOrCreateRegistryData(RequireCurrentKey(), RegistryUtf8(name));
}

QString TRegistryXML::ReadValue(const QString& name, const QString& /*defaultValue*/) {
    if (currentKey_.empty()) {
        return QString();
    }
    std::string text;
    AppendRegistryText(FindOrCreateData(name), text);
    return QString::fromStdString(text);
}

void TRegistryXML::WriteValue(const QString& name, const QString& text, int valueType) {
    Change change{Change::Write, RegistryKeyPath(RequireCurrentKey()), RegistryUtf8(name), RegistryUtf8(text),
                  RegistryUtf8(RegistryValueTypeName(valueType))};
    SetRegistryData(FindOrCreateData(name), change.text, change.type);
    changes_.push_back(std::move(change));
}

QString TRegistryXML::ReadBlob(const QString& name) {
    return ReadString(name, QString());
}

void TRegistryXML::WriteBlob(const QString& name, const QString& text) {
    WriteString(name, text);
}

void TRegistryXML::OpenKey(const QString& path) {
    QStringList pieces = SplitRegistryPath(path);
    if (pieces.isEmpty()) {
        return;
    }
    pugi::xml_node start = currentKey_;
    if (pieces.first().isEmpty()) {
        pieces.removeFirst();
        start = document_.document_element();
    }
    if (start.empty()) {
        // After DeleteKey a relative path has nothing to start from; the root is the only sound choice.
        start = document_.document_element();
    }
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString& piece : pieces) {
        names.push_back(RegistryUtf8(piece));
    }
    currentKey_ = OpenRegistryKey(start, names);
}

void TRegistryXML::ClearKey(const QString& path) {
    OpenKey(path);
    RemoveRegistryChildren(RequireCurrentKey());
    changes_.push_back(Change{Change::Clear, RegistryKeyPath(currentKey_), {}, {}, {}});
}

void TRegistryXML::DeleteKey(const QString& path) {
    OpenKey(path);
    pugi::xml_node key = RequireCurrentKey();
    changes_.push_back(Change{Change::Delete, RegistryKeyPath(key), {}, {}, {}});
    if (key == document_.document_element()) {
        // The root cannot go without leaving a file that is no XML document: it is emptied instead.
        RemoveRegistryChildren(key);
    } else {
        key.parent().remove_child(key);
    }
    currentKey_ = pugi::xml_node();
}

void TRegistryXML::Flush() {
    // A damaged file is not overwritten before the user has chosen to start anew.
    if (fileName_.isEmpty() || !damage_.isEmpty()) {
        return;
    }
    // Another run of the program (the automation server beside the window) may have saved the file since it was
    // read: under the file's write lock its changes are read back and this run's changes made over them.
    bool saved = false;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    if (const suite::files::WriteLock lock(fileName_); lock.held() && TakeSavedChanges()) {
        const QByteArray bytes = ToXML();
        saved = Save(fileName_, bytes);
        if (saved) {
            changes_.clear();
            replaceWhole_ = false;
            onDisk_ = bytes;
        }
    }
    if (saved) {
        return;
    }
    // Settings are never worth stopping the user for, but a run whose settings were lost leaves a trace.
    try {
        GetTracer().Write(QStringLiteral("Не удалось сохранить настройки в файл %1").arg(fileName_), true);
    } catch (const EMaterialsError&) {
    }
}

bool TRegistryXML::TakeSavedChanges() {
    bool readable = false;
    const QByteArray bytes = ReadRegistryFile(fileName_, readable);
    if (replaceWhole_ || bytes == onDisk_ || (!readable && !QFileInfo::exists(fileName_))) {
        return true;
    }
    // A file damaged meanwhile is not overwritten either.
    pugi::xml_document saved;
    if (!readable || !ParseDocument(saved, bytes).isEmpty()) {
        return false;
    }
    if (saved.document_element().empty()) {
        saved.append_child(kDocumentElementName);
    }
    const pugi::xml_node root = saved.document_element();
    for (const Change& change : changes_) {
        const pugi::xml_node key = OpenRegistryKey(root, change.key);
        switch (change.kind) {
        case Change::Write:
            SetRegistryData(FindOrCreateRegistryData(key, change.name), change.text, change.type);
            break;
        case Change::Clear:
            RemoveRegistryChildren(key);
            break;
        case Change::Delete:
            if (key == root) {
                RemoveRegistryChildren(key);
            } else {
                key.parent().remove_child(key);
            }
            break;
        }
    }
    const std::vector<std::string> current = RegistryKeyPath(currentKey_);
    const bool hadKey = !currentKey_.empty();
    document_ = std::move(saved);
    currentKey_ = hadKey ? OpenRegistryKey(document_.document_element(), current) : pugi::xml_node();
    return true;
}

QString TRegistryXML::ParseDocument(pugi::xml_document& document, const QByteArray& bytes) {
    // A file declared in a Cyrillic code page would otherwise be taken for UTF-8 and saved, unconverted, under
    // a UTF-8 declaration.
    const std::optional<QByteArray> decoded = DeclaredCodePageXmlAsUtf8(bytes);
    const QByteArray& text = decoded ? *decoded : bytes;
    const pugi::xml_parse_result result =
        document.load_buffer(text.constData(), static_cast<size_t>(text.size()),
                              kRegistryParseOptions | pugi::parse_doctype,
                              decoded ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (result) {
        const QString fault = RegistryStructureFault(document);
        if (fault.isEmpty()) {
            DropRegistryKeyLayout(document);
        }
        return fault;
    }
    // A text with nothing but a declaration has no document element: that is an empty configuration. Any other
    // text without an element (plain text, binary) is no configuration at all.
    if (result.status == pugi::status_no_document_element && IsEmptyRegistryText(text)) {
        document.reset();
        return QString();
    }
    if (result.status == pugi::status_no_document_element) {
        return QStringLiteral("в нём нет ни одного элемента XML");
    }
    return QStringLiteral("ошибка XML в позиции %1: %2")
        .arg(result.offset)
        .arg(QString::fromUtf8(result.description()));
}

void TRegistryXML::EnsureDocumentElement() {
    if (document_.document_element().empty()) {
        document_.append_child(kDocumentElementName);
    }
    currentKey_ = document_.document_element();
}

void TRegistryXML::LoadFromFile(const QString& fileName) {
    fileName_ = fileName;
    damage_.clear();
    document_.reset();
    currentKey_ = pugi::xml_node();
    changes_.clear();
    replaceWhole_ = false;
    onDisk_.clear();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
        EnsureDocumentElement();
        return;
    }
    if (info.isSymLink() && !info.exists()) {
        damage_ = QStringLiteral("это ссылка на несуществующий файл \"%1\"").arg(info.symLinkTarget());
    } else if (info.isDir()) {
        damage_ = QStringLiteral("это папка, а не файл");
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            damage_ = QStringLiteral("файл не читается: %1").arg(file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            file.close();
            damage_ = ParseDocument(document_, bytes);
            onDisk_ = bytes;
        }
    }
    if (!damage_.isEmpty()) {
        // Nothing of the damaged file is used, and nothing is written over it, until the user has decided.
        document_.reset();
    }
    EnsureDocumentElement();
}

QString TRegistryXML::BackupFileName(const QString& fileName) { return suite::files::AsideName(fileName); }

bool TRegistryXML::StartNewConfiguration(const QString& backup) {
    if (damage_.isEmpty()) {
        return true;
    }
    // Moved aside whole, whatever it is (a file, a folder, a link): the user's settings may still be in it, and so
    // may they be in what an earlier start kept.
    if (suite::files::KeepAside(fileName_, backup).isEmpty()) {
        return false;
    }
    damage_.clear();
    NewDocument();
    return true;
}

void TRegistryXML::LoadXML(const QString& text) {
    document_.reset();
    currentKey_ = pugi::xml_node();
    changes_.clear();
    replaceWhole_ = true;
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result result =
        document_.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), kRegistryParseOptions,
                              pugi::encoding_utf8);
    if (!result && result.status != pugi::status_no_document_element) {
        // A new configuration, but only in memory: a bad text must not overwrite the file with an empty one.
        document_.reset();
    }
    DropRegistryKeyLayout(document_);
    EnsureDocumentElement();
}

void TRegistryXML::NewDocument() {
    document_.reset();
    changes_.clear();
    replaceWhole_ = true;
    EnsureDocumentElement();
    Flush();
}

QByteArray TRegistryXML::ToXML() const {
    TXmlBytesWriter writer;
    writer.bytes.append(kRegistryDeclaration);
    writer.bytes.append('\n');
    document_.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

bool TRegistryXML::Save(const QString& fileName, const QByteArray& bytes) {
    const QFileInfo info(fileName);
    // The connection string may be in it: the file is the user's alone.
    return QDir().mkpath(info.absolutePath()) && suite::files::WriteFileWhole(fileName, bytes, nullptr, 0600);
}

bool TRegistryXML::SaveAs(const QString& fileName) {
    return Save(fileName, ToXML());
}

QString GetUserAppDataFolder(const QString& subPath) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) {
        return QString();
    }
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    QString sub = subPath;
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (sub.startsWith(QLatin1Char('/'))) {
        sub.remove(0, 1);
    }
    folder += sub;
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    QDir().mkpath(folder);
    return folder;
}

QString EnsureConfigFile(const QString& userFolder, const QString& templateFolder) {
    const QString fileName = QDir(userFolder).filePath(QStringLiteral("config.xml"));
    // Whatever stands under the name, also a link to nothing, is the user's: loading it tells what is wrong.
    if (const QFileInfo info(fileName); info.exists() || info.isSymLink()) {
        return fileName;
    }
    const QString templateName = templateFolder.isEmpty()
                                     ? QString()
                                     : QDir(templateFolder).filePath(QStringLiteral("config.xml"));
    if (!templateName.isEmpty() && QFileInfo::exists(templateName)) {
        QDir().mkpath(userFolder);
        if (suite::files::CopyFileWhole(templateName, fileName, nullptr, 0600)) {
            return fileName;
        }
    }
    TRegistryXML fresh;
    fresh.LoadXML(QString::fromLatin1(kRegistryDeclaration));
    fresh.SaveAs(fileName);
    return fileName;
}

QString EnsureConfigFile() {
    const QString folder = GetUserAppDataFolder(QStringLiteral("Zorvan\\MATERIALS\\"));
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty()) {
        // Without a settings folder the file is taken relative to the current directory.
        g_configFileName = QStringLiteral("config.xml");
        return g_configFileName;
    }
    g_configFileName = EnsureConfigFile(folder, programFolder);
    return g_configFileName;
}

QString ConfigFileName() {
    return g_configFileName;
}

TRegistryXML& GetRegistryXML() {
    static std::unique_ptr<TRegistryXML> registry;
    if (!registry) {
        registry = std::make_unique<TRegistryXML>(g_configFileName);
    }
    return *registry;
}

}  // namespace materials
