/*
 * Reads tab-separated tables and answers login, resolve, search and logout calls over D-Bus from
 * them. Both table readers run on one line filter and append to or update what the caller passes
 * in. FindCards picks the matching cards and CardsAnswer writes one page of them as XML. The
 * ResolverService constructor describes the object and its handlers, which share session_: a login
 * sets it, a logout clears it, and resolving and searching are refused while it is empty. The
 * object has to be registered after construction before callers can reach it.
 */
#include "outside/resolver/Resolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>

namespace outside::resolver {

namespace {

// Calls `line` with every line of a UTF-8 text file that is neither blank nor a comment ("#"); false when the file
// can't be read.
bool ForEachDataLine(const QString& fileName, const std::function<void(const QString&)>& line) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString text = in.readLine();
        // Trimming serves the test only; the callback gets the line untouched, so a leading tab,
        // meaning an empty first field, is still there for the readers to see.
        if (!text.trimmed().isEmpty() && !text.trimmed().startsWith(QLatin1Char('#')))
            line(text);
    }
    return true;
}

}  // namespace

bool ReadTabSeparated(const QString& fileName, QHash<QString, QString>& values) {
    // Existing entries stay, and a repeated key takes the value of its last line, because insert
    // replaces.
    return ForEachDataLine(fileName, [&values](const QString& line) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        if (tab > 0)
            values.insert(line.left(tab).trimmed(), line.mid(tab + 1).trimmed());
    });
}

namespace {

// A page named in a card file: an absolute URL as it stands, a name relative to the file as the file URL beside it.
QString PageUrl(const QDir& folder, const QString& page) {
    // An empty name has to stay empty: joined to the folder it would become the folder's own URL,
    // and a card without a text would seem to have one.
    if (page.isEmpty())
        return {};
    const QUrl url(page);
    if (url.isValid() && url.scheme().size() > 1)
        return page;
    // QDir::filePath leaves an absolute path as it is and puts the folder before a relative one.
    // Whether the page exists is not checked.
    return QUrl::fromLocalFile(QFileInfo(folder.filePath(page)).absoluteFilePath()).toString();
}

}  // namespace

bool ReadCards(const QString& fileName, QList<Card>& cards) {
    // The folder is made absolute, so relative pages depend on where the card file lies and not on
    // the working directory.
    const QDir folder = QFileInfo(fileName).absoluteDir();
    return ForEachDataLine(fileName, [&](const QString& line) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Three fields are required, which keeps the indexes below in range; value(3) yields an
        // empty string when the fourth is absent. Cards are appended in file order, repeated names
        // included.
        if (fields.size() >= 3 && !fields[0].trimmed().isEmpty())
            cards.push_back({fields[0].trimmed(), fields[1].trimmed(), PageUrl(folder, fields[2].trimmed()),
                             PageUrl(folder, fields.value(3).trimmed())});
    });
}

QList<Card> FindCards(const QList<Card>& cards, const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Card> found;
    // Without this return a blank text would match every card, since `all` starts true and no word
    // could clear it.
    if (words.isEmpty())
        return found;
    for (const Card& card : cards) {
        bool all = true;
        // Words match as substrings and may be spread over both fields: one found in the name and
        // another in the title are enough together.
        for (const QString& word : words)
            all = all && (card.name.contains(word, Qt::CaseInsensitive) || card.title.contains(word, Qt::CaseInsensitive));
        if (all)
            found.push_back(card);
    }
    return found;
}

QString CardsAnswer(const QList<Card>& found, int page, int pageSize) {
    // A size below 1 counts as 1, which keeps the division below from dividing by zero.
    pageSize = std::max(pageSize, 1);
    // Rounds up: 5 cards at 2 a page give (5 + 1) / 2 = 3 pages, and no cards give 1 / 2 = 0.
    const int pages = int((found.size() + pageSize - 1) / pageSize);
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("cards"));
    writer.writeAttribute(QStringLiteral("pagesCount"), QString::number(pages));
    // Widened before multiplying, so that a large page number is not multiplied in int. Page 2 at
    // 3 a page starts at index 3 and covers 3 to 5.
    const qsizetype first = qsizetype(page - 1) * pageSize;
    for (qsizetype i = std::max<qsizetype>(first, 0); page >= 1 && i < found.size() && i < first + pageSize; ++i) {
        const Card& card = found[i];
        writer.writeStartElement(QStringLiteral("CardInView"));
        writer.writeAttribute(QStringLiteral("favorite_name"), card.name);
        writer.writeAttribute(QStringLiteral("cardURL"), card.cardUrl);
        // Attributes written after an empty element still belong to it until the next element
        // starts, so hasFile and url must come before "val".
        writer.writeEmptyElement(QStringLiteral("file"));
        writer.writeAttribute(QStringLiteral("hasFile"), card.fileUrl.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
        if (!card.fileUrl.isEmpty())
            writer.writeAttribute(QStringLiteral("url"), card.fileUrl);
        writer.writeStartElement(QStringLiteral("val"));
        writer.writeAttribute(QStringLiteral("idCardFieldSpec"), QStringLiteral("stName"));
        writer.writeCharacters(card.title);
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

bool ParseForcedError(const QString& value, Method& method, ForcedError& error) {
    static const QHash<QString, Method> methods{{QStringLiteral("login"), Method::Login},
                                                {QStringLiteral("resolve"), Method::Resolve},
                                                {QStringLiteral("search"), Method::Search},
                                                {QStringLiteral("logout"), Method::Logout}};
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    // Refuses a value without "=" as well as one with nothing before it; method names are matched
    // case-sensitively.
    if (equals <= 0 || !methods.contains(value.left(equals)))
        return false;
    const QString rest = value.mid(equals + 1);
    // Only the first colon separates code and text, so the text may contain colons itself.
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int code = (colon < 0 ? rest : rest.left(colon)).toInt(&ok);
    // Zero is the success code and cannot be forced; an empty or non-numeric code leaves ok false.
    if (!ok || code == 0)
        return false;
    // The outputs are written only after every check, so a refused value leaves the caller's
    // variables as they were.
    method = methods.value(value.left(equals));
    error.code = code;
    // "login=5" gets the default text with its number, while "login=5:" gets an empty text.
    error.text = colon < 0 ? QStringLiteral("Ошибка %1").arg(code) : rest.mid(colon + 1);
    return true;
}

// The pointer leads into options_.errors and holds as long as that map keeps the entry.
const ForcedError* ResolverService::Forced(Method method) const {
    const auto found = options_.errors.find(method);
    return found == options_.errors.end() ? nullptr : &found->second;
}

// The handlers capture `this` and read the members at each call, so the service must outlive its
// registration. Each returned list follows the order of its output signature, such as "sis" for
// result, code and text.
ResolverService::ResolverService(QDBusConnection connection, ResolverOptions options)
    : options_(std::move(options)),
      service_(connection, QLatin1String(kObjectPath), QLatin1String(kFailureError)) {
    const QString path = QLatin1String(kObjectPath);
    service_.AddObject(path, QString(),
                       {{QLatin1String(kInterface),
                         {{QStringLiteral("ResolverLogin"), QStringLiteral("ss"), QStringLiteral("sis"),
                           {QStringLiteral("login"), QStringLiteral("password")},
                           {QStringLiteral("session"), QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call& call) -> QVariantList {
                               // Counted before any check, so the switch refuses the first call
                               // whatever its credentials.
                               ++logins_;
                               if (options_.failFirstLogin && logins_ == 1)
                                   return {QString(), 1, QStringLiteral("Сервер занят, повторите вход")};
                               const QString login = call.arguments().value(0).toString();
                               // The contains test matters: value() gives an empty string for an
                               // unknown login, which an empty password would equal.
                               if (!options_.users.isEmpty() &&
                                   (!options_.users.contains(login) ||
                                    options_.users.value(login) != call.arguments().value(1).toString()))
                                   return {QString(), 1, QStringLiteral("Неверное имя пользователя или пароль")};
                               const ForcedError* forced = Forced(Method::Login);
                               // Every refusal returns before session_ is touched, so a session
                               // opened earlier stays open. Code 5 goes on and is reported with
                               // the new session.
                               if (forced && forced->code != 5)
                                   return {QString(), forced->code, forced->text};
                               const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
                               session_ = session;
                               if (forced)
                                   return {session, forced->code, forced->text};
                               return {session, 0, QString()};
                           }},
                          {QStringLiteral("ResolveDocument"), QStringLiteral("s"), QStringLiteral("sis"),
                           {QStringLiteral("designation")},
                           {QStringLiteral("document"), QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call& call) -> QVariantList {
                               // Checked before forced errors, so without a session the caller
                               // gets 2 whatever the options force.
                               if (session_.isEmpty())
                                   return {QString(), 2, QStringLiteral("Нет сеанса: сначала войдите в систему")};
                               if (const ForcedError* forced = Forced(Method::Resolve))
                                   return {QString(), forced->code, forced->text};
                               const QString designation = call.arguments().value(0).toString().trimmed();
                               const QString unknown = QStringLiteral("Документ \"%1\" не зарегистрирован").arg(designation);
                               if (options_.missingDocument)
                                   return {QString(), 0, unknown};
                               // The map is asked first, so its address wins over a card of the
                               // same name.
                               const auto found = options_.documents.constFind(designation);
                               if (found != options_.documents.constEnd())
                                   return {found.value(), 0, QString()};
                               for (const Card& card : options_.cards)
                                   if (card.name == designation)
                                       return {card.fileUrl.isEmpty() ? card.cardUrl : card.fileUrl, 0, QString()};
                               // An unknown designation is not an error: the code is 0, and the
                               // caller can tell by the empty document and the text.
                               return {QString(), 0, unknown};
                           }},
                          {QStringLiteral("ResolverLogout"), QString(), QStringLiteral("is"), {},
                           {QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call&) -> QVariantList {
                               if (session_.isEmpty())
                                   return {2, QStringLiteral("Нет сеанса")};
                               // Cleared before the forced error is looked up, so a logout that
                               // answers an error still closes the session.
                               session_.clear();
                               if (const ForcedError* forced = Forced(Method::Logout))
                                   return {forced->code, forced->text};
                               return {0, QString()};
                           }}}},
                        {QLatin1String(kSearchInterface),
                         {{QStringLiteral("SearchCards"), QStringLiteral("si"), QStringLiteral("sis"),
                           {QStringLiteral("text"), QStringLiteral("page")},
                           {QStringLiteral("cards"), QStringLiteral("errorCode"), QStringLiteral("errorText")},
                           [this](const bus::Call& call) -> QVariantList {
                               if (session_.isEmpty())
                                   return {QString(), 2, QStringLiteral("Нет сеанса: сначала войдите в систему")};
                               const int page = call.arguments().value(1).toInt();
                               if (page < 1)
                                   return {QString(), 3, QStringLiteral("Неверный номер страницы: %1").arg(page)};
                               const ForcedError* forced = Forced(Method::Search);
                               // With searchErrorPage 2, page 1 is answered normally and page 2
                               // onwards gets the error.
                               if (forced && page >= options_.searchErrorPage)
                                   return {QString(), forced->code, forced->text};
                               const QList<Card> found =
                                   options_.missingDocument ? QList<Card>()
                                                            : FindCards(options_.cards, call.arguments().value(0).toString());
                               return {CardsAnswer(found, page, options_.pageSize), 0, QString()};
                           }}}}});
}

ResolverService::~ResolverService() {
    // Done in the body, while session_ and the other members the handlers use still exist.
    service_.Unregister();
}

bool ResolverService::Register() {
    return service_.Register();
}

}  // namespace outside::resolver
