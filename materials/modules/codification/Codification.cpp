#include "materials/modules/codification/Codification.h"

#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace materials {

namespace {

constexpr std::array<TCodificationIncompleteRec, 5> kIncompleteRecs{{
    {false, -1, u""},
    {true, 2, u"Шаблон не предназначен для кодификации данного объекта"},
    {false, 1, u"Шаблон не соответствует данному объекту"},
    {true, 2, u"Отсутствует код обязательного элемента кодификации"},
    {true, 2, u"Отсутствует шаблон"},
}};

struct TTopicFix {
    int Topic;
    const char16_t* Name;
    int NeedAttribute;
};
constexpr std::array<TTopicFix, 3> kTopics{{{ctMaterial, u"Материал", 1}, {ctProfile, u"Профиль", 1},
                                            {ctTypoSize, u"Типоразмер", 0}}};

// The name the database update gives the typo-size attribute and its value.
constexpr char16_t kTypoSizeAttributeName[] = u"Типоразмер";

std::set<int> topicsOf(TCodificationTemplate* codeTemplate) {
    return codeTemplate ? codeTemplate->TopicSet() : std::set<int>{};
}

bool intersects(const std::set<int>& a, const std::set<int>& b) {
    return std::any_of(a.begin(), a.end(), [&b](int x) { return b.count(x) > 0; });
}

TSortament* sortamentOfInstance(TSortamentEx* instance) {
    TSortamentMaterial* link = instance ? instance->sortamentMaterial() : nullptr;
    return link ? link->sortament() : nullptr;
}

// The template's typo-size item; none when it has none.
TCodificationTemplateItem* typoSizeItemOf(TCodificationTemplate* codeTemplate) {
    if (!codeTemplate) return nullptr;
    for (TCodificationTemplateItem* item : codeTemplate->items())
        if (item->topic() == ctTypoSize) return item;
    return nullptr;
}

// The typo-size code of a coded sortament instance; none when the object codes no instance or its typo-size has none.
TCodificationCode* instanceTypoSizeCode(TCodificationObject* object) {
    auto* instance = ModelCast<TSortamentEx>(object->nativeObject());
    TTypoSizeValue* size = instance ? instance->typoSizeValue() : nullptr;
    return size ? size->codificationCode() : nullptr;
}

// Links the typo-size code of the object's instance for its template's typo-size item.
void linkInstanceCode(TCodificationObject* object, TCodificationCode* code) {
    if (!code) return;
    TCodificationTemplateItem* item = typoSizeItemOf(CodificationTemplateOf(object));
    if (!item) return;
    AttachCodificationCode(object, item, code);
}

// The index of a member in the class of the objects last read, looked up again for another class or type system
// (a class of a type system gone may leave its address to another's).
class KeptMemberIndex {
public:
    explicit KeptMemberIndex(QStringView name) : m_name(name) {}
    int in(const om::Object& object) {
        const quint64 types = object.objectSystem().typeSystem().serial();
        if (&object.classInfo() != m_class || types != m_types) {
            m_index = object.memberInfo(m_name).index;
            m_class = &object.classInfo();
            m_types = types;
        }
        return m_index;
    }

private:
    QStringView m_name;
    const om::ClassInfo* m_class = nullptr;
    quint64 m_types = 0;
    int m_index = -1;
};

// The links a list of codes reads for each of thousands of objects, by their members' indexes, looked up once for a
// run of objects of one class. The generated accessors check the member's and the target's names on every read;
// the links read here were checked for their target's class when made.
struct CodeLinks {
    KeptMemberIndex group{u"codificationGroup"};
    KeptMemberIndex groupTemplate{u"template"};
    KeptMemberIndex groupParent{u"partOf"};
    KeptMemberIndex native{u"nativeObject"};
    KeptMemberIndex objectCodes{u"CodificationObjectCode"};
    KeptMemberIndex templateItem{u"templateItem"};
    KeptMemberIndex code{u"codificationCode"};
    KeptMemberIndex itemsOrdered{u"itemsOrdered"};

    static om::Object* link(om::Object* object, KeptMemberIndex& member) {
        return object ? object->get(member.in(*object)).toObject() : nullptr;
    }
    static const std::vector<om::Object*>& list(om::Object* object, KeptMemberIndex& member) {
        return object->list(member.in(*object)).items();
    }
};

CodeLinks& codeLinks() {
    thread_local CodeLinks links;
    return links;
}

QString typoSizeAttributeName() {
    return Tr(QString::fromUtf16(kTypoSizeAttributeName), QStringLiteral("UpdateDataBase"));
}

TCodificationAttributeItem* addTypoSizeValue(TCodificationAttribute* attribute) {
    TCodificationAttributeItem* item = attribute->items().AddNew();
    item->setStatus(1);
    item->setItemValue(typoSizeAttributeName());
    return item;
}

// The first value of a typo-size attribute, which every typo-size code is made with; an attribute without values
// gets the named one.
TCodificationAttributeItem* typoSizeFirstValue(TCodificationAttribute* attribute) {
    TCodificationAttributeItemList items = attribute->items();
    return items.Count() > 0 ? items[0] : addTypoSizeValue(attribute);
}

}  // namespace

const TCodificationIncompleteRec& CodificationIncompleteRec(int state) {
    return kIncompleteRecs[size_t(state >= 0 && state < int(kIncompleteRecs.size()) ? state : 0)];
}

QString CodificationStateText(int state) {
    const QString text = QString::fromUtf16(CodificationIncompleteRec(state).Text);
    return text.isEmpty() ? text : Tr(text, QString::fromLatin1(kCodificationGlossarySection));
}

QColor CodificationStateColor(int state, const QColor& windowText) {
    return CodificationIncompleteRec(state).Red ? QColor(Qt::red) : windowText;
}

QString CodificationGlossaryText(const char16_t* text) {
    return Tr(QString::fromUtf16(text), QString::fromLatin1(kCodificationGlossarySection));
}

QString CodificationText(const char16_t* text) {
    return Tr(QString::fromUtf16(text), QString::fromLatin1(kCodificationSection));
}

std::vector<om::Object*> AllObjectsOf(om::System& system, QStringView className) {
    const om::ClassInfo* cls = system.typeSystem().classInfo(className);
    if (!cls) return {};
    if (om::PersistenceController* persistence = system.persistence()) persistence->loadExtent(*cls);
    return system.allInstances(*cls);
}

TCodificationTemplate* CodificationTemplateOf(TCodificationObject* object) {
    CodeLinks& links = codeLinks();
    for (om::Object* group = CodeLinks::link(object, links.group); group; group = CodeLinks::link(group, links.groupParent))
        if (om::Object* codeTemplate = CodeLinks::link(group, links.groupTemplate))
            return static_cast<TCodificationTemplate*>(codeTemplate);
    return nullptr;
}

std::vector<TCodificationTemplateItem*> OrderedTemplateItems(TCodificationTemplate* codeTemplate) {
    std::vector<TCodificationTemplateItem*> items;
    if (!codeTemplate) return items;
    const auto& all = codeTemplate->items().list().items();
    items.reserve(all.size());
    for (om::Object* item : all) items.push_back(static_cast<TCodificationTemplateItem*>(item));
    // Items are mostly kept in the order of their numbers already: the sort (and its buffer) only when they are not.
    const auto byNum = [](TCodificationTemplateItem* a, TCodificationTemplateItem* b) { return a->num() < b->num(); };
    if (!std::is_sorted(items.begin(), items.end(), byNum)) std::stable_sort(items.begin(), items.end(), byNum);
    return items;
}

TCodificationObjectCode* CodificationLinkOf(TCodificationObject* object, TCodificationTemplateItem* item) {
    if (!object || !item) return nullptr;
    for (TCodificationObjectCode* link : object->CodificationObjectCode())
        if (link->templateItem() == item) return link;
    return nullptr;
}

QString ComposeCodificationCode(TCodificationObject* object, const QString& delimiter) {
    TCodificationTemplate* codeTemplate = CodificationTemplateOf(object);
    if (!codeTemplate) return {};
    CodeLinks& read = codeLinks();
    auto* native = static_cast<TNameAbleObject*>(CodeLinks::link(object, read.native));
    if (!native) return {};
    // A list of codes reads thousands of objects one after another, each with its links and their codes somewhere
    // else in memory: the links are asked for together, then their codes together, so that the waits on memory
    // overlap instead of following one another.
    const std::vector<om::Object*>& linkObjects = CodeLinks::list(object, read.objectCodes);
    for (om::Object* link : linkObjects) link->prefetchRecord();
    QVarLengthArray<std::pair<om::Object*, TCodificationCode*>, 8> links;
    for (om::Object* link : linkObjects)
        links.emplace_back(CodeLinks::link(link, read.templateItem),
                           static_cast<TCodificationCode*>(CodeLinks::link(link, read.code)));
    for (const auto& link : links)
        if (link.second) link.second->prefetchRecord();
    // The pieces are joined in one buffer and made a string once.
    QVarLengthArray<QChar, 64> text;
    bool first = true;
    const auto append = [&](const QString& segment) {
        if (!first) text.append(delimiter.constData(), delimiter.size());
        text.append(segment.constData(), segment.size());
        first = false;
    };
    for (om::Object* itemObject : CodeLinks::list(codeTemplate, read.itemsOrdered)) {
        auto* item = static_cast<TCodificationTemplateItem*>(itemObject);
        const int topic = item->topic();
        // The item's piece belongs to the object: a material piece to any, the others to sortament instances.
        if (topic != ctMaterial && !item->conformsTo(native)) continue;
        const auto link = std::find_if(links.begin(), links.end(), [item](const auto& l) { return l.first == item; });
        if (link != links.end()) {
            append(link->second ? link->second->code() : QString());
        } else if (TCodificationTable* table = item->codificationTable()) {
            append(table->nilCode());
        } else if (topic == ctTypoSize) {
            if (TSortament* sortament = sortamentOfInstance(ModelCast<TSortamentEx>(native))) append(sortament->nilCode());
        }
    }
    return QString(text.constData(), text.size());
}

bool CodificationObjectHasNilMandatoryCode(TCodificationObject* object) {
    TCodificationTemplate* codeTemplate = CodificationTemplateOf(object);
    TNameAbleObject* native = object ? object->nativeObject() : nullptr;
    if (!codeTemplate || !native) return false;
    const std::set<int> mandatory = native->MandatoryCodificationTopicSet();
    for (TCodificationTemplateItem* item : codeTemplate->items())
        if (mandatory.count(item->topic()) && !CodificationLinkOf(object, item)) return true;
    return false;
}

int GetCodificationState(TCodificationObject* object) {
    TCodificationTemplate* codeTemplate = CodificationTemplateOf(object);
    if (!codeTemplate) return csNoTemplate;
    TNameAbleObject* native = object->nativeObject();
    if (!native || !intersects(native->MandatoryCodificationTopicSet(), topicsOf(codeTemplate))) return csTemplateNotForObject;
    if (CodificationObjectHasNilMandatoryCode(object)) return csMandatoryCodeMissing;
    return csComplete;
}

int GetTemplateConformity(TNameAbleObject* object, TCodificationTemplate* codeTemplate) {
    const std::set<int> topics = topicsOf(codeTemplate);
    if (!object || !intersects(object->MandatoryCodificationTopicSet(), topics)) return csTemplateNotForObject;
    if (object->CodificationTopicSet() != topics) return csTemplateNotConforming;
    return csComplete;
}

TCodificationObjectCode* AttachCodificationCode(TCodificationObject* object, TCodificationTemplateItem* item,
                                                TCodificationCode* code) {
    if (!object || !item || !code) return nullptr;
    TCodificationObjectCode* link = CodificationLinkOf(object, item);
    if (link && link->codificationCode() == code) return link;
    if (link) object->codificationCode().Remove(link->codificationCode());
    object->codificationCode().Add(code);
    // The link just made is the one of this code that no item claims yet.
    for (TCodificationObjectCode* made : object->CodificationObjectCode())
        if (made->codificationCode() == code && !made->templateItem()) {
            made->setTemplateItem(item);
            return made;
        }
    return CodificationLinkOf(object, item);
}

void LinkTypoSizeCodes(om::System& system, int kind, om::Object* element) {
    switch (kind) {
    case ltkWholeCatalog:
        for (om::Object* o : AllObjectsOf(system, u"CodificationObject")) {
            auto* object = static_cast<TCodificationObject*>(o);
            TCodificationTemplateItem* item = typoSizeItemOf(CodificationTemplateOf(object));
            if (item && !CodificationLinkOf(object, item)) linkInstanceCode(object, instanceTypoSizeCode(object));
        }
        break;
    case ltkTypoSizeValue: {
        auto* size = ModelCast<TTypoSizeValue>(element);
        TCodificationCode* code = size ? size->codificationCode() : nullptr;
        if (!code) break;
        for (TSortamentEx* instance : size->sortamentEx())
            if (TCodificationObject* object = instance->codificationObject()) linkInstanceCode(object, code);
        break;
    }
    case ltkTemplateItem: {
        auto* item = ModelCast<TCodificationTemplateItem>(element);
        TCodificationTemplate* codeTemplate = item ? item->template_() : nullptr;
        if (!codeTemplate) break;
        for (om::Object* o : AllObjectsOf(system, u"CodificationObject")) {
            auto* object = static_cast<TCodificationObject*>(o);
            if (CodificationTemplateOf(object) == codeTemplate) linkInstanceCode(object, instanceTypoSizeCode(object));
        }
        break;
    }
    default: break;
    }
}

TCodificationTopic* FindCodificationTopic(om::System& system, int topic) {
    for (om::Object* o : AllObjectsOf(system, u"CodificationTopic"))
        if (static_cast<TCodificationTopic*>(o)->topic() == topic) return static_cast<TCodificationTopic*>(o);
    return nullptr;
}

void EnsureCodificationTopics(om::System& system) {
    for (const TTopicFix& fix : kTopics) {
        TCodificationTopic* topic = FindCodificationTopic(system, fix.Topic);
        if (!topic) {
            topic = system.create<TCodificationTopic>();
            topic->setTopic(fix.Topic);
        }
        // Unchanged values are not written again: an activation changes nothing in a catalog set up before.
        const QString name = QString::fromUtf16(fix.Name);
        if (topic->name() != name) topic->setName(name);
        if (topic->needAttribute() != fix.NeedAttribute) topic->setNeedAttribute(fix.NeedAttribute);
    }
}

TCodificationGroup* FindCodificationGroupByCode(om::System& system, const QString& code) {
    std::vector<TCodificationGroup*> level;
    for (om::Object* o : AllObjectsOf(system, u"CodificationGroup")) {
        auto* group = static_cast<TCodificationGroup*>(o);
        if (!group->partOf()) level.push_back(group);
    }
    // The level's width is that of its first group by code.
    const auto byCode = [](TCodificationGroup* a, TCodificationGroup* b) { return a->code() < b->code(); };
    QString rest = code;
    TCodificationGroup* found = nullptr;
    while (!level.empty()) {
        std::stable_sort(level.begin(), level.end(), byCode);
        const QString segment = rest.left(level.front()->code().size());
        if (segment.isEmpty()) break;
        const auto match = std::find_if(level.begin(), level.end(),
                                        [&segment](TCodificationGroup* g) { return g->code() == segment; });
        if (match == level.end()) break;
        found = *match;
        rest = rest.mid(segment.size());
        level.clear();
        for (TCodificationGroup* member : found->members()) level.push_back(member);
    }
    return found;
}

TSubObjectInTable* SubObjectEntry(TCodificationTable* table, TPropHavingObject* subObject, bool create) {
    if (!table || !subObject) return nullptr;
    // The table's objects are found through the list's index; its entries stand in the same order, so the entry
    // of an object is at the object's place (looked for among all entries only where the two lists differ).
    TPropHavingObjectList objects = table->subObject();
    int place = objects.IndexOf(subObject);
    if (place < 0) {
        if (!create) return nullptr;
        objects.Add(subObject);
        place = objects.IndexOf(subObject);
    }
    TSubObjectInTableList entries = table->SubObjectInTable();
    if (place >= 0 && place < entries.Count() && entries[place]->subObject() == subObject) return entries[place];
    for (TSubObjectInTable* entry : entries)
        if (entry->subObject() == subObject) return entry;
    return nullptr;
}

TCodificationCode* AddCodificationCode(TSubObjectInTable* entry, TCodificationAttributeItem* value, const QString& code) {
    if (!entry || !value) return nullptr;
    entry->attributeItem().Add(value);
    TCodificationCode* made = nullptr;
    for (TCodificationCode* candidate : entry->CodificationCode())
        if (candidate->attributeItem() == value) made = candidate;
    if (made) made->setCode(code);
    return made;
}

// ---- typo-size codes ----

TCodificationAttribute* EnsureTypoSizeAttribute(om::System& system) {
    TCodificationTopic* topic = FindCodificationTopic(system, ctTypoSize);
    if (!topic) {
        EnsureCodificationTopics(system);
        topic = FindCodificationTopic(system, ctTypoSize);
    }
    TCodificationAttributeList attributes = topic->attributes();
    TCodificationAttribute* attribute = attributes.Count() > 0 ? attributes[0] : nullptr;
    if (!attribute) {
        // Its creation gives it the empty value first; the named value follows, as the database update makes them.
        attribute = system.create<TCodificationAttribute>();
        attribute->setStatus(1);
        attribute->setName(typoSizeAttributeName());
        attribute->setCodificationTopic(topic);
        addTypoSizeValue(attribute);
    }
    typoSizeFirstValue(attribute);
    return attribute;
}

TCodificationTable* EnsureTypoSizeCodeTable(TSortament* sortament) {
    if (!sortament) return nullptr;
    if (TCodificationTable* table = sortament->baseCodificationTable()) return table;
    om::System& system = sortament->objectSystem();
    auto* table = system.create<TCodificationTable>();
    table->setTableOwner(sortament);
    table->setStatus(1);
    table->setAttribute(EnsureTypoSizeAttribute(system));
    table->setCodeSize(TSortament::defaultCodeSize());
    return table;
}

QString TypoSizeCodeOf(TTypoSizeValue* size) {
    TCodificationCode* code = size ? size->codificationCode() : nullptr;
    return code ? code->code() : QString();
}

QString CheckTypoSizeCode(TTypoSizeValue* size, const QString& code) {
    if (!size || code.isEmpty()) return {};
    TSortament* sortament = size->sortament();
    // A sortament still without its table gets one of the default width with its first code.
    TCodificationTable* table = sortament ? sortament->baseCodificationTable() : nullptr;
    const int width = table ? table->codeSize() : TSortament::defaultCodeSize();
    if (!sortament || code.size() != width) return CodificationText(u"Недопустимая размерность кода!");
    for (TTypoSizeValue* other : sortament->typoSizeValue())
        if (other != size && TypoSizeCodeOf(other) == code) return CodificationText(u"Дубликаты кода недопустимы!");
    return {};
}

TCodificationCode* SetTypoSizeCode(TTypoSizeValue* size, const QString& code) {
    TCodificationCode* existing = size->codificationCode();
    if (!existing) {
        TCodificationTable* table = EnsureTypoSizeCodeTable(size->sortament());
        if (!table->attribute()) table->setAttribute(EnsureTypoSizeAttribute(size->objectSystem()));
        existing = AddCodificationCode(SubObjectEntry(table, size, true), typoSizeFirstValue(table->attribute()), code);
        LinkTypoSizeCodes(size->objectSystem(), ltkTypoSizeValue, size);
        return existing;
    }
    existing->setCode(code);
    return existing;
}

}  // namespace materials
