#pragma once

#include "platform/bus/ObjectService.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QString>

#include <map>

namespace outside::resolver {

// The names the reference system's resolver answers under on the session bus.
inline constexpr char kServiceName[] = "com.zorvan.Rexnal.Resolver";
inline constexpr char kObjectPath[] = "/com/zorvan/Rexnal/Resolver";
inline constexpr char kInterface[] = "com.zorvan.Rexnal.IResolver";
// The card search of the document store (Кордилат), on the same object.
inline constexpr char kSearchInterface[] = "com.zorvan.Rexnal.ISearch";
inline constexpr char kFailureError[] = "com.zorvan.Rexnal.Error.Failed";

// A document card of the store: its name (the designation), title, and the addresses of the card and of the
// document's text (none when the store holds no text).
struct Card {
    QString name;
    QString title;
    QString cardUrl;
    QString fileUrl;
};

// The resolver methods a test switch can make fail.
enum class Method { Login, Resolve, Search, Logout };

// An error code (and its text) a method answers with instead of its result.
struct ForcedError {
    int code = 0;
    QString text;
};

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
    // The cards the search finds; a designation the map lacks resolves to its card's text, else to its card.
    QList<Card> cards;
    // Cards on one page of a search answer.
    int pageSize = 10;
    // Errors forced on methods. A login answering code 5 still opens the session (the store's notice, such as
    // an expiring password); any other code refuses it. A search error applies from page `searchErrorPage` on.
    std::map<Method, ForcedError> errors;
    int searchErrorPage = 1;
};

// Reads a card file: "designation<TAB>title<TAB>card page<TAB>text page" lines ("#" starts a comment, the text
// page may be empty). A page given as a name relative to the file becomes the file URL of that page beside it; an
// absolute URL stays. False when the file can't be read.
bool ReadCards(const QString& fileName, QList<Card>& cards);

// The cards of a search text: those whose name or title holds every word of the text, ignoring case, in the
// order of the list. An empty text finds none.
QList<Card> FindCards(const QList<Card>& cards, const QString& text);

// The search answer for one page (from 1) of the cards found:
//   <cards pagesCount="N"><CardInView favorite_name=".." cardURL=".."><file hasFile="true" url=".."/>
//   <val idCardFieldSpec="stName">title</val></CardInView>...</cards>
// pagesCount is 0 when nothing was found; a page past the last holds no cards.
QString CardsAnswer(const QList<Card>& found, int page, int pageSize);

// Reads "--error" values: "login=5", "search=7:text" (method login, resolve, search or logout, a non-zero code, an
// optional text). False for anything else.
bool ParseForcedError(const QString& value, Method& method, ForcedError& error);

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
//   SearchCards(s text, i page)        -> (s cards, i errorCode, s errorText)   [interface ISearch]
//
// Error codes: 0 success, 1 the login failed (also a login or password the user list does not hold), 2 no
// session (log in first), 3 a page number below 1; others only as the options force them.
class ResolverService {
public:
    ResolverService(QDBusConnection connection, ResolverOptions options);
    ~ResolverService();
    // Registers the object; false when its path is taken.
    bool Register();

private:
    ResolverOptions options_;
    bus::ObjectService service_;
    // The forced error of a method, when there is one.
    const ForcedError* Forced(Method method) const;

    QString session_;
    int logins_ = 0;
};

}  // namespace outside::resolver
