#pragma once

#include "platform/bus/ObjectService.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>


namespace outside::resolver {

// The names the reference system's resolver answers under on the session bus.
inline constexpr char kServiceName[] = "com.zorvan.Rexnal.Resolver";
inline constexpr char kObjectPath[] = "/com/zorvan/Rexnal/Resolver";
inline constexpr char kInterface[] = "com.zorvan.Rexnal.IResolver";
inline constexpr char kFailureError[] = "com.zorvan.Rexnal.Error.Failed";

// How the stand-in behaves.
struct ResolverOptions {
    // Designation -> document address.
    QHash<QString, QString> documents;
    // Login -> password; when not empty only these logins get in.
    QHash<QString, QString> users;
    // The first login of the run fails.
    bool failFirstLogin = false;
    // Every designation is unknown.
    bool missingDocument = false;
};

// Reads "key<TAB>value" lines ("#" starts a comment; blank lines and lines without a key skipped); false when
// the file can't be read.
bool ReadTabSeparated(const QString& fileName, QHash<QString, QString>& values);

// The reference system's resolver: a caller logs in, resolves designations to document addresses and logs
// out. The session is the user's (callers of other Unix users are refused): a login opens it for every caller,
// a logout closes it.
//
//   ResolverLogin(s login, s password) -> (s session, i errorCode, s errorText)
//   ResolveDocument(s designation)     -> (s document, i errorCode, s errorText)
//   ResolverLogout()                   -> (i errorCode, s errorText)
//
// Error codes: 0 success, 1 the login failed (also a login or password the user list does not hold), 2 no
// session (log in first).
class ResolverService {
public:
    ResolverService(QDBusConnection connection, ResolverOptions options);
    ~ResolverService();
    // Registers the object; false when its path is taken.
    bool Register();

private:
    ResolverOptions options_;
    bus::ObjectService service_;
    QString session_;
    int logins_ = 0;
};

}  // namespace outside::resolver
