#pragma once

#include "materials/foundation/Registry.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace materials {

// The settings of one user kept in config.xml: keys are elements "key" and values elements "data", both named
// by their attribute "name"; a written value carries its type name in the attribute "type". New elements are
// appended last, so the file keeps the order in which keys and values were first touched. The file is written
// only by Flush, SaveAs and NewDocument, always whole (through a temporary file) and readable by its owner alone,
// because the connection settings it holds may carry a password.
class TRegistryXML : public TCustomRegistry {
public:
    // The document element of a configuration that this program starts; its name is never read.
    static constexpr const char* kDocumentElementName = "config";
    // Keys nest far less deeply; a file nested deeper is damaged.
    static constexpr int kMaxDepth = 256;

    explicit TRegistryXML(const QString& fileName = QString());
    ~TRegistryXML() override = default;
    TRegistryXML(const TRegistryXML&) = delete;
    TRegistryXML& operator=(const TRegistryXML&) = delete;

    // Reading a value that does not exist adds an empty "data" element for it; the default is not used, so a
    // missing or empty value reads as the empty text (the typed reads then give their default).
    QString ReadValue(const QString& name, const QString& defaultValue) override;
    void WriteValue(const QString& name, const QString& text, int valueType) override;
    QString ReadBlob(const QString& name) override;
    void WriteBlob(const QString& name, const QString& text) override;
    // Of several sibling keys with one name the first in document order that leads to the path wins; only the
    // part of the path that is missing is created.
    void OpenKey(const QString& path) override;
    void ClearKey(const QString& path) override;
    void DeleteKey(const QString& path) override;
    // Saves under the file name; without one, or when saving fails, nothing is written. Two runs that keep one
    // file both keep their changes: under the file's write lock, a file another run saved since it was read here
    // is read back and the changes made here since (values written, keys cleared or deleted) are made over it;
    // after LoadXML or NewDocument the document replaces the file whole.
    void Flush() override;

    // Remembers the file name and loads it. A missing or empty file gives an empty configuration in memory. A
    // damaged one (it does not parse, holds no element, a DOCTYPE, nesting deeper than kMaxDepth or elements
    // other than keys and values; it is a folder, a dangling link or unreadable) gives an empty configuration in
    // memory that is never flushed over the file, and Damage() tells why, until StartNewConfiguration.
    virtual void LoadFromFile(const QString& fileName);
    // Why the loaded file is damaged; empty when it is not.
    const QString& Damage() const { return damage_; }
    // Moves the damaged file aside under `backup` (BackupFileName when not given) and writes a new configuration
    // in its place; false (nothing changed) when the file cannot be moved, or something stands under that name by
    // now: an earlier backup is never replaced. True at once when nothing is damaged.
    bool StartNewConfiguration(const QString& backup = QString());
    // The name the damaged file is kept under: "<file>.bak", or when something (an earlier backup, a folder, a
    // link) stands there already, the first free of "<file>.bak.1", "<file>.bak.2"...
    static QString BackupFileName(const QString& fileName);
    // Replaces the document by the text; a text that does not parse starts a new configuration in memory (the
    // file is left as it is until the next flush).
    void LoadXML(const QString& text);
    // Writes the document under another name, creating its folder; false when that fails.
    bool SaveAs(const QString& fileName);
    // Starts a new, empty configuration and flushes it.
    void NewDocument();

    const QString& FileName() const { return fileName_; }
    bool HasCurrentKey() const { return !currentKey_.empty(); }
    // The document as it would be saved.
    QByteArray ToXML() const;

private:
    pugi::xml_node FindOrCreateData(const QString& name);
    pugi::xml_node RequireCurrentKey() const;
    // A change made since the file was read or saved, kept to be made again over what another run saved.
    struct Change {
        enum Kind { Write, Clear, Delete } kind;
        std::vector<std::string> key;  // the names of the keys below the document element
        std::string name, text, type;  // of a value written
    };

    // Empty when the text is a sound configuration, else why it is not.
    static QString ParseDocument(pugi::xml_document& document, const QByteArray& bytes);
    void EnsureDocumentElement();
    static bool Save(const QString& fileName, const QByteArray& bytes);
    // Under the write lock: takes what another run saved into the file, with this run's changes made over it;
    // false when the file is damaged or unreadable by now.
    bool TakeSavedChanges();

    pugi::xml_document document_;
    QString fileName_;
    QString damage_;
    pugi::xml_node currentKey_;
    std::vector<Change> changes_;
    bool replaceWhole_ = false;
    QByteArray onDisk_;  // the file as it was last read or saved here
};

// The per-user folder of application settings with a trailing "/" and the sub-path appended ("\" and "/" both
// separate its folders), created on disk; empty when the system names no such folder.
QString GetUserAppDataFolder(const QString& subPath);

// Computes the per-user config.xml name and makes the file when it does not exist: a copy of the template
// config.xml beside the program when there is one, else a new configuration. An existing file is never
// replaced. Returns the file name, kept for the run.
QString EnsureConfigFile();
// The same with the folders given (tests and tools); does not change the name kept for the run.
QString EnsureConfigFile(const QString& userFolder, const QString& templateFolder);
// The per-user file name computed by EnsureConfigFile; empty before it ran.
QString ConfigFileName();

// The one XML registry of the process over the per-user file, made on first use; callers never free it. A
// registry made before EnsureConfigFile ran has no file and writes nothing.
TRegistryXML& GetRegistryXML();

}  // namespace materials
