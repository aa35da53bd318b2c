/*
 * Finds or creates configuration objects by scanning object lists for a matching id, and quotes
 * text for model expressions. The opening functions search first and create when the search gives
 * null. A new key is attached through its own link to the owner, while the searches read the
 * owner's list, so the two sides have to stay ends of the same association.
 */
#include "materials/services/UserConfig.h"

#include "materials/services/DatabaseLink.h"

namespace materials {

namespace {

// The first match wins when two keys share an id; the comparison is case-sensitive, and null
// entries are passed over.
om::Object* FindKeyIn(om::ObjectList& keys, const QString& id) {
    for (om::Object* key : keys)
        if (key && key->get(u"id").toString() == id) return key;
    return nullptr;
}

}  // namespace

om::Object* FindUserConfigKey(om::Object* config, const QString& id) {
    if (!config) return nullptr;
    return FindKeyIn(config->list(u"configKey"), id);
}

// Unlike the search, this needs a non-null config, and it does not look for a key that already has
// the id.
om::Object* CreateUserConfigKey(om::Object* config, const QString& id, const QString& data) {
    om::Object* key = config->objectSystem().create(u"ConfigKey");
    key->set(u"id", id);
    key->set(u"data", data);
    key->set(u"userConfig", om::Value(config));
    return key;
}

// `data` serves a new key alone; a key that is found keeps the data it has.
om::Object* GetUserConfigKey(om::Object* config, const QString& id, const QString& data) {
    if (om::Object* key = FindUserConfigKey(config, id)) return key;
    return CreateUserConfigKey(config, id, data);
}

om::Object* FindChildConfigKey(om::Object* key, const QString& id) {
    if (!key) return nullptr;
    return FindKeyIn(key->list(u"parts"), id);
}

om::Object* CreateChildConfigKey(om::Object* key, const QString& id) {
    om::Object* child = key->objectSystem().create(u"ConfigKey");
    child->set(u"id", id);
    child->set(u"partOf", om::Value(key));
    return child;
}

om::Object* OpenChildConfigKey(om::Object* key, const QString& id) {
    if (om::Object* child = FindChildConfigKey(key, id)) return child;
    return CreateChildConfigKey(key, id);
}

om::Object* GetUserConfig(om::System& system, const QString& id) {
    const om::ClassInfo* cls = system.typeSystem().classInfo(u"UserConfig");
    // Without the full extent, a stored configuration not yet in memory would be missed and a
    // second one created.
    EnsureExtent(system, *cls);
    for (om::Object* config : system.allInstances(*cls))
        if (config->get(u"ID").toString() == id) return config;
    return CreateUserConfig(system, id);
}

om::Object* CreateUserConfig(om::System& system, const QString& id) {
    om::Object* config = system.create(u"UserConfig");
    config->set(u"ID", id);
    config->set(u"Config", om::Value(QByteArrayLiteral("default")));
    return config;
}

QString QuoteOCLString(const QString& text) {
    if (!text.contains(u'\'') && !text.contains(u'\\')) return u'\'' + text + u'\'';
    // The space keeps the backslash away from the closing quote, where the two would read as an
    // escaped quote; subString then takes the backslash alone.
    static const QString backslash = QStringLiteral("'\\ '.subString(1,1)");
    QStringList parts;
    const QStringList runs = text.split(u'\\');
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const bool first = i == 0, last = i == runs.size() - 1;
        // No literal before a leading backslash or after a trailing one; between two backslashes an empty one.
        if (!((first || last) && runs[i].isEmpty())) {
            QString run = runs[i];
            run.replace(u'\'', QStringLiteral("\\'"));
            parts << u'\'' + run + u'\'';
        }
        if (!last) parts << backslash;
    }
    return parts.join(u'+');
}

}  // namespace materials
