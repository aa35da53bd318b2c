#pragma once

// The four catalogue tables of the V-belt drives, read whole when a search starts: belt sections
// ("murtex_b11.dbf"), standard pulley diameters ("murtex_b12.dbf"), standard belt lengths
// ("murtex_b13.dbf") and groove angles ("murtex_b14.dbf"). Record numbers are 1-based, as the
// variant lists keep them.

#include <QString>

#include <array>
#include <vector>

namespace plugins::drivax {

struct BeltSection {
    QString NAME;  // designation
    QString NTD;   // normative document
    double DMIN = 0;
    double BP = 0;
    double A = 0;  // cross-section area, mm²
    double H = 0;
    double LMIN = 0;
    double LMAX = 0;
    double TMIN = 0;
    double TMAX = 0;
    double PUL_H = 0;
    double PUL_B = 0;
    double PUL_E = 0;
    double PUL_F = 0;
    double PUL_R = 0;
    std::array<double, 4> PUL_B1{};  // groove top width for the angles 34, 36, 38, 40
};

struct GrooveAngle {
    QString NAME;
    double DMIN = 0;
    double DMAX = 0;
    double ANGLE = 0;
};

struct DriveCatalog {
    std::vector<BeltSection> sections;
    std::vector<double> diameters;  // ascending
    std::vector<double> lengths;    // ascending
    std::vector<GrooveAngle> angles;

    const BeltSection& Section(int recNo) const { return sections.at(std::size_t(recNo - 1)); }
    double Diameter(int recNo) const { return diameters.at(std::size_t(recNo - 1)); }
};

// File names of the four tables, in the order above.
const std::array<QString, 4>& CatalogTableNames();
// Where a table is read: the per-user folder when it holds the table, else the plug-in folder.
QString CatalogTablePath(const QString& name, const QString& userFolder, const QString& moduleFolder);
// Reads the four tables (text fields in the OEM code page, trimmed). PluginError naming the table
// that is missing in both folders or cannot be read.
DriveCatalog LoadCatalog(const QString& userFolder, const QString& moduleFolder);

}  // namespace plugins::drivax
