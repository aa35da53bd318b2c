// Location strings and flat requests come from other programs: any text must parse, and any flat list must either
// become a request or be refused with InvalidArgs, never crash or loop.
#include "materials/automation/Location.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/ObjectService.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

namespace bo = outside::bosimple;

void fuzzLocation(const QString& text) {
    const materials::TBOLocationParser parser(text);
    for (int i = -1; i <= parser.Count(); ++i)
        if (const materials::TBOLocationItem* item = parser.Item(i)) (void)item->FullKey();
    QString classId, objectId, prefix, suffix, key;
    materials::ParseLocationText(text, classId, objectId);
    materials::SplitLocationKey(text, prefix, suffix, key);
}

// Entries of four bytes: parent (signed), value type, name length, then the name's bytes. A parent of -128 makes
// the entry a chain instead: (length + 1) * 200 entries each below the one before, appended after the last entry,
// so that a few bytes reach the depth limit and go past it.
void fuzzFlat(const QByteArray& bytes) {
    bus::FlatAttributes attributes;
    bus::FlatObjects objects;
    for (qsizetype i = 0; i + 3 <= bytes.size();) {
        const int parent = int(static_cast<signed char>(bytes[i]));
        const int type = static_cast<unsigned char>(bytes[i + 1]) % 7;
        const int length = static_cast<unsigned char>(bytes[i + 2]) % 8;
        const QString name = QString::fromLatin1(bytes.mid(i + 3, length));
        i += 3 + length;
        if (parent == -128) {
            for (int link = 0; link < (length + 1) * 200; ++link) {
                const int above = int(attributes.size()) - 1;
                attributes.append(bus::FlatAttribute{above, name, QDBusVariant(name)});
                objects.append(bus::FlatObject{above, name, name, name, {}});
            }
            continue;
        }
        QVariant value;
        switch (type) {
        case 0: value = name; break;
        case 1: value = int(parent * 1000); break;
        case 2: value = qlonglong(parent) << 50; break;
        case 3: value = double(parent) / 3; break;
        case 4: value = parent > 0; break;
        case 5: value = QByteArray(name.toLatin1()); break;
        default: value = QVariant::fromValue(QStringList{name}); break;
        }
        attributes.append(bus::FlatAttribute{parent, name, QDBusVariant(value)});
        objects.append(bus::FlatObject{parent, name, name, name, {}});
    }
    try {
        bo::AttributeCollection into;
        bus::UnflattenAttributes(attributes, into);
        (void)bus::FlattenAttributes(into);
    } catch (const bus::CallError&) {
    }
    try {
        bo::ObjectCollection into;
        bus::UnflattenObjects(objects, into);
        (void)bus::FlattenObjects(into);
    } catch (const bus::CallError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzzLocation(QString::fromUtf8(bytes));
    fuzzFlat(bytes);
    return 0;
}
