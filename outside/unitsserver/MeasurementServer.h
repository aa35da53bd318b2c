#pragma once

// Stand-in of the outside measurement-units server: it serves the units catalogue, one XML text with
// the natures, sub-natures and units, from the catalogue file shipped with the suite.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace outside::unitsserver {

// The name under which programs ask for the server.
inline constexpr const char* kMeasurementServerProgID = "MeasurementServer.CoMeasurementServer";
// The environment variable that names another catalogue file.
inline constexpr const char* kCatalogueEnvironmentVariable = "MEASUREMENT_SERVER_CATALOGUE";

// Raised when the catalogue cannot be served; what() (UTF-8) names the file and the reason.
class EMeasurementServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the catalogue of a program in `programDir` is looked for, in order:
// share/engineering-suite/units-catalogue.xml in the program's folder and in every folder above it (an installed
// program in <prefix>/bin finds <prefix>/share/..., one in the build tree the copy the build makes there).
QStringList CatalogueSearchPaths(const QString& programDir);
// The catalogue file the server reads: the file named by MEASUREMENT_SERVER_CATALOGUE when set, else the first
// of CatalogueSearchPaths(the running program's folder) that exists; empty when there is none.
QString DefaultCataloguePath();

class TMeasurementServer {
public:
    // The default catalogue; when there is none, XML() raises an error naming every place looked at.
    TMeasurementServer();
    explicit TMeasurementServer(QString cataloguePath);
    // The catalogue of a program in `programDir` (MEASUREMENT_SERVER_CATALOGUE aside).
    static TMeasurementServer ForProgramIn(const QString& programDir);

    const QString& CataloguePath() const { return path_; }

    // The catalogue text, read afresh on every call. Raises EMeasurementServerError when no catalogue was found
    // or the file is missing, unreadable, not well-formed UTF-8 XML or not a catalogue (document element
    // MNatureCol).
    QString XML() const;

private:
    QString path_;
    QStringList searched_;  // when no catalogue was found
};

}  // namespace outside::unitsserver
