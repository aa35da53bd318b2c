#include "materials/foundation/CommonDefs.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <iterator>

#include <pwd.h>
#include <unistd.h>

namespace materials {

namespace {

constexpr TResourceString rsCommonDefsInsert{"Добавление"};
constexpr TResourceString rsCommonDefsUpdate{"Изменение"};
constexpr TResourceString rsCommonDefsInform{"Информация"};
constexpr TResourceString rsCommonDefsDelete{"Удаление"};
constexpr TResourceString rsCommonDefsDiscard{"Отказываетесь от внесенных изменений?"};

constexpr TResourceString rsPropDefNumber{"числовое"};
constexpr TResourceString rsPropDefEnum{"перечислимое"};
constexpr TResourceString rsPropDefText{"текст"};
constexpr TResourceString rsPropDefBoolean{"логическое"};
constexpr TResourceString rsPropDefSet{"множественное"};
constexpr TResourceString rsPropDefColor{"цвет и оптические свойства"};
constexpr TResourceString rsPropDefMeasured{"измеряемое"};
constexpr TResourceString rsPropDefPropType{"Тип свойства"};
constexpr TResourceString rsPropDefCode{"Код"};
constexpr TResourceString rsPropDefCommon{"Общие свойства"};
constexpr TResourceString rsPropDefSortament{"Свойства сортаментов"};
constexpr TResourceString rsPropDefDesignation{"Свойства для обозначений"};
constexpr TResourceString rsPropDefCoating{"Свойства покрытий"};
constexpr TResourceString rsPropDefSupplier{"Свойства производителей/поставщиков"};

// Entries 0 to 2 must follow TEditMode, since GetModeCaption uses the mode as the index. The last
// two lie outside the range it accepts and are fetched through their constants instead.
const TResourceString* const kCommonDefsTexts[] = {&rsCommonDefsInsert, &rsCommonDefsUpdate, &rsCommonDefsInform,
                                                   &rsCommonDefsDelete, &rsCommonDefsDiscard};
// Entries 0 to 5 follow TPropType for PropTypeText, and PropDefCaption counts from entry 6. An
// entry inserted among the first six would shift both.
const TResourceString* const kPropDefTexts[] = {
    &rsPropDefNumber,    &rsPropDefEnum,      &rsPropDefText,        &rsPropDefBoolean,  &rsPropDefSet,
    &rsPropDefColor,     &rsPropDefMeasured,  &rsPropDefPropType,    &rsPropDefCode,     &rsPropDefCommon,
    &rsPropDefSortament, &rsPropDefDesignation, &rsPropDefCoating,   &rsPropDefSupplier};

const TResourceStringRegistration commonDefsTexts{
    "CommonDefs",
    {&rsCommonDefsInsert, &rsCommonDefsUpdate, &rsCommonDefsInform, &rsCommonDefsDelete, &rsCommonDefsDiscard}};
const TResourceStringRegistration propDefCommonTexts{
    "PropDefCommon",
    {&rsPropDefNumber, &rsPropDefEnum, &rsPropDefText, &rsPropDefBoolean, &rsPropDefSet, &rsPropDefColor,
     &rsPropDefMeasured, &rsPropDefPropType, &rsPropDefCode, &rsPropDefCommon, &rsPropDefSortament,
     &rsPropDefDesignation, &rsPropDefCoating, &rsPropDefSupplier}};

QString CommonDefsText(const TResourceString& text) { return Tr(text); }

// Shared by SetUserDomain, which assigns through the reference, and GetCurrentUserName, which
// copies it. Empty means that no domain was set.
QString& UserDomain() {
    static QString domain;
    return domain;
}

// The login of the process's user as the system's password database names it: the environment is set by whoever
// starts the program (a bus activation or a service sets none) and names nobody for sure. A user the database
// does not list is named by the number of their account.
QString CurrentLoginName() {
    // The effective user id, so a process running under a changed identity is named by the account
    // whose rights it uses.
    const uid_t uid = geteuid();
    // getpwuid may reuse its buffer on the next call, hence the name is copied into a QString at
    // once. A missing entry or an empty name falls through to the number form, "#1000" for account
    // 1000.
    if (const passwd* entry = getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return u'#' + QString::number(uid);
}

}  // namespace

int EditModeFor(bool canEdit) { return canEdit ? emUpdate : emInform; }

QString GetModeCaption(int editMode) {
    if (editMode < 0 || editMode > 2) return {};
    return CommonDefsText(*kCommonDefsTexts[editMode]);
}

QString PropTypeText(int propType) {
    if (propType < 0 || propType > 5) return {};
    return CommonDefsText(*kPropDefTexts[propType]);
}

QString DeleteCaption() { return CommonDefsText(rsCommonDefsDelete); }

QString DiscardChangesQuestion() { return CommonDefsText(rsCommonDefsDiscard); }

QString PropDefCaption(int index) {
    // The table has 14 entries, so count is 14 - 6 = 8 and indexes 0 to 7 are valid. Index 2 reads
    // entry 8, "Код".
    constexpr int first = 6;
    constexpr int count = int(std::size(kPropDefTexts)) - first;
    if (index < 0 || index >= count) return {};
    return CommonDefsText(*kPropDefTexts[first + index]);
}

// Drops braces and dashes and takes the rest as given, without checking length or case: "{ab-12}"
// becomes "Vab12". NewGuidIdentifier therefore upper-cases the text first.
QString GuidToIdentifier(const QString& guidText) {
    QString digits = guidText;
    digits.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return QLatin1Char('V') + digits;
}

QString NewGuidIdentifier() {
    return GuidToIdentifier(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
}

QString GetCurrentUserName() {
    QString domain = UserDomain();
    // The host name is looked up on the call and not stored, so clearing the domain later takes
    // effect at once.
    if (domain.isEmpty()) domain = QSysInfo::machineHostName();
    return domain + QLatin1Char('\\') + CurrentLoginName();
}

void SetUserDomain(const QString& domain) { UserDomain() = domain; }

// A number without a case gives an empty text, so a new failure code needs its own line here to
// show a message.
QString ShellErrorText(int shellResult) {
    switch (shellResult) {
    case 2: return QStringLiteral("Не удается найти указанный файл.");
    case 3: return QStringLiteral("Не удается найти указанный путь.");
    case 5: return QStringLiteral("Отказано в доступе.");
    case 8: return QStringLiteral("Не хватает памяти для завершения операции");
    case 11: return QStringLiteral("Была сделана попытка загрузить программу, имеющую неверный формат.");
    case 31: return QStringLiteral("Нет приложения, ассоциированного с данным типом файлов.");
    case 32: return QStringLiteral("Требуемая DLL не найдена.");
    default: return {};
    }
}

void ExecuteShellFile(const QString& file, const QString& parameters, const QString& verb) {
    // Web and mail addresses go to the desktop's handler as they are.
    const QUrl url(file);
    // A scheme longer than one letter tells an address from a drive-style path such as "C:\x",
    // whose "C" could pass for a scheme, and from a plain path, which has none. Verb and
    // parameters play no part on this branch.
    if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile()) {
        if (!QDesktopServices::openUrl(url)) throw EMaterialsError(ShellErrorText(31));
        return;
    }
    const QFileInfo info(file);
    // For a missing "/a/b.txt" the message is number 2 when "/a" exists and number 3 when it does
    // not.
    if (!info.exists()) throw EMaterialsError(ShellErrorText(info.absoluteDir().exists() ? 2 : 3));
    if (!info.isReadable()) throw EMaterialsError(ShellErrorText(5));
    // An empty verb counts as "open"; another one, such as "print", is refused as having no
    // application even though the file exists.
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        throw EMaterialsError(ShellErrorText(31));
    // A program is started directly with its arguments, never through a shell that would read the text.
    if (info.isFile() && info.isExecutable()) {
        // The isFile test matters because folders normally carry the execute permission too and
        // must reach the desktop handler below. splitCommand honours double quotes: -a "b c" gives
        // the two arguments -a and b c. A true result means that the program started, not that it
        // ended well.
        if (!QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters)))
            throw EMaterialsError(ShellErrorText(11));
        return;
    }
    // Without a program for the file (no browser set for a report) the user is told where it lies, to open it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        throw EMaterialsError(ShellErrorText(31) + u'\n' +
                              QStringLiteral("Файл: %1\nПапка: %2")
                                  .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                       QDir::toNativeSeparators(info.absolutePath())));
}

}  // namespace materials
