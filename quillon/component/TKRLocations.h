#pragma once
// The location text of a fastener set, written from the set and read back into its fields.

#include "quillon/component/TKRConsts.h"

#include <QString>

#include <vector>

namespace quillon {

class Pivot;
class SISystemState;

// The text of a fastener set: "TKR:" joint-type OID "[" eight header fields each with ";" (part count, pack
// index, thickness, thread diameter, first pitch, second pitch, class code, view name), per part
// "[" favourite location without its kind "];" orientation ";" hole flag ";", then "]" and the position block
// "{" ... "}" the host fills with measured values. Writes it from a set's pivot, reads it back into fields.
class TKRLocations {
public:
    explicit TKRLocations(SISystemState* state = nullptr) : FSISystemState(state) {}

    // Writes the text of the pivot's set and reads it back (the fields then describe it). In edit mode the
    // position block of the text last read is kept; otherwise it is built from the first hole's placement.
    QString GenerateTKRLocation(Pivot& pivot, const QString& oid, double packWidth, double threadDiameter,
                                double threadStep, double secondThreadStep, bool inEditMode, const QString& classCode,
                                int view);
    const QString& TKRLocation() const { return FTKRLocation; }
    // Reads a text (nothing when it equals the text last read). A part count or pack index that is no integer,
    // or an entry flag neither "True", "False" nor a number, raises the conversion error; the fields read before
    // it stay and the text counts as read.
    void SetTKRLocation(const QString& value);
    // Gives `location` the position block of `posLocation` (read first) or of the text last read; false, with
    // `location` unchanged, when that carries no positioning data or `location` has no block to replace.
    bool ParametrizeLocation(QString& location, const QString& posLocation);
    static QString GetLocationPosParams(const QString& location);
    static QString GetUnPosLocation(const QString& location);
    // The view of an untranslated name; an unknown name is logged and the view stays.
    void SetTKRView(const QString& name);

    int PartCount() const { return FPartCount; }
    int PackIndex() const { return FPackIndex; }
    const QString& TKROID() const { return FTKROID; }
    const QString& TKRCode() const { return FClassCode; }
    TStView TKRView() const { return FTKRView; }
    const QString& PreFilter() const { return FAprPreFilter; }
    double PackWidth() const { return FPackWidth; }
    double ThreadDiameter() const { return FThreadDiam; }
    double ThreadStep() const { return FThreadStep; }
    double SecondThreadStep() const { return FSecondThreadStep; }
    double PosPackWidth() const { return FPosPackWidth; }
    // The thread the measured hole implies: the hole itself when a pitch was measured (threaded), else the
    // thread of the clearance hole; the measured value when it is 0 or less; -1 for a hole outside the table.
    double PosThreadDiameter() const;
    double PosThreadStep() const { return FPosThreadStep; }
    double PosSecondThreadStep() const { return FPosSecondThreadStep; }
    double PosApertureDiam() const { return FPosApertureDiam; }
    double PosScrLength() const { return FPosScrLength; }
    bool IsPosLocation() const { return FIsPosLocation; }
    SISystemState* State() const { return FSISystemState; }
    void SetState(SISystemState* state) { FSISystemState = state; }

    // Entries by 0-based index (the caller keeps it in range).
    const QString& PartLocations(int i) const { return FPartLocations[std::size_t(i)]; }
    const QString& PartOIDs(int i) const { return FPartOIDs[std::size_t(i)]; }
    bool PartKinds(int i) const { return FPartKinds[std::size_t(i)]; }
    bool PartPositions(int i) const { return FPartPositions[std::size_t(i)]; }
    bool PartOrientations(int i) const { return FPartOrientations[std::size_t(i)]; }

private:
    class ReadBudget;
    void reset();
    void readPositionBlock(const QString& text, ReadBudget& budget);
    QString positionBlock(Pivot& pivot, bool inEditMode) const;

    QString FTKRLocation;
    std::vector<QString> FPartLocations;
    std::vector<bool> FPartOrientations;
    std::vector<bool> FPartPositions;
    std::vector<bool> FPartKinds;
    std::vector<QString> FPartOIDs;
    int FPartCount = 0;
    int FPackIndex = -1;
    QString FTKROID;
    QString FClassCode;
    TStView FTKRView = svFront;
    QString FAprPreFilter;
    double FPosPackWidth = -1;
    double FPosThreadStep = -1;
    double FPosSecondThreadStep = -1;
    double FPosApertureDiam = -1;
    double FPosScrLength = -1;
    double FPackWidth = -1;
    double FThreadDiam = -1;
    double FThreadStep = -1;
    double FSecondThreadStep = -1;
    bool FIsPosLocation = false;
    SISystemState* FSISystemState = nullptr;
};

// "True" or "False" (any letter case) or a number (0 false); anything else raises the conversion error.
bool StrToBoolStrict(const QString& text);

}  // namespace quillon
