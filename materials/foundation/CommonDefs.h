#pragma once

#include <QString>

namespace materials {

// Edit mode of a window or wizard that adds, changes or shows an object.
enum TEditMode : int { emInsert = 0, emUpdate = 1, emInform = 2 };

// Property value kinds.
enum TPropType : int {
    ptNumber = 0,
    ptEnum = 1,
    ptText = 2,
    ptBoolean = 3,
    ptSet = 4,
    ptColor = 5,
};

// Changing for True, viewing only for False.
int EditModeFor(bool canEdit);
// "Добавление", "Изменение", "Информация" for modes 0 to 2, translated; empty for any other value.
QString GetModeCaption(int editMode);
// The caption of a property value kind 0 to 5, translated; empty for any other value.
QString PropTypeText(int propType);

// The shared texts of section "CommonDefs" and "PropDefCommon" that windows use directly.
QString DeleteCaption();          // "Удаление"
QString DiscardChangesQuestion(); // "Отказываетесь от внесенных изменений?"
QString PropDefCaption(int index); // 0 "измеряемое", 1 "Тип свойства", 2 "Код", 3 "Общие свойства", ...

// "V" and the 32 upper-case hexadecimal digits of a GUID: "{", "}" and "-" removed from its text.
QString GuidToIdentifier(const QString& guidText);
// The identifier of a new GUID, as new business objects take it.
QString NewGuidIdentifier();

// The current user as "DOMAIN\user": the login name from the system's password database (never from the
// environment) behind the user domain (by default the host name, as the account of a workstation is named). The
// object space binds the user's configuration in the catalog to this name.
QString GetCurrentUserName();
// The domain put in front of the login name; an empty text returns to the host name.
void SetUserDomain(const QString& domain);

// Opens a document (verb "open" on a file, a folder or a URL) or starts a program with the parameters
// split into arguments; no shell ever reads the text. Raises EMaterialsError with the message of the
// failure ("Отказано в доступе.", "Нет приложения, ассоциированного с данным типом файлов.", ...).
void ExecuteShellFile(const QString& file, const QString& parameters = {}, const QString& verb = QStringLiteral("open"));
// The message that ExecuteShellFile raises for a shell result from 0 to 32.
QString ShellErrorText(int shellResult);

}  // namespace materials
