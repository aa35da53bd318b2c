#pragma once
// Start-up and unloading of the library. The host calls init() once after loading and shutdown()
// before unloading: the process-wide objects are made in a fixed order of steps (the order of
// static initialisation across files is not defined, so nothing here relies on it) and destroyed in
// the reverse order.
#include "ornil2/base/SArray.h"
#include "outside/ornil1/ReleaseFunctionArray.h"

namespace ornil2 {

using ModuleHandle = outside::ornil1::ModuleHandle;

// The library's own module handle: the resource module of its option items and the key of its
// release functions.
ModuleHandle LibraryModule();

// The steps of start-up, in the order they run.
enum class StartupStep : int {
    CalculatorIdentifiers = 1,  // identifier table of the expression calculator
    OptionContainers = 2,       // container creators, singletons, write flags, the empty project text
    TreeStoreStatics = 3,       // tree-store clipboard, node initialiser data
    PersistentClasses = 4,      // persistent classes of styles ("struct TreePath" first)
    ReadingRegimes = 5,         // prohibited components, data bank, class ReadingRegime
    DocInfoEntry = 6,           // entry number of "_DI_A_MAIN"
    HyperLinks = 7,             // hyperlink cursor, class HyperLink
    DrawCache = 8,              // draw cache shared point, tessellation points
    ScreenFont = 9,             // screen device context and its font
    PenCache = 10,              // pen cache, empty bounding boxes
    Rasters = 11,               // class CMRaster, system variables and the screen set
    DocumentLists = 12,         // checksum object name, autosave and temporary-file lists
    FileMessage = 13,           // FOB_REGISTER_FILE_MESSAGE
    FileNames = 14,             // smart file names, file-search caches, XML empty node, DDE lists
    ResourceLibrary = 15,       // the host's resource library
    StringRing = 16,            // ring of loaded strings
    StringBlocks = 17,          // string-table block cache and its frame-activation handler
};

using StartupConstruct = void (*)();
using StartupDestroy = void (*)();

// Adds a part to a step. Parts run by step, then by `order` inside the step (the order the
// registrations of that step must keep); destroy functions run in the reverse order of the
// constructions. A part added while the library runs is made at once.
void AddStartupPart(StartupStep step, int order, const char* name, StartupConstruct construct,
                    StartupDestroy destroy);

// Adds a part from a static object of its own file. A static library drops files that nothing
// names: the `Ornil2` shared library links its units whole, so their parts are all there.
struct StartupPart {
    StartupPart(StartupStep step, int order, const char* name, StartupConstruct construct, StartupDestroy destroy) {
        AddStartupPart(step, order, name, construct, destroy);
    }
};

// Runs every step in order; true. A second call while running does nothing.
bool init();
// Releases the functions registered for this module, then destroys the steps' objects in reverse.
void shutdown();
bool IsInitialized();
// Names of the parts in the order they were made (for tracing start-up).
std::vector<const char*> ConstructedParts();

// Hook lists that the host runs: at application start and end, on activation of its main frame and
// from its idle processing. Each is empty until somebody adds a handler.
using AppInitInstanceHandler = int (*)();
using AppExitInstanceHandler = int (*)();
using AppFrameActivateHandler = void (*)(bool active);
using AppOnIdleHandler = int (*)(long count);
SArray<AppInitInstanceHandler>& AppInitInstanceHandlers();
SArray<AppExitInstanceHandler>& AppExitInstanceHandlers();
SArray<AppFrameActivateHandler>& AppFrameActivateHandlers();
SArray<AppOnIdleHandler>& AppOnIdleHandlers();

// A window message number for a name: 0xC000 to 0xFFFF, distinct for distinct names and the same in
// every process of the desktop session (a registry in the user's runtime folder counts the names as
// they come); 0 for no name or when all numbers are taken.
unsigned RegisterWindowMessage(const char16_t* name);

// The file-observer registration message for the host; 0 until init().
extern unsigned FOB_REGISTER_FILE_MESSAGE;

// The stored class name of TreePath and the older name that streams may carry instead.
inline constexpr const char* kTreePathClassName = "struct TreePath";
inline constexpr const char* kTreePathOldClassName = "TreePath";

} // namespace ornil2
