/*
 * Turns source texts into translated ones for resource strings, runtime strings and the text
 * properties of Qt objects. Resource texts enter a process-wide registry and are later found there
 * by address. A loaded external module answers first, a named dictionary only when there is no
 * module, and an empty answer is replaced as the settings say. Windows are translated by walking
 * the object tree, children first, and writing back the properties that the include and exclude
 * rules admit. The registry, the localizer and the window hooks are shared by the whole process
 * and have no locks of their own.
 */
#include "materials/foundation/Localizer.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaProperty>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsLocalizerYes{"Да"};
constexpr TResourceString rsLocalizerNo{"Нет"};

TLocalizerWindows& LocalizerWindows() {
    static TLocalizerWindows windows;
    return windows;
}

struct TResourceStringRegistry {
    std::vector<std::pair<QString, const TResourceString*>> Items;  // (section, text) in registration order
    QString CurrentSection;

    TResourceStringRegistry() {
        // The words for yes and no are registered before any unit sets a section.
        Items.emplace_back(QStringLiteral("resourcestring"), &rsLocalizerYes);
        Items.emplace_back(QStringLiteral("resourcestring"), &rsLocalizerNo);
    }
    const QString* Find(const TResourceString* res) const {
        // Items are compared by address, so equal words in two objects do not match. The loop
        // binds by reference because the result points into Items; a later registration may move
        // the vector's elements and leave that pointer dangling.
        for (const auto& [section, item] : Items)
            if (item == res) return &section;
        return nullptr;
    }
};

// A function-local static is made at its first use, so static TResourceStringRegistration objects
// in other units can register their texts whatever order the units are initialised in.
TResourceStringRegistry& ResourceStrings() {
    static TResourceStringRegistry registry;
    return registry;
}

std::unique_ptr<TCustomLocalizer>& ProcessLocalizer() {
    static std::unique_ptr<TCustomLocalizer> localizer;
    return localizer;
}

// For "materials::TlxBoldLabel" the last "::" is at 9, so the name from 11 on is returned:
// "TlxBoldLabel".
QString LocalizerUnqualifiedClassName(const char* className) {
    const QString name = QString::fromLatin1(className);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

// A rule's class matches the object's class or any class it derives from, by full or unqualified name.
bool LocalizerObjectDerivesFrom(const QObject* obj, const QString& className) {
    for (const QMetaObject* meta = obj->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()) == className || LocalizerUnqualifiedClassName(meta->className()) == className)
            return true;
    }
    return false;
}

bool LocalizerPropertyNameEquals(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- TStringsDictionary

void TStringsDictionary::Add(const QString& text, const QString& context, const QString& translation) {
    // The binary search relies on items_ being sorted by this same case-insensitive comparison.
    // Find must use it too, or entries would be missed.
    auto it = std::lower_bound(items_.begin(), items_.end(), text, [](const TEntry& e, const QString& t) {
        return e.Source.compare(t, Qt::CaseInsensitive) < 0;
    });
    // The search gives either the matching entry or the place where a new one keeps the order. The
    // iterator is taken anew from insert, since the insertion may move the storage.
    if (it == items_.end() || it->Source.compare(text, Qt::CaseInsensitive) != 0)
        it = items_.insert(it, TEntry{text, {}});
    it->Pairs.emplace_back(context, translation);
}

// The result points into items_, so it must not be kept across Add or Clear.
const TStringsDictionary::TEntry* TStringsDictionary::Find(const QString& text) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), text, [](const TEntry& e, const QString& t) {
        return e.Source.compare(t, Qt::CaseInsensitive) < 0;
    });
    if (it == items_.end() || it->Source.compare(text, Qt::CaseInsensitive) != 0) return nullptr;
    return &*it;
}

QString TStringsDictionary::Lookup(const QString& text, const QString& context) const {
    const TEntry* entry = Find(text);
    if (!entry || entry->Pairs.empty()) return {};
    // Pairs keep the order in which they were added: after "Да" gets "Yes" and then "ДА" gets
    // "Yeah", both stand in one entry and an empty context returns "Yes".
    if (context.isEmpty()) return entry->Pairs.front().second;
    for (const auto& [ctx, translation] : entry->Pairs)
        if (ctx == context) return translation;
    // An unknown context gives an empty text even if the entry has translations under others.
    // Unlike source texts, contexts are compared with regard to case.
    return {};
}

void TStringsDictionary::Clear() { items_.clear(); }

// ---- TLocalizeItemList

int TLocalizeItemList::Add(const QString& propName, const QString& className) {
    // A matching rule is reused, so Count grows only when a rule is really stored.
    // LocalizableProperties relies on that count to notice new rules.
    const int found = IndexOf(propName, className);
    if (found >= 0) return found;
    rules_.push_back(TRule{propName, className});
    return Count() - 1;
}

int TLocalizeItemList::IndexOf(const QString& propName, const QString& className) const {
    for (int i = 0; i < Count(); ++i) {
        const TRule& rule = rules_[i];
        if (!LocalizerPropertyNameEquals(rule.PropName, propName)) continue;
        if (className.isEmpty() || rule.ClassName.isEmpty() || rule.ClassName == className) return i;
    }
    return -1;
}

int TLocalizeItemList::IndexOf(const QString& propName, const QObject* obj) const {
    for (int i = 0; i < Count(); ++i) {
        const TRule& rule = rules_[i];
        if (!LocalizerPropertyNameEquals(rule.PropName, propName)) continue;
        // A null object matches on the property name alone; otherwise the class test also accepts
        // rules written for a base class.
        if (!obj || rule.ClassName.isEmpty() || LocalizerObjectDerivesFrom(obj, rule.ClassName)) return i;
    }
    return -1;
}

// ---- TLocalizeComponents

void TLocalizeComponents::ExcludeComponent(const QObject* component) {
    if (!IsExcludedComponent(component)) excludedComponents_.push_back(component);
}

void TLocalizeComponents::ExcludeClass(const QString& exactClassName) {
    if (!excludedClasses_.contains(exactClassName)) excludedClasses_.append(exactClassName);
}

bool TLocalizeComponents::CanLocalizeProperty(const QString& propName, const QObject* obj) const {
    // With no include rules every property is admitted. The first include rule turns the list into
    // the full set of what is allowed, and an exclude rule wins over an include rule for the same
    // property.
    const bool included = Include.Count() == 0 || Include.Contains(propName, obj);
    const bool excluded = Exclude.Count() != 0 && Exclude.Contains(propName, obj);
    return included && !excluded;
}

bool TLocalizeComponents::IsExcludedComponent(const QObject* component) const {
    return std::find(excludedComponents_.begin(), excludedComponents_.end(), component) != excludedComponents_.end();
}

bool TLocalizeComponents::IsExcludedClass(const QObject* component) const {
    // The full class name must be equal: unlike the property rules, excluding a class leaves its
    // derived classes translatable, and an unqualified name does not match a namespaced class.
    return excludedClasses_.contains(QString::fromLatin1(component->metaObject()->className()));
}

// ---- TExternalLocalizer

void TExternalLocalizer::SetModule(TModule module) {
    // The module before is closed first, so its Done runs before the new one takes its place. A
    // module without Translate does not count as loaded, and its other functions are then not
    // called.
    Unload();
    module_ = std::move(module);
    loaded_ = static_cast<bool>(module_.Translate);
}

QString TExternalLocalizer::Translate(const QString& text, const QString& section, const QString& itemName,
                                      const QString& className, const QString& propName) const {
    if (!loaded_ || text.isEmpty()) return text;
    return module_.Translate(text, section, itemName, className, propName);
}

void TExternalLocalizer::ShowViewer(QObject* parentWindow) const {
    if (loaded_ && module_.ShowViewer) module_.ShowViewer(parentWindow);
}

void TExternalLocalizer::Unload() {
    // Clearing loaded_ makes a second call harmless: Done runs once for a loaded module even when
    // Unload is called by hand and again by the destructor.
    if (loaded_ && module_.Done) module_.Done();
    loaded_ = false;
    module_ = TModule{};
}

// ---- TCustomLocalizer

bool TCustomLocalizer::CanLocalize(const QObject* component) const {
    if (HasOption(TLocalizerSettings::optSkipComponents) || !component) return false;
    return !Components.IsExcludedClass(component) && !Components.IsExcludedComponent(component);
}

QString TCustomLocalizer::GetSection(const QObject* obj) {
    if (!obj) return {};
    if (LocalizerWindows().IsWindow && LocalizerWindows().IsWindow(obj)) return QStringLiteral("Form captions");
    // The section of a component is the name of the window (the outermost owner) it sits on.
    const QObject* owner = obj->parent();
    // The climb stops below the application object, because a window owned by it would otherwise
    // give the application's name. A button on a panel in a window named "MainForm" gets the
    // section "MainForm".
    if (!owner) return {};
    while (owner->parent() && owner->parent() != QCoreApplication::instance()) owner = owner->parent();
    return owner->objectName();
}

QString TCustomLocalizer::GetItemName(const QObject* obj) { return obj ? obj->objectName() : QString(); }

QString TCustomLocalizer::Untranslated(const QString& text) const {
    // Mode 2 keeps the length of the text, one FillChar for each QChar. Mode 3 fills a copy of
    // Pattern: "[%s]" with "Да" gives "[Да]".
    switch (Settings.Mode) {
    case 0: return {};
    case 1: return text;
    case 2: return QString(text.size(), Settings.FillChar);
    case 3: return QString(Settings.Pattern).replace(QLatin1String("%s"), text);
    default: return text;
    }
}

QString TCustomLocalizer::Translate(const QString& text, const QString& section, const QString& itemName,
                                    const QString& className, const QString& propName) const {
    if (text.isEmpty()) return text;
    QString result = text;
    // The sources are not chained: while a module is loaded, the dictionary is not asked even if
    // the module answers with an empty text. The dictionary is searched without a context, so
    // section and item name matter only to a module.
    if (External.IsLoaded())
        result = External.Translate(text, section, itemName, className, propName);
    else if (Dictionary.IsActive())
        result = Dictionary.Lookup(text, QString());
    // With neither source in use the result is still the text itself, so Untranslated, which may
    // give an empty text, is reached only when a source had no answer.
    if (result.isEmpty()) result = Untranslated(text);
    return result;
}

QString TCustomLocalizer::TranslateString(const QString& text, const QString& section, const QString& itemName,
                                          const QString& className, const QString& propName) const {
    if (HasOption(TLocalizerSettings::optSkipRuntimeStrings)) return text;
    return Translate(text, section, itemName, className, propName);
}

QString TCustomLocalizer::TranslateResourceString(const TResourceString& resString) const {
    const QString loaded = resString.Loaded();
    if (HasOption(TLocalizerSettings::optSkipResourceStrings)) return loaded;
    const QString* section = ResourceStrings().Find(&resString);
    if (!section) return loaded;
    // The registered section travels as the item name, under the fixed section "resourcestring". A
    // text that was never registered has returned above, untranslated.
    return Translate(loaded, QStringLiteral("resourcestring"), *section, QString(), QString());
}

void TCustomLocalizer::TranslateProperty(QObject* component, const char* propName, const QString& value) const {
    if (!component) return;
    // Skipping components still stores the value, since the caller relies on this method to set
    // the property. An excluded component is different: nothing is written and it keeps the text
    // it has.
    if (HasOption(TLocalizerSettings::optSkipComponents)) {
        component->setProperty(propName, value);
        return;
    }
    if (!CanLocalize(component)) return;
    const QString translated = Translate(value, GetSection(component), GetItemName(component),
                                         QString::fromLatin1(component->metaObject()->className()),
                                         QString::fromLatin1(propName));
    component->setProperty(propName, translated);
}

void TCustomLocalizer::TranslateAction(QAction* action, const QString& caption) const {
    if (!action) return;
    TranslateProperty(action, "text", caption);
    // The text is read back from the action, so for an excluded action the tool tip follows the
    // text it kept and not the caption passed in.
    action->setToolTip(action->text());
}

void TCustomLocalizer::LocalizeComponent(QObject* component) const {
    // The test comes before the walk, so an excluded component shuts out its whole subtree.
    if (!CanLocalize(component)) return;
    // The list of children is copied: translating a text never adds or removes children, but a copy keeps
    // the walk safe whatever a property setter does.
    const QObjectList children = component->children();
    for (QObject* child : children) LocalizeComponent(child);
    LocalizeObject(component);
}

const std::vector<int>& TCustomLocalizer::LocalizableProperties(const QMetaObject* meta, const QObject* obj) const {
    const int rules = Components.Include.Count() + Components.Exclude.Count();
    // A changed number of rules is the sign that the cached answers are stale. This holds only
    // while the rule lists cannot shrink or have a rule replaced in place.
    if (rules != localizableRules_) {
        localizableProperties_.clear();
        localizableRules_ = rules;
    }
    // The entry is made even if no property passes, so such a class is not examined again. Map
    // nodes do not move, so the returned reference survives entries added for other classes, but
    // not the clearing above.
    auto [found, added] = localizableProperties_.try_emplace(meta);
    if (!added) return found->second;
    // The count and the indices include inherited properties, so a stored index can be given
    // straight to property() of the same meta-object, as LocalizeObject does.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.metaType().id() != QMetaType::QString || !property.isReadable() || !property.isWritable())
            continue;
        if (Components.CanLocalizeProperty(QString::fromLatin1(property.name()), obj)) found->second.push_back(i);
    }
    return found->second;
}

// The exclusions of components and classes are not checked here; LocalizeComponent does that
// before it calls this method.
void TCustomLocalizer::LocalizeObject(QObject* obj) const {
    if (!obj) return;
    const QMetaObject* meta = obj->metaObject();
    for (const int i : LocalizableProperties(meta, obj)) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        // The trimmed text is what gets looked up, so a dictionary source must be written without
        // outer spaces.
        const QString value = property.read(obj).toString().trimmed();
        if (value.isEmpty()) continue;
        property.write(obj, Translate(value, GetSection(obj), GetItemName(obj),
                                      QString::fromLatin1(meta->className()), name));
    }
    // Called even when the object has no admitted property, since the texts of its parts are not
    // among its properties.
    if (LocalizerWindows().LocalizeParts) LocalizerWindows().LocalizeParts(*this, obj);
}

QString TCustomLocalizer::BoolToText(bool value) {
    // Both words are kept after their first translation, so a source loaded later does not change
    // them. An empty translation is not kept and is asked for again at the next call.
    if (yesText_.isEmpty()) yesText_ = TranslateResourceString(rsLocalizerYes);
    if (noText_.isEmpty()) noText_ = TranslateResourceString(rsLocalizerNo);
    return value ? yesText_ : noText_;
}

// ---- process-wide

TCustomLocalizer* GetLocalizer() {
    // The pointer belongs to the process-wide holder and dangles after SetLocalizer, so callers
    // should fetch it afresh. After SetLocalizer is given null, the next call here makes a plain
    // localizer.
    auto& localizer = ProcessLocalizer();
    if (!localizer) localizer = std::make_unique<TCustomLocalizer>();
    return localizer.get();
}

void SetLocalizer(std::unique_ptr<TCustomLocalizer> localizer) { ProcessLocalizer() = std::move(localizer); }

void SetLocalizerWindows(const TLocalizerWindows& windows) { LocalizerWindows() = windows; }

void RegisterResourceString(const TResourceString& resString, const QString& sectionName) {
    auto& registry = ResourceStrings();
    // An early return keeps the section first given; registering again under another section
    // changes nothing.
    if (registry.Find(&resString)) return;
    QString section = sectionName;
    if (section.isEmpty()) section = registry.CurrentSection;
    if (section.isEmpty()) section = QStringLiteral("resourcestring");
    registry.Items.emplace_back(section, &resString);
}

void SetResourceStringSection(const QString& name) { ResourceStrings().CurrentSection = name; }

QString ResourceStringSection(const TResourceString& resString) {
    const QString* section = ResourceStrings().Find(&resString);
    return section ? *section : QString();
}

TResourceStringRegistration::TResourceStringRegistration(const char* section,
                                                         std::initializer_list<const TResourceString*> texts) {
    SetResourceStringSection(QString::fromUtf8(section));
    for (const TResourceString* text : texts) RegisterResourceString(*text);
    // The section is reset so that a later registration that names none falls under
    // "resourcestring" and not under this unit's section.
    SetResourceStringSection(QString());
}

QString FillFormat(QString format, const QStringList& values) {
    qsizetype from = 0;
    // The search resumes after each inserted value, so placeholders inside a value are not filled:
    // "%s из %d" with "%d" and "5" gives "%d из 5". Values beyond the last placeholder are
    // ignored.
    for (const QString& value : values) {
        const qsizetype s = format.indexOf(QLatin1String("%s"), from);
        const qsizetype d = format.indexOf(QLatin1String("%d"), from);
        const qsizetype at = s < 0 ? d : d < 0 ? s : std::min(s, d);
        if (at < 0) break;
        format.replace(at, 2, value);
        from = at + value.size();
    }
    return format;
}

}  // namespace materials
