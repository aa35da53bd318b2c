#pragma once
// The demo catalog that ships with the program: real public data, each item labelled with its source (steels of
// GOST 1050, GOST 380 and GOST 4543, aluminium alloys of GOST 4784, round bar GOST 2590, sheet GOST 19903, equal
// angle GOST 8509 and aluminium sheet GOST 21631, with their typo-sizes and their dimensions, instances, densities
// and strengths; a set-valued property of the kinds of rolled product each material is held in here; the properties
// bound to the measurement entities of the units catalogue; the sample classifier of the
// classification library registered). It loads
// through the model into an empty catalog, so it reaches whatever database the object space is connected to.
//
// Also the builders of catalog objects that the loader, the tests and the benchmark share.

#include "materials/catalog/core/CatalogSpace.h"

#include <QString>

namespace materials {

// The data file beside the program (installed) or in the source tree.
QString DemoCatalogFile();

struct TDemoCatalogCounts {
    int Materials = 0;
    int Sortaments = 0;
    int TypoSizes = 0;
    int Instances = 0;
    int Documents = 0;
    int PropValues = 0;
};

// Loads the file into the space as one edit (one undo block, saved at its end). Every material's flag
// "Применяемость" is on; the marks of what holds them follow with the save (the administration's follow-up). A catalog that already holds
// material groups is refused with "Демонстрационный справочник загружается только в пустой справочник.", a file
// that cannot be read with its reason; nothing is created then.
TDemoCatalogCounts LoadDemoCatalog(TCatalogSpace& space, const QString& fileName = DemoCatalogFile());
// The sample classification library beside the program ("Classifier" in its classifier folder) registered for the
// demo: enabled, with its routine "DEM" active and the routine's two filters (materials only, instances only).
void RegisterDemoClassifier(om::System& system);
// Whether the catalog is empty enough for the demo: it holds no material groups.
bool CatalogTakesDemo(TCatalogSpace& space);

// ---- builders ----
om::Object* CreateTreeElement(om::System& system, const QString& className, const QString& name, om::Object* group);
// A group of documents of one kind: group type 1 material documents, 2 sortament documents, 4 TU documents.
om::Object* CreateDocumentGroup(om::System& system, const QString& name, int groupType, om::Object* parent = nullptr);
// A document with its proxy of the given class (GOST_Mat, GOST_SORT, GOST_TU) in the group; answers the proxy.
om::Object* CreateDocument(om::System& system, const QString& proxyClass, const QString& name, const QString& title,
                           om::Object* group);
om::Object* EnsureSortamentMaterial(om::Object* sortament, om::Object* material);
om::Object* CreateTypoSize(om::System& system, om::Object* sortament, const QString& itemValue);
om::Object* CreateSortamentEx(om::System& system, om::Object* pair, om::Object* typoSize, const QString& name,
                              int options = 0);
// A number (formatType 1) or a range (formatType 2, when max > min) of a property definition.
om::Object* CreateNumberValue(om::System& system, om::Object* owner, om::Object* propDef, double min, double max);

}  // namespace materials
