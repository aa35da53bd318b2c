/*
 * Reads, builds, stores and masks database connection strings. SplitConnectionString cuts a string
 * into segments that remember their positions; ReadConnectionString turns these into parameters, a
 * masked copy and an error text, and ParseConnectionString raises that error instead.
 * GetConnectionString tries the registry, then the install settings, then a default SQLite file.
 * StoreConnectionString hands the password to a secret store when one takes it and otherwise
 * scrambles it inside the stored text; two registry flags tell GetConnectionString which form it
 * finds.
 */
#include "materials/foundation/ConnectionString.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/Registry.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace materials {

namespace {

const QString kAdoConnectionKey = QStringLiteral("\\ADOConnection");
// Names the password entry in the secret store. Saving, reading and removing must use the same
// name, or a stored password is not found again.
const QString kAdoSecretKey = QStringLiteral("ADOConnection");
constexpr char kPasswordHexDigits[] = "0123456789ABCDEF";

// One "key=value" piece of a connection string: Begin..End covers it with its closing ";".
struct ConnectionSegment {
    QString key;    // trimmed, as written
    QString value;  // unquoted
    qsizetype begin = 0;
    qsizetype end = 0;
    // The value as written (quotes and anything up to the closing ";" included).
    qsizetype valueBegin = 0;
    // Index of the closing ";" or, without one, the string length. In "Host=db;Port=5" the first
    // segment has begin 0, valueBegin 5, valueEnd 7 and end 8; the second has begin 8, valueBegin
    // 13, and valueEnd and end both 14.
    qsizetype valueEnd = 0;
};

// Values may be quoted with '"' or '\'' (a doubled quote inside stands for one) so that they can hold ";".
// A quote left open raises the parser's error, unless Unclosed is given: then the open value runs to the end,
// it is the last segment and *Unclosed is set.
std::atomic<quint64> g_parses{0};

std::vector<ConnectionSegment> SplitConnectionString(const QString& s, bool* unclosed = nullptr) {
    // Counted at the one place where strings are split, so the total also includes the runs made
    // by RemoveConnectionPassword.
    ++g_parses;
    std::vector<ConnectionSegment> segments;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        ConnectionSegment segment;
        segment.begin = i;
        // The first "=" after the cursor ends the key and later ones belong to the value:
        // "Host=a=b" gives the key Host with the value a=b.
        const qsizetype equals = s.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = s.indexOf(QLatin1Char(';'), i);
        // An "=" beyond the next ";" belongs to a later piece. In "abc;Host=x" the ";" is at 3 and
        // the "=" at 8, so the cursor jumps to 4 and "abc" is dropped.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A piece without "=" (or an empty piece) carries no setting.
            i = semicolon < 0 ? n : semicolon + 1;
            continue;
        }
        segment.key = s.mid(i, equals - i).trimmed();
        i = equals + 1;
        // Blanks are skipped before valueBegin is set, so a quote after them is still recognised,
        // and a value of blanks alone gets valueBegin equal to valueEnd, which
        // ReadConnectionString takes as no password written.
        while (i < n && s.at(i).isSpace()) {
            ++i;
        }
        segment.valueBegin = i;
        if (i < n && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
            const QChar quote = s.at(i++);
            bool closed = false;
            while (i < n) {
                if (s.at(i) == quote) {
                    // Two quotes in a row put one into the value, so "a""b" reads as a"b; a single
                    // one ends the value.
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        segment.value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                segment.value += s.at(i++);
            }
            if (!closed) {
                if (!unclosed) {
                    throw EMaterialsError(QStringLiteral("Ошибка в строке соединения: не закрыты кавычки значения \"%1\".")
                                              .arg(segment.key));
                }
                *unclosed = true;
                // The open value takes the rest of the string, later ";" included. Leaving the
                // loop here makes it the last segment, which is why ReadConnectionString can name
                // its key through segments.back().
                segment.valueEnd = segment.end = n;
                segments.push_back(segment);
                break;
            }
            // Text between the closing quote and the ";" does not enter the value, but it lies
            // before valueEnd and is therefore masked along with it.
            const qsizetype next = s.indexOf(QLatin1Char(';'), i);
            segment.valueEnd = next < 0 ? n : next;
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = s.indexOf(QLatin1Char(';'), i);
            segment.valueEnd = next < 0 ? n : next;
            segment.value = s.mid(i, segment.valueEnd - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        segment.end = i;
        segments.push_back(segment);
    }
    return segments;
}

bool IsConnectionPasswordKey(const QString& key) {
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

// The string with every password value replaced by "***", as the parser read it into `segments`.
QString MaskSegments(const QString& connectionString, const std::vector<ConnectionSegment>& segments, bool unclosed) {
    // Masked as the parser reads the string, so that whatever it would take for a password is hidden: every
    // password value, as written, up to its closing ";".
    QString masked = connectionString;
    // Runs backwards because a replacement changes the length of the text and would shift the
    // positions of the segments after it.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (IsConnectionPasswordKey(it->key)) {
            masked.replace(it->valueBegin, it->valueEnd - it->valueBegin, QStringLiteral("***"));
        }
    }
    if (unclosed) {
        // A string the parser refuses may still be read otherwise by whoever sees it: every text after a
        // password key is hidden too.
        static const QRegularExpression password(
            QStringLiteral("(\\b(?:password|pwd)\\s*=\\s*)(\"(?:[^\"]|\"\")*\"?|'(?:[^']|'')*'?|[^;]*)"),
            QRegularExpression::CaseInsensitiveOption);
        // Group 1 keeps the key, the "=" and the blanks. What follows, either a quoted run or the
        // text up to the next ";", becomes "***".
        masked.replace(password, QStringLiteral("\\1***"));
    }
    return masked;
}

QString QuoteConnectionValue(const QString& value) {
    // Quotes are added just where the parser would otherwise change the value: a ";" would end it,
    // a leading quote would open a quoted value, and outer blanks would be trimmed. A quote
    // further inside, as in a"b, is read literally and needs none.
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"')) &&
        !value.startsWith(QLatin1Char('\'')) && value.trimmed() == value) {
        return value;
    }
    QString quoted = value;
    // Inner quotes are doubled to match the rule in SplitConnectionString: "x;y (with its leading
    // quote) is written as """x;y" and reads back the same.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Passwords of earlier versions are 8-bit Windows text; ours are UTF-8.
QString DecodePasswordBytes(const QByteArray& bytes) {
    // UTF-8 is tried first because its strict form exposes most other encodings, while plain ASCII
    // reads the same either way. The bytes CF E0, for example, are an error, since E0 cannot
    // continue CF, and the windows-1251 fallback reads them as "Па".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder ansi("windows-1251");
    // Latin-1 is the last resort where Qt offers no windows-1251 converter; it maps each byte to a
    // character, so it cannot fail.
    return ansi.isValid() ? QString(ansi.decode(bytes)) : QString::fromLatin1(bytes);
}

QString AppendConnectionPassword(const QString& connectionString, const QString& password) {
    QString result = connectionString;
    // The separator is added only where one is missing: "Host=db" with the password p;1 becomes
    // Host=db;Password="p;1", while an empty string gets no leading ";".
    if (!result.isEmpty() && !result.trimmed().endsWith(QLatin1Char(';'))) {
        result += QLatin1Char(';');
    }
    return result + QStringLiteral("Password=") + QuoteConnectionValue(password);
}

// The string with the value after the first "Password=" (any case), up to the next ";" or the end, replaced
// by what `convert` makes of it; unchanged without that key.
template <class Convert>
QString ReplacePasswordValue(const QString& connectionString, Convert convert) {
    // Searched in the string itself: an upper-case copy may be longer ("ß" becomes "SS") and its positions
    // would cut the wrong text.
    static const QString marker = QStringLiteral("PASSWORD=");
    const qsizetype at = connectionString.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return connectionString;
    }
    // In "Host=x;Password=ab;Port=1" the marker is at 7 and has 9 characters, so the value covers
    // 16 to 18. The key keeps its original spelling, because the text left of valueStart is copied
    // untouched.
    const qsizetype valueStart = at + marker.size();
    const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), valueStart);
    const qsizetype valueEnd = semicolon < 0 ? connectionString.size() : semicolon;
    const QString value = connectionString.mid(valueStart, valueEnd - valueStart);
    return connectionString.left(valueStart) + convert(value) + connectionString.mid(valueEnd);
}

// ConvertConnectionPassword, with the plain password quoted when it holds a ";" so that the string still
// parses.
QString UnscrambleStoredPassword(const QString& connectionString) {
    return ReplacePasswordValue(connectionString, [](const QString& value) {
        return QuoteConnectionValue(DecodePasswordBytes(UnscramblePassword(value.toLatin1())));
    });
}

// Cuts out whole segments, key and closing ";" included, so no empty piece is left behind. It goes
// from the last segment to the first to keep the remaining positions valid. An unclosed quote
// raises the parser's error here, because no flag is passed to receive it.
QString RemoveConnectionPassword(const QString& connectionString, QString* password) {
    QString result = connectionString;
    const std::vector<ConnectionSegment> segments = SplitConnectionString(connectionString);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (IsConnectionPasswordKey(it->key)) {
            if (password) {
                *password = it->value;
            }
            result.remove(it->begin, it->end - it->begin);
        }
    }
    return result;
}

// The whole name must match after trimming and lower-casing. pkNone marks an unknown provider,
// which ReadConnectionString turns into an error text.
TProviderKind ConnectionProviderKindOfName(const QString& provider) {
    const QString name = provider.trimmed().toLower();
    if (name == QLatin1String("sqlite") || name == QLatin1String("qsqlite") || name == QLatin1String("sqlite3")) {
        return pkSQLite;
    }
    if (name == QLatin1String("postgresql") || name == QLatin1String("qpsql") || name == QLatin1String("postgres")) {
        return pkPostgreSQL;
    }
    return pkNone;
}

bool ConnectionKeyIsOneOf(const QString& key, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Any other character counts as 0, so UnscramblePassword has no failure result: damaged text
// simply gives different bytes.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return 0;
}

// Writes two hexadecimal digits per byte with the low half first: "A" is 0x41 and becomes "14".
// UnscramblePassword relies on this order.
QByteArray ScramblePassword(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        result.append(kPasswordHexDigits[b & 0x0F]);
        result.append(kPasswordHexDigits[b >> 4]);
    }
    return result;
}

// Reads the pairs back: "14" gives low 1 and high 4, so 16 * 4 + 1 = 65, the letter "A". The test
// i + 1 < size drops an odd digit at the end.
QByteArray UnscramblePassword(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int low = HexDigitValue(QLatin1Char(text.at(i)));
        const int high = HexDigitValue(QLatin1Char(text.at(i + 1)));
        result.append(static_cast<char>((16 * high + low) & 0xFF));
    }
    return result;
}

QString ConvertConnectionPassword(const QString& connectionString, TPasswordDirection direction) {
    // Scrambling takes the UTF-8 bytes of the password. The way back can use Latin-1 because
    // scrambled text consists of ASCII digits and letters; the decoder then settles the encoding
    // of the result.
    return ReplacePasswordValue(connectionString, [direction](const QString& value) {
        return direction == pdScramble ? QString::fromLatin1(ScramblePassword(value.toUtf8()))
                                       : DecodePasswordBytes(UnscramblePassword(value.toLatin1()));
    });
}

// Goes through ReadConnectionString and not the raising parser, so a malformed string can be
// masked as well, for instance to appear in an error message.
QString MaskConnectionString(const QString& connectionString) { return ReadConnectionString(connectionString).Masked; }

// Describes where the catalog lies without user or password. The result is empty when the provider
// is not one of the two known kinds, or when the file or database name is missing.
QString CatalogPlace(const TConnectionParams& params) {
    if (params.Kind == pkSQLite) {
        if (params.DataSource.trimmed().isEmpty()) return QString();
        return QStringLiteral("файл \"%1\"").arg(QDir::toNativeSeparators(QFileInfo(params.DataSource).absoluteFilePath()));
    }
    if (params.Kind != pkPostgreSQL || params.Database.isEmpty()) return QString();
    // An empty host is shown as localhost and a port is added only when positive: port 5433 and
    // database "mat" alone give база данных "mat" на сервере localhost:5433.
    QString server = params.Host.isEmpty() ? QStringLiteral("localhost") : params.Host;
    if (params.Port > 0) server += u':' + QString::number(params.Port);
    // The texts are passed in a single arg call, so a "%2" that happens to stand inside a name is
    // not replaced in turn.
    return params.Schema.isEmpty()
               ? QStringLiteral("база данных \"%1\" на сервере %2").arg(params.Database, server)
               : QStringLiteral("схема \"%1\" базы данных \"%2\" на сервере %3").arg(params.Schema, params.Database, server);
}

QString ReadConnectionStringFile(const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a pipe; the
    // file type is checked afterwards. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw EMaterialsError(QStringLiteral("Не удалось открыть файл строки соединения \"%1\": %2")
                                  .arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Checked on the file that was opened, not on its name, which may change meanwhile.
    QFile file;
    // With AutoCloseHandle the QFile owns the descriptor, so the exceptions below close it. Until
    // that handover succeeds it has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EMaterialsError(QStringLiteral("Не удалось открыть файл строки соединения \"%1\".").arg(shown));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw EMaterialsError(QStringLiteral("\"%1\" не является файлом строки соединения.").arg(shown));
    }
    if (info.st_uid != ::geteuid()) {
        throw EMaterialsError(
            QStringLiteral("Файл строки соединения \"%1\" принадлежит другому пользователю.").arg(shown));
    }
    // Tests the permission bits of group and others. Mode 640 leaves 040 and is refused; mode 600
    // leaves 0 and passes.
    if ((info.st_mode & 077) != 0) {
        throw EMaterialsError(QStringLiteral("Файл строки соединения \"%1\" доступен другим пользователям (права %2).\n"
                                             "Оставьте доступ только владельцу: chmod 600 \"%1\".")
                                  .arg(shown, QString::number(info.st_mode & 0777, 8)));
    }
    // A connection string is short: a larger file is no such file.
    constexpr qint64 kLimit = 64 * 1024;
    // Asks for one byte more than allowed: a file of exactly 65536 bytes passes, and a larger one
    // is noticed without being read whole.
    const QByteArray bytes = file.read(kLimit + 1);
    if (bytes.size() > kLimit) {
        throw EMaterialsError(QStringLiteral("Файл строки соединения \"%1\" слишком велик.").arg(shown));
    }
    // Trimming removes the line end that editors usually leave after the string; a file of blanks
    // alone then counts as empty.
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty()) {
        throw EMaterialsError(QStringLiteral("Файл строки соединения \"%1\" пуст.").arg(shown));
    }
    return text;
}

// The argument wins over the file, and the file over the environment variable. An empty result
// means that no source gave a string. Mistakes in the string are not raised here but come back in
// the Error field.
TConnectionParams ExplicitConnection(const QString& argument, const QString& fileName) {
    if (!argument.isEmpty()) {
        TConnectionParams connection = ReadConnectionString(argument);
        // Tested before the Error field matters: PasswordWritten is set even for a string with an
        // unclosed quote, so a malformed argument does not slip a password past this check.
        if (connection.PasswordWritten) {
            throw EMaterialsError(QStringLiteral(
                "Пароль в строке соединения --database виден всем пользователям компьютера.\n"
                "Передайте строку соединения в файле (--database-file) или в переменной окружения %1.")
                                      .arg(QLatin1String(kDatabaseEnvironmentVariable)));
        }
        return connection;
    }
    const QString text = fileName.isEmpty() ? qEnvironmentVariable(kDatabaseEnvironmentVariable).trimmed()
                                            : ReadConnectionStringFile(fileName);
    return text.isEmpty() ? TConnectionParams() : ReadConnectionString(text);
}

// A complete connection string takes precedence over the file name. The file name is quoted when
// needed, so "/a;b.db" gives Data Source="/a;b.db" and is not cut at the ";".
QString BuildConnectionString(const TInstallParams& params) {
    if (!params.ConnectionString.trimmed().isEmpty()) {
        return params.ConnectionString;
    }
    if (params.DatabaseFile.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Provider=SQLite;Data Source=") + QuoteConnectionValue(params.DatabaseFile);
}

// Only composes the path; neither the folders nor the file are created here. It is empty when Qt
// knows no data location for the user.
QString DefaultDatabaseFile() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        return QString();
    }
    return QDir(data).filePath(QStringLiteral("Zorvan/MATERIALS/materials.db"));
}

// A non-empty registry string ends the search, so the install settings and the default file count
// only while nothing is stored. The result can still be empty when there is no default location.
QString GetConnectionString(TCustomRegistry& registry, const QString& installSettingsFile, TSecretStore* store) {
    registry.OpenKey(kAdoConnectionKey);
    const bool crypto = registry.ReadBool(QStringLiteral("Crypto"), false);
    QString result = registry.ReadString(QStringLiteral("ConnectionString"), QString());
    const bool inSecretStore = registry.ReadBool(QStringLiteral("SecretStore"), false);
    // Unscrambling comes before the secret is appended, since the secret is plain UTF-8 and must
    // not be decoded as hexadecimal digits. StoreConnectionString sets at most one of the two
    // flags.
    if (crypto) {
        result = UnscrambleStoredPassword(result);
    }
    if (inSecretStore && store && !result.isEmpty()) {
        // When the store has no such entry, the string is returned without a password and no error
        // is raised.
        if (const std::optional<QByteArray> secret = store->LookupSecret(kAdoSecretKey)) {
            result = AppendConnectionPassword(result, QString::fromUtf8(*secret));
        }
    }
    if (!result.isEmpty()) {
        return result;
    }
    TInstallParams params;
    ReadInstallParams(params, installSettingsFile);
    result = BuildConnectionString(params);
    if (result.isEmpty()) {
        TInstallParams user;
        user.ProviderKind = pkSQLite;
        user.DatabaseFile = DefaultDatabaseFile();
        result = BuildConnectionString(user);
    }
    return result;
}

QString GetConnectionString() {
    return GetConnectionString(GetRegistryXML(), InstallSettingsFileName(), GetSecretStore());
}

// The two flags and the text describe one state, so both branches write all three. A flag left
// over from an earlier save would make GetConnectionString decode a plain text or look for a
// secret that does not belong to it.
void StoreConnectionString(TCustomRegistry& registry, const QString& connectionString, TSecretStore* store) {
    QString password;
    // An unclosed quote raises here, before the registry or the secret store has been touched.
    const QString withoutPassword = RemoveConnectionPassword(connectionString, &password);
    // A removed segment holds at least its key and "=", so the text gets shorter whenever a
    // password key was present, even one with an empty value.
    const bool hasPassword = withoutPassword != connectionString;
    registry.OpenKey(kAdoConnectionKey);
    // The secret is saved before the registry changes. If there is no store or it refuses, the
    // other branch keeps the password in the text.
    if (hasPassword && store && store->StoreSecret(kAdoSecretKey, password.toUtf8())) {
        registry.WriteBool(QStringLiteral("Crypto"), false);
        registry.WriteBool(QStringLiteral("SecretStore"), true);
        registry.WriteString(QStringLiteral("ConnectionString"), withoutPassword);
    } else {
        // A string without a password also clears the entry of an earlier save, so no outdated
        // secret stays behind.
        if (store && !hasPassword) {
            store->RemoveSecret(kAdoSecretKey);
        }
        // Without a keyring the password stays in the file, which only its owner can read.
        // The scrambled form holds hexadecimal digits only, so it is appended without quotes.
        QString stored = connectionString;
        if (hasPassword) {
            stored = withoutPassword;
            if (!stored.isEmpty() && !stored.trimmed().endsWith(QLatin1Char(';'))) {
                stored += QLatin1Char(';');
            }
            // "Host=db;Password=A1" is stored as "Host=db;Password=1413" with Crypto set. The key
            // is spelled just as ReplacePasswordValue searches for it when the string is read
            // back.
            stored += QStringLiteral("Password=") + QString::fromLatin1(ScramblePassword(password.toUtf8()));
        }
        registry.WriteBool(QStringLiteral("Crypto"), hasPassword);
        registry.WriteBool(QStringLiteral("SecretStore"), false);
        registry.WriteString(QStringLiteral("ConnectionString"), stored);
    }
    registry.Flush();
}

quint64 ConnectionStringParses() { return g_parses.load(); }

// Reports mistakes through the Error field and does not raise them. Text, Masked and
// PasswordWritten are filled before the first possible return, so they can be used even when Error
// is set.
TConnectionParams ReadConnectionString(const QString& connectionString) {
    TConnectionParams params;
    params.Text = connectionString;
    bool unclosed = false;
    const std::vector<ConnectionSegment> segments = SplitConnectionString(connectionString, &unclosed);
    params.Masked = MaskSegments(connectionString, segments, unclosed);
    for (const ConnectionSegment& segment : segments) {
        // Compares positions, not the parsed value: Password="" counts as written because its two
        // quotes take up space, while "Password=;" does not.
        if (IsConnectionPasswordKey(segment.key) && segment.valueEnd > segment.valueBegin) {
            params.PasswordWritten = true;
        }
    }
    // No settings are taken from a string with an open quote, not even those that come before it.
    if (unclosed) {
        params.Error = QStringLiteral("Ошибка в строке соединения: не закрыты кавычки значения \"%1\".")
                           .arg(segments.back().key);
        return params;
    }
    // Keys are compared without regard to case. A repeated setting overwrites the earlier one, and
    // unknown keys are skipped without an error.
    for (const ConnectionSegment& segment : segments) {
        const QString& key = segment.key;
        if (ConnectionKeyIsOneOf(key, {"Provider", "Driver"})) {
            params.Provider = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"Data Source", "DataSource"})) {
            params.DataSource = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"Host", "Server", "Hostname"})) {
            params.Host = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"Port"})) {
            bool ok = false;
            params.Port = segment.value.toInt(&ok);
            // Accepts 1 to 65535. A text that is not a number leaves ok false; the return then
            // skips the remaining segments and the provider checks.
            if (!ok || params.Port <= 0 || params.Port > 65535) {
                params.Error = QStringLiteral("Ошибка в строке соединения: неверный порт \"%1\".").arg(segment.value);
                return params;
            }
        } else if (ConnectionKeyIsOneOf(key, {"Database", "Initial Catalog", "DBName"})) {
            params.Database = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"User ID", "User", "UID", "Username", "User Name"})) {
            params.User = segment.value;
        } else if (IsConnectionPasswordKey(key)) {
            params.Password = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"SSL Mode", "SslMode"})) {
            params.SslMode = segment.value;
        } else if (ConnectionKeyIsOneOf(key, {"Schema", "Search Path"})) {
            params.Schema = segment.value;
        }
    }
    if (params.Provider.isEmpty()) {
        params.Error = QStringLiteral("В строке соединения не указан поставщик базы данных.");
        return params;
    }
    params.Kind = ConnectionProviderKindOfName(params.Provider);
    if (params.Kind == pkNone) {
        params.Error = QStringLiteral("Поставщик базы данных \"%1\" не поддерживается.\nДопустимы SQLite и PostgreSQL.")
                           .arg(params.Provider);
        return params;
    }
    // Done only when no host was given: "Provider=PostgreSQL;Data Source=db1" ends with Host "db1"
    // and an empty DataSource, while an explicit Host is kept.
    if (params.Kind == pkPostgreSQL && params.Host.isEmpty() && !params.DataSource.isEmpty()) {
        // Server providers name the host as the data source.
        params.Host = params.DataSource;
        params.DataSource.clear();
    }
    // The file is required for SQLite alone; a missing PostgreSQL database name is not reported
    // here, and CatalogPlace answers it with an empty text.
    if (params.Kind == pkSQLite && params.DataSource.isEmpty()) {
        params.Error = QStringLiteral("В строке соединения не указан файл базы данных (Data Source).");
    }
    return params;
}

// For callers that cannot go on with a faulty string: when it returns, Error is empty and Kind is
// one of the two supported providers.
TConnectionParams ParseConnectionString(const QString& connectionString) {
    TConnectionParams params = ReadConnectionString(connectionString);
    if (!params.Error.isEmpty()) throw EMaterialsError(params.Error);
    return params;
}

}  // namespace materials
