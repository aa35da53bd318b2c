#pragma once
// The languages of the translation: one language's texts by ID in memory and in its .lng file, and the
// language files found in a folder.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace quillon {

// The two kinds of translated texts: data values from the catalog and the component's own interface texts.
enum class PSection { psData = 0, psInterface = 1 };

// "D" and "I": the character that starts a packed token and follows "#" in a section line.
QChar SectionChar(PSection section);
// "Data" and "Interface".
QString SectionName(PSection section);

// A packed token: the section character followed by the trimmed text in which every character below 32
// other than BEL (7) is written as BEL and its code in two decimal digits. It identifies a text within its
// section.
QString PackToken(PSection section, const QString& text);
// The text of a packed token: its section character dropped and every BEL + two digits of a code 0-31
// (other than 7) turned back into that character.
QString UnpackToken(const QString& packed);

inline constexpr char kDefaultLanguageName[] = "_Default";

// One language in memory: texts with numeric IDs in two sections. The default language ("_Default") lists
// the component's source texts and refuses a text twice; translations list the same IDs and may repeat a
// text.
//
// File (*.lng): UTF-16 little-endian with the mark FF FE, CR LF line ends; line 1 the language name; then
// section lines "#D" / "#I" and token lines "<ID as 8 digits> <packed text without section character>".
// Token lines before any section line belong to the interface section.
//
// Every failure raises SilentAbort with its message.
class PLanguage {
public:
    explicit PLanguage(const QString& aLanguageName, bool aReadFromFile = false);

    const QString& Name() const { return name_; }
    int Count() const { return static_cast<int>(tokens_.size()); }
    // Tokens loaded or added in the section.
    int SectionCount(PSection section) const { return counts_[static_cast<int>(section)]; }

    // Sets the name and loads the language's file from the scanned language list (PLanguages).
    void SetLanguage(const QString& aLanguageName);
    void LoadFromFile(const QString& aFileName);
    // Writes through a temporary file renamed into place.
    void SaveToFile(const QString& aFileName) const;
    void Save(QIODevice* aFStream) const;

    // ID of the text in the section, -1 when absent.
    int IDByToken(PSection aSection, const QString& aToken) const;
    // The text exists in the section with an ID other than aIgnoreID.
    bool IsTokenExists(PSection aSection, const QString& aToken, int aIgnoreID) const;
    // Position of the token with that ID in the sorted token list, -1 when none.
    int IndexByID(int aID) const;
    // The text with that ID, unpacked.
    QString GetTokenByID(int aID) const;

    // Adds a text; returns its new ID (the highest ID in use + 1).
    int AddToken(PSection aSection, const QString& aToken);
    // Adds a text under an ID of the caller's (the default language the build makes); the ID must be free.
    void AddTokenWithID(PSection aSection, const QString& aToken, int aID);
    void DeleteToken(int aID);
    // Replaces the text of an ID; the ID stays, so the same ID keeps naming the text in every language.
    int SetTokenByID(int aID, PSection aSection, const QString& aToken);
    // The same with the text given packed (its first character is taken as the section character).
    int SetDicTokenByID(int aID, PSection aSection, const QString& aPackedToken);

    int GetID(int index) const;
    PSection GetSection(int index) const;
    // A list position whose packed token begins with the section character + aStr (compared without
    // regard to case), -1 when none.
    int Starting(PSection aSection, const QString& aStr) const;

private:
    struct Token {
        QString packed;
        int id;
    };

    bool rejectsDuplicates() const { return name_ == QLatin1String(kDefaultLanguageName); }
    void insertToken(const QString& packed, int id);
    void rebuildIndex();
    void checkNewToken(PSection section, const QString& token, int ignoreId) const;
    int replaceToken(int id, PSection section, const QString& token);

    int gen_ = -1;
    std::array<int, 2> counts_{};
    QString name_;
    std::vector<Token> tokens_;                 // sorted by packed text, code unit by code unit
    std::vector<std::pair<int, int>> indexById_;  // (ID, position), sorted by ID
};

// The language files of a folder: their paths and language names (class state).
class PLanguages {
public:
    // Lists every "*.lng" file of the folder with the name on its first line; empty files are skipped.
    static void Scan(const QString& aLanguageFilesPath);
    static QString GetLanguageFileName(const QString& aLanguageName);
    static int LanguageCount();
    static QString LanguageFileName(int index);
    static QString LanguageName(int index);
    // The folder given to the last Scan, ending with "/".
    static QString LanguageFilesPath();
    // Forgets the lists (a later call needs a new Scan).
    static void Reset();
};

}  // namespace quillon
