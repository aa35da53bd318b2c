// Feeds arbitrary bytes to the dBase header and record parser and reads every field of every record, by its name
// and through the field found once.
#include "plugins/common/TrioDbf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plugins;
    dbffile table;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!DbfOpenBytes(table, bytes, QString(), size % 2 ? DbfCodePage::Oem866 : DbfCodePage::Windows1251)) {
        return 0;
    }
    const std::uint32_t records = DbfRecordCount(table);
    QList<DbfField> found;
    for (const DbfFieldDescriptor& f : table.fields) {
        found.push_back(DbfFindField(table, QString::fromLatin1(f.name)));
    }
    QString text;
    for (std::uint32_t r = 1; r <= records && r <= 1000; ++r) {
        DbfGoTo(table, r);
        for (const DbfFieldDescriptor& f : table.fields) {
            const QString name = QString::fromLatin1(f.name);
            DbfFieldText(table, name, text);
            (void)DbfFieldNumber(table, name);
        }
        for (const DbfField& f : found) {
            DbfFieldText(table, f, text);
            (void)DbfFieldNumber(table, f);
        }
    }
    if (!table.fields.isEmpty()) {
        const QString first = QString::fromLatin1(table.fields.first().name);
        (void)DbfNeighbours(table, first, 1.5);
    }
    DbfClose(table);
    return 0;
}
