#pragma once
// What one session with the host knows: the host's user-interface flags, the document kind and context, and
// the session's server connection and form factory.

#include <QString>

#include <memory>

namespace quillon {

class ServerConnect;
class GUIForms;

// The host's user-interface flags (the ShowParams word); the browser acts on them.
enum GUIShowFlags : quint32 {
    gspShowMeasureDistanceFlag = 1,
    gspShowMeasureLengthFlag = 2,
    gspShowMeasureDiameterFlag = 4,
    gspShowMeasureAngleFlag = 8,
    gspShowMeasureThreadFlag = 16,
    gspShowMeasureOther = 32,
    gspHideInsertButton = 64,
    gspShowHot2D3DChange = 128,
    gspHidePositioningModels = 256,
    gspReserved512 = 512,
    gspHideMainTab = 1024,
    gspHideKTETab = 2048,
    gspHideTCSTab = 4096,
    gspHideUserModelsTab = 8192,
    gspHideFavTab = 16384,
};

// What one session knows about its host and its server: the host tool and version, the document kind and
// context the part is for, the host's plug-in library and interface flags, the database options the server
// reported, and the session's server connection and form factory.
class SISystemState {
public:
    SISystemState();
    ~SISystemState();
    SISystemState(const SISystemState&) = delete;
    SISystemState& operator=(const SISystemState&) = delete;

    // Reads the server's database-options text: lines split at CR and LF (empty ones skipped), each line with
    // "=" is key and value, the value ending at a second "=". Keys "version" and "ForceUDUniqueNames"
    // (compared case-sensitively; a later line wins); other keys and lines without "=" are ignored. A
    // ForceUDUniqueNames value that is not a decimal integer raises Error and changes nothing.
    void SetDBOptions(const QString& stOptions);

    const QString& DBVersion() const { return fDBVersion; }
    int ForceUDUniqueNames() const { return fForceUDUniqueNames; }

    QString InstrumentID = QStringLiteral("Vantrel");
    // Sent as "Version" in method requests.
    QString InstrumentVersion = QStringLiteral("99997");
    // "2D" selects the classes' 2D method codes; "3DSolid" is the solid-model document.
    QString DocumentID = QStringLiteral("3DSolid");
    // Sent as "ContextID" in method requests.
    QString ContextID = QStringLiteral("3");
    // The host plug-in library the browser's insertion test run loads.
    QString InstrumentDllPath;
    quint32 ShowParams = 0;
    bool UsageEditing = false;
    // Set false by every select call; true hides export in the browser.
    bool SimpleSelect = false;
    bool TestMode = false;

    // The form factory, owned by the state (created by the component at start-up once connected).
    std::unique_ptr<GUIForms> GUI;
    // The session's server connection; its creator owns and frees it.
    ServerConnect* ServerConnection = nullptr;

private:
    QString fDBVersion;
    int fForceUDUniqueNames = 1;
};

}  // namespace quillon
