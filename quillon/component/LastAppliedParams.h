#pragma once
// What the user picked before, kept across sessions: the location last applied per class and document kind,
// which the browser preselects, and the recently inserted parts.

#include <QString>
#include <QStringList>

#include <functional>

namespace quillon {

// The location last picked per document kind ("2D" or "3D") and class, so that the browser can preselect the
// same typo-size when the class is opened again. Kept in "LastLoc.dat" of the user's data folder: one line per
// entry, the two prefix characters followed by the location (UTF-16 with FF FE and CR LF; a file without the
// mark is read as Windows-1251). Process-wide between GlobalInit and GlobalFree.
class LastAppliedParams {
public:
    // Loads the file; raises Error when it can't be read.
    static void GlobalInit();
    // Writes the file (temporary file renamed into place; an empty store removes it) and empties the store;
    // raises Error when it can't be written, the store emptied all the same.
    static void GlobalFree();
    // Remembers a "PART:" or "KTE:" location for the document kind ("3DSolid" is "3D", any other "2D");
    // other locations are not kept.
    static void SetLastLocation(const QString& location, const QString& docID);
    // The location remembered for the document kind ("2D", any other is "3D") and class, or empty.
    static QString GetLastLocation(const QString& docID, const QString& classOID);
    static int Count();
    static QString FileName();
};

// The seven parts inserted last (location and designation, oldest first) for the browser's recent-items list,
// kept in the user's settings key "...\RNXClient\SETTINGS\RecentItems" as an ordered list (a designation may
// repeat). Loaded when the component is first used, saved when it is unloaded.
class LastInsertedStorage {
public:
    using OnChange = std::function<void(const QStringList& locations, const QStringList& designations)>;

    // Appends the part unless its location is listed already (ignoring case: then nothing, not even a
    // notice); the eighth drops the oldest. The listener is told.
    static void JustInserted(const QString& location, const QString& designation);
    static void SetCallBackOnChange(OnChange listener);
    // Tells the listener the lists (the browser asks once after it listened).
    static void CallBack();
    // Read from and written to the settings; a failure is logged as a warning.
    static void LoadFromReg();
    static void SaveToReg();
    // The component's unloading: saves when something changed, then forgets the lists and the listener.
    static void Unload();

    static const QStringList& Locations();
    static const QStringList& Designations();
    static QString SettingsKey();
};

}  // namespace quillon
