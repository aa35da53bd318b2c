// Behaviour of the codification classes, the designation pattern's outline and recalculation, the visibility of
// property definitions and the editor commands of every object.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"

#include <QUuid>

namespace materials {

namespace {

bool codificationMemberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// An identifier kept in memory: the one assigned, else a fresh one made at the first read.
bool deriveKeptIdentifier(om::Derivation& d) {
    // False means the member is not objectID, and the callers then go on to their base class.
    if (!codificationMemberIs(d.member, u"objectID")) return false;
    // An identifier already present is kept, so repeated reads agree as long as the value is
    // retained. A new one is "V" followed by 32 upper-case hexadecimal digits, 33 characters in
    // all.
    if (d.value.toString().isEmpty())
        d.value = om::Value(QStringLiteral("V") + QUuid::createUuid().toString(QUuid::Id128).toUpper());
    return true;
}

}  // namespace

bool TCodificationNamedObject::DeriveMember(om::Derivation& d) {
    return deriveKeptIdentifier(d) || TCodificationRootObject::DeriveMember(d);
}

bool TCodificationAttributeItem::DeriveMember(om::Derivation& d) {
    return deriveKeptIdentifier(d) || TCodificationRootObject::DeriveMember(d);
}

// Topics outside 0 to 255 are left out and repeated ones merge: items with topics 2, 0, 2 and -1
// give {0, 2}. The inComplete member of a codification object compares this set with the mandatory
// topics.
std::set<int> TCodificationTemplate::TopicSet() {
    std::set<int> topics;
    for (TCodificationTemplateItem* item : items())
        if (const int topic = item->topic(); topic >= 0 && topic <= 255) topics.insert(topic);
    return topics;
}

// Topic 0 accepts whatever object is given, before its type is looked at. Topics 1 and 2 need a
// TSortamentEx, and topic 1 also needs the whole chain from its link through the sortament to a
// shape. Any other topic is refused.
bool TCodificationTemplateItem::conformsTo(TNameAbleObject* nativeObject) {
    const int itemTopic = topic();
    if (itemTopic == 0) return true;
    auto* instance = ModelCast<TSortamentEx>(nativeObject);
    if (!instance) return false;
    if (itemTopic == 2) return true;
    if (itemTopic != 1) return false;
    TSortamentMaterial* link = instance->sortamentMaterial();
    return link && link->sortament() && link->sortament()->shape();
}

// Returns the part of the object that the item's topic refers to, or null when a link on the way
// is missing. For topic 0 conformsTo promises nothing about the result: it can be true while this
// gives null, so callers must check.
TPropHavingObject* TCodificationTemplateItem::extractSubObject(TNameAbleObject* nativeObject) {
    auto* instance = ModelCast<TSortamentEx>(nativeObject);
    TSortamentMaterial* link = instance ? instance->sortamentMaterial() : nullptr;
    switch (topic()) {
    case 0:
        if (auto* material = ModelCast<TMaterial>(nativeObject)) return material;
        return link ? link->material() : nullptr;
    case 1: return link && link->sortament() ? link->sortament()->shape() : nullptr;
    case 2: return instance ? instance->typoSizeValue() : nullptr;
    default: return nullptr;
    }
}

// Refuses the group itself and its ancestors, since either would close a loop in the partOf chain,
// and this very walk would then not end. With C inside B inside A, C cannot take A, but A can take
// C.
bool TCodificationGroup::CanPaste(TCodificationGroup* newMember) {
    if (newMember == this) return false;
    for (TCodificationGroup* parent = partOf(); parent; parent = parent->partOf())
        if (parent == newMember) return false;
    return true;
}

// Both code members come from the same composition and differ only in the delimiter: parts "12"
// and "7" would read "127" as code and "12.7" as delimitedCode.
bool TCodificationObject::DeriveMember(om::Derivation& d) {
    CodificationServices& services = ModelServicesOf(*this).Codification();
    const bool plain = codificationMemberIs(d.member, u"code");
    if (plain || codificationMemberIs(d.member, u"delimitedCode")) {
        const QString delimiter = plain ? QString() : QStringLiteral(".");
        d.value = om::Value(services.ComposeCodificationCode(*this, delimiter));
        return true;
    }
    // Asked once for the two members below: hasNilMandatoryCode gives it directly, and inComplete
    // starts from it.
    const bool nilCode = services.HasNilMandatoryCode(*this);
    if (codificationMemberIs(d.member, u"hasNilMandatoryCode")) {
        d.value = om::Value(nilCode);
        return true;
    }
    if (codificationMemberIs(d.member, u"inComplete")) {
        // Incomplete also when the template covers none of the coded object's mandatory topics.
        bool incomplete = nilCode;
        // With no mandatory code missing, the object still counts as incomplete until one
        // mandatory topic is found in the template. One is enough: a template with {0, 2} against
        // mandatory {1, 2} is complete. A missing template or coded object leaves it incomplete.
        try {
            TCodificationTemplate* codeTemplate = template_();
            TNameAbleObject* native = nativeObject();
            if (!incomplete) {
                incomplete = true;
                if (codeTemplate && native) {
                    const std::set<int> topics = codeTemplate->TopicSet();
                    for (int mandatory : native->MandatoryCodificationTopicSet())
                        if (topics.count(mandatory)) incomplete = false;
                }
            }
        } catch (const om::Error&) {
            // A model error while reading the topics counts as incomplete, so the member still
            // gets a value.
            incomplete = true;
        }
        d.value = om::Value(incomplete);
        return true;
    }
    return TBusinessClassesRoot::DeriveMember(d);
}

// ---- designation patterns ----

QString TDesignationPattern::GetShema() {
    return ModelServicesOf(*this).Designations().DesignationSchema(*this);
}

// Does nothing unless NeedRecalculateDesignations is set. The flag is cleared after the work, so
// an exception from the recalculation leaves it set and the next call tries again.
void TDesignationPattern::RecalulateDesignations(bool withUpdateDataBase) {
    if (!NeedRecalculateDesignations) return;
    ModelServicesOf(*this).Designations().RecalculateDesignations(*this, withUpdateDataBase);
    NeedRecalculateDesignations = false;
}

// One counter runs through all four sequences, so their order in the list decides the numbers: two
// left fields and one top field get 0, 1 and 2. The pattern must not be null, and the sequences
// must hold only TFieldDef objects because the cast is unchecked.
void RenumberDesignationFields(TDesignationPattern* pattern) {
    qint32 number = 0;
    for (const char16_t* sequence : {u"leftSequence", u"topSequence", u"bottomSequence", u"rightSequence"}) {
        const std::vector<om::Object*> fields = pattern->list(sequence).items();
        for (om::Object* f : fields) {
            auto* field = static_cast<TFieldDef*>(f);
            field->setNumb(number);
            field->setNativeNumb(number);
            ++number;
        }
    }
}

// ---- editor commands ----

bool TBusinessClassesRoot::RunUpdate() { return EditObjectByClass(this); }

void TBusinessClassesRoot::RunInform() { InformObjectByClass(this); }

}  // namespace materials
