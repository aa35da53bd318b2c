/*
 * Loads, edits and serialises settings kept as attributes of XML elements, using pugixml.
 * LoadPrepare or SavePrepare must come first, since they create the root node; a current node is
 * then chosen or created, and the Load and Save calls work on its attributes. Text is UTF-16 at
 * the interface and UTF-8 inside the document. Nodes are light handles into the document, which is
 * why the object holds it through a shared pointer.
 */
#include "ornil2/base/options/XMLSettings.h"

#include <QByteArray>
#include <QFile>

#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/OptionItem.h"

namespace ornil2 {

namespace {

std::string utf8(const char16_t* text) { return ToQString(text ? text : u"").toStdString(); }
std::u16string utf16(const char* text) { return QString::fromUtf8(text ? text : "").toStdU16String(); }

XMLNode childNamed(const XMLNode& parent, const char16_t* name, unsigned index) {
    const std::string wanted = utf8(name);
    // Only elements of the wanted name are counted, so index 2 passes over two of them and returns
    // the third. With too few the result is a null node, on which pugixml reads give empty values
    // and writes do nothing.
    for (XMLNode n = parent.child(wanted.c_str()); n; n = n.next_sibling(wanted.c_str()))
        if (index-- == 0) return n;
    return XMLNode();
}

} // namespace

XMLSettings::XMLSettings(const char16_t* rootName, const char16_t* fileName)
    : fileName_(FsStrDup(fileName)), rootName_(FsStrDup(rootName)),
      document_(std::make_shared<pugi::xml_document>()) {}

// The copy has its own name strings but shares the document, so what one object saves the other
// sees, until either prepares a new document. The text last loaded is not copied.
XMLSettings::XMLSettings(const XMLSettings& other)
    : fileName_(FsStrDup(other.fileName_.get())), rootName_(FsStrDup(other.rootName_.get())), root_(other.root_),
      current_(other.current_), document_(other.document_) {}

XMLSettings& XMLSettings::operator=(const XMLSettings& other) {
    if (this != &other) {
        fileName_ = FsStrDup(other.fileName_.get());
        rootName_ = FsStrDup(other.rootName_.get());
        root_ = other.root_;
        current_ = other.current_;
        document_ = other.document_;
    }
    return *this;
}

XMLSettings::~XMLSettings() = default;

bool XMLSettings::LoadPrepare(const char16_t* text, bool isString) {
    QByteArray bytes;
    // A null text means the object's own file even when isString is set.
    if (text && isString) {
        bytes = ToQString(text).toUtf8();
    } else {
        const char16_t* file = text ? text : fileName_.get();
        // This return and the one below leave the earlier document and its nodes in place.
        if (!file || !*file) return false;
        QFile in(ToQString(file));
        if (!in.open(QIODevice::ReadOnly)) return false;
        bytes = in.readAll();
    }
    // A fresh document: nodes handed out before keep the one they belong to.
    document_ = std::make_shared<pugi::xml_document>();
    // load_buffer parses a copy of the bytes, so they need not outlive this call.
    const pugi::xml_parse_result result =
        document_->load_buffer(bytes.constData(), std::size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
    // The nodes are set even when parsing failed. In turn, a true result says only that the text
    // parsed: if the top element has another name, the root is null.
    root_ = document_->child(utf8(rootName_.get()).c_str());
    current_ = root_;
    return bool(result);
}

bool XMLSettings::SavePrepare() {
    document_ = std::make_shared<pugi::xml_document>();
    root_ = document_->append_child(utf8(rootName_.get()).c_str());
    current_ = root_;
    return true;
}

void XMLSettings::SetCurrentNode(const char16_t* name, unsigned index, const XMLNode* parent) {
    current_ = childNamed(parent ? *parent : root_, name, index);
}

void XMLSettings::SetSingleNode(const char16_t* name, const XMLNode* parent) { SetCurrentNode(name, 0, parent); }

void XMLSettings::CreateChildNode(const char16_t* name, XMLNode* parent) {
    current_ = (parent ? *parent : root_).append_child(utf8(name).c_str());
}

const char16_t* XMLSettings::LoadStringW(const char16_t* name, bool) {
    const pugi::xml_attribute a = current_.attribute(utf8(name).c_str());
    // Null marks a missing attribute; one that is present but empty gives an empty string. The
    // pointer returned below holds only until the next LoadStringW on this object.
    if (!a) return nullptr;
    loaded_ = utf16(a.value());
    return loaded_.c_str();
}

int XMLSettings::LoadInteger(const char16_t* name) {
    const std::u16string v = utf16(current_.attribute(utf8(name).c_str()).value());
    return ParseDecimal(v.c_str());
}

double XMLSettings::LoadFloat(const char16_t* name) {
    const std::u16string v = utf16(current_.attribute(utf8(name).c_str()).value());
    return FsWcsToD(v.c_str(), nullptr);
}

bool XMLSettings::LoadFlag(const char16_t* name) {
    std::u16string v = utf16(current_.attribute(utf8(name).c_str()).value());
    // Lowered in place, so "TRUE" matches as well.
    NationalToLower(v.data());
    return v == u"true" || ParseDecimal(v.c_str()) != 0;
}

void XMLSettings::SaveString(const char16_t* name, const char16_t* value) {
    const std::string key = utf8(name);
    // An existing attribute is overwritten, so saving a name twice does not add a second
    // attribute. A null value is stored as empty text.
    pugi::xml_attribute a = current_.attribute(key.c_str());
    if (!a) a = current_.append_attribute(key.c_str());
    a.set_value(utf8(value).c_str());
}

// The typed savers format their value and go through the virtual SaveString, so a derived class
// that overrides it receives these values too.
void XMLSettings::SaveInteger(const char16_t* name, int value) { SaveString(name, CFormat("%d", value).c_str()); }
// Digits past the sixth decimal are lost: 0.0000004 is saved as 0.000000.
void XMLSettings::SaveFloat(const char16_t* name, double value) { SaveString(name, CFormat("%f", value).c_str()); }
void XMLSettings::SaveFlag(const char16_t* name, bool value) { SaveString(name, value ? u"true" : u"false"); }

std::u16string XMLSettings::GetXMLString() const {
    // pugixml hands the output over in pieces, which are joined here before the conversion to
    // UTF-16.
    struct Collect : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    document_->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return utf16(out.text.c_str());
}

} // namespace ornil2
