#pragma once
// The user attributes ("extra parameters") of the catalog: their descriptions and the values one part
// instance carries, both read from the server's row-set answers.

#include "quillon/component/KeyArguments.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

// User attributes ("extra parameters"): descriptions the server keeps for the whole catalog, and the values
// it keeps per class instance under the instance's small location.
//
// Server type codes: 0 boolean, 3 real, 4 string, 14 list of values.
ColValueType ColValueTypeOfServerCode(int code);
// The type words of the automation API: "string" 4, "single" 3, "list" 14, any other word 4.
int ServerCodeOfTypeWord(const QString& word);

struct ExtraParam {
    int DBIndex = 0;
    QString InternalName;
    QString ID;
    ColValueType ValueType = ctString;
    // The allowed values, each in "{" "}", one after another; empty for a free value.
    QString DataList;
    int Sys = 0;

    // The allowed values one per line ("{M6}{M8}" gives "M6" CR "M8").
    QString DelimitedDataList() const;
    // Name|type word|data list or "FreeValue"|code|system flag.
    QString GetDescr() const;
};

struct ExtraValuedParam : ExtraParam {
    int ParValInd = 0;
    QString ParValue;
};

// The catalogue of descriptions.
class ExtraParams {
public:
    // One description per row of the row-set answer (c0 id, c1 name, c2 code, c3 server type code, c4 data
    // list, c5 system flag); an empty text changes nothing. A column that should be an integer and is not
    // raises the conversion error, the rows before it kept.
    void Fill(const QString& xmlData);
    int Count() const { return int(Params.size()); }
    // The first description of that name / code, ignoring case; null when none.
    ExtraParam* ParamByName(const QString& parName) const;
    ExtraParam* ParamByCode(const QString& parCode) const;

    std::vector<std::unique_ptr<ExtraParam>> Params;
};

// The values of one instance.
class ExtraValuedParams {
public:
    // Drops the values held; then one value per row of the row-set answer (c1 value id, c2 description id,
    // c3 name, c4 code, c5 server type code, the value c6 followed directly by c7); an empty text leaves the
    // list empty. Conversion errors as in ExtraParams::Fill.
    void Fill(const QString& xmlData);
    void ClearParams() { Params.clear(); }
    int Count() const { return int(Params.size()); }
    ExtraValuedParam* ParamByName(const QString& parName) const;
    ExtraValuedParam* ParamByCode(const QString& parCode) const;

    // The small location the values belong to.
    QString Location;
    std::vector<std::unique_ptr<ExtraValuedParam>> Params;
};

}  // namespace quillon
