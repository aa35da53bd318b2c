#pragma once
// The meta-model: classes, attributes, association ends and derivations, built from a model description text.
//
// Description text, one item per line, fields separated by tabs, '#' starts a comment line:
//   model  <name> <root class>
//   class  <name> <superclass|-> <flags: abstract|concrete, persistent|transient[, external]> <table> <interface id>
//   attr   <name> <type> <persistent|transient|-> <-|expression|code[,settable]|field> <settings|->
//   role   <name> <target> <multiplicity> <association> <persistent|transient|derived|linkobject> <settings|->
//   op     <name> <parameters> <result> <kinds|->
//   expr   <member> <model expression text>
//   end
// Attribute settings: length=N, unbounded, null, initial=V, outsidekey, external, lazy, readmethod.
// Role settings: hidden (not navigable), expression, code, composite, cascade, link=<link-objects member>,
// linkend (an end of a link class), column=<column>, othercolumn (kept in the other end's column), external.
// A table is a name, "=super" (rows of the superclass's table), "=subclasses" (columns in the subclasses' tables)
// or "-" (not stored).

#include "platform/objectmodel/Value.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace om {

class ClassInfo;
class Object;
class System;
struct ObjectInit;

enum class MemberKind { Attribute, SingleLink, MultiLink };
// The value kinds that generated member accessors expect.
enum class MemberShape { String, Integer, Float, Boolean, Blob, SingleLink, MultiLink };

// The name of a member or class as generated code passes it: a view of the literal whose length the compiler counts.
// A view made of the literal where it is passed counts it at every call, which costs an accessor more than its read.
template <std::size_t N> consteval QStringView literalName(const char16_t (&text)[N]) {
    return QStringView(text, qsizetype(N - 1));
}
enum class AttributeType { String, ShortString, Integer, Double, Boolean, Blob };
enum class DerivationKind { None, Expression, Code };
enum class AssociationKind { Persistent, Transient, Derived, LinkObject };

QString attributeTypeName(AttributeType type);

// The lower case of an ASCII capital, any other character as it is: the model's names are ASCII, so their case folds
// here mostly without a call into the Unicode tables (the fold of an ASCII character is its lower case).
constexpr char16_t LowerAscii(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u; }

// Names of classes and members compare without regard to case; looking one up by a QStringView allocates nothing.
struct NameHash {
    using is_transparent = void;
    size_t operator()(QStringView name) const noexcept;
    size_t operator()(const QString& name) const noexcept { return (*this)(QStringView(name)); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept;
};
template <class T> using NameMap = std::unordered_map<QString, T, NameHash, NameEqual>;

// One member of a class: an attribute or an association end. Members of a class are numbered from 0, inherited
// members first; the number is stable for the life of the type system and addresses the member's slot in every
// object of the class and its subclasses.
struct MemberInfo {
    QString name;
    int index = -1;
    const ClassInfo* owner = nullptr;  // the class that declares the member
    MemberKind kind = MemberKind::Attribute;

    // Attributes.
    AttributeType type = AttributeType::String;
    QString typeName;
    int length = 255;  // -1: unbounded
    bool nullAllowed = false;
    bool hasInitial = false;
    Value initial;
    bool outsideKey = false;
    bool external = false;  // read from the outside source, never stored
    bool lazy = false;      // fetched on first use

    // Both kinds.
    bool persistent = false;  // stored (attribute) or of a stored association (role)
    DerivationKind derivation = DerivationKind::None;
    bool settable = false;  // a derived member that accepts assignments
    QString expression;     // model expression of an expression-derived member

    // Association ends.
    const ClassInfo* target = nullptr;
    QString multiplicity;
    int lower = 0;
    int upper = 1;  // -1: many
    QString association;
    AssociationKind associationKind = AssociationKind::Persistent;
    bool navigable = true;
    bool composite = false;
    bool cascadeDelete = false;
    QString columnName;  // empty: the member's name
    bool keptInOtherEnd = false;
    const MemberInfo* otherEnd = nullptr;     // the opposite end whose links are kept consistent with this one
    const ClassInfo* linkClass = nullptr;     // an association with link objects: their class
    const MemberInfo* linkObjects = nullptr;  // on a role with a link class: the member listing the link objects
    const MemberInfo* linkRole = nullptr;     // on a link-objects member: the role whose links it stands for
    bool isLinkObjects = false;
    bool isLinkEnd = false;  // an end of a link class
    // The text of the name generated code last asked for this member by, once it matched (Object::checkedMember):
    // generated code names a member by the same literal at every access, so the name is compared once a literal.
    // Both are read and written by any thread using the class, as single words (std::atomic_ref, relaxed): each
    // holds what a check found right, so any pair of them read is a pair checked.
    mutable const char16_t* checkedNameText = nullptr;
    mutable MemberShape checkedShape = MemberShape::String;  // the shape it was asked as then (checkedNameText set)
    bool checkedName(const char16_t* text, MemberShape shape) const {
        return std::atomic_ref<const char16_t*>(checkedNameText).load(std::memory_order_relaxed) == text &&
               std::atomic_ref<MemberShape>(checkedShape).load(std::memory_order_relaxed) == shape;
    }

    // A Boolean view of bits of an Integer member of the same object (see TypeSystem::defineOptionBit).
    const MemberInfo* bitSource = nullptr;
    qint32 bitMask = 0;

    bool isRole() const { return kind != MemberKind::Attribute; }
    bool isDerived() const { return derivation != DerivationKind::None || bitSource != nullptr; }
    bool isMulti() const { return kind == MemberKind::MultiLink; }
    // A member the persistence stores: a persistent, non-derived attribute (outside-read ones included), or an
    // end of a persistent association (hidden ends included); link-objects lists are not stored.
    bool stored() const;
    QString kindName() const;
};

// A plain field: a member of the generated class that the runtime does not manage.
struct FieldInfo {
    QString name;
    QString typeName;
};

struct OperationInfo {
    QString name;
    QString parameters;
    QString result;
    QString kinds;
};

class ClassInfo {
public:
    QString name;
    const ClassInfo* superclass = nullptr;
    std::vector<const ClassInfo*> subclasses;  // in case-insensitive order of their names
    bool abstract = false;
    bool persistent = true;
    bool external = false;  // partially external: some members read from an outside source
    QString table;
    QUuid interfaceId;
    // The text of a class name generated code last found this class to be of, itself or an ancestor
    // (Object::checkedLink): the literal's address stands for the names compared up the chain of superclasses.
    mutable const char16_t* checkedAncestorText = nullptr;
    int index = -1;       // position in model order
    int topoIndex = -1;   // position in registration order: root, then level by level, names alphabetical
    int depth = 0;
    std::vector<std::unique_ptr<MemberInfo>> ownMembers;
    std::vector<const MemberInfo*> members;  // all members, inherited first
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    bool isA(const ClassInfo* other) const;
    const MemberInfo* member(QStringView name) const;  // by name, ignoring case; nullptr when absent
    int memberCount() const { return int(members.size()); }
    const MemberInfo* memberAt(int index) const { return members[size_t(index)]; }
    int ownStoredCount() const;

    // Where objects keep each member: held members in one block made with the object (the values of attributes and
    // single links, then a byte of state for every held member), derived members in slots made in small chunks, a
    // chunk on the first derivation of one of its members. slotMap[i] >= 0 is the state byte of a held member,
    // -1 - slotMap[i] a derived slot; valueMap[i] is the held value of member i, -1 for a multi link (its list is
    // apart) and a derived member. derivedMembers[j] is the member of derived slot j.
    std::vector<int> slotMap;
    std::vector<int> valueMap;
    std::vector<int> derivedMembers;
    int heldSlots = 0;
    int heldValues = 0;
    int derivedSlots = 0;
    // listMap[i]: the position of held multi link i among the object's lists (made on first use); -1 for other members
    // (a derived multi link keeps its list in its slot).
    std::vector<int> listMap;
    int listSlots = 0;
    // The held members no persistence keeps (an object read from one has them as they are).
    std::vector<int> unstoredHeld;

private:
    friend class TypeSystem;
    NameMap<const MemberInfo*> m_byName;
};

// What generated code registers for a model: the checksum of the description it was generated from, and for each
// class the factory of its generated C++ class.
struct GeneratedCode {
    QString modelName;
    QString checksum;
    QString unitName;  // the name that consistency failures of the generated code carry
    // Creates the generated object of a class; nullptr for a class without a generated class.
    Object* (*create)(const ObjectInit& init) = nullptr;
};

// The type system of one model, built from its description text. Building records errors instead of failing;
// System refuses to activate a type system with errors.
class TypeSystem {
public:
    // Parses and resolves `description`. When `code` is given its checksum must match the description's.
    static std::shared_ptr<TypeSystem> build(const QString& description, const GeneratedCode* code = nullptr);

    const QString& modelName() const { return m_modelName; }
    const ClassInfo* root() const { return m_root; }
    const ClassInfo* classInfo(QStringView name) const;  // by name, ignoring case
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return m_classes; }  // model order
    std::vector<const ClassInfo*> registrationOrder() const;
    const QStringList& errors() const { return m_errors; }
    const GeneratedCode* generatedCode() const { return m_code; }
    QString checksum() const { return m_checksum; }
    // Different for every type system the process builds: what is kept about one is not taken for another made
    // where it stood.
    quint64 serial() const { return m_serial; }

    // Makes the derived Boolean `member` of `className` a view of `mask` of the Integer `source` of the same object:
    // reading tests the bits, assigning sets or clears them and leaves the other bits alone.
    void defineOptionBit(QStringView className, QStringView member, QStringView source, qint32 mask);

    // The checksum of a model description: CRC-32 of the classes in model order, each with its name, its
    // attributes' names and types and its roles' names, multiplicities and targets; a decimal string.
    static QString descriptionChecksum(const QString& description);

private:
    void parse(const QString& description);
    void resolve();
    QString m_modelName;
    QString m_rootName;
    const ClassInfo* m_root = nullptr;
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    NameMap<ClassInfo*> m_byName;
    QStringList m_errors;
    const GeneratedCode* m_code = nullptr;
    QString m_checksum;
    quint64 m_serial = 0;
    std::vector<QString> m_superNames;
    std::vector<std::vector<QString>> m_targetNames;
    std::vector<std::unique_ptr<MemberInfo>> m_dropped;  // roles that are no members; kept for their partners
};

}  // namespace om
