#pragma once
// The way to the standard-parts server: connection strings (their pairs, the scrambled password), the
// settings the connection dialog edits, and the one open connection to the server.
//
//   RemoteConnection server(kNorvexServerName, kNorvexServerGuid);
//   server.SetConnectionParams(QStringLiteral("DisplayName=parts:4804|ConnectionType=1|Host=parts|Port=4804"));
//   server.SetConnected(true);
//   bus::Reference root = server.AppServer();

#include "platform/bus/Dispatchable.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace quillon {

// How the component reaches the standard-parts server: the session bus of this computer (the connection
// string is a computer name, empty for this computer), a TCP stream, or HTTP.
enum class ConnectionType { ctDCOM = 0, ctSocket = 1, ctWeb = 2 };

// --- The connection string ----------------------------------------------------------------------------------
// Bus: the computer name alone ("" or "localhost" or this computer's name: the user's session bus; a D-Bus
// address such as "unix:path=/run/..." names another bus of this computer). Socket and web: "|"-separated
// pairs "Key=Value": DisplayName, ConnectionType ("1" socket, "2" web, anything else the bus), Host (socket:
// address; web: URL), Port (socket), User, Password (scrambled), Proxy (web).

// The value of the pair whose key is exactly Key: everything after the pair's first "=", trimmed of blanks;
// empty when no pair has that key. The value of "Password" comes back unscrambled.
QString GetConnectionStringValue(const QString& connectionString, const QString& key);
// The string with the value of every Password pair replaced by "***", for log lines and messages.
QString RedactConnectionString(const QString& connectionString);

// The password form kept in connection strings: each character combined by exclusive-or with one fixed
// byte, the result written as 8-bit text and encoded in Base64. Scrambling keeps a password out of plain
// sight; it is no protection against anyone who has the string.
QString EncodePasswordValue(const QString& password);
// The reverse; a value that is not Base64 reads as it stands decoded, never raising.
QString DecodePasswordValue(const QString& value);

// The settings the connection dialog edits, and the string they make: the dialog's behaviour without its
// widgets.
struct ConnectionSettings {
    ConnectionType type = ConnectionType::ctDCOM;
    QString computer;  // bus
    QString address;   // socket
    QString port = QStringLiteral("4804");
    QString url;  // web
    bool useProxy = false;
    QString proxy;
    QString user;
    QString password;  // plain; scrambled in the string

    // The alias shown and written as DisplayName: bus the computer, socket "address:port", web the URL.
    QString Alias() const;
    // Bus: the computer name; socket "DisplayName=..|ConnectionType=1|Host=..|Port=.."; web
    // "DisplayName=..|ConnectionType=2|Host=..|User=..|Password=<scrambled>" and "|Proxy=.." when a proxy is
    // used.
    QString ConnectionString() const;
    // The fields of a string; a ConnectionType other than empty, "1" or "2" leaves the defaults.
    static ConnectionSettings FromConnectionString(const QString& s);
    // Trims the fields, then: bus needs a computer name; socket an address and a decimal port from 1 to
    // kMaxDialogPort; web a URL and, when the proxy is used, a proxy.
    bool IsValidConnData();
};

// The port field of the dialog takes every TCP port, 1 to this.
inline constexpr int kMaxDialogPort = 65535;

// The settings of the way to the server and its one open connection.
class RemoteConnection {
public:
    // ServerName: the bus service the server answers at; ServerGUID: its class id, checked on connecting.
    RemoteConnection(QString serverName, QString serverGuid);
    ~RemoteConnection();
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // Takes the settings of a connection string (see above); they apply at the next opening. A web URL that
    // is not http:// or https:// and a socket port that is not a decimal number from 0 to 65535 raise
    // Error, and the settings stay as they were.
    void SetConnectionParams(const QString& stConnectionString);

    bool Connected() const { return static_cast<bool>(server_); }
    // True opens the connection of the current type (raising bus::TransportError or Error when it can't be
    // had); false closes it.
    void SetConnected(bool value);
    // The server's root object; raises Error when not connected.
    bus::Reference AppServer() const;

    const QString& ConnectionString() const { return connectionString_; }
    const QString& DisplayName() const { return displayName_; }
    ConnectionType Type() const { return type_; }
    const QString& ServerName() const { return serverName_; }
    const QString& ServerGUID() const { return serverGuid_; }
    // Bus: computer name; socket: address; web: URL.
    QString Host() const;
    int Port() const { return type_ == ConnectionType::ctSocket ? port_ : 0; }
    QString Proxy() const { return type_ == ConnectionType::ctWeb ? proxy_ : QString(); }
    QString User() const { return type_ == ConnectionType::ctWeb ? user_ : QString(); }
    QString Password() const { return type_ == ConnectionType::ctWeb ? password_ : QString(); }

private:
    bus::Reference open();
    bus::Reference openBus();

    QString serverName_;
    QString serverGuid_;
    QString connectionString_;
    QString displayName_;
    ConnectionType type_ = ConnectionType::ctDCOM;
    QString computer_;
    QString host_;
    int port_ = 0;
    QString proxy_, user_, password_;
    bus::Reference server_;
    std::optional<QString> privateBusName_;
};

}  // namespace quillon
