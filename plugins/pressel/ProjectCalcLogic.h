#pragma once

// The behaviour of the design form of the compression spring: its fields and their validation, the
// material box, the coil-end types, the loading of saved input data and the design search behind "OK".

#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/SpringFormLogic.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace plugins::spring {
class MaterialPicker;
class SpringPlugin;
}  // namespace plugins::spring

namespace plugins::pressel {

using spring::ProjectField;
using spring::ProjectFieldCount;

struct EndType {
    double n2;
    double n3;
};
// Scroll-bar positions 1..6: support and ground coils per side.
inline constexpr EndType EndTypes[6] = {{1, 0}, {1, 0.75}, {0.75, 0}, {0.75, 0.75}, {0.5, 0.5}, {0, 0}};

// The typing limit of a design-form field (0: none).
int FieldLengthLimit(ProjectField field);

using spring::DesignClick;

class ProjectCalcLogic {
public:
    ProjectCalcLogic(CompressionCore& core, spring::SpringPlugin& plugin);
    virtual ~ProjectCalcLogic() = default;

    QString Text(ProjectField field) const { return texts_[int(field)]; }
    bool IsRed(ProjectField field) const;
    bool AutoSelect(ProjectField field) const;
    // A field's text changed or the field is left. False: the text is not valid and the field takes
    // the focus back. Other fields' texts may change (Klass moves Typ); read them again.
    virtual bool FieldChanged(ProjectField field, const QString& text);
    // What a key typed into a field becomes (backspace is '\b'); nothing when it is dropped.
    virtual std::optional<QChar> FilterKey(ProjectField field, const QString& text, QChar key) const;
    int TypeMinimum() const { return core_.state.Klass == 3 ? 2 : 1; }

    QStringList MaterialEntries() const { return materials_.Entries(); }
    int MaterialIndex() const { return materials_.Index(); }
    void MaterialChosen(int index) { materials_.Chosen(core_.state, index); }
    bool OtherMaterialButtonVisible() const { return materials_.OtherButtonVisible(); }
    bool OkEnabled() const { return materials_.OkEnabled(); }
    void PickOtherMaterial(spring::MaterialPicker& picker, QWidget* owner) {
        materials_.PickOther(core_.state, picker, owner);
    }

    int EndTypePosition() const { return endType_; }
    // The end-type picture shown: the scroll bar's position, or 0 when the loaded coils match none.
    int EndTypePicture() const { return picture_; }
    virtual void SetEndType(int position);
    QString Ns2Text() const;
    QString Ns3Text() const;

    // "OK": the design search. `waitWindow` is called with true before the search and false after it,
    // also when it ends by an error. On Searched the result form follows.
    spring::DesignClick ClickOk(const std::function<void(bool)>& waitWindow = {});
    // The field that is to take the focus after a refused click.
    std::optional<ProjectField> FocusField() const { return focus_; }

    // "Загрузить данные": reads a saved input file (nothing is read for an empty name) and shows it.
    virtual void LoadInputData(const QString& fileName);

    CompressionCore& Core() { return core_; }
    spring::SpringPlugin& Plugin() { return plugin_; }

    int searchRoundLimit = spring::StrokeSearchRoundLimit;

protected:
    void show(ProjectField field, const QString& text) { texts_[int(field)] = text; }
    bool clearanceInRange(double value) const;
    static bool clearanceInRange(double value, int klass);
    // Clearance outside its class range: the field turns red and takes the focus.
    void refuseClearance();

    CompressionCore& core_;
    spring::SpringPlugin& plugin_;
    std::optional<ProjectField> focus_;

private:
    void fillMaterialBox();
    void klassChanged(const QString& text);
    void typeChanged(const QString& text);
    void showAll();

    QString texts_[ProjectFieldCount];
    bool red_[ProjectFieldCount] = {};
    spring::MaterialBox materials_;
    int endType_ = 4;
    int picture_ = 4;
};

}  // namespace plugins::pressel
