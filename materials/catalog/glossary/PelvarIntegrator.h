#pragma once
// The glossary link: the catalog's normative documents (GOST and their sections) opened in the outside document and
// glossary system Рекснал/Кордилат. The system is reached only through its resolver on the session bus, the same
// resolver the standard-parts client's reference link uses:
//
//   service "com.zorvan.Rexnal.Resolver", object "/com/zorvan/Rexnal/Resolver";
//   interface "com.zorvan.Rexnal.IResolver": ResolverLogin(s login, s password) -> (s session, i code, s text),
//     ResolveDocument(s name) -> (s url, i code, s text), ResolverLogout() -> (i code, s text);
//   interface "com.zorvan.Rexnal.ISearch": SearchCards(s text, i page) -> (s cards, i code, s text).
//
// Code 0 is success. A document is looked up by its designation among the store's cards; its text (or its card)
// opens through the desktop's opener of document locations (OpenDocumentLocation: http, https and file URLs, never
// programs). When the designation names no card or
// several, the search window (TfrmPelvarSelect) lists the cards found.
//
//   if (GetPelvarIntegrator().CanOpen(object)) GetPelvarIntegrator().OpenDocument(PelvarDocumentName(object));

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace om {
class Object;
}

namespace materials {

class TCustomRegistry;
class TExtensionSet;
class TRegistryConfig;
class TSecretStore;

inline constexpr char kPelvarService[] = "com.zorvan.Rexnal.Resolver";
inline constexpr char kPelvarPath[] = "/com/zorvan/Rexnal/Resolver";
inline constexpr char kPelvarInterface[] = "com.zorvan.Rexnal.IResolver";
inline constexpr char kPelvarSearchInterface[] = "com.zorvan.Rexnal.ISearch";

// One document card of the store.
struct TCardInfo {
    QString Name;     // "favorite_name": the designation
    QString FileUrl;  // the document's text, only when the card has one
    QString CardUrl;  // "cardURL"
    QString Title;    // the field "stName"
};

// The cards of a search, owned by the list; sorted by name after a search.
class TCardInfoList {
public:
    void Add(TCardInfo card) { cards_.push_back(std::move(card)); }
    void Clear() { cards_.clear(); }
    int Count() const { return int(cards_.size()); }
    // None outside 0..Count()-1.
    const TCardInfo* GetCard(int index) const;
    // By name ignoring case; cards of equal names keep their order.
    void Sort();

private:
    std::vector<TCardInfo> cards_;
};

// Reads one page of a search answer: `pagesCount` from the document element "cards" (0 when it is missing or not a
// whole number from 0), and, when it is above 0, every "CardInView" into `cards`. False when the text is no XML
// document whose element is "cards" (nothing is added then).
bool ReadCardsAnswer(const QString& xml, int& pagesCount, TCardInfoList& cards);

// ---- credentials ----
// The login is kept in "\Pelvar" "Login" of the user's configuration in the catalog database; the password in the
// desktop keyring under the key "Pelvar", never in a file: without a keyring that takes it, it lasts only for the
// run. A password that older versions kept (scrambled) in the database or in the user's own configuration file is
// moved into the keyring the first time the credentials are read (out of the database in any case).
struct TPelvarCredentials {
    QString Login;
    QString Password;
};
inline constexpr char kPelvarKey[] = "\\Pelvar";
inline constexpr char kPelvarSecretKey[] = "Pelvar";

TPelvarCredentials LoadCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store);
// Writes the login (and saves the catalog's configuration); answers false when no keyring took the password, which
// then lasts for this run only.
bool SaveCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store,
                     const TPelvarCredentials& credentials);
// Forgets both ("Сброс настроек").
void ClearCredentials(TRegistryConfig& config, TCustomRegistry& userFile, TSecretStore* store);
// Forgets the password only (keyring, the run's copy and an old one in the user's file); the catalog database is
// neither changed nor saved.
void ForgetPassword(TCustomRegistry& userFile, TSecretStore* store);
// The same with the program's stores: GetRegistryConfig(), GetRegistryXML(), GetSecretStore().
TPelvarCredentials LoadCredentials();
bool SaveCredentials(const TPelvarCredentials& credentials);
void ClearCredentials();
void ForgetPassword();

// The designation a document (GOST) or a document section (GOST_Proxy, through its document) is looked up by; empty
// for any other object.
QString PelvarDocumentName(om::Object* object);

// Opens a document or document section in the glossary system (its designation through GetPelvarIntegrator());
// nothing for other objects.
void OpenObjectInGlossary(om::Object* object);

// What a resolver method answered.
struct TResolverReply {
    QString Text;  // session, URL or cards answer
    int ErrorCode = 0;
    QString ErrorText;
};

// Tells the windows that show the glossary commands that the link's availability changed (one for the process,
// whichever link is current).
class TPelvarNotifier : public QObject {
    Q_OBJECT
signals:
    void AvailabilityChanged();
};
TPelvarNotifier& PelvarNotifier();

class TPelvarIntegrator {
public:
    explicit TPelvarIntegrator(const QDBusConnection& bus);
    virtual ~TPelvarIntegrator();

    // The resolver holds its name on the bus and offers the card search, or the bus can start it. Never waits on
    // the bus: it is asked at creation without blocking, and its answers are followed as the resolver comes and
    // goes (PelvarNotifier() tells of each change); false until the bus has answered.
    bool Available() const { return available_; }
    // Whether the bus has answered (Available() then means what it says).
    bool AvailabilityKnown() const { return known_; }
    // The notice of code 5 at log-in is shown once a run.
    bool ReportCode5 = true;

    // Present, the link available, and a document or a document section.
    bool CanOpen(om::Object* object) const;
    // Logs in, looks the name up (the search window when it is not one card), opens what was found, logs out. Every
    // failure ends in a message; nothing is raised.
    void OpenDocument(const QString& name);
    // Opens a URL through the desktop's opener (only http, https and file URLs); an empty one is reported when asked.
    // An error box with the opener's text when it cannot be opened.
    void OpenUrl(const QString& url, bool reportMissing);
    // Collects every page of the cards a text finds into `cards`, sorted. False when the answer can't be read, holds
    // no cards (pagesCount 0), or the resolver answered an error on the first page (shown as a warning; then
    // `resolverError` is set). A failed call raises EMaterialsError. Needs a session (OpenDocument holds one while
    // the search window is open).
    bool SearchCards(const QString& text, TCardInfoList& cards, bool* resolverError = nullptr);

    // Where the credentials come from (LoadCredentials() unless a test sets another).
    std::function<TPelvarCredentials()> Credentials;
    // Opens an address; throws EMaterialsError with the reason it can't. The desktop's opener of document locations
    // unless a test sets another.
    std::function<void(const QString& url)> Opener;
    // Shows the search window modally with the text and the cards found (ExecutePelvarSelect unless a test sets
    // another).
    std::function<void(const QString& text, TCardInfoList& cards)> ShowSelect;

protected:
    // Calls a resolver method; a call without a well-formed answer raises EMaterialsError.
    virtual TResolverReply Call(const char* interface, const char* method, const QVariantList& arguments);

private:
    // The URL of the one card named exactly `name` (ignoring case), else the search window or nothing; false when
    // the search failed (an error raised or answered), so that the name is resolved directly.
    bool FindCardUrl(const QString& name, QString& url);
    void Warn(const QString& text) const;
    // The asynchronous questions of availability: a bus method, and the resolver's interfaces while it holds its name.
    void AskBus(const QString& method, const QVariantList& arguments, std::function<void(const QDBusMessage&)> answer);
    void Probe();
    void UpdateAvailability();

    QDBusConnection bus_;
    bool available_ = false;
    bool known_ = false;
    bool ownerKnown_ = false;
    bool activatableKnown_ = false;
    bool owned_ = false;
    bool activatable_ = false;
    bool probed_ = false;
    bool searchOffered_ = false;
    int probeGeneration_ = 0;
    // Parent of the bus watchers and pending answers: none outlives the link.
    std::unique_ptr<QObject> context_;
};

// The link of the process, created on first use on the session bus (or the bus SetPelvarBus gave).
TPelvarIntegrator& GetPelvarIntegrator();
// Gives the document wizard its glossary button: the opener "glossary.document", accepting while the link is
// available and opening the request's Text (a designation) through the link.
void InstallGlossaryLink(TExtensionSet& into);
// Frees the link; the next GetPelvarIntegrator creates it anew on this bus (tests; none: the session bus).
void ResetPelvarIntegrator(std::optional<QDBusConnection> bus = std::nullopt);

}  // namespace materials
