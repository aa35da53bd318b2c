#pragma once

// Stand-in of the outside measurement-units server: it serves the units catalogue, one XML text with
// the natures, sub-natures and units, from the catalogue file shipped with the suite.

#include <QString>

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

// The catalogue file the server reads: the file named by MEASUREMENT_SERVER_CATALOGUE when set, else
// share/engineering-suite/units-catalogue.xml beside the installed program when present, else the
// catalogue of the source tree.
QString DefaultCataloguePath();

class TMeasurementServer {
public:
    TMeasurementServer();
    explicit TMeasurementServer(QString cataloguePath);

    const QString& CataloguePath() const { return path_; }

    // The catalogue text, read afresh on every call. Raises EMeasurementServerError when the file is
    // missing, unreadable, not well-formed UTF-8 XML or not a catalogue (document element MNatureCol).
    QString XML() const;

private:
    QString path_;
};

}  // namespace outside::unitsserver
