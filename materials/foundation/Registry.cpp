/*
 * Converts typed settings to named texts and back on top of the virtual ReadValue and WriteValue
 * that a store such as TRegistryXML supplies. Component helpers build the value name from the
 * object and go through the typed reads and writes, while bitmaps travel as blob text. Nothing is
 * cached here: each call acts on the store's current key, so OpenKey has to come first. Without a
 * key the XML store reads empty text, which yields the default, but throws on a write.
 */
#include "materials/foundation/Registry.h"

#include "materials/foundation/TextCodec.h"
#include "materials/foundation/ValueFormater.h"

#include <QImage>
#include <QObject>
#include <QVariant>

#include <array>

namespace materials {

namespace {

// The order is the numbering of the value types; the names are those written into config.xml.
constexpr std::array<const char*, 10> kRegistryValueTypeNames = {
    "unknown", "string", "Integer", "float", "text", "bool", "date", "time", "datetime", "refobject"};

QString RegistryComponentValueName(const QObject* component, const char* propertyName) {
    // The two-argument arg() substitutes in one pass, so a "%2" inside an object name stays
    // literal.
    return QStringLiteral("%1.%2").arg(component->objectName(), QString::fromLatin1(propertyName));
}

}  // namespace

QString RegistryValueTypeName(int valueType) {
    // Checked while still signed: -1 cast to std::size_t would index far outside the table. 9
    // gives "refobject", 10 gives "unknown".
    if (valueType < 0 || valueType >= static_cast<int>(kRegistryValueTypeNames.size())) {
        return QString::fromLatin1(kRegistryValueTypeNames[0]);
    }
    return QString::fromLatin1(kRegistryValueTypeNames[static_cast<std::size_t>(valueType)]);
}

// For example, "\A\\B\" gives "", "A", "", "B", and an empty path gives an empty list.
QStringList SplitRegistryPath(const QString& path) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == QLatin1Char('\\')) {
            pieces.append(path.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < path.size()) {
        pieces.append(path.mid(start));
    }
    return pieces;
}

QString TCustomRegistry::ReadString(const QString& name, const QString& defaultValue) {
    return ReadValue(name, defaultValue);
}

void TCustomRegistry::WriteString(const QString& name, const QString& text) {
    WriteValue(name, text, rvtString);
}

bool TCustomRegistry::ReadBool(const QString& name, bool defaultValue) {
    // The default is passed down as text for stores that honour it; the XML store ignores it and
    // returns empty text, hence the second fallback below.
    const QString text = ReadValue(name, TValueFormater::BoolToText(defaultValue));
    return text.isEmpty() ? defaultValue : TValueFormater::TextToBool(text);
}

void TCustomRegistry::WriteBool(const QString& name, bool value) {
    WriteValue(name, TValueFormater::BoolToText(value), rvtBool);
}

int TCustomRegistry::ReadInteger(const QString& name, int defaultValue) {
    const QString text = ReadValue(name, TValueFormater::IntToText(defaultValue));
    return text.isEmpty() ? defaultValue : TValueFormater::TextToInt(text);
}

int TCustomRegistry::ReadSize(const QString& name, int defaultValue) {
    bool ok = false;
    // Empty text, "abc" and "3000000000", which overflows int, all clear ok and so keep the
    // default.
    const int value = ReadValue(name, TValueFormater::IntToText(defaultValue)).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void TCustomRegistry::WriteInteger(const QString& name, int value) {
    WriteValue(name, TValueFormater::IntToText(value), rvtInteger);
}

void TCustomRegistry::LoadBoolProp(QObject* component, const char* propertyName, bool defaultValue) {
    component->setProperty(propertyName, ReadBool(RegistryComponentValueName(component, propertyName), defaultValue));
}

void TCustomRegistry::SaveBoolProp(QObject* component, const char* propertyName) {
    WriteBool(RegistryComponentValueName(component, propertyName), component->property(propertyName).toBool());
}

void TCustomRegistry::LoadIntProp(QObject* control, const char* propertyName) {
    // The control's present value serves as the default, so a missing setting leaves it unchanged,
    // whereas non-numeric text sets 0.
    const int current = control->property(propertyName).toInt();
    control->setProperty(propertyName, ReadInteger(RegistryComponentValueName(control, propertyName), current));
}

void TCustomRegistry::SaveIntProp(QObject* control, const char* propertyName) {
    WriteInteger(RegistryComponentValueName(control, propertyName), control->property(propertyName).toInt());
}

void TCustomRegistry::WriteBitmap(const QString& name, const QImage& bitmap) {
    WriteBlob(name, BitmapToText(bitmap));
}

// The picture comes back as stored; drawing makes its bottom-left colour transparent, as picture lists do.
QImage TCustomRegistry::ReadBitmap(const QString& name) {
    QImage bitmap;
    // On failure a fresh null image is returned, so nothing half-decoded reaches the caller.
    if (!TextToBitmap(bitmap, ReadBlob(name))) {
        return QImage();
    }
    return bitmap;
}

}  // namespace materials
