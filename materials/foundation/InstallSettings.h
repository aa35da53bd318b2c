#pragma once

#include <QString>

#include <cstdint>

namespace materials {

// Kinds of database provider. 1-4 are the providers of earlier catalogs, kept because the table builder and
// the database update tell them apart by number; this program connects to SQLite and PostgreSQL only.
enum TProviderKind : std::uint8_t {
    pkNone = 0,
    pkJet = 1,
    pkFirebird = 2,
    pkSQLServer = 3,
    pkOracle = 4,
    pkSQLite = 5,
    pkPostgreSQL = 6,
};

// What the catalog's installation left for every user of the machine.
struct TInstallParams {
    std::uint8_t ProviderKind = pkNone;
    // The catalog database file, whole: a name cut short would open another, empty database.
    QString DatabaseFile;
    // A ready connection string; when it is not blank it is used unchanged.
    QString ConnectionString;
};

// The machine-wide install settings file: "Zorvan/MaterialsLib.conf" in the first system configuration folder
// (XDG_CONFIG_DIRS, /etc/xdg by default) that has one; empty when none has.
QString InstallSettingsFileName();

// Fills the record from the install settings file, which is only ever read. Its form:
//   CurrentVersion=<version>
//   [<version>]
//   DBFullName=<database file>
// When the file has no section of the current version, DBFullName is read from the top of the file. A file
// that cannot be read leaves the record untouched.
void ReadInstallParams(TInstallParams& params, const QString& fileName);
void ReadInstallParams(TInstallParams& params);

}  // namespace materials
