// The link to the standards reference system: its resolver on the session bus, the login values, and the
// opening of the document address it returns.
#include "quillon/ui/ReferenceLink.h"

#include "quillon/ui/UiCommon.h"

#include "quillon/component/ErrorTexts.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QUrl>

#include <optional>

namespace quillon {

namespace {

// In milliseconds, for one resolver call. When it runs out, Qt returns an error reply, which
// callResolver turns into CallFailed.
constexpr int kCallTimeout = 15000;
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");

// QDBusConnection has no default constructor, so the optional carries the state "none set";
// linkBus then falls back to the session bus.
std::optional<QDBusConnection>& chosenBus() {
    static std::optional<QDBusConnection> bus;
    return bus;
}

QDBusConnection linkBus() {
    return chosenBus() ? *chosenBus() : QDBusConnection::sessionBus();
}

// The stored answer behind IsRexnalInstalled. The count rises only when the bus is really asked,
// so it stays at 1 however often the answer is read.
struct InstalledCheck {
    bool checked = false;
    bool installed = false;
    int asked = 0;
};

InstalledCheck& installedCheck() {
    static InstalledCheck check;
    return check;
}

// Tells whether a call to the service has someone to answer it. The connection is checked first,
// because both questions below go through its interface object, which must not be null.
bool serviceReachable(const QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    // A service that is not running still counts when the bus can activate it: the first message
    // sent to it starts it.
    return bus.interface()->activatableServiceNames().value().contains(name);
}

// A failed call of the resolver (no answer, an error reply, a reply of another shape).
struct CallFailed {
    // The bus's error message, or the error's name when the message is empty, or a note that the
    // number of answers was wrong.
    QString text;
};

// Calls one resolver method and returns its output arguments. The parameter answers is the exact
// number expected, so a caller that asks for 3 may read indexes 0 to 2 without a check of its own.
// BlockWithGui keeps handling events while it waits, so other code of the window can run before
// this returns.
QVariantList callResolver(const char* method, const QVariantList& arguments, int answers) {
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kRexnalService), QLatin1String(kRexnalPath),
                                                          QLatin1String(kRexnalInterface), QLatin1String(method));
    message.setArguments(arguments);
    const QDBusMessage reply = linkBus().call(message, QDBus::BlockWithGui, kCallTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw CallFailed{reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
    if (reply.arguments().size() != answers)
        throw CallFailed{QStringLiteral("%1: unexpected answer").arg(QLatin1String(method))};
    return reply.arguments();
}

// A missing setting and a store that throws both give an empty string, so a failed read does not
// stop the login attempt.
QString userSetting(const char* name) {
    try {
        return SettingsStore::User().ReadString(QLatin1String(kClientSettingsKey), QLatin1String(name)).value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}

// Unlike callResolver this does not throw on a failed call: the reply comes back whatever its
// type, and the caller must check the type before it reads the arguments.
QDBusMessage secretsCall(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
    message.setArguments(arguments);
    return linkBus().call(message, QDBus::BlockWithGui, 5000);
}

}  // namespace

// Leaves the stored answer of IsRexnalInstalled as it is. If that was already asked,
// ForgetRexnalInstalled must be called before the new bus is asked.
void SetRexnalBus(const QDBusConnection& connection) {
    chosenBus() = connection;
}

void ResetRexnalBus() {
    chosenBus().reset();
}

bool IsRexnalInstalled() {
    InstalledCheck& check = installedCheck();
    if (!check.checked) {
        // Marked before the bus is asked, so a query that throws counts as the one query too:
        // false is stored and later calls do not try again.
        check.checked = true;
        ++check.asked;
        try {
            check.installed = serviceReachable(linkBus(), QLatin1String(kRexnalService));
        } catch (...) {
            check.installed = false;
        }
    }
    return check.installed;
}

void ForgetRexnalInstalled() {
    installedCheck() = {};
}

int RexnalInstalledAsked() {
    return installedCheck().asked;
}

// Goes through the Secret Service in its required order: search for the item, open a session, read
// the secret through that session, close the session. A step that fails before the session is open
// returns an empty string at once, which OpenInRexnal takes as the sign to use the setting
// instead.
QString RexnalKeyringPassword(const QString& login) {
    if (!serviceReachable(linkBus(), kSecrets))
        return {};
    // QtDBus must know these container types before they are put in a message or read from one.
    // The static's initializer registers them once per process.
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    (void)registered;
    QMap<QString, QString> attributes{{QStringLiteral("service"), QLatin1String(kRexnalKeyringService)},
                                      {QStringLiteral("username"), login}};
    const QDBusMessage found = secretsCall(kSecretsPath, QStringLiteral("org.freedesktop.Secret.Service"),
                                           QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty())
        return {};
    // SearchItems returns the unlocked items first and the locked ones second. Only the first list
    // is read, so an item in a locked keyring counts as not found.
    const QList<QDBusObjectPath> unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
    if (unlocked.isEmpty())
        return {};
    // The second argument is wrapped in QDBusVariant because the method's signature asks for a
    // variant there. The reply holds an output value and then the session's path, hence the check
    // for two arguments and the read at index 1.
    const QDBusMessage opened = secretsCall(kSecretsPath, QStringLiteral("org.freedesktop.Secret.Service"),
                                            QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return {};
    const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    const QDBusMessage secret = secretsCall(unlocked.first().path(), QStringLiteral("org.freedesktop.Secret.Item"),
                                            QStringLiteral("GetSecret"), {QVariant::fromValue(session)});
    QString password;
    if (secret.type() == QDBusMessage::ReplyMessage && !secret.arguments().isEmpty()) {
        const QDBusArgument value = secret.arguments().at(0).value<QDBusArgument>();
        QDBusObjectPath owner;
        QByteArray parameters;
        QByteArray bytes;
        QString contentType;
        value.beginStructure();
        // The secret is one structure, and its fields can be read only in the order they were
        // written. All four are taken out, though only the bytes become the password.
        value >> owner >> parameters >> bytes >> contentType;
        value.endStructure();
        password = QString::fromUtf8(bytes);
    }
    // Also reached when GetSecret failed, so an opened session does not stay behind; the reply is
    // ignored.
    secretsCall(session.path(), QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close"), {});
    return password;
}

// Each login and document answer has the same shape: index 1 holds a result code with 0 for
// success, index 2 a text. For a document, index 0 holds its address. A non-zero code is handled
// in place, while a call that fails altogether throws CallFailed to the handler at the end.
void OpenInRexnal(const QString& designation) {
    const QString caption = ProductTitle();
    const QString lfcr = QStringLiteral("\n\r");
    // Declared outside the try so that the handler can show the resolver's latest text; the
    // failure's own text is used only while this is empty.
    QString lastError;
    try {
        const QString login = userSetting("Rexnal_Login");
        QString password = RexnalKeyringPassword(login);
        if (password.isEmpty())
            password = userSetting("Rexnal_Passw");
        QVariantList answer = callResolver("ResolverLogin", {login, password}, 3);
        // The second attempt follows a non-zero code only. A call that throws is not repeated.
        if (answer[1].toInt() != 0)
            answer = callResolver("ResolverLogin", {login, password}, 3);
        lastError = answer[2].toString();
        // Returns without a logout, since no login succeeded. With code 5 and text "busy" the
        // message ends in "busy (5)".
        if (answer[1].toInt() != 0) {
            const QString text = Tr(QStringLiteral("Ошибка при подключении к системе Рекснал/Кордилат")) + lfcr +
                                 lastError + QStringLiteral(" (") + QString::number(answer[1].toInt()) + QLatin1Char(')');
            SystemLogFatal(text);
            ShowMessage(text, caption, MsgIcon::Error);
            return;
        }
        answer = callResolver("ResolveDocument", {designation}, 3);
        lastError = answer[2].toString();
        const QString document = answer[0].toString().trimmed();
        // Three outcomes: a non-zero code is an error, code 0 with an address opens it, and code 0
        // with nothing left after trimming means not found, which is shown as information.
        if (answer[1].toInt() != 0) {
            ShowMessage(Tr(QStringLiteral("Ошибка при поиске документа в системе Рекснал/Кордилат")) + lfcr + lastError,
                        caption, MsgIcon::Error);
        } else if (!document.isEmpty()) {
            // Only a web address is handed to the desktop: never a file, a program or another scheme.
            const QUrl url(document, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // The scheme is compared in lower case, so "HTTPS" passes too. An address without a
            // host is refused even when its scheme fits, and strict parsing makes a malformed one
            // invalid instead of repairing it.
            if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
                if (!QDesktopServices::openUrl(url))
                    ShowMessage(Tr(QStringLiteral("Ошибка при работе с системой Рекснал/Кордилат")) + lfcr + document,
                                caption, MsgIcon::Error);
            } else {
                SystemLogWarning(QStringLiteral("Reference document address refused: ") + document);
                ShowMessage(Tr(QStringLiteral("Ошибка при работе с системой Рекснал/Кордилат")) + lfcr +
                                Tr(QStringLiteral("Адрес документа не является веб-адресом: ")) + document,
                            caption, MsgIcon::Error);
            }
        } else {
            ShowMessage(Tr(QStringLiteral("Документ в системе Рекснал/Кордилат не найден")) + lfcr + lastError, caption,
                        MsgIcon::Information);
        }
        // A try of its own, so that a failed logout does not reach the outer handler and add a
        // message box after the document was already dealt with.
        try {
            callResolver("ResolverLogout", {}, 2);
        } catch (const CallFailed&) {
            // The logout's results are not looked at.
        }
    } catch (const CallFailed& failed) {
        ShowMessage(Tr(QStringLiteral("Ошибка при работе с системой Рекснал/Кордилат")) + lfcr +
                        (lastError.isEmpty() ? UserText(failed.text, Tr(QStringLiteral("Система не ответила"))) : lastError),
                    caption, MsgIcon::Error);
    }
}

}  // namespace quillon
