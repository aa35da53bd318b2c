#pragma once
// The constant tables of the fastener joint sets: the metric thread table (diameters and pitches offered), the
// clearance-hole table (hole diameter <-> thread diameter), the three drawing views and the joint types with
// the server classes that stand for them. Read-only process-wide data, read once from the shipped data files
// (data/ThreadTable.tsv, data/ClearanceHoleTable.tsv).

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace quillon {

// One row of the thread table: nominal diameter, pitch of the first and of the second thread, as texts in
// shortest form with ".".
struct ThreadRow {
    QString diameter;
    QString firstPitch;
    QString secondPitch;
};
// One row of the clearance-hole table: holes from `lower` (inclusive) to `upper` (exclusive) take `thread`.
struct ClearanceHoleRow {
    double lower;
    double upper;
    double thread;
};

const std::vector<ThreadRow>& ThreadTable();
const std::vector<ClearanceHoleRow>& ClearanceHoleTable();
// The distinct diameters of the thread table in table order ("0.25" .. "600").
const QStringList& ThreadDiameters();
// Clears the given lists (either may be null) and fills them with the first / second pitches of the rows whose
// diameter text equals `diameter` exactly; "0" in each when no row matches. The lists end with the largest pitch.
void GetStepsForDiameter(const QString& diameter, QStringList* firstSteps, QStringList* secondSteps);
// The thread of the first row whose bounds hold the hole; -1 for a hole below 1.1 or from 165 on (no row).
double ThreadDiameterForHole(double holeDiameter);
// The upper hole bound of the first row whose thread equals `threadDiameter` exactly; 0 when none does.
double ClearanceHoleDiameter(double threadDiameter);

// Views of a drawing; the untranslated names travel in location texts.
enum TStView { svFront = 0, svTop = 1, svLeft = 2 };
inline constexpr int kViewCount = 3;
const QString& ViewName(int view);
// The view of the untranslated name; -1 when none.
int ViewByName(const QString& name);
// View availability: positions 0-2 the three views, 3-5 carried along and never offered.
using TViewArray = std::array<bool, 6>;

// Joint types of a fastener set.
enum TJoiningType {
    jtUnknown = 0,
    jtBolt = 1,
    jtBoltAperture = 2,
    jtScrew = 3,
    jtScrewAperture = 4,
    jtStud = 5,
    jtStudAperture = 6,
    jtEyeBolt = 7,
    jtEyeBoltAperture = 8,
};
// What belongs to a joint type: its server class, the value name of its default set and the default set's
// title, the placement command for the host and the picture of the joint (relative to the server's folder).
struct JoiningTypeInfo {
    const char* oid;
    const char* defaultValueName;
    const char* defaultTitle;
    int command;
    const char* imagePath;
};
// jtUnknown gives empty texts and command 0.
const JoiningTypeInfo& JoiningTypeData(TJoiningType type);
// jtUnknown for an OID outside the table.
TJoiningType JoiningTypeByOID(const QString& oid);
// The aperture kinds carry the holes of the clamped parts; the stud kinds have two threads.
bool IsApertureJoint(TJoiningType type);
bool IsStudJoint(TJoiningType type);
bool IsEyeBoltJoint(TJoiningType type);

// Numbers of the fastener sets as text: the shortest general form with 15 significant digits and the given
// decimal separator; back: "," and "." both read as separator, anything that is not a number gives 0.
QString FloatToTextSep(QChar separator, double value);
double TextToFloat(const QString& text);
// FloatToTextSep with ".".
QString DotText(double value);

}  // namespace quillon
