/*
 * Turns the server's row-set answers into parameter objects and finds those objects by name or
 * code. Both Fill methods read columns by position and pass the type column through
 * ColValueTypeOfServerCode, so a change of column order has to be followed in each. The
 * description list appends to what it holds, while the value list is emptied first. Found pointers
 * stay owned by the list and end with its entries.
 */
#include "quillon/component/ExtraParams.h"

#include "quillon/component/RowSet.h"

namespace quillon {

// Code 4 (string) has no case of its own: it reaches the default together with unknown codes,
// which are therefore read as text.
ColValueType ColValueTypeOfServerCode(int code) {
    switch (code) {
    case 0: return ctBoolean;
    case 3: return ctReal;
    case 14: return ctStringList;
    default: return ctString;
    }
}

int ServerCodeOfTypeWord(const QString& word) {
    if (word == QLatin1String("single"))
        return 3;
    if (word == QLatin1String("list"))
        return 14;
    return 4;
}

QString ExtraParam::DelimitedDataList() const {
    QString text = DataList;
    // The inner borders have to go first: "{M6}{M8}" becomes "{M6\rM8}" and then loses its outer
    // braces. Removing the braces first would give "M6M8", with nothing left to split at.
    text.replace(QLatin1String("}{"), QLatin1String("\r"));
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    return text;
}

QString ExtraParam::GetDescr() const {
    QString type;
    switch (ValueType) {
    case ctReal: type = QStringLiteral("real"); break;
    case ctBoolean: type = QStringLiteral("boolean"); break;
    case ctStringList: type = QStringLiteral("list"); break;
    default: type = QStringLiteral("string");
    }
    const QString data = DataList.isEmpty() ? QStringLiteral("FreeValue") : DataList;
    return InternalName + QLatin1Char('|') + type + QLatin1Char('|') + data + QLatin1Char('|') + ID + QLatin1Char('|') +
           QString::number(Sys);
}

namespace {

// The member pointer chooses the compared field, so one search serves names and codes of both
// lists. With duplicates the earliest entry wins.
template <typename Param>
Param* findIgnoringCase(const std::vector<std::unique_ptr<Param>>& params, QString ExtraParam::*field,
                        const QString& text) {
    for (const auto& param : params)
        if (((*param).*field).compare(text, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

}  // namespace

void ExtraParams::Fill(const QString& xmlData) {
    if (xmlData.isEmpty())
        return;
    for (const RowSetRow& row : ReadRowSet(xmlData)) {
        auto param = std::make_unique<ExtraParam>();
        param->DBIndex = row.Int(0);
        param->InternalName = row.Text(1);
        param->ID = row.Text(2);
        param->ValueType = ColValueTypeOfServerCode(row.Int(3));
        param->DataList = row.Text(4);
        param->Sys = row.Int(5);
        Params.push_back(std::move(param));
    }
}

ExtraParam* ExtraParams::ParamByName(const QString& parName) const {
    return findIgnoringCase(Params, &ExtraParam::InternalName, parName);
}

ExtraParam* ExtraParams::ParamByCode(const QString& parCode) const {
    return findIgnoringCase(Params, &ExtraParam::ID, parCode);
}

void ExtraValuedParams::Fill(const QString& xmlData) {
    ClearParams();
    if (xmlData.isEmpty())
        return;
    for (const RowSetRow& row : ReadRowSet(xmlData)) {
        // Column 0 is read only for its check: a non-integer there raises before this row is
        // stored.
        auto param = std::make_unique<ExtraValuedParam>();
        (void)row.Int(0);
        param->ParValInd = row.Int(1);
        param->DBIndex = row.Int(2);
        param->InternalName = row.Text(3);
        param->ID = row.Text(4);
        param->ValueType = ColValueTypeOfServerCode(row.Int(5));
        param->ParValue = row.Text(6) + row.Text(7);
        Params.push_back(std::move(param));
    }
}

ExtraValuedParam* ExtraValuedParams::ParamByName(const QString& parName) const {
    return findIgnoringCase(Params, &ExtraParam::InternalName, parName);
}

ExtraValuedParam* ExtraValuedParams::ParamByCode(const QString& parCode) const {
    return findIgnoringCase(Params, &ExtraParam::ID, parCode);
}

}  // namespace quillon
