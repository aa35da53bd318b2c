#pragma once

// The link to the outside material picker `Melvane`: what the plug-in sends ("#"-separated name and
// value/flag pairs) and what it takes back into the calculation state.

#include "plugins/spring/SpringCore.h"

#include <QString>

#include <array>

class QWidget;

namespace plugins::spring {

struct MaterialRecord {
    QString name;
    std::array<double, 7> values{};
    std::array<int, 7> flags{};
};

// The record the plug-in sends: the state's material name, Ro, G and the allowable stress.
MaterialRecord MaterialRequestRecord(const SpringState& s);
// name#value1#flag1#...#value7#flag7#. A name without any non-blank character, or one holding "#"
// (which would shift every field after it), is sent as "_".
QString BuildMaterialRequest(const MaterialRecord& record);
// Splits an answer into the record. PluginError when a numeric position is empty, "_" or not a number.
MaterialRecord ParseMaterialAnswer(const QString& answer);

// The call of the picker: status 1 and the answer when a material was chosen.
class MaterialPicker {
public:
    virtual ~MaterialPicker() = default;
    // False when the picker cannot be reached (library or entry point missing).
    virtual bool Call(QWidget* owner, const QString& request, QString& answer, int& status) = 0;
};

// `Melvane.so` in the plug-in folder, loaded for each pick and unloaded right after.
class LibraryMaterialPicker : public MaterialPicker {
public:
    explicit LibraryMaterialPicker(QString libraryPath) : path_(std::move(libraryPath)) {}
    bool Call(QWidget* owner, const QString& request, QString& answer, int& status) override;

private:
    QString path_;
};

inline const QString MaterialPickerLibraryName = QStringLiteral("Melvane.so");

// The whole exchange: on status 1 with a full answer, material name, Ro, G and the allowable stress of
// the state are taken from it; otherwise the state keeps its values. Returns the record as it ended.
MaterialRecord PickMaterial(SpringState& s, MaterialPicker& picker, QWidget* owner);

}  // namespace plugins::spring
