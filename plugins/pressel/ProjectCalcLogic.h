#pragma once

// The behaviour of the design form of the compression spring: its fields and their validation, the
// material box, the coil-end types, the loading of saved input data and the design search behind "OK".

#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/SpringFormLogic.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plugins::spring {
class SpringPluginState;
}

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
// The relative inertial clearance the design form takes for a spring of the class.
bool ClearanceAccepted(double value, int klass);

using spring::DesignClick;

class ProjectCalcLogic : public spring::SpringDesignLogic {
public:
    ProjectCalcLogic(CompressionCore& core, spring::SpringPluginState& plugin);

    // A field's text changed or the field is left. False: the text is not valid and the field takes
    // the focus back. Other fields' texts may change (Klass moves Typ); read them again.
    virtual bool FieldChanged(ProjectField field, const QString& text);
    // What a key typed into a field becomes (backspace is '\b'); nothing when it is dropped.
    virtual std::optional<QChar> FilterKey(ProjectField field, const QString& text, QChar key) const;
    int TypeMinimum() const { return core_.state.Klass == 3 ? 2 : 1; }

    int EndTypePosition() const { return endType_; }
    // The end-type picture shown: the scroll bar's position, or 0 when the loaded coils match none.
    int EndTypePicture() const { return picture_; }
    virtual void SetEndType(int position);
    QString Ns2Text() const;
    QString Ns3Text() const;

    // "OK": the design search. `waitWindow` is called with true before the search and false after it,
    // also when it ends by an error. On Searched the result form follows.
    spring::DesignClick ClickOk(const std::function<void(bool)>& waitWindow = {});

    // "Загрузить данные": reads a saved input file (nothing is read for an empty name) and shows it.
    virtual void LoadInputData(const QString& fileName);

    CompressionCore& Core() { return core_; }

protected:
    bool clearanceAccepted(double value) const { return ClearanceAccepted(value, core_.state.Klass); }
    // Clearance outside its class range: the field turns red and takes the focus.
    void refuseClearance();

    CompressionCore& core_;

private:
    void fillMaterialBox();
    void klassChanged(const QString& text);
    void typeChanged(const QString& text);
    void showAll();

    int endType_ = 4;
    int picture_ = 4;
};

}  // namespace plugins::pressel
