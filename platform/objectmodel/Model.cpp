/*
 * Turns a tab-separated text description of a class model into linked ClassInfo and MemberInfo
 * objects, and converts the variant values that such members carry. TypeSystem::build runs parse
 * first, which creates the classes and notes superclasses and role targets by name only, and then
 * resolve, which replaces those names with pointers and lays out the slots. Problems in the
 * description are gathered in m_errors while the work goes on, so a built system can be
 * incomplete. Name lookups ignore case through NameHash and NameEqual, which have to agree with
 * each other.
 */
#include "platform/objectmodel/Model.h"

#include <atomic>
#include <algorithm>
#include <array>
#include <map>

namespace om {

// ---- Value ----

bool Value::toBool() const {
    // The cases are positions in the variant: 1 Boolean, 2 integer, 3 double, 4 text, 5 bytes, 6 a
    // pointer. Text is true only when it spells "true" in some case, so the text "1" gives false
    // here although parseInitial accepts it.
    switch (index()) {
    case 1: return std::get<1>(*this);
    case 2: return std::get<2>(*this) != 0;
    case 3: return std::get<3>(*this) != 0.0;
    case 4: return std::get<4>(*this).compare(u"true", Qt::CaseInsensitive) == 0;
    case 6: return std::get<6>(*this) != nullptr;
    default: return false;
    }
}

qint32 Value::toInt() const {
    // A double loses its fraction toward zero, so 2.9 gives 2. Text has to be a whole number in
    // full: "12" gives 12, but "12x" gives 0, as does a value of another kind.
    switch (index()) {
    case 1: return std::get<1>(*this) ? 1 : 0;
    case 2: return std::get<2>(*this);
    case 3: return qint32(std::get<3>(*this));
    case 4: return std::get<4>(*this).toInt();
    default: return 0;
    }
}

double Value::toDouble() const {
    switch (index()) {
    case 1: return std::get<1>(*this) ? 1 : 0;
    case 2: return std::get<2>(*this);
    case 3: return std::get<3>(*this);
    case 4: return std::get<4>(*this).toDouble();
    default: return 0;
    }
}

QString Value::toString() const {
    switch (index()) {
    case 1: return std::get<1>(*this) ? QStringLiteral("True") : QStringLiteral("False");
    case 2: return QString::number(std::get<2>(*this));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. Two doubles that
    // differ only beyond that precision therefore give the same text.
    case 3: return QString::number(std::get<3>(*this), 'g', 15);
    case 4: return std::get<4>(*this);
    case 5: return QString::fromUtf8(std::get<5>(*this));
    default: return QString();
    }
}

QByteArray Value::toBytes() const {
    // Only bytes and text convert; a number or Boolean gives an empty array, not its printed form.
    if (index() == 5) return std::get<5>(*this);
    if (index() == 4) return std::get<4>(*this).toUtf8();
    return QByteArray();
}

bool operator==(const Value& a, const Value& b) {
    // The casts select the variant's own comparison; without them this operator would call itself
    // forever. The held kind counts too, so integer 1 and double 1.0 are unequal.
    return static_cast<const Value::Base&>(a) == static_cast<const Value::Base&>(b);
}

// ---- meta-model ----

QString attributeTypeName(AttributeType type) {
    switch (type) {
    case AttributeType::String: return QStringLiteral("String");
    case AttributeType::ShortString: return QStringLiteral("ShortString");
    case AttributeType::Integer: return QStringLiteral("Integer");
    case AttributeType::Double: return QStringLiteral("Double");
    case AttributeType::Boolean: return QStringLiteral("Boolean");
    case AttributeType::Blob: return QStringLiteral("Blob");
    }
    return QString();
}

// For an attribute, derivation and a bit source both rule out storage. For a role the association
// kind alone decides, and the persistent flag is not consulted.
bool MemberInfo::stored() const {
    if (kind == MemberKind::Attribute) return persistent && derivation == DerivationKind::None && !bitSource;
    // A link-objects member copies the association kind of the role it stands for, so it would
    // pass the test below if it were not turned away first.
    if (isLinkObjects) return false;
    return associationKind == AssociationKind::Persistent || associationKind == AssociationKind::LinkObject;
}

QString MemberInfo::kindName() const {
    switch (kind) {
    case MemberKind::Attribute: return attributeTypeName(type);
    case MemberKind::SingleLink: return QStringLiteral("SingleLink");
    case MemberKind::MultiLink: return QStringLiteral("MultiLink");
    }
    return QString();
}

bool ClassInfo::isA(const ClassInfo* other) const {
    // The walk starts at the class itself, so a class is its own kind, and a null argument gives
    // false. It ends only because resolve has cut cycles out of the superclass links.
    for (const ClassInfo* c = this; c; c = c->superclass)
        if (c == other) return true;
    return false;
}

bool NameEqual::operator()(QStringView a, QStringView b) const noexcept {
    // Case-insensitive comparison folds character by character, so names of different lengths never match.
    if (a.size() != b.size()) return false;
    // Pairs that are identical or differ only in ASCII case are settled without a library call.
    // The first differing pair with a character outside ASCII hands the whole comparison to Qt.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (LowerAscii(x) != LowerAscii(y)) return false;
    }
    return true;
}

// Names that NameEqual takes as equal must hash alike, or map lookups would miss them. Hence each
// character is folded before it is mixed in: "Name" and "NAME" both hash as "name", and the Kelvin
// sign folds to the same k as the ASCII letter.
size_t NameHash::operator()(QStringView name) const noexcept {
    size_t h = 1469598103934665603ull;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const char16_t folded = u < 0x80 ? LowerAscii(u) : c.toCaseFolded().unicode();
        h = (h ^ folded) * 1099511628211ull;
    }
    return h;
}

const MemberInfo* ClassInfo::member(QStringView name) const {
    // The map begins as a copy of the superclass's map, so inherited members are found without
    // walking up. It is filled at the end of resolve; an unknown name gives null.
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Inherited members are left out; each class in the chain counts its own.
int ClassInfo::ownStoredCount() const {
    int n = 0;
    for (const auto& m : ownMembers)
        if (m->stored()) ++n;
    return n;
}

const ClassInfo* TypeSystem::classInfo(QStringView name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

namespace {

bool parseAttributeType(const QString& text, AttributeType& type) {
    static const std::map<QString, AttributeType> types{
        {QStringLiteral("String"), AttributeType::String}, {QStringLiteral("ShortString"), AttributeType::ShortString},
        {QStringLiteral("Integer"), AttributeType::Integer}, {QStringLiteral("Double"), AttributeType::Double},
        {QStringLiteral("Boolean"), AttributeType::Boolean}, {QStringLiteral("Blob"), AttributeType::Blob}};
    // The spelling must match exactly, case included. On failure the caller's type stays as it
    // was, so the member keeps its default type.
    auto it = types.find(text);
    if (it == types.end()) return false;
    type = it->second;
    return true;
}

Value parseInitial(AttributeType type, const QString& text) {
    // Unreadable numbers become 0, and a Boolean is true for "true" in any case or "1", otherwise
    // false. Both string types keep the text as it stands.
    switch (type) {
    case AttributeType::Integer: return Value(qint32(text.toInt()));
    case AttributeType::Double: return Value(text.toDouble());
    case AttributeType::Boolean: return Value(text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1");
    case AttributeType::Blob: return Value(text.toUtf8());
    default: return Value(text);
    }
}

// An upper bound of -1 means no limit. "1..5" gives 1 and 5, "0..*" gives 0 and -1, a single "1"
// serves as both bounds, and a single "*" gives 0 and -1 because its lower half does not read as a
// number.
void parseMultiplicity(MemberInfo& m) {
    const QString& t = m.multiplicity;
    const qsizetype dots = t.indexOf(u"..");
    QString lo = dots < 0 ? t : t.left(dots);
    QString hi = dots < 0 ? t : t.mid(dots + 2);
    m.lower = lo.toInt();
    m.upper = hi == u"*" ? -1 : hi.toInt();
}

QStringList splitSettings(const QString& text) {
    // Splitting an empty text would still give one empty entry, so both ways of writing "no
    // settings" are answered with an empty list.
    if (text == u"-" || text.isEmpty()) return {};
    return text.split(u',');
}

}  // namespace

// Reads one item per line, with cls as the class now open. A bad line is noted and reading goes
// on, so one run reports as many problems as it can.
void TypeSystem::parse(const QString& description) {
    ClassInfo* cls = nullptr;
    int lineNo = 0;
    const auto lines = description.split(u'\n');
    for (QString line : lines) {
        ++lineNo;
        // Splitting at the line feed leaves a carriage return on texts with Windows line ends; it
        // would otherwise stick to the last field.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList f = line.split(u'\t');
        const QString& tag = f[0];
        auto bad = [&](const QString& why) {
            m_errors << QStringLiteral("Model line %1: %2").arg(lineNo).arg(why);
        };
        if (tag == u"model" && f.size() >= 3) {
            m_modelName = f[1];
            m_rootName = f[2];
        } else if (tag == u"class" && f.size() >= 6) {
            auto c = std::make_unique<ClassInfo>();
            c->name = f[1];
            const QStringList flags = f[3].split(u',');
            c->abstract = flags.contains(u"abstract");
            c->persistent = !flags.contains(u"transient");
            c->external = flags.contains(u"external");
            c->table = f[4];
            c->interfaceId = QUuid(QStringLiteral("{%1}").arg(f[5]));
            // The index is taken before the class is appended. m_superNames and m_targetNames grow
            // in step with m_classes, so this one number addresses all three; no path may append
            // to just one of them.
            c->index = int(m_classes.size());
            // On a duplicate the map keeps the first class under that name. The second is still
            // appended, which keeps the parallel lists aligned.
            if (!m_byName.emplace(c->name, c.get()).second) bad(QStringLiteral("duplicate class %1").arg(c->name));
            m_superNames.push_back(f[2] == u"-" ? QString() : f[2]);
            m_targetNames.emplace_back();
            cls = c.get();
            m_classes.push_back(std::move(c));
        } else if (tag == u"end") {
            cls = nullptr;
        } else if (!cls) {
            // This test stands ahead of the item branches so that they can use cls without
            // checking it for null.
            bad(QStringLiteral("item outside a class"));
        } else if (tag == u"attr" && f.size() >= 6) {
            // A plain field is recorded by name and type only. It becomes no MemberInfo, so it
            // gets no index or slot and its type name is not checked.
            if (f[4] == u"field") {
                cls->fields.push_back({f[1], f[2]});
                continue;
            }
            auto m = std::make_unique<MemberInfo>();
            m->name = f[1];
            m->owner = cls;
            m->typeName = f[2];
            if (!parseAttributeType(f[2], m->type)) bad(QStringLiteral("unknown type %1").arg(f[2]));
            // Set before the settings are read, so an explicit length= can still override it.
            if (m->type == AttributeType::Blob) m->length = -1;
            m->persistent = f[3] == u"persistent";
            const QStringList der = splitSettings(f[4]);
            // When both words are given, code wins because it is tested second. Settable is
            // independent of either.
            if (der.contains(u"expression")) m->derivation = DerivationKind::Expression;
            if (der.contains(u"code")) m->derivation = DerivationKind::Code;
            m->settable = der.contains(u"settable");
            // Settings are split at commas, so a value such as an initial text cannot contain one.
            // Words not listed here are ignored without an error.
            for (const QString& s : splitSettings(f[5])) {
                if (s.startsWith(u"length=")) m->length = s.mid(7).toInt();
                else if (s == u"unbounded") m->length = -1;
                else if (s == u"null") m->nullAllowed = true;
                else if (s.startsWith(u"initial=")) {
                    m->hasInitial = true;
                    // The conversion depends on the type, which is why the type field is read
                    // before the settings.
                    m->initial = parseInitial(m->type, s.mid(8));
                } else if (s == u"outsidekey") m->outsideKey = true;
                else if (s == u"external") m->external = true;
                else if (s == u"lazy") m->lazy = true;
            }
            cls->ownMembers.push_back(std::move(m));
        } else if (tag == u"role" && f.size() >= 7) {
            auto m = std::make_unique<MemberInfo>();
            m->name = f[1];
            m->owner = cls;
            m->multiplicity = f[3];
            parseMultiplicity(*m);
            // Needs the bounds from parseMultiplicity: "0..1" makes a single link, while "0..*"
            // (upper -1) and "1..5" make multi links.
            m->kind = m->upper == 1 ? MemberKind::SingleLink : MemberKind::MultiLink;
            m->association = f[4];
            static const std::map<QString, AssociationKind> kinds{
                {QStringLiteral("persistent"), AssociationKind::Persistent},
                {QStringLiteral("transient"), AssociationKind::Transient},
                {QStringLiteral("derived"), AssociationKind::Derived},
                {QStringLiteral("linkobject"), AssociationKind::LinkObject}};
            auto k = kinds.find(f[5]);
            if (k == kinds.end()) bad(QStringLiteral("unknown association kind %1").arg(f[5]));
            else m->associationKind = k->second;
            // Roles have no persistence field of their own; the flag follows from the association
            // kind.
            m->persistent = m->associationKind == AssociationKind::Persistent ||
                            m->associationKind == AssociationKind::LinkObject;
            // For link= the typeName field is only borrowed: it carries the name of the
            // link-objects member until resolve creates that member and clears the field.
            for (const QString& s : splitSettings(f[6])) {
                if (s == u"hidden") m->navigable = false;
                else if (s == u"expression") m->derivation = DerivationKind::Expression;
                else if (s == u"code") m->derivation = DerivationKind::Code;
                else if (s == u"composite") m->composite = true;
                else if (s == u"cascade") m->cascadeDelete = true;
                else if (s.startsWith(u"link=")) m->columnName.clear(), m->typeName = s.mid(5);
                else if (s == u"linkend") m->isLinkEnd = true;
                else if (s.startsWith(u"column=")) m->columnName = s.mid(7);
                else if (s == u"othercolumn") m->keptInOtherEnd = true;
                else if (s == u"external") m->external = true;
            }
            // Every role adds exactly one name, even one with an unknown association kind, because
            // resolve matches names to roles purely by their order within the class.
            m_targetNames[size_t(cls->index)].push_back(f[2]);
            cls->ownMembers.push_back(std::move(m));
        } else if (tag == u"op" && f.size() >= 5) {
            cls->operations.push_back({f[1], f[2], f[3], f[4]});
        } else if (tag == u"expr" && f.size() >= 3) {
            // The member must come earlier in the same class, since only members read so far are
            // searched, and here the case of the name matters.
            MemberInfo* target = nullptr;
            for (auto& m : cls->ownMembers)
                if (m->name == f[1]) target = m.get();
            // An expression may itself contain tabs, which the split took apart; joining the
            // remaining fields puts them back.
            if (!target) bad(QStringLiteral("expression of unknown member %1").arg(f[1]));
            else target->expression = f.mid(2).join(u'\t');
        } else {
            // A known tag with too few fields also ends here, as the field counts are part of the
            // conditions above.
            bad(QStringLiteral("cannot read \"%1\"").arg(line.left(60)));
        }
    }
}

// Runs after parse, in steps that build on each other: superclass links, cycle removal, root, role
// pairs, link-objects members, member lists and finally slots. Later steps trust the earlier ones,
// for example the member lists need a tree without cycles.
void TypeSystem::resolve() {
    // Inheritance.
    for (auto& c : m_classes) {
        const QString& superName = m_superNames[size_t(c->index)];
        if (superName.isEmpty()) continue;
        auto found = m_byName.find(QStringView(superName));
        ClassInfo* s = found == m_byName.end() ? nullptr : found->second;
        if (!s) {
            m_errors << QStringLiteral("Class %1 has unknown superclass %2").arg(c->name, superName);
            continue;
        }
        c->superclass = s;
        s->subclasses.push_back(c.get());
    }
    // A class that is its own ancestor would make every walk up its superclasses endless: the link that
    // closes the cycle is refused.
    for (auto& c : m_classes) {
        // A chain without a cycle has fewer ancestors than there are classes, so the step limit
        // catches a walk stuck in a cycle that does not pass through c. With A under B and B under
        // A, A is cut first and B then ends normally at A.
        size_t steps = 0;
        for (const ClassInfo* a = c->superclass; a; a = a->superclass) {
            if (a != c.get() && ++steps <= m_classes.size()) continue;
            m_errors << QStringLiteral("Class %1 inherits from itself").arg(c->name);
            auto* s = const_cast<ClassInfo*>(c->superclass);
            // The subclass list mirrors the superclass pointer, so both sides of the link have to
            // go together.
            s->subclasses.erase(std::remove(s->subclasses.begin(), s->subclasses.end(), c.get()), s->subclasses.end());
            c->superclass = nullptr;
            break;
        }
    }
    m_root = classInfo(m_rootName);
    if (!m_root) {
        m_errors << QStringLiteral("Unknown root class %1").arg(m_rootName);
        // Without a root there is nothing to walk down from, so roles stay unpaired and member
        // lists, indexes and slots stay unfilled.
        return;
    }
    // Sorting makes the class order found below independent of the order of siblings in the
    // description.
    for (auto& c : m_classes)
        std::sort(c->subclasses.begin(), c->subclasses.end(), [](const ClassInfo* a, const ClassInfo* b) {
            return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
        });

    // Role targets and association pairs.
    QHash<QString, std::vector<MemberInfo*>> ends;       // association -> its two roles
    // Kept apart from the roles because link ends bear the same association name; in one map they
    // would turn a plain pair into a group of four.
    QHash<QString, std::vector<MemberInfo*>> linkEnds;   // association -> the ends of its link class
    for (auto& c : m_classes) {
        size_t roleNo = 0;
        for (auto& m : c->ownMembers) {
            if (!m->isRole()) continue;
            // The counter moves for roles only, matching how parse filled the list, and it moves
            // even when the target turns out to be unknown.
            const QString& targetName = m_targetNames[size_t(c->index)][roleNo++];
            m->target = classInfo(targetName);
            if (!m->target) m_errors << QStringLiteral("%1.%2 has unknown target %3").arg(c->name, m->name, targetName);
            if (m->associationKind == AssociationKind::LinkObject) linkEnds[m->association].push_back(m.get());
            else ends[m->association].push_back(m.get());
        }
    }
    std::vector<std::unique_ptr<MemberInfo>> pendingLinkObjects;
    for (auto it = ends.begin(); it != ends.end(); ++it) {
        auto& group = it.value();
        // Exactly two ends are paired without looking at their classes, which also covers an
        // association of a class with itself.
        if (group.size() == 2) {
            group[0]->otherEnd = group[1];
            group[1]->otherEnd = group[0];
            continue;
        }
        // Two associations may share a name; their ends pair up by the classes they join.
        for (MemberInfo* a : group) {
            // Pairing sets both ends at once, so the second is skipped when its turn comes. If one
            // name joins A with B and also C with D, the role in A that targets B pairs only with
            // a role in B that targets A. An unknown target matches no owner and is reported.
            if (a->otherEnd) continue;
            for (MemberInfo* b : group)
                if (b != a && !b->otherEnd && a->target == b->owner && b->target == a->owner) {
                    a->otherEnd = b;
                    b->otherEnd = a;
                    break;
                }
            if (!a->otherEnd)
                m_errors << QStringLiteral("Association %1 has no opposite end for %2.%3").arg(it.key(), a->owner->name, a->name);
        }
    }
    for (auto& c : m_classes) {
        // Link-objects members: inserted right after the role they stand for.
        std::vector<std::unique_ptr<MemberInfo>> members;
        // The list is rebuilt because inserting into it during the loop would invalidate the
        // iteration. Moving the owning pointer leaves the MemberInfo where it is, so role and the
        // pointers set earlier stay valid.
        for (auto& m : c->ownMembers) {
            MemberInfo* role = m.get();
            members.push_back(std::move(m));
            if (!role->isRole() || role->typeName.isEmpty() || role->isLinkObjects) continue;
            // A name with no link ends yields an empty list, which fails the size test; the role
            // itself has already been kept.
            auto le = linkEnds.value(role->association);
            if (le.size() != 2) {
                m_errors << QStringLiteral("Association %1 has no link class").arg(role->association);
                continue;
            }
            auto lo = std::make_unique<MemberInfo>();
            lo->name = role->typeName;
            lo->owner = c.get();
            lo->kind = role->kind;
            lo->multiplicity = role->multiplicity;
            lo->lower = role->lower;
            lo->upper = role->upper;
            lo->association = role->association;
            lo->associationKind = role->associationKind;
            lo->persistent = role->persistent;
            // The link class is taken to be the owner of the first end; the new member targets it
            // instead of the class at the far side of the association.
            lo->target = le[0]->owner;
            lo->isLinkObjects = true;
            lo->linkRole = role;
            role->linkClass = lo->target;
            role->linkObjects = lo.get();
            // The link object's end that leads back to this owner is named after the opposite role.
            for (MemberInfo* e : le)
                if (role->otherEnd && e->name == role->otherEnd->name) {
                    // With roles Person.Houses and House.Owners, the member placed beside Houses
                    // pairs with the link class's end named Owners, the one that leads back to
                    // Person.
                    lo->otherEnd = e;
                    e->otherEnd = lo.get();
                }
            if (!lo->otherEnd) m_errors << QStringLiteral("Link class of %1 has no end %2").arg(role->association,
                                                                                               role->otherEnd ? role->otherEnd->name : QString());
            role->typeName.clear();
            members.push_back(std::move(lo));
        }
        c->ownMembers = std::move(members);
    }
    for (auto it = linkEnds.begin(); it != linkEnds.end(); ++it)
        for (MemberInfo* e : it.value()) {
            // Set here as well, so a link-object role counts as a link end even without the
            // linkend setting. Its partner can only come from a link-objects member made above.
            e->isLinkEnd = true;
            if (!e->otherEnd) m_errors << QStringLiteral("Link end %1.%2 is not paired").arg(e->owner->name, e->name);
        }

    // Member lists: inherited members first; a role of a derived association that cannot be navigated is no member.
    std::vector<ClassInfo*> order;
    // Walks the tree level by level from the root, so each superclass reached comes before its
    // subclasses. The next loop depends on this when it copies the superclass's finished lists.
    std::vector<ClassInfo*> level{const_cast<ClassInfo*>(m_root)};
    while (!level.empty()) {
        std::vector<ClassInfo*> next;
        for (ClassInfo* c : level) {
            if (c->topoIndex >= 0) continue;  // a class given as its own ancestor
            c->topoIndex = int(order.size());
            order.push_back(c);
            for (const ClassInfo* s : c->subclasses) next.push_back(const_cast<ClassInfo*>(s));
        }
        level = std::move(next);
    }
    for (ClassInfo* c : order) {
        if (c->superclass) {
            // Inherited entries point to the same MemberInfo objects, so a member has one index in
            // all classes that have it. With three inherited members, the first own one gets index
            // 3.
            c->members = c->superclass->members;
            c->depth = c->superclass->depth + 1;
            c->m_byName = c->superclass->m_byName;
        }
        std::vector<std::unique_ptr<MemberInfo>> kept;
        for (auto& m : c->ownMembers) {
            if (m->isRole() && !m->navigable && m->associationKind == AssociationKind::Derived) {
                // Set aside and not destroyed, because its partner's otherEnd still points to it
                // and the last loop reads its index through that pointer.
                m_dropped.push_back(std::move(m));
                continue;
            }
            m->index = int(c->members.size());
            c->members.push_back(m.get());
            // An own member with an inherited name takes over the lookup, while both remain in the
            // member list.
            c->m_byName[m->name] = m.get();
            kept.push_back(std::move(m));
        }
        c->ownMembers = std::move(kept);
    }
    for (ClassInfo* c : order) {
        c->slotMap.clear();
        c->valueMap.clear();
        c->listMap.clear();
        c->unstoredHeld.clear();
        c->derivedMembers.clear();
        for (const MemberInfo* m : c->members) {
            const bool derived = m->derivation != DerivationKind::None;
            if (!derived && !m->persistent) c->unstoredHeld.push_back(m->index);
            if (derived) c->derivedMembers.push_back(m->index);
            // Held members count up from 0 and derived ones down from -1, so the sign tells them
            // apart. For an attribute, a derived member and a multi link, in that order, slotMap
            // is 0, -1, 1, valueMap is 0, -1, -1 and listMap is -1, -1, 0. Inherited members come
            // first, so their slots are the same in every subclass.
            c->slotMap.push_back(derived ? -1 - c->derivedSlots++ : c->heldSlots++);
            c->valueMap.push_back(derived || m->isMulti() ? -1 : c->heldValues++);
            c->listMap.push_back(m->isMulti() && !derived ? c->listSlots++ : -1);
        }
    }
    // Catches classes the walk did not reach, such as those whose superclass was unknown or whose
    // link was cut.
    if (order.size() != m_classes.size()) m_errors << QStringLiteral("Classes outside the root's tree");
    // Ends of derived, not navigable roles lose their partner.
    for (auto& c : m_classes)
        for (auto& m : c->ownMembers)
            if (m->otherEnd && m->otherEnd->index < 0) m->otherEnd = nullptr;
}

std::vector<const ClassInfo*> TypeSystem::registrationOrder() const {
    // Classes outside the root's tree have no position, so they leave null entries at the end:
    // with five classes and four reached, the last entry is null.
    std::vector<const ClassInfo*> out(m_classes.size());
    for (auto& c : m_classes)
        if (c->topoIndex >= 0) out[size_t(c->topoIndex)] = c.get();
    return out;
}

// Ties a derived Boolean to bits of an Integer member. It needs a resolved system, since it looks
// members up by name, and unlike build it throws when something does not fit. An inherited member
// is shared, so the change shows in every class that has it.
void TypeSystem::defineOptionBit(QStringView className, QStringView member, QStringView source, qint32 mask) {
    const ClassInfo* c = classInfo(className);
    if (!c) throw Error(QStringLiteral("Unknown class %1").arg(className));
    auto* m = const_cast<MemberInfo*>(c->member(member));
    const MemberInfo* s = c->member(source);
    if (!m || !s || m->type != AttributeType::Boolean || s->type != AttributeType::Integer ||
        m->derivation == DerivationKind::None)
        throw Error(QStringLiteral("Class %1 has no derived Boolean member %2 over an Integer %3").arg(className, member, source));
    m->bitSource = s;
    m->bitMask = mask;
}

namespace {

quint32 crc32Update(quint32 crc, const QByteArray& bytes) {
    // Built once, on first use. Each entry holds the effect of eight single-bit steps, which lets
    // the loop below take a whole byte at a time.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The running value goes in and out without inversion, so calls can be chained;
    // descriptionChecksum inverts at the start and the end.
    for (char ch : bytes) crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

QString TypeSystem::descriptionChecksum(const QString& description) {
    // Only what generated code depends on enters the checksum: names, types, multiplicities and targets.
    quint32 crc = 0xFFFFFFFFu;
    for (const QString& line : description.split(u'\n')) {
        // Trimming removes a carriage return, so both kinds of line end give the same checksum.
        // The order of lines does count.
        const QStringList f = line.trimmed().split(u'\t');
        QString part;
        if (f[0] == u"class" && f.size() >= 3) part = QStringLiteral("C:%1:%2").arg(f[1], f[2]);
        else if (f[0] == u"attr" && f.size() >= 3) part = QStringLiteral("A:%1:%2").arg(f[1], f[2]);
        else if (f[0] == u"role" && f.size() >= 4) part = QStringLiteral("R:%1:%2:%3").arg(f[1], f[3], f[2]);
        else continue;
        // An attribute line for Name of type String enters as "A:Name:String". The line feed marks
        // where one part ends and the next begins. A change to these formats changes the checksum
        // of every model.
        crc = crc32Update(crc, part.toUtf8() + '\n');
    }
    return QString::number(crc ^ 0xFFFFFFFFu);
}

// Returns a system even when the description has errors, so the caller has to look at them. The
// code argument may be null, which skips the checksum comparison; otherwise a mismatch is one more
// error in the list.
std::shared_ptr<TypeSystem> TypeSystem::build(const QString& description, const GeneratedCode* code) {
    static std::atomic<quint64> built{0};
    auto ts = std::shared_ptr<TypeSystem>(new TypeSystem());
    // The counter is atomic, so systems built on different threads still get distinct serials,
    // starting at 1.
    ts->m_serial = ++built;
    ts->m_code = code;
    ts->parse(description);
    ts->resolve();
    ts->m_checksum = descriptionChecksum(description);
    if (code && code->checksum != ts->m_checksum)
        ts->m_errors << QStringLiteral("Generated CRC differs from Model CRC (expected %1, found %2). Please regenerate code.")
                            .arg(ts->m_checksum, code->checksum);
    return ts;
}

}  // namespace om
