#include "outside/resolver/Resolver.h"

#include <QFile>
#include <QTextStream>
#include <QUuid>

namespace outside::resolver {

bool ReadTabSeparated(const QString& fileName, QHash<QString, QString>& values) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        if (tab <= 0)
            continue;
        values.insert(line.left(tab).trimmed(), line.mid(tab + 1).trimmed());
    }
    return true;
}

ResolverService::ResolverService(QDBusConnection connection, ResolverOptions options)
    : options_(std::move(options)),
      service_(connection, QLatin1String(kObjectPath), QLatin1String(kFailureError)) {
    const QString path = QLatin1String(kObjectPath);
    service_.AddObject(path, QString(),
                       {{QLatin1String(kInterface),
                         {{QStringLiteral("ResolverLogin"), QStringLiteral("ss"), QStringLiteral("sis"),
                           {QStringLiteral("login"), QStringLiteral("password")},
                           {QStringLiteral("session"), QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call& call) -> QVariantList {
                               ++logins_;
                               if (options_.failFirstLogin && logins_ == 1)
                                   return {QString(), 1, QStringLiteral("Сервер занят, повторите вход")};
                               const QString login = call.arguments().value(0).toString();
                               if (!options_.users.isEmpty() &&
                                   (!options_.users.contains(login) ||
                                    options_.users.value(login) != call.arguments().value(1).toString()))
                                   return {QString(), 1, QStringLiteral("Неверное имя пользователя или пароль")};
                               const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
                               session_ = session;
                               return {session, 0, QString()};
                           }},
                          {QStringLiteral("ResolveDocument"), QStringLiteral("s"), QStringLiteral("sis"),
                           {QStringLiteral("designation")},
                           {QStringLiteral("document"), QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call& call) -> QVariantList {
                               if (session_.isEmpty())
                                   return {QString(), 2, QStringLiteral("Нет сеанса: сначала войдите в систему")};
                               const QString designation = call.arguments().value(0).toString().trimmed();
                               const auto found = options_.documents.constFind(designation);
                               if (options_.missingDocument || found == options_.documents.constEnd())
                                   return {QString(), 0, QStringLiteral("Документ \"%1\" не зарегистрирован").arg(designation)};
                               return {found.value(), 0, QString()};
                           }},
                          {QStringLiteral("ResolverLogout"), QString(), QStringLiteral("is"), {},
                           {QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call&) -> QVariantList {
                               if (session_.isEmpty())
                                   return {2, QStringLiteral("Нет сеанса")};
                               session_.clear();
                               return {0, QString()};
                           }}}}});
}

ResolverService::~ResolverService() {
    service_.Unregister();
}

bool ResolverService::Register() {
    return service_.Register();
}

}  // namespace outside::resolver
