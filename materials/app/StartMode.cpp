#include "materials/app/StartMode.h"

namespace materials {

namespace {

// The switch name without its leading "-", "--" or "/"; empty for an argument that is no switch.
QString SwitchName(const QString& argument) {
    if (argument.startsWith(QLatin1String("--"))) return argument.mid(2).toLower();
    if (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) return argument.mid(1).toLower();
    return {};
}

}  // namespace

TStartOptions ParseStartOptions(const QStringList& arguments) {
    TStartOptions options;
    bool automation = false;
    bool regServer = false;
    bool unregServer = false;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = SwitchName(arguments[i]);
        if (name == QLatin1String("automation") || name == QLatin1String("embedding")) {
            automation = true;
        } else if (name == QLatin1String("regserver")) {
            regServer = true;
        } else if (name == QLatin1String("unregserver")) {
            unregServer = true;
        } else if (name == QLatin1String("database") && i + 1 < arguments.size()) {
            options.Database = arguments[++i];
        } else if (name == QLatin1String("database-file") && i + 1 < arguments.size()) {
            options.DatabaseFile = arguments[++i];
        } else if (name == QLatin1String("demo")) {
            options.Demo = true;
        } else if (name.startsWith(QLatin1String("database="))) {
            options.Database = arguments[i].mid(arguments[i].indexOf(QLatin1Char('=')) + 1);
        } else if (name.startsWith(QLatin1String("database-file="))) {
            options.DatabaseFile = arguments[i].mid(arguments[i].indexOf(QLatin1Char('=')) + 1);
        }
    }
    if (automation) {
        options.Mode = smAutomation;
    } else if (regServer) {
        options.Mode = smRegServer;
    } else if (unregServer) {
        options.Mode = smUnregServer;
    }
    return options;
}

}  // namespace materials
