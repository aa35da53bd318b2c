/*
 * Turns class keys and objects into readable captions from one fixed table. ObjectCaptionText
 * builds the key "<Class>.displayName" from the object's class name and passes it to
 * ModelClassCaptionText, which looks it up and hands the same text back when the table has no
 * entry. An unchanged key therefore means "not found", and the class name serves instead. The
 * object's own displayName may then replace that caption, and its name is added in quotes. The
 * table is the only shared state and is not changed once built.
 */
#include "materials/model/ClassCaptions.h"

#include "platform/objectmodel/Object.h"

#include <QHash>

namespace materials {

namespace {

// The table is built by the lambda at the first call and kept for the life of the program, so
// later calls cost one hash lookup. The language makes this first initialisation happen once even
// when several threads arrive together.
const QHash<QString, QString>& captions() {
    static const QHash<QString, QString> table = [] {
        // Every concrete class the model's expression does not name itself.
        static const char* const rows[][2] = {
            {"BusinessClassesRoot", "Объект каталога"},
            {"AbsCategoryObject", "Связь объекта с категорией"},
            {"AccessCategoryObject", "Доступ объекта по категории"},
            {"HavingCategoryObject", "Категория объекта"},
            {"AccessCategory", "Категория доступа"},
            {"Article", "Статья"},
            {"ClassificationDispatcher", "Диспетчер внешнего классификатора"},
            {"ClassificationFilter", "Фильтр внешнего классификатора"},
            {"ClassificationLibrary", "Библиотека внешнего классификатора"},
            {"ClassificationRoutine", "Классификатор"},
            {"CoatingEx", "Покрытие"},
            {"CodificationObjectCode", "Код объекта по элементу шаблона"},
            {"CodificationAttributeItem", "Значение атрибута"},
            {"CodificationCode", "Код таблицы кодификации"},
            {"CodificationAttribute", "Атрибут кодификации"},
            {"CodificationGroup", "Группа кодификации"},
            {"CodificationTable", "Таблица кодификации"},
            {"CodificationTemplate", "Шаблон кодификации"},
            {"CodificationTopic", "Тема кодификации"},
            {"CodificationTemplateItem", "Элемент шаблона"},
            {"SubObjectInTable", "Объект таблицы кодификации"},
            {"CompositePart", "Компонент композиционного материала"},
            {"CustomDummy", "Вспомогательный объект"},
            {"Dummy", "Вспомогательный объект"},
            {"Description", "Описание"},
            {"FieldDef", "Поле шаблона обозначения"},
            {"MeasurementEntity", "Измеряемая величина"},
            {"MeasurementUnit", "Единица измерения"},
            {"PropDefFilter", "Фильтр определений свойств"},
            {"PropSubValue", "Набор значений"},
            {"PropSubValueItem", "Элемент набора значений"},
            {"SelElement", "Элемент избранного"},
            {"SelFolder", "Папка избранного"},
            {"SelReference", "Ссылка избранного"},
            {"SelRoot", "Избранное"},
            {"AdmCategory", "Категория"},
            {"AdmCategoryGroup", "Группа категорий"},
            {"ExternalEnum", "Значение перечисления внешнего классификатора"},
            {"ExternalProp", "Свойство объекта внешнего классификатора"},
            {"ExternalPropDef", "Определение свойства внешнего классификатора"},
            {"ExternalPropDefCategory", "Категория свойств внешнего классификатора"},
            {"DesignationPattern", "Шаблон обозначения"},
            {"PropDefEnumItem", "Значение перечисления"},
            {"Assembly", "Пара объектов"},
            {"AssemblyMember", "Член пары объектов"},
            {"Composite", "Композиционный материал"},
            {"ConfigKey", "Настройка"},
            {"ReportTemplate", "Шаблон отчета"},
            {"PropDefDomain", "Область определений свойств"},
            {"PropHavingProxy", "Представитель объекта внешнего классификатора"},
            {"SortamentMaterial", "Сортамент материала"},
            {"Substitution", "Замена материала"},
            {"SortamentMaterialTypoSizeValue", "Типоразмер сортамента материала"},
            {"SortamentPropDef", "Определяемый размер сортамента"},
            {"SupplierMaterial", "Материал производителя/поставщика"},
            {"SupplierSortamentEx", "Экземпляр сортамента производителя/поставщика"},
            {"UserConfig", "Настройки пользователя"},
        };
        // The rows hold bare class names and the suffix is added here, so the row "Article" is
        // stored under "Article.displayName". Two rows with the same class name would leave only
        // the later caption, since insert replaces the value.
        QHash<QString, QString> t;
        for (const auto& row : rows)
            t.insert(QString::fromLatin1(row[0]) + QStringLiteral(".displayName"), QString::fromUtf8(row[1]));
        return t;
    }();
    return table;
}

}  // namespace

// The lookup is exact and case-sensitive, and the text itself is the default value.
// ObjectCaptionText relies on that to detect a missing entry, so returning an empty string here
// would break its fallback.
QString ModelClassCaptionText(const QString& text) { return captions().value(text, text); }

QString ObjectCaptionText(om::Object* object, bool deleted) {
    if (!object) return QString();
    // A class whose caption the model's expression does not give reads the captions the program holds.
    const QString key = object->classInfo().name + QStringLiteral(".displayName");
    // A result equal to the key means the table has no caption, and the class name is taken. The
    // same statement declares name, which stays empty unless it can be read below.
    QString caption = ModelClassCaptionText(key) == key ? object->classInfo().name : ModelClassCaptionText(key), name;
    // Members are skipped only for a deleted object when the caller did not ask for its former
    // state. In that case the caption found above is returned alone.
    if (deleted || !object->isDeleted()) {
        // What cannot be read leaves the text without it.
        try {
            // The model's own displayName wins over the table, but an empty text or one still
            // ending in ".displayName" is an untranslated key and must not replace the caption.
            if (object->classInfo().member(u"displayName")) {
                const QString shown = object->get(u"displayName").toString();
                if (!shown.isEmpty() && !shown.endsWith(u".displayName")) caption = shown;
            }
        } catch (...) {
        }
        // The name has its own try block, so a failure while reading displayName does not also
        // lose the name.
        try {
            if (object->classInfo().member(u"name")) name = object->get(u"name").toString();
        } catch (...) {
        }
    }
    // A name too long for its column may be what a message is about: enough of it to know it.
    constexpr qsizetype kShownName = 60;
    // The ellipsis counts towards the limit: a name of 61 characters becomes its first 59 plus
    // "…", 60 in all, while one of exactly 60 is left whole.
    if (name.size() > kShownName) name = name.left(kShownName - 1) + u'…';
    // Both texts go into one arg call, which fills the places in a single pass. A name that itself
    // contains "%1" is therefore shown as it is.
    return name.isEmpty() ? caption : QStringLiteral("%1 \"%2\"").arg(caption, name);
}

}  // namespace materials
