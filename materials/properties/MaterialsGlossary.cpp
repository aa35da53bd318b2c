/*
 * Holds the fixed Russian texts of the materials catalogue in one table and gives access to them
 * by enumerator. GlossaryText returns the untranslated entry, SortamentExStatusName translates one
 * of the status names, and RegisterMaterialsGlossary announces the whole table to the localizer
 * under a single section. The position in the table is the only link between an enumerator and its
 * text.
 */
#include "materials/properties/MaterialsGlossary.h"

namespace materials {

namespace {

// The entries must stand in the order of TGlossaryText, because nothing but the index ties them
// together: a text inserted in the middle without its enumerator shifts each later one. The number
// and order of the %s and %d placeholders matter too, since whoever formats a text has to supply
// matching arguments, for example four strings for the message about an existing sortament.
const TResourceString kGlossary[mgTextCount] = {
    TResourceString{"Выбранный объект"},
    TResourceString{"Свойство \"%s\" уже присутствует в выбранной группе.\nПоказать указанное свойство в справочнике?"},
    TResourceString{"Контекст \"%s\" уже присутствует в выбранной группе.\nПоказать указанный контекст в справочнике?"},
    TResourceString{"Группа \"%s\" уже присутствует в выбранной группе.\nПоказать указанную группу в справочнике?"},
    TResourceString{"Корневая группа \"%s\" уже присутствует в справочнике.\nПоказать указанную группу в справочнике?"},
    TResourceString{"Материал уже присутствует в справочнике.\n  Наименование: %s\nДокумент: %s\nПоказать указанный "
                    "материал в справочнике?"},
    TResourceString{"Вид покрытия уже присутствует в справочнике.\n  Наименование: %s\n Показать указанное покрытие в "
                    "справочнике?"},
    TResourceString{"Сортамент уже присутствует в справочнике.\n  Наименование: %s\n  Документ: %s\n  Обработка: %s\n  "
                    "Группа: %s\nПоказать указанный сортамент в справочнике?"},
    TResourceString{"Ошибка при сохранении описания объекта.\n%s.\nВозможная причина - неподдерживаемый формат "
                    "графического файла."},
    TResourceString{"Группа категорий \"%s\" уже присутствует в выбранной группе."},
    TResourceString{"Категория \"%s\" уже присутствует в выбранной группе."},
    TResourceString{"Производитель/поставщик \"%s\" уже присутствует в справочнике.\nПоказать указанного "
                    "производителя/поставщика?"},
    TResourceString{"%s \"%s\" уже существует!"},
    TResourceString{"Нельзя использовать в качестве заменителя заменяемый материал."},
    TResourceString{"Материал \"%s\" уже является заменителем материала %s."},
    TResourceString{"Определяемый размер \"%s\" уже существует."},
    TResourceString{"Удалить связь с материалом: %s %s?"},
    TResourceString{"Удалить связи с выбранными материалами (%d шт.)?"},
    TResourceString{"Шаблон обозначения покрытия не существует."},
    TResourceString{"Нет объектов с указанным свойством."},
    TResourceString{"Значение свойства \"%s\" уже существует. Заменить?"},
    TResourceString{"Условие поиска в режиме SQL LIKE не должно содержать следующие символы:\n'  \\"},
    TResourceString{"Шаблон \"%s\" уже присутствует в справочнике.\nПоказать указанный шаблон?"},
    TResourceString{"Не определено имя документа!"},
    TResourceString{"Ошибка при загрузке библиотеки BlobEditor.dll\n%s"},
    TResourceString{"Удалить связь производителя/поставщика с выделенными объектами?"},
    TResourceString{"\"%s\" - Недопустимое значение свойства %s"},
    TResourceString{"Выбор группы документов"},
    TResourceString{"Выбор группы"},
    TResourceString{"Выбор документа"},
    TResourceString{"Выбор материала"},
    TResourceString{"Выбор материала или группы"},
    TResourceString{"Значение размера"},
    TResourceString{"Измеряемая сущность"},
    TResourceString{"Значения свойства"},
    TResourceString{"Описание"},
    TResourceString{"Велмира"},
    TResourceString{"Система Рекснал/Кордилат:\n%s"},
    TResourceString{"Не настроен шаблон обозначения!"},
    TResourceString{"(копия)"},
    TResourceString{"Неправильная структура файла!"},
    TResourceString{"Разрешен к применению"},
    TResourceString{"Ограниченно разрешен"},
    TResourceString{"Запрещен к применению"},
};

}  // namespace

// The value is used as an index without a range check, so it must be a real text and not
// mgTextCount, which is one past the end. The reference points into static storage and stays
// valid.
const TResourceString& GlossaryText(TGlossaryText text) { return kGlossary[text]; }

// The three status texts have to stay adjacent and in this order, since the status is added to the
// first one's index: 0 gives "Разрешен к применению", 1 "Ограниченно разрешен" and 2 "Запрещен к
// применению". A status outside 0 to 2 gives an empty string.
QString SortamentExStatusName(int status) {
    return status >= 0 && status <= 2 ? Tr(kGlossary[mgStatusPermitted + status]) : QString();
}

// Walks the table itself, so a newly added text is registered without any change here.
void RegisterMaterialsGlossary() {
    for (const TResourceString& text : kGlossary)
        RegisterResourceString(text, QString::fromLatin1(kMaterialsGlossarySection));
}

}  // namespace materials
