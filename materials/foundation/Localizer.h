#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QObject;

namespace materials {

// A text compiled into the program and registered with the localizer under a section. Its identity is the
// object itself, never its text: two resource texts with equal words are still two texts.
// Declare one as a static object of the unit that owns it: `const TResourceString rsDelete{"Удалить?"};`
class TResourceString {
public:
    constexpr explicit TResourceString(const char* utf8) : text_(utf8) {}
    TResourceString(const TResourceString&) = delete;
    TResourceString& operator=(const TResourceString&) = delete;
    // The text as compiled, untranslated.
    QString Loaded() const { return QString::fromUtf8(text_); }

private:
    const char* text_;
};

// What Untranslated returns when a source knows no translation.
struct TLocalizerSettings {
    enum : unsigned { optSkipComponents = 1, optSkipResourceStrings = 2, optSkipRuntimeStrings = 4 };
    unsigned char Mode = 0;  // 0 empty, 1 the text unchanged, 2 FillChar repeated, 3 Pattern with the text
    QChar FillChar;
    QString Pattern;  // one "%s"
    unsigned Options = 0;
};

// A dictionary of source texts (case-insensitive, first entry of a text wins), each with (context,
// translation) pairs. Active when it has a name.
class TStringsDictionary {
public:
    struct TEntry {
        QString Source;
        std::vector<std::pair<QString, QString>> Pairs;  // (context, translation) in order
    };

    QString Name;
    bool IsActive() const { return !Name.isEmpty(); }
    // Adds a translation of Text under Context; a new source text gets a new entry.
    void Add(const QString& text, const QString& context, const QString& translation);
    const TEntry* Find(const QString& text) const;
    // The first translation for an empty Context, else the one of exactly that context; empty when none.
    QString Lookup(const QString& text, const QString& context) const;
    void Clear();

private:
    std::vector<TEntry> items_;  // sorted by source text without regard to case
};

// An ordered list of (property name, class name) rules; an empty class name stands for every class.
// Class names are Qt meta-object class names ("QComboBox", "materials::TlxBoldLabel"); a rule's class
// matches the class itself and every class derived from it.
class TLocalizeItemList {
public:
    int Add(const QString& propName, const QString& className);
    // The first rule with that property name whose class is every class or one the given class derives
    // from; with an empty class name every rule of that property name matches.
    int IndexOf(const QString& propName, const QString& className) const;
    int IndexOf(const QString& propName, const QObject* obj) const;
    bool Contains(const QString& propName, const QObject* obj) const { return IndexOf(propName, obj) >= 0; }
    int Count() const { return static_cast<int>(rules_.size()); }

private:
    struct TRule {
        QString PropName;
        QString ClassName;
    };
    std::vector<TRule> rules_;
};

// The include and exclude rules, and the components that are never translated.
class TLocalizeComponents {
public:
    TLocalizeItemList Include;
    TLocalizeItemList Exclude;

    void IncludeProperty(const QString& propName, const QString& className = {}) { Include.Add(propName, className); }
    void ExcludeProperty(const QString& propName, const QString& className = {}) { Exclude.Add(propName, className); }
    // The component and everything it owns keep their texts. The list only grows; it is consulted by
    // identity, so an entry of a destroyed component is harmless.
    void ExcludeComponent(const QObject* component);
    void ExcludeClass(const QString& exactClassName);
    bool CanLocalizeProperty(const QString& propName, const QObject* obj) const;
    bool IsExcludedComponent(const QObject* component) const;
    bool IsExcludedClass(const QObject* component) const;

private:
    std::vector<const QObject*> excludedComponents_;
    QStringList excludedClasses_;
};

// A translation module loaded from outside. materials loads none; a source plugs in here through SetModule
// without any change to the callers.
class TExternalLocalizer {
public:
    struct TModule {
        std::function<QString(const QString& text, const QString& section, const QString& itemName,
                              const QString& className, const QString& propName)>
            Translate;
        std::function<void()> Done;
        std::function<void(QObject* parentWindow)> ShowViewer;
    };

    ~TExternalLocalizer() { Unload(); }
    void SetModule(TModule module);
    bool IsLoaded() const { return loaded_; }
    // The module's translation; Text unchanged when no module is loaded or Text is empty.
    QString Translate(const QString& text, const QString& section, const QString& itemName,
                      const QString& className, const QString& propName) const;
    void ShowViewer(QObject* parentWindow) const;
    void Unload();

private:
    TModule module_;
    bool loaded_ = false;
};

// The one localizer through which every user-visible text passes. With no source loaded every translation
// returns its text unchanged (format placeholders included), so callers may format the result.
class TCustomLocalizer {
public:
    TCustomLocalizer() = default;
    virtual ~TCustomLocalizer() = default;
    TCustomLocalizer(const TCustomLocalizer&) = delete;
    TCustomLocalizer& operator=(const TCustomLocalizer&) = delete;

    TExternalLocalizer External;
    TStringsDictionary Dictionary;
    TLocalizeComponents Components;
    TLocalizerSettings Settings;

    virtual bool CanLocalize(const QObject* component) const;
    static QString GetSection(const QObject* obj);
    static QString GetItemName(const QObject* obj);
    virtual QString Untranslated(const QString& text) const;

    QString Translate(const QString& text, const QString& section, const QString& itemName,
                      const QString& className, const QString& propName) const;
    QString TranslateString(const QString& text, const QString& section, const QString& itemName = {},
                            const QString& className = {}, const QString& propName = {}) const;
    QString TranslateResourceString(const TResourceString& resString) const;
    // Stores the translation of Value into the component's property PropName (a Qt property name).
    void TranslateProperty(QObject* component, const char* propName, const QString& value) const;
    // Sets the action's text through TranslateProperty and its tool tip to the text as it then stands.
    void TranslateAction(QAction* action, const QString& caption) const;
    // Translates a component and, before it, everything it owns (its children, in order).
    void LocalizeComponent(QObject* component) const;
    // Translates the text properties of one object that the rules let through.
    void LocalizeObject(QObject* obj) const;
    QString BoolToText(bool value);
    bool HasOption(unsigned bit) const { return (Settings.Options & bit) != 0; }

private:
    // The indices of the text properties of a class that the rules let through. The rules depend on the
    // property's name and the object's classes only, so they are asked once a class (a window holds hundreds of
    // objects of a few dozen classes), and asked again once a rule is added; the rule lists only grow. Used by
    // the thread of the windows only, like the objects it translates.
    const std::vector<int>& LocalizableProperties(const QMetaObject* meta, const QObject* obj) const;

    QString yesText_;
    QString noText_;
    mutable std::map<const QMetaObject*, std::vector<int>> localizableProperties_;
    mutable int localizableRules_ = 0;
};

// What only the windows' library can tell of an object (materials/foundation/widgets installs it with the program's
// localizer): whether it is a window, whose texts go under "Form captions", and the captions its parts keep outside
// their properties (a tab's caption is its tab widget's). Without it no object is a window and no part has texts.
struct TLocalizerWindows {
    bool (*IsWindow)(const QObject* obj) = nullptr;
    void (*LocalizeParts)(const TCustomLocalizer& localizer, QObject* obj) = nullptr;
};
void SetLocalizerWindows(const TLocalizerWindows& windows);

// The process-wide localizer; a plain TCustomLocalizer is made when none was installed.
TCustomLocalizer* GetLocalizer();
// Makes Localizer the process-wide one, freeing the one before.
void SetLocalizer(std::unique_ptr<TCustomLocalizer> localizer);

// Registers a resource text under SectionName, else under the current section, else under "resourcestring".
// The first registration of a text wins.
void RegisterResourceString(const TResourceString& resString, const QString& sectionName = {});
// The section used by RegisterResourceString when it is given none; an empty name resets it.
void SetResourceStringSection(const QString& name);
// The section a resource text was registered under; empty when it was not.
QString ResourceStringSection(const TResourceString& resString);

// Registers a unit's resource texts under the unit's section while the program loads. Declare one static
// object beside the texts: `const TResourceStringRegistration dialogToolsTexts{"DialogTools", {&rsDelete}};`
class TResourceStringRegistration {
public:
    TResourceStringRegistration(const char* section, std::initializer_list<const TResourceString*> texts);
};

// Shorthands for the common case.
inline QString Tr(const TResourceString& resString) { return GetLocalizer()->TranslateResourceString(resString); }
inline QString Tr(const QString& text, const QString& section) { return GetLocalizer()->TranslateString(text, section); }

// "%s" and "%d" of the program's texts filled in order with the values; placeholders left over stay as they are.
QString FillFormat(QString format, const QStringList& values);

}  // namespace materials
