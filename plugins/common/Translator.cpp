#include "plugins/common/Translator.h"

#include "plugins/common/PluginError.h"

#include <QFile>
#include <QList>
#include <QMetaProperty>
#include <QStringDecoder>

#include <exception>

namespace plugins {

// Marks a form as translated and remembers what it visited; it lives as long as the form because the
// form owns it.
class ComponentHook : public QObject {
public:
    explicit ComponentHook(QObject* form) : QObject(form) {
        setObjectName(QStringLiteral("plugins_ComponentHook"));
        hooks().push_back(this);
    }
    ~ComponentHook() override { hooks().removeOne(this); }

    static QList<ComponentHook*>& hooks() {
        static QList<ComponentHook*> list;
        return list;
    }
    bool visited(QObject* o) const {
        auto it = visited_.find(o);
        return it != visited_.end() && !it.value().isNull();
    }
    void markVisited(QObject* o) { visited_.insert(o, QPointer<QObject>(o)); }

private:
    // A pointer alone could name a newer object at the address of a destroyed one.
    QHash<QObject*, QPointer<QObject>> visited_;
};

namespace {

ItemTextsTranslation& itemTextsTranslation() {
    static ItemTextsTranslation translate = nullptr;
    return translate;
}

constexpr int dictionaryFieldLimit = 1024;
const QString lineBreakMark = QStringLiteral("||");

QString withoutTrailingBlanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ') {
        --n;
    }
    return text.left(n);
}

qsizetype trailingBlanks(const QString& text) {
    return text.size() - withoutTrailingBlanks(text).size();
}

// Visible texts of a form: the Qt names of a caption, a hint, a text and a title.
const char* const translatedProperties[] = {"windowTitle", "title", "text", "toolTip", "statusTip",
                                            "placeholderText"};

}  // namespace

Translator& TheTranslator() {
    static Translator translator;
    return translator;
}

void Translator::LoadDictionary(const QString& fileName, DictionaryReading reading) {
    loaded_ = false;
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return;
    }
    entries_.clear();
    if (reading == DictionaryReading::SpringPlugins) {
        const QString content = QStringDecoder("windows-1251").decode(bytes);
        // A line ends at CR; LF characters are no part of any text.
        for (QString line : content.split(u'\r')) {
            line.remove(u'\n');
            addEntry(line);
        }
        loaded_ = true;
        return;
    }
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QString content = utf16 ? QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                                          : QStringConverter::Utf16BE)
                                  .decode(bytes.mid(2))
                            : QStringDecoder("windows-1251").decode(bytes);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = content.split(u'\n');
    if (content.endsWith(u'\n')) {
        lines.removeLast();
    }
    if (content.isEmpty() || lines.isEmpty()) {
        return;
    }
    for (const QString& line : lines) {
        addEntry(line);
    }
    loaded_ = true;
}

void Translator::addEntry(const QString& line) {
    if (line.isEmpty()) {
        return;
    }
    const QString separator = QStringLiteral("\"=\"");
    const qsizetype p = line.indexOf(separator);
    QString source = p < 0 ? QString() : line.mid(1, p - 1);
    QString translation = p < 0 ? QString() : line.mid(p + 3, line.size() - (p + 3) - 1);
    if (translation.endsWith(u'"')) {
        translation.chop(1);
    }
    source = source.left(dictionaryFieldLimit).replace(QStringLiteral("#13#10"), lineBreakMark);
    translation = translation.left(dictionaryFieldLimit).replace(QStringLiteral("#13#10"), lineBreakMark);
    const QString key = withoutTrailingBlanks(source);
    // An entry without a source text is never looked up: blank texts are not translated. Of two
    // entries for one text the first counts.
    if (!key.isEmpty() && !entries_.contains(key)) {
        entries_.insert(key, translation);
    }
}

QString Translator::TranslateText(const QString& text) const {
    if (!loaded_ || withoutTrailingBlanks(text).isEmpty()) {
        return text;
    }
    QString key = text;
    key.replace(QStringLiteral("\r\n"), lineBreakMark);
    const auto it = entries_.constFind(withoutTrailingBlanks(key));
    if (it == entries_.constEnd()) {
        return text;
    }
    QString result = it.value();
    result.replace(lineBreakMark, QStringLiteral("\r\n"));
    // The dictionary keeps no trailing blanks; a source's own trailing blanks carry over.
    result += QString(trailingBlanks(text), u' ');
    return result;
}

bool Translator::visitedByAnyHook(QObject* object) const {
    for (ComponentHook* h : ComponentHook::hooks()) {
        if (h->visited(object)) {
            return true;
        }
    }
    return false;
}

void Translator::TranslateForm(QObject* form) {
    if (!loaded_ || form == nullptr) {
        return;
    }
    for (QObject* child : form->children()) {
        if (dynamic_cast<ComponentHook*>(child)) {
            return;
        }
    }
    auto* hook = new ComponentHook(form);
    try {
        translateObject(form, hook);
    } catch (const std::exception& e) {
        throw PluginError(ExceptionText(e));
    }
}

void Translator::translateObject(QObject* object, ComponentHook* hook) {
    if (object == nullptr || object == hook || visitedByAnyHook(object)) {
        return;
    }
    hook->markVisited(object);

    const QMetaObject* meta = object->metaObject();
    for (const char* name : translatedProperties) {
        const int index = meta->indexOfProperty(name);
        if (index < 0) {
            continue;
        }
        const QMetaProperty property = meta->property(index);
        if (property.metaType().id() != QMetaType::QString || !property.isWritable()) {
            continue;
        }
        const QString value = property.read(object).toString();
        const QString translated = TranslateText(value);
        if (translated != value) {
            property.write(object, translated);
        }
    }

    // Lists of texts kept inside widgets rather than as objects of their own.
    if (itemTextsTranslation() != nullptr) {
        itemTextsTranslation()(*this, object);
    }

    // Children are copied first: translating may not add or remove any, but a hook must not be walked.
    const QObjectList children = object->children();
    for (QObject* child : children) {
        translateObject(child, hook);
    }
}

void Translator::ClearDictionary() {
    if (loaded_) {
        entries_.clear();
        loaded_ = false;
    }
}

void LoadDictionary(const QString& fileName, DictionaryReading reading) {
    TheTranslator().LoadDictionary(fileName, reading);
}
QString TranslateText(const QString& text) { return TheTranslator().TranslateText(text); }
void TranslateForm(QObject* form) { TheTranslator().TranslateForm(form); }
void ClearDictionary() { TheTranslator().ClearDictionary(); }
void SetItemTextsTranslation(ItemTextsTranslation translate) { itemTextsTranslation() = translate; }

}  // namespace plugins
