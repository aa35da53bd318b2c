/*
 * Turns the command line into a TStartOptions and builds the two texts printed when the program
 * only explains its options. Each argument is reduced to a lower-case switch name, which a single
 * chain of tests matches first against the program's own switches and then against Qt's. What
 * neither group accepts is collected in Unknown instead of stopping the parse, so one pass finds
 * all of it. Parsing keeps no state between calls except the constant lists of Qt names, and it
 * opens no file or catalog.
 */
#include "materials/app/StartMode.h"

namespace materials {

namespace {

// The switch name without its leading "-", "--" or "/"; empty for an argument that is no switch.
QString SwitchName(const QString& argument) {
    // The two-dash test has to come first: "--demo" also starts with one dash, and cutting a
    // single character would leave "-demo", which matches nothing.
    if (argument.startsWith(QLatin1String("--"))) return argument.mid(2).toLower();
    if (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) return argument.mid(1).toLower();
    return {};
}

// Qt's own command-line options (QGuiApplication, QApplication, the xcb platform): those that take a value and
// those that stand alone. Qt reads them from the same command line, so the program lets them pass.
bool IsQtOptionWithValue(const QString& name) {
    // Entries must be lower case, because the name looked up here has already been lowered by
    // SwitchName.
    static const QStringList names{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("name"),
        QStringLiteral("title"), QStringLiteral("visual"), QStringLiteral("qmljsdebugger")};
    return names.contains(name);
}

bool IsQtOptionAlone(const QString& name) {
    static const QStringList names{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                   QStringLiteral("dograb"), QStringLiteral("sync")};
    // The "qmljsdebugger=" form carries its value in the same argument, so it counts as standing
    // alone and the argument after it is still parsed.
    return names.contains(name) || name.startsWith(QLatin1String("qmljsdebugger="));
}

}  // namespace

// Walks the arguments once, and an option that takes a separate value moves the index past it. If
// an option is repeated, the last value stays. Database and DatabaseFile are filled independently,
// with no choice made between them here.
TStartOptions ParseStartOptions(const QStringList& arguments) {
    TStartOptions options;
    bool automation = false;
    bool regServer = false;
    bool unregServer = false;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Only this copy is lowered; values are taken from the argument itself, so the case of
        // paths and user names survives.
        const QString name = SwitchName(arguments[i]);
        if (name == QLatin1String("automation") || name == QLatin1String("embedding")) {
            automation = true;
        } else if (name == QLatin1String("regserver")) {
            regServer = true;
        } else if (name == QLatin1String("unregserver")) {
            unregServer = true;
        } else if (name == QLatin1String("database") && i + 1 < arguments.size()) {
            // The increment consumes the value, which would otherwise be parsed as an argument of
            // its own. A "--database" that comes last has no value, fails the size test and ends
            // up in Unknown.
            options.Database = arguments[++i];
        } else if (name == QLatin1String("database-file") && i + 1 < arguments.size()) {
            options.DatabaseFile = arguments[++i];
        } else if (name == QLatin1String("demo")) {
            options.Demo = true;
        } else if (name.startsWith(QLatin1String("database="))) {
            // Cuts at the first equals sign only, since a connection string has more of them:
            // "--database=Provider=SQLite;Data Source=a.db" gives "Provider=SQLite;Data
            // Source=a.db".
            options.Database = arguments[i].mid(arguments[i].indexOf(QLatin1Char('=')) + 1);
        } else if (name.startsWith(QLatin1String("database-file="))) {
            options.DatabaseFile = arguments[i].mid(arguments[i].indexOf(QLatin1Char('=')) + 1);
        } else if (name == QLatin1String("help") || name == QLatin1String("h") || name == QLatin1String("?")) {
            options.Help = true;
        } else if (arguments[i].startsWith(QLatin1Char('-')) && IsQtOptionWithValue(name) && i + 1 < arguments.size()) {
            // Skips the value too: for "-platform xcb", "xcb" would otherwise be listed as
            // unknown.
            ++i;
        } else if (!arguments[i].startsWith(QLatin1Char('-')) || !IsQtOptionAlone(name)) {
            // Reached by plain words, by a value option left without its value, and by Qt names
            // written with a slash: "-sync" passes, "/sync" does not.
            options.Unknown << arguments[i];
        }
    }
    // Decided after the loop so that the order of the switches does not matter: "--unregserver
    // --automation" gives smAutomation.
    if (automation) {
        options.Mode = smAutomation;
    } else if (regServer) {
        options.Mode = smRegServer;
    } else if (unregServer) {
        options.Mode = smUnregServer;
    }
    return options;
}

QString StartOptionsHelp(const QString& program) {
    return QStringLiteral(
               "Использование: %1 [параметры]\n"
               "Справочник материалов и сортаментов. Без параметров открывает справочник, указанный в config.xml\n"
               "пользователя (при первом запуске - собственный файл справочника SQLite).\n"
               "\n"
               "Параметры:\n"
               "  --database \"<строка соединения>\"  открыть другой справочник (строка без пароля)\n"
               "  --database-file <файл>             строка соединения из файла пользователя (права 0600)\n"
               "  --demo                             пустой справочник заполняется демонстрационным\n"
               "  --automation                       запуск сервером автоматизации по шине сеанса\n"
               "  --regserver, --unregserver         установить или удалить файл активации на шине сеанса\n"
               "  --help                             этот текст\n"
               "Также принимаются параметры Qt (-platform xcb, -style ...).\n"
               "\n"
               "Строки соединения:\n"
               "  SQLite:     Provider=SQLite;Data Source=/home/user/catalog.db\n"
               "  PostgreSQL: Provider=PostgreSQL;Host=db.example;Port=5432;User ID=engineer;Database=catalog\n"
               "              (необязательно ;Schema=<схема>; строку с паролем (;Password=...) передают\n"
               "              через --database-file или переменную MATERIALS_DATABASE)\n"
               "Пустая база данных PostgreSQL становится справочником после вопроса при запуске.\n"
               "\n"
               "Примеры:\n"
               "  %1 --database \"Provider=SQLite;Data Source=$HOME/catalog.db\"\n"
               "  %1 --database \"Provider=PostgreSQL;Host=localhost;Port=5432;User ID=$USER;Database=catalog\"\n"
               "  %1 --database-file ~/.config/materials/catalog.conn\n")
        .arg(program);
}

QString UnknownOptionsText(const QString& program, const QStringList& unknown) {
    // Both values go into one arg call, which substitutes them in a single pass, so a "%1" inside
    // an unknown argument is printed as typed.
    return QStringLiteral("%1: неизвестный параметр: %2\nСписок параметров: %1 --help\n")
        .arg(program, unknown.join(QLatin1Char(' ')));
}

}  // namespace materials
