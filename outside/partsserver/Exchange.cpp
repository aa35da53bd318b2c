/*
 * Builds a part as an OpenCascade boundary model and returns it as the bytes of a STEP or IGES
 * file. ExchangeFile checks the format, has partShape validate the solids and fuse them into one
 * shape, lets the matching writer put that into a temporary folder and reads the file back.
 * Failures along the way, whether return values or exceptions, come out as an empty array with a
 * reason. A process-wide lock covers the whole run.
 */
#include "outside/partsserver/Exchange.h"

#include <QFile>
#include <QTemporaryDir>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace outside::partsserver {

namespace {

// Turns one solid into exact geometry and expects sizes that solidSound has accepted. A torus lies
// in the x-y plane around a centre on the x axis; other solids run along x from `from` to `to`.
TopoDS_Shape shapeOf(const PartSolid& s) {
    if (s.kind == PartSolid::Torus)
        return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(s.centre, 0, 0), gp_Dir(0, 0, 1)), s.radius, s.tube).Shape();
    const double length = s.to - s.from;
    const gp_Ax2 axis(gp_Pnt(s.from, 0, 0), gp_Dir(1, 0, 0));
    TopoDS_Shape body;
    // From kRoundCorners corners up the polygon stands for a circle, so a true cylinder is built
    // and the file gets one smooth face instead of many narrow flat ones.
    if (s.sides >= kRoundCorners) {
        body = BRepPrimAPI_MakeCylinder(axis, s.radius, length).Shape();
    } else {
        BRepBuilderAPI_MakePolygon section;
        for (int i = 0; i < s.sides; ++i) {
            // Corners go round the x axis, starting at the phase angle. Six sides with phase 0 put
            // them at 0, 60, 120 degrees and so on, all in the plane x = from, which the prism
            // then sweeps along the length.
            const double angle = s.phase + 2 * std::numbers::pi * i / s.sides;
            section.Add(gp_Pnt(s.from, s.radius * std::cos(angle), s.radius * std::sin(angle)));
        }
        section.Close();
        body = BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(section.Wire(), true).Face(), gp_Vec(length, 0, 0)).Shape();
    }
    // A hole of 0 means a full body. For a body from 0 to 10 the cutter runs from -1 to 11, hence
    // the length plus 2.
    if (s.hole > 0) {
        // The cutter reaches past both ends, so that no face of it lies in an end face of the body.
        const gp_Ax2 through(gp_Pnt(s.from - 1, 0, 0), gp_Dir(1, 0, 0));
        body = BRepAlgoAPI_Cut(body, BRepPrimAPI_MakeCylinder(through, s.hole, length + 2).Shape()).Shape();
    }
    return body;
}

// Sizes that make a solid: every length, radius and hole finite and above 0, a hole inside its section, a tube
// inside its ring. Anything else would give the modeller degenerate geometry.
bool solidSound(const PartSolid& s) {
    // The finiteness test also turns away NaN and infinity, which a plain comparison with 0 would
    // not do for infinity.
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (s.kind == PartSolid::Torus)
        return positive(s.radius) && positive(s.tube) && s.tube < s.radius && std::isfinite(s.centre);
    // The hole is measured against the flats, not the corners: a hexagon of radius 10 has its
    // flats at 10 * cos(30°), about 8.66, so a hole of 8.7 is refused although it is smaller than
    // the radius. A hole of 0 passes.
    return positive(s.radius) && positive(s.to - s.from) && std::isfinite(s.from) && std::isfinite(s.phase) &&
           s.sides >= 3 && std::isfinite(s.hole) && s.hole >= 0 && s.hole < s.radius * std::cos(std::numbers::pi / s.sides);
}

// Checks all solids before modelling the first. The first solid is then taken as it is and later
// ones are fused onto it, so a bolt starts as its head and gains the shank. An empty list throws.
TopoDS_Shape partShape(const std::vector<PartSolid>& solids) {
    for (const PartSolid& s : solids)
        if (!solidSound(s)) throw std::runtime_error("размеры детали не образуют тела");
    TopoDS_Shape shape;
    for (const PartSolid& s : solids) {
        const TopoDS_Shape next = shapeOf(s);
        if (shape.IsNull()) {
            shape = next;
            continue;
        }
        BRepAlgoAPI_Fuse fuse(shape, next);
        if (!fuse.IsDone()) throw std::runtime_error("the solids could not be fused");
        shape = fuse.Shape();
    }
    if (shape.IsNull()) throw std::runtime_error("the part has no solid");
    return shape;
}

bool writeStep(const TopoDS_Shape& shape, const QString& path) {
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    STEPControl_Writer writer;
    return writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
           writer.Write(QFile::encodeName(path).constData()) == IFSelect_RetDone;
}

bool writeIges(const TopoDS_Shape& shape, const QString& path) {
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 1);
    // The comma runs ComputeModel between adding the shape and writing the file; the result is
    // that of Write alone. If the shape is not accepted, neither step runs.
    return writer.AddShape(shape) && (writer.ComputeModel(), writer.Write(QFile::encodeName(path).constData()));
}

}  // namespace

// Compares the whole name without regard to case: "step" is accepted, "STP" is not.
bool IsExchangeFormat(const QString& format) {
    return format.compare(QLatin1String("STEP"), Qt::CaseInsensitive) == 0 ||
           format.compare(QLatin1String("IGES"), Qt::CaseInsensitive) == 0;
}

QByteArray ExchangeFile(const std::vector<PartSolid>& solids, const QString& format, QString* error) {
    // The writers keep their settings process-wide: one file at a time.
    static std::mutex writing;
    const std::lock_guard<std::mutex> lock(writing);
    // The writers' statistics go to the standard output, which is the server's log: they are not wanted there.
    static const bool quiet = (Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream)), true);
    (void)quiet;
    // The reason is stored only if the caller passed a place for it. On success `error` is left
    // untouched, so the empty result, not the text, is the sign of failure.
    const auto failed = [error](const QString& reason) {
        if (error) *error = reason;
        return QByteArray();
    };
    if (!IsExchangeFormat(format)) return failed(QStringLiteral("формат %1 не записывается").arg(format));
    // Removes the folder and the file in it when the function returns, on failures too.
    QTemporaryDir folder;
    if (!folder.isValid()) return failed(folder.errorString());
    const QString path = folder.filePath(QStringLiteral("part"));
    // Modeller failures and the errors thrown by partShape both end here as a reason for the
    // caller.
    try {
        const TopoDS_Shape shape = partShape(solids);
        const bool step = format.compare(QLatin1String("STEP"), Qt::CaseInsensitive) == 0;
        if (!(step ? writeStep(shape, path) : writeIges(shape, path)))
            return failed(QStringLiteral("OpenCascade не записал файл %1").arg(format));
    } catch (const Standard_Failure& e) {
        return failed(QString::fromUtf8(e.GetMessageString()));
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    // Declared after the folder, so it is closed before the folder is deleted. The bytes are in
    // memory by then.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return failed(file.errorString());
    return file.readAll();
}

}  // namespace outside::partsserver
