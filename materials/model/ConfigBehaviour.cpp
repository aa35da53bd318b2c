// Behaviour of configuration keys, report templates, user configurations, access categories, favourites elements
// and the external objects.

#include "materials/foundation/ValueFormater.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"

#include <QUuid>

namespace materials {

namespace {

bool configMemberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// "V" and 32 upper-case hexadecimal digits, without braces or dashes.
QString newGuidIdentifier() { return QStringLiteral("V") + QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// Report-template settings: member, child key id and whether the text is a number.
struct TemplateSetting {
    const char16_t* member;
    const char16_t* key;
    // The kind decides how the key's text is converted in both directions, so DeriveMember and
    // ReverseDeriveMember of the report template must treat it alike.
    enum Kind { Text, Number, Flag } kind;
};
// A setting added here is read and written without further code as long as it fits one of the
// three kinds. Changing a key id cuts the member off from data already stored under the old one.
const TemplateSetting kTemplateSettings[] = {
    {u"name", u"Name", TemplateSetting::Text},           {u"title", u"Title", TemplateSetting::Text},
    {u"reportType", u"ReportType", TemplateSetting::Number}, {u"rangeType", u"RangeType", TemplateSetting::Number},
    {u"viewType", u"ViewType", TemplateSetting::Number},   {u"onlyAbilited", u"OnlyAbilited", TemplateSetting::Flag}};

// Null tells the callers that the member is not a setting and has to be handled otherwise.
const TemplateSetting* templateSetting(const om::MemberInfo& member) {
    for (const TemplateSetting& setting : kTemplateSettings)
        if (configMemberIs(member, setting.member)) return &setting;
    return nullptr;
}

// These texts serve both as member names and as the ids of the keys that hold the values.
const char16_t* const kUserConfigKeys[] = {u"filterObjectID", u"filterPropDefID", u"userCodificationID"};

// Returns the spelling of the table, not that of the member. Members match in any case but key ids
// match exactly, so this keeps one key per setting.
const char16_t* userConfigKey(const om::MemberInfo& member) {
    for (const char16_t* key : kUserConfigKeys)
        if (configMemberIs(member, key)) return key;
    return nullptr;
}

}  // namespace

// ---- TConfigKey ----

TConfigKey* TConfigKey::GetKey(const QString& key) {
    // A deleted part with the same id is passed over, which lets OpenKey make a new one in its
    // place. Only direct parts are searched, and the first match wins.
    for (TConfigKey* part : parts())
        if (!part->isDeleted() && part->id() == key) return part;
    return nullptr;
}

// Finds or creates, so calling it can change the model. Use GetKey where a read must leave no
// trace.
TConfigKey* TConfigKey::OpenKey(const QString& key) {
    if (TConfigKey* found = GetKey(key)) return found;
    TConfigKey* created = parts().AddNew();
    created->setId(key);
    return created;
}

// ---- TReportTemplate ----

bool TReportTemplate::DeriveMember(om::Derivation& d) {
    if (const TemplateSetting* setting = templateSetting(d.member)) {
        // Settings are read through GetKey, so asking for one that was never written creates no
        // key.
        TConfigKey* child = GetKey(QString::fromUtf16(setting->key));
        const QString data = child ? child->data() : QString();
        switch (setting->kind) {
        case TemplateSetting::Text: d.value = om::Value(data); break;
        case TemplateSetting::Number: {
            bool ok = false;
            // Blanks around the number are ignored and unreadable text counts as 0: " 12 " gives
            // 12, while "abc" and an empty text give 0.
            const int number = data.trimmed().toInt(&ok);
            d.value = om::Value(qint32(ok ? number : 0));
            break;
        }
        // A flag is on unless "0" was stored: a missing key and an empty text both read as true.
        case TemplateSetting::Flag: d.value = om::Value(!child || data != u"0"); break;
        }
        return true;
    }
    // The two lists are kept as child keys of a holder key, where the id of each child is the key
    // of the object it refers to.
    const bool groups = configMemberIs(d.member, u"groups");
    if (!groups && !configMemberIs(d.member, u"admCategories")) return TConfigKey::DeriveMember(d);
    const QString id = groups ? QStringLiteral("groups") : QStringLiteral("admCategories");
    const QString className = groups ? QStringLiteral("AbsTreeNode") : QStringLiteral("AdmCategory");
    // Unlike the settings above, reading a list creates its holder when there is none. The data is
    // written only when it differs, so repeated reads do not change it again.
    TConfigKey* holder = OpenKey(id);
    if (holder->data() != id) holder->setData(id);
    d.list.clear();
    // Keys of objects deleted since are dropped the first time the list is read.
    std::vector<om::Object*> keys = holder->parts().list().items();
    // The walk goes over a copy of the parts, because deleteObject may change the list itself. It
    // runs backwards, so children 1, 2, 3 give the objects in the order 3, 2, 1.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        auto* key = static_cast<TConfigKey*>(*it);
        if (key->isDeleted()) continue;
        // A child whose object is not found, or is found deleted, is itself deleted, so reading
        // this member can modify the template.
        om::Object* found = FindObjectByKey(objectSystem(), className, key->id());
        if (found && !found->isDeleted()) d.list.push_back(found);
        else key->deleteObject();
    }
    return true;
}

// The counterpart of the setting part of DeriveMember. Writing creates the child key when needed;
// the two lists are not settings and go to the base class.
bool TReportTemplate::ReverseDeriveMember(const om::MemberInfo& member, const om::Value& value) {
    const TemplateSetting* setting = templateSetting(member);
    if (!setting) return TConfigKey::ReverseDeriveMember(member, value);
    QString data;
    switch (setting->kind) {
    case TemplateSetting::Text: data = value.toString(); break;
    case TemplateSetting::Number: data = QString::number(value.toInt()); break;
    // The stored texts must stay "1" and "0", since the read compares with "0" and takes other
    // texts as true.
    case TemplateSetting::Flag: data = value.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
    }
    OpenKey(QString::fromUtf16(setting->key))->setData(data);
    return true;
}

// ---- TUserConfig ----

TConfigKey* TUserConfig::OpenKey(const QString& key) {
    // Searches the keys attached to this configuration, leaving out deleted ones, and needs an
    // exact id.
    for (TConfigKey* found : configKey())
        if (!found->isDeleted() && found->id() == key) return found;
    // The key is created on its own and attached last, when its id and empty data are already set,
    // so it does not join the configuration half filled.
    auto* created = objectSystem().create<TConfigKey>();
    created->setId(key);
    created->setData(QString());
    created->setUserConfig(this);
    return created;
}

bool TUserConfig::DeriveMember(om::Derivation& d) {
    if (const char16_t* key = userConfigKey(d.member)) {
        // A first read creates the key with empty data, unlike a report-template setting, which is
        // read without creating anything.
        d.value = om::Value(OpenKey(QString::fromUtf16(key))->data());
        return true;
    }
    if (configMemberIs(d.member, u"selRoot")) {
        const QString id = ID();
        // The favourites root is found by its objectID, the configuration's ID: an account name may start with
        // "M" or "P", which a key lookup would read as a number.
        om::Object* root = FindObjectByObjectID(objectSystem(), QStringLiteral("SelRoot"), id);
        // A missing or deleted root is replaced by a new one. It gets the configuration's ID as
        // its objectID, which is what the lookup above searches by, so the next read can find it
        // instead of making another.
        if (!root || root->isDeleted()) {
            auto* created = objectSystem().create<TSelRoot>();
            created->setObjectID(id);
            root = created;
        }
        d.value = om::Value(root);
        return true;
    }
    return TBusinessClassesRoot::DeriveMember(d);
}

// Only the keys listed in kUserConfigKeys are written here. The favourites root is not among them,
// so an assignment to selRoot goes to the base class.
bool TUserConfig::ReverseDeriveMember(const om::MemberInfo& member, const om::Value& value) {
    if (const char16_t* key = userConfigKey(member)) {
        OpenKey(QString::fromUtf16(key))->setData(value.toString());
        return true;
    }
    return TBusinessClassesRoot::ReverseDeriveMember(member, value);
}

void TUserConfig::PrepareDelete() {
    TBusinessClassesRoot::PrepareDelete();
    PrepareDeleteHook(*this);
}

// ---- access categories ----

namespace {
// Builds the full path by recursion: the parent's qName is itself derived through this function. A
// leaf "C" in node "B" under node "A" reads "A. B. C". Without a parent, or with one whose path is
// empty, the element's own name stands alone.
QString qualifiedAdmName(TAdmElement* element) {
    TAdmNode* parent = element->partOf();
    const QString parentName = parent ? parent->qName() : QString();
    return parentName.isEmpty() ? element->name() : QStringLiteral("%1. %2").arg(parentName, element->name());
}
}  // namespace

bool TAdmNode::DeriveMember(om::Derivation& d) {
    if (configMemberIs(d.member, u"qName")) {
        d.value = om::Value(qualifiedAdmName(this));
        return true;
    }
    return TAdmElement::DeriveMember(d);
}

bool TAdmLeaf::DeriveMember(om::Derivation& d) {
    if (configMemberIs(d.member, u"qName")) {
        d.value = om::Value(qualifiedAdmName(this));
        return true;
    }
    return TAdmElement::DeriveMember(d);
}

// The base class finishes first, so the identifier given here is the one that remains.
// DeriveMember does not produce it later; it has to be set at creation.
void TAdmCategory::CompleteCreate() {
    TAdmLeaf::CompleteCreate();
    setObjectID(newGuidIdentifier());
}

// A category counts as enabled in every case; qName and the rest are left to TAdmLeaf.
bool TAdmCategory::DeriveMember(om::Derivation& d) {
    if (configMemberIs(d.member, u"enabled")) {
        d.value = om::Value(true);
        return true;
    }
    return TAdmLeaf::DeriveMember(d);
}

// The status is set after the base class has finished, so nothing done there can replace it. The
// two category links differ in this starting value: 0 here and 1 for TAccessCategoryObject.
void THavingCategoryObject::CompleteCreate() {
    TAbsCategoryObject::CompleteCreate();
    setStatus(0);
}

void TAccessCategoryObject::CompleteCreate() {
    TAbsCategoryObject::CompleteCreate();
    setStatus(1);
}

// ---- favourites ----

TSelectedAbleObject* TSelElement::asRefObject() {
    // Null for an element that is not a TSelReference, so callers must be ready for elements
    // without a target.
    auto* reference = ModelCast<TSelReference>(this);
    return reference ? reference->refObject() : nullptr;
}

// Enabled is the default and holds for targets of neither kind tested below. A proxy passes on its
// own visibility, and a classification element depends on its routine.
bool TSelElement::DeriveMember(om::Derivation& d) {
    if (!configMemberIs(d.member, u"enabled")) return TBusinessClassesRoot::DeriveMember(d);
    bool enabled = true;
    TSelectedAbleObject* target = asRefObject();
    if (auto* proxy = ModelCast<TExtObjectProxy>(target)) {
        enabled = proxy->visible();
    } else if (auto* element = ModelCast<TClassificationElement>(target)) {
        // Only elements of the active routine can be reached.
        enabled = false;
        try {
            om::System& system = objectSystem();
            const QString routineKey = element->routineKey();
            // Goes through all routines of the system, whatever their library. One that is active
            // and whose code equals the element's routineKey, in any letter case, is enough.
            for (om::Object* r : system.allInstances(*system.typeSystem().classInfo(u"ClassificationRoutine"))) {
                auto* routine = static_cast<TClassificationRoutine*>(r);
                if (routine->active() && routine->code().compare(routineKey, Qt::CaseInsensitive) == 0) enabled = true;
            }
        } catch (const om::Error&) {
            // An error during the search, even after a match, leaves the element disabled.
            enabled = false;
        }
    }
    d.value = om::Value(enabled);
    return true;
}

// ---- external classifier and external objects ----

bool TClassificationElement::DeriveMember(om::Derivation& d) {
    // Tested before the property members, so it holds for external properties too. The identifier
    // is computed from the native key: "12" gives "EK_12".
    if (configMemberIs(d.member, u"objectID")) {
        d.value = om::Value(QStringLiteral("EK_") + nativeKey());
        return true;
    }
    if (auto* prop = ModelCast<TExternalProp>(this)) {
        TExternalPropDef* definition = prop->externalPropDef();
        // Without a definition the type is -1, which no case below names, so display falls back to
        // the raw value.
        const qint32 type = definition ? definition->propType() : -1;
        if (configMemberIs(d.member, u"propType")) {
            d.value = om::Value(type);
            return true;
        }
        if (configMemberIs(d.member, u"display")) {
            QString text;
            switch (type) {
            // Only the exact text "0" reads as "Нет"; an empty value gives "Да". The word then
            // goes through the translation.
            case 3: text = TranslateModelText(*this, prop->value() != u"0" ? QStringLiteral("Да") : QStringLiteral("Нет")); break;
            // Up to 15 significant digits, without padding zeros: 2.50 is shown as "2.5". Very
            // large or small numbers take the exponent form.
            case 0: text = QString::number(prop->numberOriginal(), 'g', 15); break;
            case 1:
                try {
                    text = prop->enumValue() ? prop->enumValue()->get(u"value").toString() : QString();
                } catch (const om::Error&) {
                    // An enumeration value that cannot be read shows as empty, so one broken
                    // reference does not stop the display of the property.
                    text.clear();
                }
                break;
            default: text = prop->value(); break;
            }
            d.value = om::Value(text);
            return true;
        }
    }
    return TSelectedAbleObject::DeriveMember(d);
}

// The type numbers are the ones the display member of an external property branches on, so a new
// type has to be added in both places. An unlisted number is named as text, just as display shows
// its raw value.
bool TExternalPropDef::DeriveMember(om::Derivation& d) {
    if (configMemberIs(d.member, u"propTypeStr")) {
        QString text;
        switch (propType()) {
        case 0: text = QStringLiteral("Числовой"); break;
        case 1: text = QStringLiteral("Перечислимый"); break;
        case 3: text = QStringLiteral("Логический"); break;
        default: text = QStringLiteral("Текст"); break;
        }
        d.value = om::Value(TranslateModelText(*this, text));
        return true;
    }
    return TClassificationElement::DeriveMember(d);
}

bool TExtObjectProxy::DeriveMember(om::Derivation& d) {
    // The outside accounting system has no data source here: no name, no unit, never visible.
    if (configMemberIs(d.member, u"Name") || configMemberIs(d.member, u"MUnitDesignation")) {
        d.value = om::Value(QString());
        return true;
    }
    // TSelElement takes its enabled state from this member, so a favourites reference to such a
    // proxy comes out disabled.
    if (configMemberIs(d.member, u"visible")) {
        d.value = om::Value(false);
        return true;
    }
    return TIDAbleObject::DeriveMember(d);
}

}  // namespace materials
