/*
 * Parses and builds connection strings and holds the one open connection to the server. Text
 * splits at "|" into pairs, and GetConnectionStringValue serves both the dialog's settings and
 * RemoteConnection. SetConnectionParams only stores what it parsed; SetConnected(true) then picks
 * the bus, TCP or HTTP road by the stored type and keeps the root object that AppServer hands out.
 * New parameters therefore reach the server only after a close and a new opening. A connection to
 * a bus other than the session bus is named and owned here, and is closed with the server
 * reference.
 */
#include "quillon/component/RemoteConnection.h"

#include "platform/bus/Connect.h"
#include "platform/bus/Error.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"

#include <QAtomicInteger>
#include <QHostInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

namespace quillon {

namespace {

// The scrambling byte. Below 128, so that ASCII passwords keep one byte per character in any 8-bit form
// and strings written by earlier hosts read back the same.
constexpr char16_t kPasswordKey = 0x1F;

constexpr char kPasswordKeyName[] = "Password";

// Exclusive-or with the same key twice gives the text back, so encoding and decoding share this
// function: "a" (0x61) becomes "~" (0x7E), and "~" becomes "a".
QString scrambled(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        c = QChar(char16_t(c.unicode() ^ kPasswordKey));
    return result;
}

// Key and value of one "Key=Value" pair; the value is everything after the first "=".
bool splitPair(const QString& pair, QString& key, QString& value) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    // A piece without "=" is no pair; key and value keep what they held.
    if (eq < 0)
        return false;
    key = pair.left(eq);
    value = pair.mid(eq + 1);
    return true;
}

// The match is exact, without trimming; an empty or unknown text falls to the bus, which is why a
// plain computer name needs no pairs.
ConnectionType typeOfText(const QString& text) {
    if (text == QLatin1String("1"))
        return ConnectionType::ctSocket;
    if (text == QLatin1String("2"))
        return ConnectionType::ctWeb;
    return ConnectionType::ctDCOM;
}

bool isHttpUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool isThisComputer(const QString& computer) {
    const QString name = computer.trimmed();
    return name.isEmpty() || name == QLatin1String(".") || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           name.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

// A D-Bus address: "transport:key=value[,key=value][;...]".
bool isBusAddress(const QString& computer) {
    // The "=" must follow the colon: "unix:path=/run/bus" passes, while "parts:4804" has no "="
    // and is taken for a computer name.
    const qsizetype colon = computer.indexOf(QLatin1Char(':'));
    return colon > 0 && computer.indexOf(QLatin1Char('='), colon) > colon;
}

}  // namespace

QString GetConnectionStringValue(const QString& connectionString, const QString& key) {
    for (const QString& pair : connectionString.split(QLatin1Char('|'))) {
        QString pairKey, value;
        // Blanks around the key are ignored but its case counts. The first matching pair wins,
        // even when its value is empty.
        if (!splitPair(pair, pairKey, value) || pairKey.trimmed() != key)
            continue;
        value = value.trimmed();
        return key == QLatin1String(kPasswordKeyName) ? DecodePasswordValue(value) : value;
    }
    return {};
}

QString RedactConnectionString(const QString& connectionString) {
    // Splits and trims keys just as GetConnectionStringValue does, so whatever that reads as a
    // password is masked here. Unlike the reader it goes through every pair, since a repeated
    // Password pair must not reach a log either.
    QStringList pairs = connectionString.split(QLatin1Char('|'));
    for (QString& pair : pairs) {
        QString key, value;
        if (splitPair(pair, key, value) && key.trimmed() == QLatin1String(kPasswordKeyName))
            pair = key + QStringLiteral("=***");
    }
    return pairs.join(QLatin1Char('|'));
}

QString EncodePasswordValue(const QString& password) {
    // The Base64 alphabet has no "|", so a password holding one can't break the pairs apart, and
    // padding "=" stays in the value because only the first "=" separates. Example: "a" is
    // scrambled to "~" and written as "fg==".
    return QString::fromLatin1(scrambled(password).toUtf8().toBase64());
}

QString DecodePasswordValue(const QString& value) {
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return value;
    // Strings kept by hosts on the old platform hold the scrambled text in the Cyrillic code page.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder must run before hasError() is asked, as the error state comes from this call.
    // Bytes that are not valid UTF-8 are then read again in the older code page, and unscrambling
    // comes last because it works on characters, not bytes.
    QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        text = QStringDecoder("windows-1251").decode(*decoded);
    return scrambled(text);
}

// --- ConnectionSettings ------------------------------------------------------------------------------------

QString ConnectionSettings::Alias() const {
    switch (type) {
    case ConnectionType::ctDCOM: return computer;
    case ConnectionType::ctSocket: return QStringLiteral("%1:%2").arg(address, port);
    case ConnectionType::ctWeb: return url;
    }
    return {};
}

QString ConnectionSettings::ConnectionString() const {
    switch (type) {
    case ConnectionType::ctDCOM: return computer;
    case ConnectionType::ctSocket:
        return QStringLiteral("DisplayName=%1|ConnectionType=1|Host=%2|Port=%3").arg(Alias(), address, port);
    case ConnectionType::ctWeb: {
        // All values go into one arg() call, which replaces the markers in a single pass. With
        // chained calls a "%20" inside the URL would itself be taken for a marker.
        QString s = QStringLiteral("DisplayName=%1|ConnectionType=2|Host=%2").arg(Alias(), url);
        s = QStringLiteral("%1|User=%2|Password=%3").arg(s, user, EncodePasswordValue(password));
        if (useProxy)
            s = QStringLiteral("%1|Proxy=%2").arg(s, proxy);
        return s;
    }
    }
    return {};
}

ConnectionSettings ConnectionSettings::FromConnectionString(const QString& s) {
    ConnectionSettings settings;
    const QString type = GetConnectionStringValue(s, QStringLiteral("ConnectionType"));
    // Without a ConnectionType the whole string is the computer name, blanks included;
    // IsValidConnData trims it later.
    if (type.isEmpty()) {
        settings.computer = s;
    } else if (type == QLatin1String("1")) {
        settings.type = ConnectionType::ctSocket;
        settings.address = GetConnectionStringValue(s, QStringLiteral("Host"));
        // A missing Port pair overwrites the default port with an empty text, which
        // IsValidConnData then refuses.
        settings.port = GetConnectionStringValue(s, QStringLiteral("Port"));
    } else if (type == QLatin1String("2")) {
        settings.type = ConnectionType::ctWeb;
        settings.url = GetConnectionStringValue(s, QStringLiteral("Host"));
        settings.proxy = GetConnectionStringValue(s, QStringLiteral("Proxy"));
        settings.user = GetConnectionStringValue(s, QStringLiteral("User"));
        settings.password = GetConnectionStringValue(s, QStringLiteral("Password"));
        // The string has no flag for the proxy; the presence of an address stands for it, matching
        // ConnectionString, which writes the pair only when the proxy is used.
        settings.useProxy = !settings.proxy.isEmpty();
    }
    return settings;
}

bool ConnectionSettings::IsValidConnData() {
    // The trimming changes the fields themselves, so a ConnectionString call made afterwards
    // writes the trimmed values, the password's outer blanks removed too.
    for (QString* field : {&computer, &address, &port, &url, &proxy, &user, &password})
        *field = field->trimmed();
    switch (type) {
    case ConnectionType::ctDCOM: return !computer.isEmpty();
    case ConnectionType::ctSocket: {
        bool ok = false;
        const int number = port.toInt(&ok, 10);
        return ok && number >= 1 && number <= kMaxDialogPort && !address.isEmpty();
    }
    case ConnectionType::ctWeb: return !url.isEmpty() && (!useProxy || !proxy.isEmpty());
    }
    return false;
}

// --- RemoteConnection --------------------------------------------------------------------------------------

RemoteConnection::RemoteConnection(QString serverName, QString serverGuid)
    : serverName_(std::move(serverName)), serverGuid_(std::move(serverGuid)) {}

RemoteConnection::~RemoteConnection() {
    // Closing also drops the private bus connection, which Qt would otherwise keep under its name
    // beyond this object's life.
    SetConnected(false);
}

void RemoteConnection::SetConnectionParams(const QString& s) {
    const ConnectionType type = typeOfText(GetConnectionStringValue(s, QStringLiteral("ConnectionType")));
    QString host;
    int port = 0;
    // Everything that can be refused is checked into locals first; the members are assigned only
    // below, so a thrown Error leaves no mix of old and new settings.
    if (type != ConnectionType::ctDCOM) {
        host = GetConnectionStringValue(s, QStringLiteral("Host"));
        if (type == ConnectionType::ctWeb && !isHttpUrl(host))
            throw Error(TranslateInterfaceString(
                QStringLiteral("Уникальный указатель ресурса (URL) должен быть введен по образцу: "
                               "\"http://server:8080/bus\"")));
        if (type == ConnectionType::ctSocket) {
            const QString text = GetConnectionStringValue(s, QStringLiteral("Port"));
            bool ok = false;
            // A missing or empty port fails here as well, since an empty text is no number. Port 0
            // passes, though the dialog's own check starts at 1.
            port = text.toInt(&ok, 10);
            if (!ok || port < 0 || port > 65535)
                throw Error(QStringLiteral("\"%1\" is not a valid integer value").arg(text));
        }
    }
    connectionString_ = s;
    type_ = type;
    // On the bus road the full string serves as display name and computer, even if it holds pairs
    // with an unknown ConnectionType.
    displayName_ = type == ConnectionType::ctDCOM ? s : GetConnectionStringValue(s, QStringLiteral("DisplayName"));
    computer_ = type == ConnectionType::ctDCOM ? s : QString();
    host_ = host;
    port_ = port;
    proxy_ = GetConnectionStringValue(s, QStringLiteral("Proxy"));
    user_ = GetConnectionStringValue(s, QStringLiteral("User"));
    password_ = GetConnectionStringValue(s, QStringLiteral("Password"));
}

QString RemoteConnection::Host() const {
    return type_ == ConnectionType::ctDCOM ? computer_ : host_;
}

void RemoteConnection::SetConnected(bool value) {
    if (!value) {
        // The server reference goes before the bus connection it was obtained through.
        server_.reset();
        if (privateBusName_) {
            QDBusConnection::disconnectFromBus(*privateBusName_);
            privateBusName_.reset();
        }
        return;
    }
    // Opening twice keeps the existing connection, even if SetConnectionParams was called in
    // between.
    if (server_)
        return;
    bus::Reference server = open();
    if (!server)
        throw bus::TransportError(QStringLiteral("The RPC server is unavailable"));
    // An empty class id skips this check. The server is stored only after it, so Connected() stays
    // false when the wrong service answers.
    if (!serverGuid_.isEmpty() && !bus::supports(server, serverGuid_))
        throw Error(QStringLiteral("The service \"%1\" is not the server %2").arg(serverName_, serverGuid_));
    server_ = std::move(server);
}

bus::Reference RemoteConnection::AppServer() const {
    if (!server_)
        throw Error(QStringLiteral("The connection to the application server is not open"));
    return server_;
}

bus::Reference RemoteConnection::open() {
    switch (type_) {
    case ConnectionType::ctDCOM: return openBus();
    // The cast loses nothing: SetConnectionParams lets only 0 to 65535 through for a socket.
    case ConnectionType::ctSocket: return bus::ConnectTcp(host_, quint16(port_));
    case ConnectionType::ctWeb: {
        bus::HttpOptions options;
        options.login = {user_, password_};
        options.proxy = proxy_;
        return bus::ConnectHttp(QUrl(host_), options);
    }
    }
    return {};
}

bus::Reference RemoteConnection::openBus() {
    const QString path = bus::PathOfService(serverName_);
    // The session bus connection is shared by the whole process, so its name is not recorded and
    // SetConnected(false) leaves it open.
    if (isThisComputer(computer_))
        return bus::ConnectDBus(serverName_, path, QDBusConnection::sessionBus());
    if (!isBusAddress(computer_))
        throw bus::TransportError(
            QStringLiteral("The computer \"%1\" can't be reached: the server is looked for on this computer's buses only")
                .arg(computer_));
    // Qt keeps bus connections by name for the whole process and returns the existing one for a
    // known name. The counter gives each opening its own name, so closing one RemoteConnection
    // can't cut off another.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("quillon-server-%1").arg(counter.fetchAndAddRelaxed(1));
    QDBusConnection connection = QDBusConnection::connectToBus(computer_.trimmed(), name);
    try {
        bus::Reference server = bus::ConnectDBus(serverName_, path, connection);
        privateBusName_ = name;
        return server;
    } catch (...) {
        // The name is not yet in privateBusName_ when ConnectDBus throws, so SetConnected(false)
        // would not find this connection; it is closed here before the error goes on.
        QDBusConnection::disconnectFromBus(name);
        throw;
    }
}

}  // namespace quillon
