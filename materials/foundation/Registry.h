#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QObject;
class QImage;

namespace materials {

// Value types a store may keep beside a value's text. The XML store writes their names into the file, so the
// numbers and names never change.
enum TRegistryValueType : std::uint8_t {
    rvtUnknown = 0,
    rvtString = 1,
    rvtInteger = 2,
    rvtFloat = 3,
    rvtText = 4,
    rvtBool = 5,
    rvtDate = 6,
    rvtTime = 7,
    rvtDateTime = 8,
    rvtRefObject = 9,
};

// The name a value type has in config.xml ("unknown" for numbers outside the table).
QString RegistryValueTypeName(int valueType);

// Cuts a key path at every "\": the piece before each "\" stays even when empty, the remainder after the last
// "\" only when it is not empty. An empty first piece marks an absolute path.
QStringList SplitRegistryPath(const QString& path);

// A tree of keys holding named text values, in the manner of the Windows registry. Every user starts with an
// absolute OpenKey: the current key is shared by everyone who uses the same store.
class TCustomRegistry {
public:
    virtual ~TCustomRegistry() = default;

    // The text of the named value of the current key.
    virtual QString ReadValue(const QString& name, const QString& defaultValue) = 0;
    virtual void WriteValue(const QString& name, const QString& text, int valueType) = 0;
    virtual QString ReadBlob(const QString& name) = 0;
    virtual void WriteBlob(const QString& name, const QString& text) = 0;
    // Makes the key of the path current, creating missing keys.
    virtual void OpenKey(const QString& path) = 0;
    // Opens the key and removes everything below it; the key stays current.
    virtual void ClearKey(const QString& path) = 0;
    // Opens the key and removes it with everything below it; afterwards there is no current key.
    virtual void DeleteKey(const QString& path) = 0;
    // Makes all changes durable.
    virtual void Flush() = 0;

    QString ReadString(const QString& name, const QString& defaultValue);
    void WriteString(const QString& name, const QString& text);
    // True exactly when the text is one character "1", "T" or "Y" in either case; empty gives the default.
    bool ReadBool(const QString& name, bool defaultValue);
    void WriteBool(const QString& name, bool value);
    // The stored text as a whole number, 0 when it is not one; empty gives the default.
    int ReadInteger(const QString& name, int defaultValue);
    // A window's or pane's place or size: a text that is not a whole number keeps the default too, because
    // the 0 that ReadInteger gives it would hide the pane and be saved back.
    int ReadSize(const QString& name, int defaultValue);
    void WriteInteger(const QString& name, int value);

    // Component settings are named "<object name>.<property name>" after a Qt property of the object.
    void LoadBoolProp(QObject* component, const char* propertyName, bool defaultValue);
    void SaveBoolProp(QObject* component, const char* propertyName);
    void LoadIntProp(QObject* control, const char* propertyName);
    void SaveIntProp(QObject* control, const char* propertyName);

    // A bitmap is kept as a blob: its BMP image encoded with 7 bits a symbol. An empty bitmap gives the empty
    // text; a text that is not a BMP image reads as an empty bitmap without an error.
    void WriteBitmap(const QString& name, const QImage& bitmap);
    QImage ReadBitmap(const QString& name);
};

}  // namespace materials
