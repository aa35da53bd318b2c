#pragma once
// The link to the outside standards reference system (Рекснал with its document store Кордилат): its resolver
// answers on the session bus as "com.zorvan.Rexnal.Resolver" (object "/com/zorvan/Rexnal/Resolver", interface
// "com.zorvan.Rexnal.IResolver"); a document it names opens in the desktop's web browser.

#include <QDBusConnection>
#include <QString>

namespace quillon {

inline constexpr char kRexnalService[] = "com.zorvan.Rexnal.Resolver";
inline constexpr char kRexnalPath[] = "/com/zorvan/Rexnal/Resolver";
inline constexpr char kRexnalInterface[] = "com.zorvan.Rexnal.IResolver";
// The desktop keyring's item of the reference system's password carries these attributes (and "username").
inline constexpr char kRexnalKeyringService[] = "Rexnal";

// The bus the link uses: the session bus unless another was set (tests point it at a bus of their own).
void SetRexnalBus(const QDBusConnection& connection);
void ResetRexnalBus();

// True when the resolver answers on the bus or the bus can start it. Asked once per process: later calls give
// the first answer.
bool IsRexnalInstalled();
// Forgets the stored answer and the count (tests); the number of times the bus was asked.
void ForgetRexnalInstalled();
int RexnalInstalledAsked();

// The password of the reference system for a login from the desktop keyring (Secret Service): the unlocked
// item whose attributes are service "Rexnal" and username the login. Empty when there is no keyring or no
// such item. The password is never logged.
QString RexnalKeyringPassword(const QString& login);

// Opens the document of a designation: logs in (login from the per-user setting "Rexnal_Login", password from
// the keyring, else the setting "Rexnal_Passw"; once more when the first login fails), asks for the document and
// opens its address in the web browser when it is an http or https address; every failure ends in a message box.
void OpenInRexnal(const QString& designation);

}  // namespace quillon
