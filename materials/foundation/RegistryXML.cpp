#include "materials/foundation/RegistryXML.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/foundation/XMLElement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

void AppendRegistryText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            AppendRegistryText(child, out);
        }
    }
}

void RemoveRegistryChildren(pugi::xml_node node) {
    while (pugi::xml_node child = node.first_child()) {
        node.remove_child(child);
    }
}

struct RegistryByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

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
    pugi::xml_node key = RequireCurrentKey();
    const std::string wanted = RegistryUtf8(name);
    for (pugi::xml_node child = key.first_child(); child; child = child.next_sibling()) {
        if (RegistryNameIs(child, "data", wanted)) {
            return child;
        }
    }
    pugi::xml_node data = key.append_child("data");
    data.append_attribute("name").set_value(wanted.c_str());
    return data;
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
    pugi::xml_node data = FindOrCreateData(name);
    RemoveRegistryChildren(data);
    if (!text.isEmpty()) {
        data.append_child(pugi::node_pcdata).set_value(RegistryUtf8(text).c_str());
    }
    pugi::xml_attribute type = data.attribute("type");
    if (!type) {
        type = data.append_attribute("type");
    }
    type.set_value(RegistryUtf8(RegistryValueTypeName(valueType)).c_str());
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
    const RegistryKeyMatch match = DescendRegistryKeys(start, names, 0);
    pugi::xml_node key = match.node;
    for (std::size_t i = static_cast<std::size_t>(match.depth); i < names.size(); ++i) {
        key = key.append_child("key");
        key.append_attribute("name").set_value(names[i].c_str());
    }
    currentKey_ = key;
}

void TRegistryXML::ClearKey(const QString& path) {
    OpenKey(path);
    RemoveRegistryChildren(RequireCurrentKey());
}

void TRegistryXML::DeleteKey(const QString& path) {
    OpenKey(path);
    pugi::xml_node key = RequireCurrentKey();
    if (key == document_.document_element()) {
        // The root cannot go without leaving a file that is no XML document: it is emptied instead.
        RemoveRegistryChildren(key);
    } else {
        key.parent().remove_child(key);
    }
    currentKey_ = pugi::xml_node();
}

void TRegistryXML::Flush() {
    if (fileName_.isEmpty() || Save(fileName_)) {
        return;
    }
    // Settings are never worth stopping the user for, but a run whose settings were lost leaves a trace.
    try {
        GetTracer().Write(QStringLiteral("Не удалось сохранить настройки в файл %1").arg(fileName_), true);
    } catch (const EMaterialsError&) {
    }
}

bool TRegistryXML::ParseDocument(const QByteArray& bytes) {
    // A file declared in a Cyrillic code page would otherwise be taken for UTF-8 and saved, unconverted, under
    // a UTF-8 declaration.
    const std::optional<QByteArray> decoded = DeclaredCodePageXmlAsUtf8(bytes);
    const QByteArray& text = decoded ? *decoded : bytes;
    const pugi::xml_parse_result result =
        document_.load_buffer(text.constData(), static_cast<size_t>(text.size()), kRegistryParseOptions,
                              decoded ? pugi::encoding_utf8 : pugi::encoding_auto);
    // A text with nothing but a declaration has no document element: that is an empty configuration.
    return result || result.status == pugi::status_no_document_element;
}

void TRegistryXML::EnsureDocumentElement() {
    if (document_.document_element().empty()) {
        document_.append_child(kDocumentElementName);
    }
    currentKey_ = document_.document_element();
}

void TRegistryXML::LoadFromFile(const QString& fileName) {
    fileName_ = fileName;
    document_.reset();
    currentKey_ = pugi::xml_node();
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        EnsureDocumentElement();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (!ParseDocument(bytes)) {
        // The user's settings are not thrown away with the broken file: a copy stays beside the new one.
        const QString backup = fileName + QStringLiteral(".bak");
        QFile::remove(backup);
        QFile::copy(fileName, backup);
        NewDocument();
        return;
    }
    EnsureDocumentElement();
}

void TRegistryXML::LoadXML(const QString& text) {
    document_.reset();
    currentKey_ = pugi::xml_node();
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result result =
        document_.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), kRegistryParseOptions,
                              pugi::encoding_utf8);
    if (!result && result.status != pugi::status_no_document_element) {
        // A new configuration, but only in memory: a bad text must not overwrite the file with an empty one.
        document_.reset();
    }
    EnsureDocumentElement();
}

void TRegistryXML::NewDocument() {
    document_.reset();
    EnsureDocumentElement();
    Flush();
}

QByteArray TRegistryXML::ToXML() const {
    RegistryByteWriter writer;
    writer.bytes.append(kRegistryDeclaration);
    writer.bytes.append('\n');
    document_.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

bool TRegistryXML::Save(const QString& fileName) const {
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(ToXML()) < 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return false;
    }
    // The temporary file may not have taken the mode on every file system: the result must.
    return QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool TRegistryXML::SaveAs(const QString& fileName) {
    return Save(fileName);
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
    if (QFileInfo::exists(fileName)) {
        return fileName;
    }
    const QString templateName = templateFolder.isEmpty()
                                     ? QString()
                                     : QDir(templateFolder).filePath(QStringLiteral("config.xml"));
    if (!templateName.isEmpty() && QFileInfo::exists(templateName)) {
        QDir().mkpath(userFolder);
        if (QFile::copy(templateName, fileName)) {
            QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
