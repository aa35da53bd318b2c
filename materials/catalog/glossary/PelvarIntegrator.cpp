#include "materials/catalog/glossary/PelvarIntegrator.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/glossary/PelvarSelect.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/SecretStore.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UserConfig.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <pugixml.hpp>

#include <algorithm>

namespace materials {

namespace {

constexpr int kResolverTimeoutMs = 30000;
constexpr int kAvailableTimeoutMs = 5000;
const QString kSection = QStringLiteral("UPelvarIntegrator");

QString PelvarText(const char* text) {
    return Tr(QString::fromUtf8(text), kSection);
}

// "Система Рекснал/Кордилат:\n%s" with the text.
QString SystemText(const QString& text) {
    return PelvarText("Система Рекснал/Кордилат:\n%s").replace(QStringLiteral("%s"), text);
}

std::unique_ptr<TPelvarIntegrator>& IntegratorSlot() {
    static std::unique_ptr<TPelvarIntegrator> integrator;
    return integrator;
}

std::optional<QDBusConnection>& BusSlot() {
    static std::optional<QDBusConnection> bus;
    return bus;
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The value child of a key without creating it; none when the key or the value is missing.
om::Object* ExistingValue(TRegistryConfig& config, const QString& name) {
    config.OpenKey(QLatin1String(kPelvarKey));
    return FindChildConfigKey(config.CurrentKey(), name);
}

}  // namespace

// ---- cards ----

const TCardInfo* TCardInfoList::GetCard(int index) const {
    return index >= 0 && index < Count() ? &cards_[size_t(index)] : nullptr;
}

void TCardInfoList::Sort() {
    std::stable_sort(cards_.begin(), cards_.end(), [](const TCardInfo& a, const TCardInfo& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
}

bool ReadCardsAnswer(const QString& xml, int& pagesCount, TCardInfoList& cards) {
    pagesCount = 0;
    pugi::xml_document document;
    const QByteArray bytes = xml.toUtf8();
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "cards")
        return false;
    bool ok = false;
    const int pages = QString::fromUtf8(root.attribute("pagesCount").value()).trimmed().toInt(&ok);
    pagesCount = ok && pages > 0 ? pages : 0;
    if (pagesCount == 0)
        return true;
    for (const pugi::xml_node card : root.children("CardInView")) {
        TCardInfo info;
        info.Name = Utf8(card.attribute("favorite_name").value());
        info.CardUrl = Utf8(card.attribute("cardURL").value());
        const pugi::xml_node file = card.child("file");
        if (std::string_view(file.attribute("hasFile").value()) == "true")
            info.FileUrl = Utf8(file.attribute("url").value());
        for (const pugi::xml_node value : card.children("val"))
            if (std::string_view(value.attribute("idCardFieldSpec").value()) == "stName") {
                info.Title = Utf8(value.text().get());
                break;
            }
        cards.Add(std::move(info));
    }
    return true;
}

// ---- credentials ----

namespace {

// The password of this run when no keyring would keep it: it is never written anywhere.
QString& SessionPassword() {
    static QString password;
    return password;
}

// Into the keyring (true), else kept for this run only (false); an empty password leaves both empty.
bool KeepPassword(TSecretStore* store, const QString& password) {
    SessionPassword().clear();
    if (password.isEmpty()) {
        if (store) store->RemoveSecret(QLatin1String(kPelvarSecretKey));
        return true;
    }
    if (store && store->StoreSecret(QLatin1String(kPelvarSecretKey), password.toUtf8())) return true;
    SessionPassword() = password;
    return false;
}

// Removes a password older versions wrote (scrambled) into the user's own file.
void ForgetFilePassword(TCustomRegistry& userFile) {
    userFile.OpenKey(QLatin1String(kPelvarKey));
    if (userFile.ReadString(QStringLiteral("Password"), QString()).isEmpty()) return;
    userFile.WriteString(QStringLiteral("Password"), QString());
    userFile.Flush();
}

}  // namespace

TPelvarCredentials LoadCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store) {
    TPelvarCredentials credentials;
    if (om::Object* login = ExistingValue(config, QStringLiteral("Login")))
        credentials.Login = login->get(u"data").toString();
    // A password older versions kept in the database, readable by other users of the catalog: moved out once.
    if (om::Object* legacy = ExistingValue(config, QStringLiteral("Password"))) {
        const QString scrambled = legacy->get(u"data").toString();
        const QString password = QString::fromUtf8(UnscramblePassword(scrambled.toLatin1()));
        config.DeleteKey(QLatin1String(kPelvarKey) + QStringLiteral("\\Password"));
        if (!password.isEmpty()) KeepPassword(store, password);
        config.Flush();
    }
    if (store)
        if (const std::optional<QByteArray> secret = store->LookupSecret(QLatin1String(kPelvarSecretKey))) {
            credentials.Password = QString::fromUtf8(*secret);
            return credentials;
        }
    if (!SessionPassword().isEmpty()) {
        credentials.Password = SessionPassword();
        return credentials;
    }
    // A password older versions wrote into the user's own file: read, and moved into the keyring when one takes it.
    userFile.OpenKey(QLatin1String(kPelvarKey));
    const QString scrambled = userFile.ReadString(QStringLiteral("Password"), QString());
    credentials.Password = QString::fromUtf8(UnscramblePassword(scrambled.toLatin1()));
    if (!credentials.Password.isEmpty() && KeepPassword(store, credentials.Password)) ForgetFilePassword(userFile);
    return credentials;
}

bool SaveCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store,
                     const TPelvarCredentials& credentials) {
    config.OpenKey(QLatin1String(kPelvarKey));
    config.WriteString(QStringLiteral("Login"), credentials.Login);
    config.Flush();
    // The password goes into no file: the keyring keeps it, or it lasts for this run.
    const bool kept = KeepPassword(store, credentials.Password);
    ForgetFilePassword(userFile);
    return kept;
}

void ClearCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store) {
    config.DeleteKey(QLatin1String(kPelvarKey));
    config.Flush();
    ForgetPassword(userFile, store);
}

void ForgetPassword(TCustomRegistry& userFile, TSecretStore* store) {
    SessionPassword().clear();
    if (store) store->RemoveSecret(QLatin1String(kPelvarSecretKey));
    userFile.DeleteKey(QLatin1String(kPelvarKey));
    userFile.Flush();
}

TPelvarCredentials LoadCredentials() {
    return LoadCredentials(*GetRegistryConfig(), GetRegistryXML(), GetSecretStore());
}

bool SaveCredentials(const TPelvarCredentials& credentials) {
    return SaveCredentials(*GetRegistryConfig(), GetRegistryXML(), GetSecretStore(), credentials);
}

void ClearCredentials() {
    ClearCredentials(*GetRegistryConfig(), GetRegistryXML(), GetSecretStore());
}

void ForgetPassword() { ForgetPassword(GetRegistryXML(), GetSecretStore()); }

QString PelvarDocumentName(om::Object* object) {
    if (IsKindOf(object, u"GOST")) return TextOf(object, u"name");
    if (IsKindOf(object, u"GOST_Proxy")) return TextOf(LinkOf(object, u"gost"), u"name");
    return {};
}

void OpenObjectInGlossary(om::Object* object) {
    if (IsKindOf(object, u"GOST") || IsKindOf(object, u"GOST_Proxy")) GetPelvarIntegrator().OpenDocument(PelvarDocumentName(object));
}

// ---- the link ----

TPelvarNotifier& PelvarNotifier() {
    // Kept to the end of the process: windows connect to it whichever link is current.
    static TPelvarNotifier* notifier = new TPelvarNotifier;
    return *notifier;
}

TPelvarIntegrator::TPelvarIntegrator(const QDBusConnection& bus) : bus_(bus) {
    Credentials = [] { return LoadCredentials(); };
    Opener = [](const QString& url) { OpenDocumentLocation(url); };
    ShowSelect = [](const QString& text, TCardInfoList& cards) { ExecutePelvarSelect(text, cards); };
    if (!bus_.isConnected()) {
        known_ = true;
        return;
    }
    // The resolver counts as there while its name is held and it offers the card search, or while the bus can start
    // it. The bus is asked without waiting for its answers (commands ask Available() as their states are updated);
    // the name's owner is followed from then on.
    context_ = std::make_unique<QObject>();
    const QString service = QLatin1String(kPelvarService);
    auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                     [this](const QString&, const QString&, const QString& owner) {
                         ownerKnown_ = true;
                         owned_ = !owner.isEmpty();
                         if (owned_) {
                             Probe();
                         } else {
                             ++probeGeneration_;  // a pending question to the gone owner no longer counts
                             UpdateAvailability();
                         }
                     });
    AskBus(QStringLiteral("ListActivatableNames"), {}, [this, service](const QDBusMessage& reply) {
        activatableKnown_ = true;
        activatable_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().at(0).toStringList().contains(service);
        UpdateAvailability();
    });
    AskBus(QStringLiteral("NameHasOwner"), {service}, [this](const QDBusMessage& reply) {
        if (ownerKnown_) return;  // the watcher told of a change since
        ownerKnown_ = true;
        owned_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                 reply.arguments().at(0).toBool();
        if (owned_) Probe();
        else UpdateAvailability();
    });
}

TPelvarIntegrator::~TPelvarIntegrator() = default;

void TPelvarIntegrator::AskBus(const QString& method, const QVariantList& arguments,
                               std::function<void(const QDBusMessage&)> answer) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(message, kAvailableTimeoutMs), context_.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context_.get(),
                     [pending, answer = std::move(answer)] {
                         pending->deleteLater();
                         answer(pending->reply());
                     });
}

void TPelvarIntegrator::Probe() {
    // Only the answer to the latest question counts: the owner may have changed since an earlier one.
    const int generation = ++probeGeneration_;
    probed_ = false;
    const QDBusMessage introspect =
        QDBusMessage::createMethodCall(QLatin1String(kPelvarService), QLatin1String(kPelvarPath),
                                       QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(introspect, kAvailableTimeoutMs), context_.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context_.get(), [this, pending, generation] {
        pending->deleteLater();
        if (generation != probeGeneration_) return;
        const QDBusMessage reply = pending->reply();
        probed_ = true;
        searchOffered_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                         reply.arguments().at(0).toString().contains(
                             QStringLiteral("<interface name=\"%1\"").arg(QLatin1String(kPelvarSearchInterface)));
        UpdateAvailability();
    });
    UpdateAvailability();
}

void TPelvarIntegrator::UpdateAvailability() {
    const bool known = ownerKnown_ && activatableKnown_ && (!owned_ || probed_);
    if (!known) return;
    const bool available = owned_ ? searchOffered_ : activatable_;
    const bool changed = !known_ || available != available_;
    known_ = true;
    available_ = available;
    if (changed) Q_EMIT PelvarNotifier().AvailabilityChanged();
}

bool TPelvarIntegrator::CanOpen(om::Object* object) const {
    return object && available_ && (IsKindOf(object, u"GOST") || IsKindOf(object, u"GOST_Proxy"));
}

TResolverReply TPelvarIntegrator::Call(const char* interface, const char* method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kPelvarService), QLatin1String(kPelvarPath),
                                                          QLatin1String(interface), QLatin1String(method));
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::BlockWithGui, kResolverTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw EMaterialsError(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    const QVariantList answer = reply.arguments();
    // Every method answers its error code and text last, after its result when it has one.
    const qsizetype size = answer.size();
    const bool withResult = std::string_view(method) != "ResolverLogout";
    if (size != (withResult ? 3 : 2) || !answer[size - 2].canConvert<int>())
        throw EMaterialsError(QStringLiteral("%1: unexpected answer").arg(QLatin1String(method)));
    TResolverReply result;
    if (withResult) result.Text = answer[0].toString();
    result.ErrorCode = answer[size - 2].toInt();
    result.ErrorText = answer[size - 1].toString();
    return result;
}

void TPelvarIntegrator::Warn(const QString& text) const {
    ShowWarningMessage(SystemText(text));
}

void TPelvarIntegrator::OpenUrl(const QString& url, bool reportMissing) {
    if (url.isEmpty()) {
        if (reportMissing) ShowInfoMessage(SystemText(PelvarText("Документ в системе не найден.")));
        return;
    }
    try {
        Opener(url);
    } catch (const EMaterialsError& error) {
        ShowErrorMessage(error.Message());
    }
}

bool TPelvarIntegrator::SearchCards(const QString& text, TCardInfoList& cards, bool* resolverError) {
    if (resolverError) *resolverError = false;
    cards.Clear();
    // Page 1 tells how many pages there are; each page is asked the same way. An error on the first page fails the
    // search; on a later one it ends the collecting with the cards so far.
    int pages = 1;
    for (int page = 1; page <= pages; ++page) {
        TResolverReply reply;
        {
            TCursorScope busy;
            reply = Call(kPelvarSearchInterface, "SearchCards", {text, page});
        }
        if (reply.ErrorCode != 0) {
            Warn(reply.ErrorText);
            if (page > 1) break;
            if (resolverError) *resolverError = true;
            return false;
        }
        int pagesCount = 0;
        const int before = cards.Count();
        const bool read = ReadCardsAnswer(reply.Text, pagesCount, cards);
        if (page == 1) {
            if (!read || pagesCount == 0) return false;
            pages = pagesCount;
        } else if (!read || cards.Count() == before) {
            // A page that can't be read or holds no card ends the collecting: past the last page there is nothing,
            // and a page count that no page bears out is not followed further.
            break;
        }
    }
    cards.Sort();
    return true;
}

bool TPelvarIntegrator::FindCardUrl(const QString& name, QString& url) {
    TCardInfoList cards;
    bool resolverError = false;
    try {
        SearchCards(name, cards, &resolverError);
    } catch (const EMaterialsError&) {
        return false;
    }
    // A search the resolver refused found nothing; its reason has been shown, and the name is resolved directly.
    if (resolverError) return false;
    const TCardInfo* named = nullptr;
    int same = 0;
    for (int i = 0; i < cards.Count(); ++i)
        if (cards.GetCard(i)->Name.compare(name, Qt::CaseInsensitive) == 0) {
            named = cards.GetCard(i);
            ++same;
        }
    if (same == 1) {
        url = named->FileUrl.isEmpty() ? named->CardUrl : named->FileUrl;
        return true;
    }
    if (cards.Count() == 0 && !AskYesNo(PelvarText("Документ в системе не найден.\nОткрыть окно поиска?"))) return true;
    ShowSelect(name, cards);
    return true;
}

void TPelvarIntegrator::OpenDocument(const QString& name) {
    if (name.trimmed().isEmpty()) {
        ShowWarningMessage(PelvarText("Не определено имя документа!"));
        return;
    }
    QString lastError;
    bool loggedIn = false;
    try {
        TResolverReply reply;
        {
            TCursorScope busy;
            const TPelvarCredentials credentials = Credentials();
            reply = Call(kPelvarInterface, "ResolverLogin", {credentials.Login, credentials.Password});
        }
        lastError = reply.ErrorText;
        if (reply.ErrorCode == 5) {
            // A notice of the store (such as an expiring password): told once a run, and the lookup goes on.
            if (ReportCode5) {
                ReportCode5 = false;
                Warn(reply.ErrorText);
            }
        } else if (reply.ErrorCode != 0) {
            Warn(reply.ErrorText);
            return;
        }
        loggedIn = true;
        QString url;
        if (!FindCardUrl(name, url)) {
            {
                TCursorScope busy;
                reply = Call(kPelvarInterface, "ResolveDocument", {name});
            }
            lastError = reply.ErrorText;
            if (reply.ErrorCode != 0)
                Warn(reply.ErrorText);
            else
                url = reply.Text.trimmed();
        }
        OpenUrl(url, false);
    } catch (const EMaterialsError& error) {
        Warn(lastError.isEmpty() ? error.Message() : lastError);
    }
    if (loggedIn) {
        try {
            Call(kPelvarInterface, "ResolverLogout", {});
        } catch (const EMaterialsError&) {
            // The log-out's answer does not matter.
        }
    }
}

TPelvarIntegrator& GetPelvarIntegrator() {
    std::unique_ptr<TPelvarIntegrator>& integrator = IntegratorSlot();
    if (!integrator)
        integrator = std::make_unique<TPelvarIntegrator>(BusSlot() ? *BusSlot() : QDBusConnection::sessionBus());
    return *integrator;
}

void InstallGlossaryLink(TExtensionSet& into) {
    into.Add<TOpener>(
        extid::GlossaryDocument,
        [](TOpenRequest& request) {
            GetPelvarIntegrator().OpenDocument(request.Text);
            return true;
        },
        [](const om::Object*) { return GetPelvarIntegrator().Available(); });
}

void ResetPelvarIntegrator(std::optional<QDBusConnection> bus) {
    IntegratorSlot().reset();
    BusSlot() = std::move(bus);
}

}  // namespace materials
