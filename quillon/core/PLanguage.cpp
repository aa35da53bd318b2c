/*
 * Holds one language's texts as numbered tokens and finds language files by the name in their
 * first line. A token is kept packed, its section character in front of its text, in a list sorted
 * by that packed form; text lookups search this list, while id lookups go through a second list of
 * id and position pairs. An insertion or erasure shifts positions, so the editing methods rebuild
 * the second list before they return. PLanguages::Scan has to succeed before a language can be
 * loaded by name, because the scanned list turns the name into a file.
 */
#include "quillon/core/PLanguage.h"

#include "quillon/core/Errors.h"
#include "quillon/core/TextFile.h"
#include "platform/files/ReplacingFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

constexpr QChar kBel(7);

[[noreturn]] void raiseLanguage(const QString& message) {
    throw SilentAbort(message);
}

// Leading and trailing characters up to the blank (control characters included) are dropped.
QString trimToken(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Leaves section untouched when the character is unknown, so callers have to test the result.
bool sectionFromChar(QChar c, PSection& section) {
    if (c == QLatin1Char('D'))
        section = PSection::psData;
    else if (c == QLatin1Char('I'))
        section = PSection::psInterface;
    else
        return false;
    return true;
}

}  // namespace

QChar SectionChar(PSection section) {
    return section == PSection::psData ? QLatin1Char('D') : QLatin1Char('I');
}

QString SectionName(PSection section) {
    return section == PSection::psData ? QStringLiteral("Data") : QStringLiteral("Interface");
}

QString PackToken(PSection section, const QString& text) {
    QString packed(SectionChar(section));
    // A control character would break the one-line-per-token file format, so it is written as
    // character 7 and two decimal digits: in section Data, "A", line feed, "B" becomes "DA",
    // character 7, "10B".
    for (QChar c : trimToken(text)) {
        if (c.unicode() < 32 && c != kBel)
            packed += kBel + QStringLiteral("%1").arg(c.unicode(), 2, 10, QLatin1Char('0'));
        else
            packed += c;
    }
    return packed;
}

QString UnpackToken(const QString& packed) {
    const QString body = packed.mid(1);
    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Decodes only what PackToken can have written: codes below 32 other than 7, always with
        // two digits. Anything else after character 7 stays in the text as it is.
        if (body.at(i) == kBel && i + 2 < body.size() && body.at(i + 1).isDigit() && body.at(i + 2).isDigit()) {
            const int code = body.mid(i + 1, 2).toInt();
            if (code < 32 && code != 7) {
                text += QChar(code);
                i += 2;
                continue;
            }
        }
        text += body.at(i);
    }
    return text;
}

PLanguage::PLanguage(const QString& aLanguageName, bool aReadFromFile) : name_(aLanguageName) {
    if (aReadFromFile)
        SetLanguage(aLanguageName);
}

void PLanguage::SetLanguage(const QString& aLanguageName) {
    // The name given by the caller is kept; LoadFromFile does not take the one in the file's first
    // line.
    name_ = aLanguageName;
    LoadFromFile(PLanguages::GetLanguageFileName(aLanguageName));
}

void PLanguage::insertToken(const QString& packed, int id) {
    // Equal texts (a language other than the default may hold them) keep the order they came in, so that a
    // file saved and read again lists them as it did.
    const auto at = std::upper_bound(tokens_.begin(), tokens_.end(), packed,
                                     [](const QString& key, const Token& token) { return key < token.packed; });
    // upper_bound lands just behind any equal texts, so looking at the one entry before it is
    // enough to find a duplicate.
    if (rejectsDuplicates() && at != tokens_.begin() && std::prev(at)->packed == packed)
        raiseLanguage(QStringLiteral("Duplicated string (\"%1\")").arg(UnpackToken(packed)));
    tokens_.insert(at, Token{packed, id});
}

// Has to run after every change to tokens_, since the stored positions are only right for the list
// as it stands. Sorting puts equal ids side by side, which is how duplicates are found. gen_
// becomes the highest id in use, or -1 without tokens, so the first id handed out is 0.
void PLanguage::rebuildIndex() {
    indexById_.clear();
    indexById_.reserve(tokens_.size());
    for (std::size_t i = 0; i < tokens_.size(); ++i)
        indexById_.emplace_back(tokens_[i].id, static_cast<int>(i));
    std::sort(indexById_.begin(), indexById_.end());
    for (std::size_t i = 1; i < indexById_.size(); ++i)
        if (indexById_[i].first == indexById_[i - 1].first)
            raiseLanguage(QStringLiteral("Duplicated IDs (%1)").arg(indexById_[i].first, 8, 10, QLatin1Char('0')));
    gen_ = indexById_.empty() ? -1 : indexById_.back().first;
}

void PLanguage::LoadFromFile(const QString& aFileName) {
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        raiseLanguage(QStringLiteral("Can't open language file \"%1\"").arg(aFileName));
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        raiseLanguage(QStringLiteral("Language file \"%1\" is empty").arg(aFileName));
    const QStringList lines = SplitLines(DecodeUtf16Le(bytes));

    // The old tokens are dropped only now, so a file that can't be opened or is empty leaves them
    // in place.
    tokens_.clear();
    indexById_.clear();
    counts_ = {0, 0};
    PSection section = PSection::psInterface;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        const auto invalid = [&] {
            raiseLanguage(QStringLiteral("Invalid string \"%1\" at language file \"%2\"").arg(line, aFileName));
        };
        if (line.isEmpty())
            invalid();
        if (line.startsWith(QLatin1Char('#'))) {
            if (line.size() != 2)
                invalid();
            if (!sectionFromChar(line.at(1), section))
                raiseLanguage(QStringLiteral("Invalid section char \"%1\" at language file \"%2\"").arg(line.at(1)).arg(aFileName));
            continue;
        }
        // A token line is an eight-character id, a blank and at least one character of text, as in
        // "00000012 Bolt". The text starts at position 9.
        if (line.size() <= 9 || line.at(8) != QLatin1Char(' '))
            invalid();
        bool ok = false;
        const int id = line.left(8).toInt(&ok, 10);
        if (!ok)
            raiseLanguage(QStringLiteral("Invalid ID for string \"%1\" at language file \"%2\"").arg(line, aFileName));
        const QString packed = PackToken(section, line.mid(9));
        // A text of blanks and control characters alone would be saved as a line that cannot be read again.
        if (packed.size() == 1)
            invalid();
        // IDByToken packs its argument itself, so the packed text has to be unpacked first. It
        // searches tokens_ alone, which insertToken keeps sorted, and so works before the index
        // exists. Checking here lets the message quote the whole line.
        if (rejectsDuplicates() && IDByToken(section, UnpackToken(packed)) >= 0)
            raiseLanguage(QStringLiteral("Duplicated string (\"%1\")").arg(line));
        insertToken(packed, id);
        ++counts_[static_cast<int>(section)];
    }
    // Done once after the last line, as nothing in the loop looks up by id. Duplicate ids in the
    // file therefore show up only here.
    rebuildIndex();
}

void PLanguage::Save(QIODevice* aFStream) const {
    if (!aFStream)
        raiseLanguage(QStringLiteral("aMemStream is nil"));
    QStringList lines{name_};
    for (PSection section : {PSection::psData, PSection::psInterface}) {
        lines.append(QStringLiteral("#") + SectionChar(section));
        // Each section gets its own pass and its own "#" line, even when it is empty. The section
        // character is cut off the token, since LoadFromFile restores it from that line.
        for (const Token& token : tokens_)
            if (token.packed.startsWith(SectionChar(section)))
                lines.append(QStringLiteral("%1 ").arg(token.id, 8, 10, QLatin1Char('0')) + token.packed.mid(1));
    }
    // FF FE marks the file as little-endian UTF-16. The bytes are collected first, so that one
    // write and one length comparison cover the whole file.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines)
        bytes += EncodeUtf16Le(line + QStringLiteral("\r\n"));
    if (aFStream->write(bytes) != bytes.size())
        raiseLanguage(QStringLiteral("Can't write language \"%1\"").arg(name_));
}

void PLanguage::SaveToFile(const QString& aFileName) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The complete text is built in memory before the file is touched.
    Save(&buffer);
    if (!suite::files::WriteFileWhole(aFileName, bytes))
        raiseLanguage(QStringLiteral("Can't write language file \"%1\"").arg(aFileName));
}

int PLanguage::IDByToken(PSection aSection, const QString& aToken) const {
    // The text is trimmed and escaped in the same way as stored tokens, so "  Bolt " finds "Bolt".
    // Among equal texts the id of the first one is returned.
    const QString packed = PackToken(aSection, aToken);
    const auto at = std::lower_bound(tokens_.begin(), tokens_.end(), packed,
                                     [](const Token& token, const QString& key) { return token.packed < key; });
    return at != tokens_.end() && at->packed == packed ? at->id : -1;
}

bool PLanguage::IsTokenExists(PSection aSection, const QString& aToken, int aIgnoreID) const {
    const QString packed = PackToken(aSection, aToken);
    auto at = std::lower_bound(tokens_.begin(), tokens_.end(), packed,
                               [](const Token& token, const QString& key) { return token.packed < key; });
    // Equal texts stand next to each other, so the walk ends at the first different one. aIgnoreID
    // lets a token be compared with all the others but not with itself.
    for (; at != tokens_.end() && at->packed == packed; ++at)
        if (at->id != aIgnoreID)
            return true;
    return false;
}

int PLanguage::IndexByID(int aID) const {
    // Positions are 0 or more, so the pair with -1 sorts just before the entry of aID and the
    // search lands on that entry if it exists.
    const auto at = std::lower_bound(indexById_.begin(), indexById_.end(), std::make_pair(aID, -1));
    return at != indexById_.end() && at->first == aID ? at->second : -1;
}

QString PLanguage::GetTokenByID(int aID) const {
    const int index = IndexByID(aID);
    if (index < 0)
        raiseLanguage(QStringLiteral("ID %1 not found!").arg(aID));
    return UnpackToken(tokens_[static_cast<std::size_t>(index)].packed);
}

void PLanguage::checkNewToken(PSection section, const QString& token, int ignoreId) const {
    if (trimToken(token).isEmpty())
        raiseLanguage(QStringLiteral("Can't add empty string as token"));
    // Character 7 starts an escape in the packed form, so a text containing it could be read back
    // as something else.
    if (token.contains(kBel))
        raiseLanguage(QStringLiteral("Can't add string with char #7 - \"%1\"").arg(token));
    if (rejectsDuplicates() && IsTokenExists(section, token, ignoreId))
        raiseLanguage(QStringLiteral("Token \"%1\" in section \"%2\" already exists").arg(token, SectionName(section)));
}

int PLanguage::AddToken(PSection aSection, const QString& aToken) {
    checkNewToken(aSection, aToken, -1);
    // One above the highest id in use. Gaps left by deleted tokens are not filled, but deleting
    // the highest id makes it free again.
    const int id = gen_ + 1;
    insertToken(PackToken(aSection, aToken), id);
    ++counts_[static_cast<int>(aSection)];
    rebuildIndex();
    return id;
}

void PLanguage::AddTokenWithID(PSection aSection, const QString& aToken, int aID) {
    checkNewToken(aSection, aToken, -1);
    // Checked before the insertion, so a refused id leaves the language unchanged.
    if (aID < 0 || IndexByID(aID) >= 0)
        raiseLanguage(QStringLiteral("Duplicated IDs (%1)").arg(aID, 8, 10, QLatin1Char('0')));
    insertToken(PackToken(aSection, aToken), aID);
    ++counts_[static_cast<int>(aSection)];
    rebuildIndex();
}

void PLanguage::DeleteToken(int aID) {
    const int index = IndexByID(aID);
    if (index < 0)
        raiseLanguage(QStringLiteral("Can't delete token with ID = %1").arg(aID));
    tokens_.erase(tokens_.begin() + index);
    rebuildIndex();
}

int PLanguage::replaceToken(int id, PSection section, const QString& token) {
    const int index = IndexByID(id);
    if (index < 0)
        raiseLanguage(QStringLiteral("Can't find ID %1").arg(id));
    // Runs before anything is removed, so a refused text leaves the old token in place. Passing
    // the id lets a token be set to the text it already has.
    checkNewToken(section, token, id);
    // The section has to be read before the erase, while index still points at the old token. It
    // may differ from the new one, so both counts are adjusted.
    const PSection old = GetSection(index);
    tokens_.erase(tokens_.begin() + index);
    insertToken(PackToken(section, token), id);
    --counts_[static_cast<int>(old)];
    ++counts_[static_cast<int>(section)];
    rebuildIndex();
    return id;
}

int PLanguage::SetTokenByID(int aID, PSection aSection, const QString& aToken) {
    return replaceToken(aID, aSection, aToken);
}

int PLanguage::SetDicTokenByID(int aID, PSection aSection, const QString& aPackedToken) {
    // The first character of the packed text is discarded: aSection alone decides where the token
    // goes.
    return replaceToken(aID, aSection, UnpackToken(aPackedToken));
}

int PLanguage::GetID(int index) const {
    if (index < 0 || index >= Count())
        raiseLanguage(QStringLiteral("Index in GetID out of bounds (%1)").arg(index));
    return tokens_[static_cast<std::size_t>(index)].id;
}

PSection PLanguage::GetSection(int index) const {
    if (index < 0 || index >= Count())
        raiseLanguage(QStringLiteral("Index in GetSection out of bounds (%1)").arg(index));
    const QString& packed = tokens_[static_cast<std::size_t>(index)].packed;
    PSection section = PSection::psInterface;
    if (packed.isEmpty() || !sectionFromChar(packed.at(0), section))
        raiseLanguage(QStringLiteral("Unknown section char \"%1\"").arg(packed.left(1)));
    return section;
}

int PLanguage::Starting(PSection aSection, const QString& aStr) const {
    const QString key = SectionChar(aSection) + aStr;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = QString::compare(tokens_[static_cast<std::size_t>(middle)].packed.left(key.size()), key,
                                           Qt::CaseInsensitive);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// --- PLanguages ------------------------------------------------------------------------------------------

namespace {

// files and names run in parallel: the same index gives a language's path and its name.
struct LanguageList {
    bool scanned = false;
    QString folder;
    QStringList files;
    QStringList names;
};

LanguageList& languageList() {
    static LanguageList list;
    return list;
}

// Lookups go through here, so that a list which was never scanned, or whose scan failed, raises
// instead of passing for an empty one.
const LanguageList& scannedList() {
    if (!languageList().scanned)
        raiseLanguage(QStringLiteral("Call scan first"));
    return languageList();
}

}  // namespace

void PLanguages::Scan(const QString& aLanguageFilesPath) {
    LanguageList& list = languageList();
    // The old result goes first and scanned is set only at the end, so a failure on the way leaves
    // the list unusable until a later scan succeeds.
    list = LanguageList();
    list.folder = aLanguageFilesPath.endsWith(QLatin1Char('/')) ? aLanguageFilesPath
                                                                : aLanguageFilesPath + QLatin1Char('/');
    const QStringList found = QDir(list.folder).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    if (found.isEmpty())
        raiseLanguage(QStringLiteral("Language files are not found at \"%1\"").arg(list.folder + QStringLiteral("*.lng")));
    for (const QString& fileName : found) {
        const QString path = list.folder + fileName;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            raiseLanguage(QStringLiteral("Can't open language file \"%1\"").arg(path));
        const QStringList lines = SplitLines(DecodeUtf16Le(file.readAll()));
        // A file without lines has no name to offer and is passed over, which keeps files and
        // names in step.
        if (lines.isEmpty())
            continue;
        const QString& name = lines.first();
        // Names that differ only in case count as duplicates here, while GetLanguageFileName wants
        // the exact spelling.
        if (list.names.contains(name, Qt::CaseInsensitive))
            raiseLanguage(QStringLiteral("Duplicated language \"%1\" in \"%2\"").arg(name, path));
        list.files.append(path);
        list.names.append(name);
    }
    list.scanned = true;
}

QString PLanguages::GetLanguageFileName(const QString& aLanguageName) {
    const LanguageList& list = scannedList();
    const qsizetype at = list.names.indexOf(aLanguageName);
    if (at < 0)
        raiseLanguage(QStringLiteral("Language \"%1\" not found").arg(aLanguageName));
    return list.files.at(at);
}

int PLanguages::LanguageCount() {
    return static_cast<int>(scannedList().names.size());
}

QString PLanguages::LanguageFileName(int index) {
    const LanguageList& list = scannedList();
    if (index < 0 || index >= list.files.size())
        raiseLanguage(QStringLiteral("Invalid index %1").arg(index));
    return list.files.at(index);
}

QString PLanguages::LanguageName(int index) {
    const LanguageList& list = scannedList();
    if (index < 0 || index >= list.names.size())
        raiseLanguage(QStringLiteral("Invalid index %1").arg(index));
    return list.names.at(index);
}

QString PLanguages::LanguageFilesPath() {
    // Does not ask for a completed scan: the folder is empty before the first Scan or after Reset,
    // and is already set when a scan fails later on.
    return languageList().folder;
}

void PLanguages::Reset() {
    languageList() = LanguageList();
}

}  // namespace quillon
