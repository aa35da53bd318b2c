#pragma once

#include "materials/foundation/InstallSettings.h"

#include <QByteArray>
#include <QString>

namespace materials {

class TCustomRegistry;
class TSecretStore;

enum TPasswordDirection { pdScramble, pdUnscramble };

// The legacy password form of config.xml: each byte as two upper-case hexadecimal digits, the low half first.
// It hides nothing; it is read so that existing configurations keep working.
QByteArray ScramblePassword(const QByteArray& text);
// A last digit without a partner is ignored.
QByteArray UnscramblePassword(const QByteArray& text);
// "0"-"9" give 0-9, "A"-"F" and "a"-"f" 10-15, anything else 0.
int HexDigitValue(QChar c);
// The string with the text between the first "PASSWORD=" (any letter case) and the next ";" converted; a
// string without "PASSWORD=" comes back unchanged.
QString ConvertConnectionPassword(const QString& connectionString, TPasswordDirection direction);

// The string with every password value replaced by "***": the only form in which a connection string may be
// shown or written to a log.
QString MaskConnectionString(const QString& connectionString);

// A ready string of the record unchanged, else the SQLite database file of the record; empty when the record
// names neither.
QString BuildConnectionString(const TInstallParams& params);
// The embedded catalog of a user without install settings: a SQLite file in the user's data folder.
QString DefaultDatabaseFile();

// The connection string of the program, from key "\ADOConnection" of the registry: "ConnectionString", with
// its password part unscrambled when "Crypto" is set and taken from the secret store when "SecretStore" is
// set. Without a stored string: the install settings, else the user's own SQLite catalog.
QString GetConnectionString(TCustomRegistry& registry, const QString& installSettingsFile, TSecretStore* store);
// The same on the per-user configuration, the machine's install settings and the desktop's secret store.
QString GetConnectionString();

// The environment variable that may name the catalog's connection string (readable by its owner alone, unlike
// the command line).
inline constexpr const char* kDatabaseEnvironmentVariable = "MATERIALS_DATABASE";

// The connection string held by a file: the file's text without surrounding blanks. Refused (EMaterialsError
// naming the file) unless it is a regular file of the user that runs the program which no one else may read
// or write, and unless it holds a string.
QString ReadConnectionStringFile(const QString& fileName);

// Keeps the string in "\ADOConnection" and flushes the registry: its password goes to the secret store when
// one takes it, else stays in the (owner-only) file in the scrambled form.
void StoreConnectionString(TCustomRegistry& registry, const QString& connectionString, TSecretStore* store);

// A connection string taken apart, once: a start parses its string at the edge and hands this value down to
// whatever opens, shows or logs the catalog. Keys are matched in any letter case; values may be quoted with '"'.
struct TConnectionParams {
    TProviderKind Kind = pkNone;
    QString Provider;
    QString DataSource;  // the SQLite file
    QString Host;
    int Port = 0;        // 0: the server's default
    QString Database;
    QString User;
    QString Password;
    QString SslMode;
    QString Schema;      // PostgreSQL: the schema that holds the catalog's tables
    QString Text;        // the string as given, passwords included
    QString Masked;      // MaskConnectionString of Text: the only form that may be shown or logged
    // Why the string names no catalog that can be opened (the parser's text); empty when it names one. The
    // fields above Text are then what was read before the fault.
    QString Error;
    // Whether a password value stands in the string (an empty one does not count).
    bool PasswordWritten = false;

    // No string at all (none configured, or blanks only).
    bool IsEmpty() const { return Text.trimmed().isEmpty(); }
};

// Where the catalog of the string lives, in words a box shows: 'файл "/home/u/catalog.db"', 'база данных "catalog" на
// сервере localhost:5432' (with its schema when one is named); never the string itself, so never its password.
// Empty when the string names no place.
QString CatalogPlace(const TConnectionParams& params);

// The string taken apart; never raises: a malformed string, a missing or unknown provider, a SQLite string
// without its file keep the system's text in Error.
TConnectionParams ReadConnectionString(const QString& connectionString);
// The same, raising EMaterialsError with that text: the provider missing or neither SQLite ("SQLite") nor
// PostgreSQL ("PostgreSQL"), or a value malformed.
TConnectionParams ParseConnectionString(const QString& connectionString);
// How many times this process has taken a connection string apart (read, masked or checked it): a start does it
// once.
quint64 ConnectionStringParses();

// The connection a start names instead of the configured one, taken apart: the argument of --database, else the
// file of --database-file, else the environment variable; an empty value (Text empty) when none does. An argument
// holding a password is refused (EMaterialsError): every local user can read a program's command line.
TConnectionParams ExplicitConnection(const QString& argument, const QString& fileName);

}  // namespace materials
