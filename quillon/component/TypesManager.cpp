/*
 * Builds the attribute-type catalogue one row at a time. The class type is found or inserted in
 * key order, the attribute entry is found or appended, and the entry's position is then marked in
 * the class type's set. Because sets and hash both hold positions, the attribute list may only
 * grow at its end.
 */
#include "quillon/component/TypesManager.h"

#include "quillon/component/RowSet.h"

#include "quillon/core/SystemLog.h"

#include <algorithm>

namespace quillon {

namespace {

// Search and insertion share this text order; a list sorted by number would make the binary search
// miss entries.
bool keyLess(const std::pair<QString, std::unique_ptr<ClassTypeObj>>& entry, const QString& key) {
    return QString::compare(entry.first, key, Qt::CaseInsensitive) < 0;
}

// A code outside ctReal to ctStringList is read as a string, so the cast only sees codes within
// that range.
ColValueType valueTypeOf(int code) {
    return code >= ctReal && code <= ctStringList ? ColValueType(code) : ctString;
}

}  // namespace

TypesManager::TypesManager() {
    AddType(0, 101, QStringLiteral("<Любое изделие>"), QStringLiteral("Название изделия"), ctString, 1);
}

TypesManager::~TypesManager() = default;

ClassTypeObj* TypesManager::FindClassType(int clTypeID) const {
    const QString key = QString::number(clTypeID);
    const auto at = std::lower_bound(fClassTypes.begin(), fClassTypes.end(), key, keyLess);
    return at != fClassTypes.end() && QString::compare(at->first, key, Qt::CaseInsensitive) == 0 ? at->second.get()
                                                                                                 : nullptr;
}

void TypesManager::AddType(int clTypeID, int atTypeID, const QString& clTypeDispName, const QString& atTypeDispName,
                           ColValueType atValueType, int atIsKeyArg) {
    ClassTypeObj* classType = FindClassType(clTypeID);
    if (!classType) {
        const QString key = QString::number(clTypeID);
        const auto at = std::lower_bound(fClassTypes.begin(), fClassTypes.end(), key, keyLess);
        // Inserting shifts the indexes of later class types, but the objects are on the heap, so
        // pointers to them stay valid.
        classType = fClassTypes.emplace(at, key, std::make_unique<ClassTypeObj>(clTypeID, clTypeDispName))->second.get();
    }
    const QString key = QStringLiteral("AtrType=%1#AtrIsKeyArg=%2").arg(atTypeID).arg(atIsKeyArg);
    // Keys are made of numbers only, so letter case never tells two apart.
    std::size_t position = fAttrTypePositions.value(key, fAttrTypes.size());
    // A position equal to the list's size means the key is new, and the append below lands exactly
    // there. The constructor's entry, "AtrType=101#AtrIsKeyArg=1", gets position 0.
    if (position == fAttrTypes.size()) {
        auto entry = std::make_unique<AttrTypeObj>(atTypeID, atTypeDispName, atValueType);
        entry->atIsKeyArg = atIsKeyArg;
        fAttrTypes.emplace_back(key, std::move(entry));
        fAttrTypePositions.insert(key, position);
    }
    if (position < classType->clTypeAttrs.size())
        classType->clTypeAttrs.set(position);
}

void TypesManager::Fill(const QString& rowSetXml) {
    for (const RowSetRow& row : ReadRowSet(rowSetXml)) {
        const int classType = row.Int(0);
        if (classType == 0) {
            SystemLogWarning(QStringLiteral("Untyped class has index attrs!  clDispName=") + row.Text(1) +
                             QStringLiteral("  atID=") + row.Text(2) + QStringLiteral("  atDispName=") + row.Text(3));
            continue;
        }
        AddType(classType, row.Int(2), row.Text(1), row.Text(3), valueTypeOf(row.Int(4)), row.Int(5));
    }
}

}  // namespace quillon
