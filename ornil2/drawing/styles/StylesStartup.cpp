// What the styles set up when the library loads: the texts of their messages and system style
// names, and at step 4, in the library's order, their persistent classes, the definitions cache, the
// centre-line options, the curve style banks with their collections and the text styles'
// collections. Unloading takes them down in the reverse order.
#include <memory>
#include <vector>

#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleLibrary.h"
#include "ornil2/drawing/styles/StylesOpt.h"
#include "ornil2/drawing/styles/TextStyle.h"

namespace ornil2 {

namespace {

namespace o1 = outside::ornil1;

// Pairs of resource number and text. The numbers are the lookup keys, so a text may be reworded
// but its number has to stay. The %s in the first message is a placeholder and must survive any
// rewording.
const std::pair<unsigned, const char16_t*> kStyleTexts[] = {
    {1051, u"Объект \"%s\" существует в библиотеке! Перезаписать?"},
    {1090, u"Основная"},
    {1091, u"Тонкая"},
    {1092, u"Осевая"},
    {1093, u"Штриховая"},
    {1094, u"Утолщенная"},
    {1095, u"Пунктир 2"},
    {1096, u"Осевая осн."},
    {1097, u"Штриховая осн."},
    {1098, u"Вспомогательная"},
    {1099, u"Для линии обрыва"},
    {1100, u"Для ограничений"},
    {1101, u"Для степеней свобод"},
    {1102, u"ISO 02 штриховая линия"},
    {1103, u"ISO 03 штриховая линия (дл. пробел)"},
    {1104, u"ISO 04 штрихпунктирная линия (дл. штрих)"},
    {1105, u"ISO 05 штрихпунктирная линия (дл. штрих 2 пунктира)"},
    {1106, u"ISO 06 штрихпунктирная линия (дл. штрих 3 пунктира)"},
    {1107, u"ISO 07 пунктирная линия"},
    {1108, u"ISO 08 штрихпунктирная линия (дл. и кор. штрихи)"},
    {1109, u"ISO 09 штрихпунктирная линия (дл. и 2 кор. штриха) "},
    {1110, u"ISO 10 штрихпунктирная линия"},
    {1111, u"ISO 11 штрихпунктирная линия (2 штриха)"},
    {1112, u"ISO 12 штрихпунктирная линия (2 пунктира)"},
    {1113, u"ISO 13 штрихпунктирная линия (3 пунктира)"},
    {1114, u"ISO 14 штрихпунктирная линия (2 штриха 2 пунктира)"},
    {1115, u"ISO 15 штрихпунктирная линия (2 штриха 3 пунктира)"},
};

void addStyleTexts() {
    for (const auto& [id, text] : kStyleTexts) LibraryResources().SetString(id, text);
}
// There is no teardown function: the texts are put into the shared library resources, and this
// part does not take them out again.
const StartupPart kStyleTextsPart(StartupStep::OptionContainers, 0, "style texts", addStyleTexts, nullptr);

// The records of a group of persistent classes, registered in order and unregistered in reverse.
using Records = std::vector<std::unique_ptr<o1::SpoolClass>>;
// Pops from the back because a vector does not promise the order in which clear() destroys its
// elements. An empty list is left as it is, so a second call does no harm.
void dropRecords(Records& records) {
    while (!records.empty()) records.pop_back();
}

// Owns the records from registration until unregistration; destroying a record is what ends it.
Records entryClasses;
void registerEntryClasses() {
    // Entries stored under the older name are read as StyleFileEntry_0.
    entryClasses.push_back(o1::MakeSpoolClass<StyleFileEntry_0>("class StyleFileEntry", false));
    // The same type as the record above, under its own name, so both stored names lead to
    // StyleFileEntry_0.
    entryClasses.push_back(o1::MakeSpoolClass<StyleFileEntry_0>("class StyleFileEntry_0"));
    entryClasses.push_back(o1::MakeSpoolClass<StyleFileEntry_v>("class StyleFileEntry_v"));
    entryClasses.push_back(o1::MakeSpoolClass<WsStyleDefinitionContainer>("class WsStyleDefinitionContainer"));
}
void unregisterEntryClasses() { dropRecords(entryClasses); }

// A separate list for each group lets a group be taken down at its own place in the order, with
// other parts in between.
Records baseClasses;
void registerBaseClasses() {
    baseClasses.push_back(o1::MakeSpoolClass<WsStyleDefinition>("class WsStyleDefinition"));
    baseClasses.push_back(o1::MakeSpoolClass<WsStyleLibDefinition>("class WsStyleLibDefinition"));
    baseClasses.push_back(o1::MakeSpoolClass<WsStyle>("class WsStyle"));
}
void unregisterBaseClasses() { dropRecords(baseClasses); }

// The options exist only between these two calls; outside them the static pointer is null, so code
// that uses them has to run after part 104 is made and before it is dropped.
void makeAxialOpt() { GrAxialCurveStyle::axialOpt = std::make_unique<AxialOpt>(); }
void dropAxialOpt() { GrAxialCurveStyle::axialOpt.reset(); }

Records curveClasses;
// The stored names are spelled out as texts instead of being derived from the types, so renaming a
// C++ class does not change what is looked up in existing data. Keep the texts when renaming.
void registerCurveClasses() {
    curveClasses.push_back(o1::MakeSpoolClass<GrUserCurveStyleDefinition>("class GrUserCurveStyleDefinition"));
    curveClasses.push_back(o1::MakeSpoolClass<GrUserCurveStyleLibDefinition>("class GrUserCurveStyleLibDefinition"));
    curveClasses.push_back(o1::MakeSpoolClass<GrLocalCurveStylesContainer>("class GrLocalCurveStylesContainer"));
    curveClasses.push_back(o1::MakeSpoolClass<GrUserCurveStyle>("class GrUserCurveStyle"));
}
void unregisterCurveClasses() { dropRecords(curveClasses); }

Records textClasses;
void registerTextClasses() { textClasses.push_back(o1::MakeSpoolClass<TeTextStyle>("class TeTextStyle")); }
void unregisterTextClasses() { dropRecords(textClasses); }

// Step 4 after "struct TreePath": the library's order of its style statics.
const StartupPart kEntryClasses(StartupStep::PersistentClasses, 101, "style entry and container classes",
                                registerEntryClasses, unregisterEntryClasses);
// Stands between the entry classes and the base classes: on unloading, the cache goes after the
// style and definition records and before the entry and container records.
const StartupPart kDefinitionCache(StartupStep::PersistentClasses, 102, "style definitions cache",
                                   WsMultiDefContainer::MakeCache, WsMultiDefContainer::DropCache);
const StartupPart kBaseClasses(StartupStep::PersistentClasses, 103, "style and definition classes",
                               registerBaseClasses, unregisterBaseClasses);
const StartupPart kAxialOpt(StartupStep::PersistentClasses, 104, "centre line options", makeAxialOpt, dropAxialOpt);
// The banks come after the centre-line options and before the curve class records. In the reverse
// order of unloading, the records of 106 go first, then the banks, then the options of 104.
const StartupPart kCurveBanks(StartupStep::PersistentClasses, 105, "curve style banks and collections",
                              MakeCurveStyleBanks, DropCurveStyleBanks);
const StartupPart kCurveClasses(StartupStep::PersistentClasses, 106, "curve style classes", registerCurveClasses,
                                unregisterCurveClasses);
// Nothing is built at load, so only the teardown is given. Its number fixes when that happens:
// after the text style class of 108 is unregistered and before the curve classes of 106 are.
const StartupPart kTextCollections(StartupStep::PersistentClasses, 107, "text style collections", nullptr,
                                   DropTextStylesIniStyle);
const StartupPart kTextClasses(StartupStep::PersistentClasses, 108, "text style class", registerTextClasses,
                               unregisterTextClasses);

} // namespace

} // namespace ornil2
