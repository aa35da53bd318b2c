#pragma once

// Run-time translation of the plug-ins' Russian texts through a dictionary file. Without a dictionary
// every text stays as written.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace plugins {

// How a dictionary file is read. The spring plug-ins read Windows-1251 lines ending at CR; Drivax reads
// a list of lines (UTF-16 with a byte-order mark, or Windows-1251; CR LF, CR or LF ends a line) and
// turns translation on only when the file has at least one line.
enum class DictionaryReading { SpringPlugins, LineList };

class Translator {
public:
    // Loads a dictionary (lines "source"="translation", "#13#10" for a line break), replacing the
    // loaded one. A missing or unreadable file turns translation off.
    void LoadDictionary(const QString& fileName, DictionaryReading reading = DictionaryReading::SpringPlugins);
    QString TranslateText(const QString& text) const;
    // Translates every text of the form and of the objects below it, once in the form's life: their text
    // properties, and the lists of texts widgets keep inside them when the windows' library has installed their
    // translation (SetItemTextsTranslation).
    void TranslateForm(QObject* form);
    void ClearDictionary();
    bool IsLoaded() const { return loaded_; }
    qsizetype EntryCount() const { return entries_.size(); }

private:
    void addEntry(const QString& line);
    void translateObject(QObject* object, class ComponentHook* hook);
    bool visitedByAnyHook(QObject* object) const;

    bool loaded_ = false;
    QHash<QString, QString> entries_;  // key: source text without trailing blanks, "||" for line breaks
};

// The plug-in's one translator (each loaded plug-in library has its own).
Translator& TheTranslator();

void LoadDictionary(const QString& fileName, DictionaryReading reading = DictionaryReading::SpringPlugins);
QString TranslateText(const QString& text);
void TranslateForm(QObject* form);
void ClearDictionary();

// Translates the texts an object keeps in lists of its own rather than as objects (a combo box's items, a tab
// widget's captions, a table's headers), which only the windows' library reaches (plugins/common/widgets).
using ItemTextsTranslation = void (*)(const Translator& translator, QObject* object);
void SetItemTextsTranslation(ItemTextsTranslation translate);

}  // namespace plugins
