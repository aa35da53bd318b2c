// The generator of typed classes: reads a model description and writes, for every model class, a generated class
// T<Class> with typed members, a typed list class T<Class>List, a persistence adapter T<Class>PersistenceAdapter,
// the class factory and the checksum that activation compares with the description.
//
//   om_codegen <description> <output folder> <namespace> <unit name> <file stem> <behaviour include prefix> [behaviour files...]
//
// A class whose behaviour file "<prefix><Class>.inc" is among the behaviour files gets it included in its body:
// the hand-written overrides and methods of the class are declared there.

#include "platform/objectmodel/Model.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <set>

using namespace om;

namespace {

const std::set<QString> kReserved = {
    // C++ words
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const", "continue",
    "default", "delete", "do", "double", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static", "struct", "switch",
    "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "while", "xor",
    // names of om::Object
    "get", "set", "link", "list", "isA", "serial", "dbId", "locatorKey", "isNew", "isDeleted", "persistenceState",
    "memberState", "memberInfo", "deleteObject", "checkedMember", "checkMember", "checkedLink", "classInfo", "objectSystem",
    "CompleteCreate", "PrepareDelete", "ReceiveEventFromOwned", "MayUpdate", "Destroy", "DeriveMember",
    "ReverseDeriveMember", "ModelClassName", "slot", "extra", "track"};

QString identifier(const QString& name) { return kReserved.count(name) ? name + u'_' : name; }

QString setterName(const QString& name) { return QStringLiteral("set") + name.left(1).toUpper() + name.mid(1); }

QString cppType(const MemberInfo& m) {
    switch (m.type) {
    case AttributeType::Integer: return QStringLiteral("qint32");
    case AttributeType::Double: return QStringLiteral("double");
    case AttributeType::Boolean: return QStringLiteral("bool");
    case AttributeType::Blob: return QStringLiteral("QByteArray");
    default: return QStringLiteral("QString");
    }
}

QString shape(const MemberInfo& m) {
    if (m.kind == MemberKind::SingleLink) return QStringLiteral("om::MemberShape::SingleLink");
    if (m.kind == MemberKind::MultiLink) return QStringLiteral("om::MemberShape::MultiLink");
    switch (m.type) {
    case AttributeType::Integer: return QStringLiteral("om::MemberShape::Integer");
    case AttributeType::Double: return QStringLiteral("om::MemberShape::Float");
    case AttributeType::Boolean: return QStringLiteral("om::MemberShape::Boolean");
    case AttributeType::Blob: return QStringLiteral("om::MemberShape::Blob");
    default: return QStringLiteral("om::MemberShape::String");
    }
}

QString conversion(const MemberInfo& m) {
    switch (m.type) {
    case AttributeType::Integer: return QStringLiteral("toInt()");
    case AttributeType::Double: return QStringLiteral("toDouble()");
    case AttributeType::Boolean: return QStringLiteral("toBool()");
    case AttributeType::Blob: return QStringLiteral("toBytes()");
    default: return QStringLiteral("toString()");
    }
}

// Plain fields keep a C++ type of their own; unknown program types become opaque pointers.
QString fieldType(const QString& modelType) {
    if (modelType == u"Integer") return QStringLiteral("qint32");
    if (modelType == u"Boolean") return QStringLiteral("bool");
    if (modelType == u"TColor") return QStringLiteral("quint32");
    if (modelType == u"TFont") return QStringLiteral("QString");
    if (modelType == u"TBoldObjectClass") return QStringLiteral("const om::ClassInfo*");
    return QStringLiteral("void*");
}

QString fieldInit(const QString& modelType) {
    const QString t = fieldType(modelType);
    if (t == u"QString") return QString();
    if (t == u"bool") return QStringLiteral(" = false");
    if (t.endsWith(u'*')) return QStringLiteral(" = nullptr");
    return QStringLiteral(" = 0");
}

QString quoted(const QString& text) {
    QString out = QStringLiteral("u\"");
    for (QChar c : text) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return out + u'"';
}

// A name passed to the runtime, its length fixed when the generated code is compiled.
QString literalName(const QString& name) { return QStringLiteral("om::literalName(") + quoted(name) + u')'; }

bool write(const QString& path, const QString& text) {
    return suite::files::WriteFileWhole(path, text.toUtf8());
}

struct Generator {
    const TypeSystem& ts;
    QString ns;
    QString unit;
    QString stem;
    QString behaviourPrefix;
    QSet<QString> behaviourFiles;
    QString description;

    std::vector<const ClassInfo*> order() const { return ts.registrationOrder(); }

    QString header() const;
    QString source() const;
    QString adaptersHeader() const;
    QString adaptersSource() const;
    void classBody(QTextStream& s, const ClassInfo& c) const;
    void listBody(QTextStream& s, const ClassInfo& c) const;
};

void Generator::classBody(QTextStream& s, const ClassInfo& c) const {
    const QString t = QStringLiteral("T") + c.name;
    const QString base = c.superclass ? QStringLiteral("T") + c.superclass->name : QStringLiteral("om::Object");
    s << "class " << t << " : public " << base << " {\npublic:\n";
    s << "    explicit " << t << "(const om::ObjectInit& init) : " << base << "(init) {}\n";
    s << "    static QString ModelClassName() { return QStringLiteral(\"" << c.name << "\"); }\n";
    for (const FieldInfo& f : c.fields)
        s << "    " << fieldType(f.typeName) << " " << identifier(f.name) << fieldInit(f.typeName) << ";  // plain field ("
          << f.typeName << ")\n";
    for (const auto& mp : c.ownMembers) {
        const MemberInfo& m = *mp;
        if (m.isRole() && !m.navigable) continue;  // hidden ends keep the other end consistent, nothing more
        const QString id = identifier(m.name);
        const QString check = QStringLiteral("checkedMember(%1, %2, %3)").arg(m.index).arg(literalName(m.name), shape(m));
        s << "\n    const om::MemberInfo& M_" << m.name << "() const { return " << check << "; }\n";
        if (m.kind == MemberKind::Attribute) {
            s << "    " << cppType(m) << " " << id << "() { return readValue(M_" << m.name << "())." << conversion(m)
              << "; }\n";
            if (!m.isDerived() || m.settable)
                s << "    void " << setterName(m.name) << "(const " << cppType(m) << "& value) { set(M_" << m.name
                  << "().index, om::Value(value)); }\n";
        } else if (m.kind == MemberKind::SingleLink) {
            const QString tt = QStringLiteral("T") + m.target->name;
            s << "    " << tt << "* " << id << "();\n";
            if (!m.isDerived()) s << "    void " << setterName(m.name) << "(" << tt << "* value);\n";
        } else {
            const QString lt = QStringLiteral("T") + m.target->name + QStringLiteral("List");
            s << "    " << lt << " " << id << "();\n";
        }
    }
    const QString inc = behaviourPrefix + c.name + QStringLiteral(".inc");
    if (behaviourFiles.contains(inc)) s << "\n    // Hand-written behaviour of the class.\n#include \"" << inc << "\"\n";
    s << "};\n\n";
}

void Generator::listBody(QTextStream& s, const ClassInfo& c) const {
    const QString t = QStringLiteral("T") + c.name;
    const QString l = t + QStringLiteral("List");
    const QString base = c.superclass ? QStringLiteral("T") + c.superclass->name + QStringLiteral("List")
                                      : QStringLiteral("om::TypedListBase");
    s << "class " << l << " : public " << base << " {\npublic:\n";
    s << "    explicit " << l << "(om::ObjectList* list) : " << base << "(list) {}\n";
    s << "    " << t << "* operator[](int index) const { return static_cast<" << t << "*>(m_list->at(index)); }\n";
    s << "    " << t << "* at(int index) const { return (*this)[index]; }\n";
    s << "    void Add(" << t << "* object) { m_list->add(object); }\n";
    s << "    void Insert(int index, " << t << "* object) { m_list->insert(index, object); }\n";
    s << "    int IndexOf(const " << t << "* object) const { return m_list->indexOf(object); }\n";
    s << "    " << t << "* AddNew() { return static_cast<" << t << "*>(addNewOf(" << literalName(c.name) << ")); }\n";
    s << "    om::TypedIterator<" << t << "> begin() const { return om::TypedIterator<" << t << ">(m_list->begin()); }\n";
    s << "    om::TypedIterator<" << t << "> end() const { return om::TypedIterator<" << t << ">(m_list->end()); }\n";
    s << "};\n\n";
}

QString Generator::header() const {
    QString out;
    QTextStream s(&out);
    s << "#pragma once\n// Generated from the model description by om_codegen; do not edit.\n\n";
    s << "#include \"platform/objectmodel/System.h\"\n#include \"platform/objectmodel/TypedList.h\"\n\n#include <set>\n\n";
    s << "namespace " << ns << " {\n\n";
    for (const ClassInfo* c : order()) s << "class T" << c->name << ";\nclass T" << c->name << "List;\n";
    s << "\n";
    for (const ClassInfo* c : order()) classBody(s, *c);
    for (const ClassInfo* c : order()) listBody(s, *c);
    // Link accessors need the target classes and list classes complete.
    for (const ClassInfo* c : order())
        for (const auto& mp : c->ownMembers) {
            const MemberInfo& m = *mp;
            if (!m.isRole() || !m.navigable) continue;
            const QString owner = QStringLiteral("T") + c->name;
            if (m.kind == MemberKind::SingleLink) {
                const QString tt = QStringLiteral("T") + m.target->name;
                s << "inline " << tt << "* " << owner << "::" << identifier(m.name) << "() { return static_cast<" << tt
                  << "*>(checkedLink(" << m.index << ", " << literalName(m.name) << ", " << literalName(m.target->name)
                  << ")); }\n";
                if (!m.isDerived())
                    s << "inline void " << owner << "::" << setterName(m.name) << "(" << tt << "* value) { set(M_" << m.name
                      << "().index, om::Value(static_cast<om::Object*>(value))); }\n";
            } else {
                const QString lt = QStringLiteral("T") + m.target->name + QStringLiteral("List");
                s << "inline " << lt << " " << owner << "::" << identifier(m.name) << "() { return " << lt << "(&list(M_"
                  << m.name << "().index)); }\n";
            }
        }
    s << "\n// What the generated code registers for the model: checksum, class factory and unit name.\n";
    s << "const om::GeneratedCode& " << stem << "Code();\n";
    s << "// The model description the classes were generated from.\n";
    s << "QString " << stem << "Description();\n";
    s << "// Model class names in the order of the class installers: the root, then level by level, names alphabetical.\n";
    s << "QStringList " << stem << "InstallOrder();\n\n";
    s << "}  // namespace " << ns << "\n";
    return out;
}

QString Generator::source() const {
    QString out;
    QTextStream s(&out);
    s << "// Generated from the model description by om_codegen; do not edit.\n";
    s << "#include \"" << stem << ".h\"\n\n#include <QHash>\n\nnamespace " << ns << " {\n\n";
    s << "namespace {\n\nusing Factory = om::Object* (*)(const om::ObjectInit&);\n\n";
    s << "om::Object* create" << stem << "Object(const om::ObjectInit& init) {\n";
    s << "    static const QHash<QString, Factory> factories = {\n";
    for (const ClassInfo* c : order())
        if (!c->abstract)
            s << "        {QStringLiteral(\"" << c->name << "\"), [](const om::ObjectInit& i) -> om::Object* { return new (i) T"
              << c->name << "(i); }},\n";
    s << "    };\n";
    s << "    // Objects are made in runs of one class (a load, a copy): the factory of the last class is kept.\n";
    s << "    thread_local quint64 lastTypes = 0;\n    thread_local int lastClass = -1;\n";
    s << "    thread_local Factory last = nullptr;\n";
    s << "    const quint64 types = init.system->typeSystem().serial();\n";
    s << "    if (types != lastTypes || init.cls->index != lastClass) {\n";
    s << "        last = factories.value(init.cls->name);\n        lastTypes = types;\n        lastClass = init.cls->index;\n    }\n";
    s << "    return last ? last(init) : nullptr;\n}\n\n";
    s << "}  // namespace\n\n";
    s << "const om::GeneratedCode& " << stem << "Code() {\n";
    s << "    static const om::GeneratedCode code{QStringLiteral(\"" << ts.modelName() << "\"), QStringLiteral(\""
      << ts.checksum() << "\"), QStringLiteral(\"" << unit << "\"), &create" << stem << "Object};\n";
    s << "    return code;\n}\n\n";
    s << "QStringList " << stem << "InstallOrder() {\n    return {";
    bool first = true;
    for (const ClassInfo* c : order()) {
        s << (first ? "" : ", ") << "QStringLiteral(\"" << c->name << "\")";
        first = false;
    }
    s << "};\n}\n\n";
    s << "QString " << stem << "Description() {\n    static const char* const parts[] = {\n";
    // The text goes in slices: compilers limit the length of one literal.
    const QByteArray utf8 = description.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); i += 8000) {
        qsizetype n = std::min<qsizetype>(8000, utf8.size() - i);
        while (i + n < utf8.size() && (quint8(utf8[i + n]) & 0xC0) == 0x80) --n;  // never split a character
        s << "        R\"OMDESC(" << QString::fromUtf8(utf8.mid(i, n)) << ")OMDESC\",\n";
        i -= 8000 - n;
    }
    s << "    };\n    QByteArray text;\n    for (const char* p : parts) text += p;\n    return QString::fromUtf8(text);\n}\n\n";
    s << "}  // namespace " << ns << "\n";
    return out;
}

QString contentClass(const MemberInfo& m) {
    if (m.kind == MemberKind::SingleLink) return QStringLiteral("om::ObjectIdRef");
    if (m.kind == MemberKind::MultiLink) return QStringLiteral("om::ObjectIdListRef");
    switch (m.type) {
    case AttributeType::Integer:
    case AttributeType::Boolean: return QStringLiteral("om::IntegerContent");
    case AttributeType::Double: return QStringLiteral("om::FloatContent");
    case AttributeType::Blob: return QStringLiteral("om::BlobContent");
    default: return QStringLiteral("om::StringContent");
    }
}

QString Generator::adaptersHeader() const {
    QString out;
    QTextStream s(&out);
    s << "#pragma once\n// Generated from the model description by om_codegen; do not edit.\n\n";
    s << "#include \"platform/objectmodel/Persistence.h\"\n\nnamespace " << ns << " {\n\n";
    for (const ClassInfo* c : order())
        s << "class T" << c->name << "PersistenceAdapter;\nusing IPersistent" << c->name << " = T" << c->name
          << "PersistenceAdapter;\n";
    s << "\n";
    for (const ClassInfo* c : order()) {
        const QString a = QStringLiteral("T") + c->name + QStringLiteral("PersistenceAdapter");
        const QString base = c->superclass ? QStringLiteral("T") + c->superclass->name + QStringLiteral("PersistenceAdapter")
                                           : QStringLiteral("om::PersistenceAdapter");
        s << "class " << a << " : public " << base << " {\npublic:\n";
        s << "    using " << base << "::" << base.mid(base.lastIndexOf(u':') + 1) << ";\n";
        s << "    static const QUuid& IID();\n";
        s << "    static QString ModelClassName() { return QStringLiteral(\"" << c->name << "\"); }\n";
        s << "    bool Supports(const QUuid& iid) const override { return iid == IID() || " << base << "::Supports(iid); }\n";
        s << "    QString AdapterClassName() const override { return QStringLiteral(\"" << a << "\"); }\n";
        for (const auto& mp : c->ownMembers) {
            const MemberInfo& m = *mp;
            if (!m.stored()) continue;
            const QString cc = contentClass(m);
            s << "\n    " << cc << "* Get_M_" << m.name << "() const { return content<" << cc << ">(" << m.index
              << ", " << literalName(m.name) << "); }\n";
            if (m.kind == MemberKind::Attribute) {
                const QString ct = cppType(m);
                if (m.type == AttributeType::Boolean) {
                    s << "    qint32 Get_" << m.name << "() const { return Get_M_" << m.name << "()->asInteger(); }\n";
                    s << "    void Set_" << m.name << "(qint32 value) { Get_M_" << m.name << "()->setAsInteger(value); }\n";
                } else {
                    const QString acc = cc == u"om::IntegerContent" ? QStringLiteral("Integer")
                                        : cc == u"om::FloatContent"  ? QStringLiteral("Float")
                                        : cc == u"om::BlobContent"   ? QStringLiteral("Blob")
                                                                     : QStringLiteral("String");
                    s << "    " << ct << " Get_" << m.name << "() const { return Get_M_" << m.name << "()->as" << acc
                      << "(); }\n";
                    s << "    void Set_" << m.name << "(const " << ct << "& value) { Get_M_" << m.name << "()->setAs" << acc
                      << "(value); }\n";
                }
            } else if (m.kind == MemberKind::SingleLink) {
                const QString ta = QStringLiteral("T") + m.target->name + QStringLiteral("PersistenceAdapter");
                s << "    std::shared_ptr<" << ta << "> Get_" << m.name << "() const;\n";
                s << "    void Set_" << m.name << "(const std::shared_ptr<" << ta << ">& value);\n";
                s << "    const om::ClassInfo* Get_" << m.name << "Class() const { return otherEndClass(" << m.index
                  << "); }\n";
            } else {
                s << "    const om::ClassInfo* Get_" << m.name << "Class() const { return otherEndClass(" << m.index
                  << "); }\n";
            }
        }
        s << "};\n\n";
    }
    // Single-link accessors need the adapter classes of their targets complete.
    for (const ClassInfo* c : order())
        for (const auto& mp : c->ownMembers) {
            const MemberInfo& m = *mp;
            if (!m.stored() || m.kind != MemberKind::SingleLink) continue;
            const QString a = QStringLiteral("T") + c->name + QStringLiteral("PersistenceAdapter");
            const QString ta = QStringLiteral("T") + m.target->name + QStringLiteral("PersistenceAdapter");
            s << "inline std::shared_ptr<" << ta << "> " << a << "::Get_" << m.name << "() const { return readLink<" << ta
              << ">(" << m.index << ", " << literalName(m.name) << "); }\n";
            s << "inline void " << a << "::Set_" << m.name << "(const std::shared_ptr<" << ta << ">& value) { writeLink("
              << m.index << ", " << literalName(m.name) << ", value.get()); }\n";
        }
    s << "\n// Registers every adapter class under the name of its model class.\n";
    s << "void Register" << stem << "PersistenceAdapters(om::AdapterRegistry& registry);\n\n";
    s << "}  // namespace " << ns << "\n";
    return out;
}

QString Generator::adaptersSource() const {
    QString out;
    QTextStream s(&out);
    s << "// Generated from the model description by om_codegen; do not edit.\n";
    s << "#include \"" << stem << "PersistenceAdapters.h\"\n\nnamespace " << ns << " {\n\n";
    for (const ClassInfo* c : order()) {
        const QString a = QStringLiteral("T") + c->name + QStringLiteral("PersistenceAdapter");
        s << "const QUuid& " << a << "::IID() {\n    static const QUuid iid(QStringLiteral(\""
          << c->interfaceId.toString(QUuid::WithBraces).toUpper() << "\"));\n    return iid;\n}\n\n";
    }
    s << "void Register" << stem << "PersistenceAdapters(om::AdapterRegistry& registry) {\n";
    for (const ClassInfo* c : order())
        s << "    registry.add<T" << c->name << "PersistenceAdapter>();\n";
    s << "}\n\n}  // namespace " << ns << "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: om_codegen <description> <output folder> <namespace> <unit> <stem> <behaviour prefix> [behaviour files...]\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "om_codegen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString description = QString::fromUtf8(in.readAll());
    auto ts = TypeSystem::build(description);
    if (!ts->errors().isEmpty()) {
        std::fprintf(stderr, "om_codegen: %s\n", qPrintable(ts->errors().join(u'\n')));
        return 1;
    }
    Generator g{*ts, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                QString::fromLocal8Bit(argv[6]), {}, description};
    for (int i = 7; i < argc; ++i) {
        // Behaviour files arrive as paths; the include names them from the prefix.
        g.behaviourFiles.insert(g.behaviourPrefix + QFileInfo(QString::fromLocal8Bit(argv[i])).fileName());
    }
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    outDir.mkpath(QStringLiteral("."));
    const bool ok = write(outDir.filePath(g.stem + QStringLiteral(".h")), g.header()) &&
                    write(outDir.filePath(g.stem + QStringLiteral(".cpp")), g.source()) &&
                    write(outDir.filePath(g.stem + QStringLiteral("PersistenceAdapters.h")), g.adaptersHeader()) &&
                    write(outDir.filePath(g.stem + QStringLiteral("PersistenceAdapters.cpp")), g.adaptersSource());
    if (!ok) {
        std::fprintf(stderr, "om_codegen: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
