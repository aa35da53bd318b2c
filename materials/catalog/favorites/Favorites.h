#pragma once
// The user's favourites ("Избранное"): folders (SelFolder) and references to catalog objects (SelReference) under
// the user's root (SelRoot, the selRoot of the user's configuration), the rules that keep a folder free of
// duplicates and of moves into itself, and the favourites file:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Favorites><Object><ClassName>SelFolder</ClassName><Name>Стали</Name>
//     <Object><ClassName>SelReference</ClassName><Name>0;MaterialGroup:V…^Material:V…</Name></Object>
//   </Object></Favorites>
//
// Edits of the favourites are not undo blocks: they reach the database with the next save of pending changes.

#include "materials/forms/TreeViewManager.h"

#include <QString>

#include <memory>
#include <vector>

namespace om {
class Object;
class System;
}

namespace materials {

class TCustomProgressIndicator;

class TCatalogSpace;
class TSavedObject;

// What a duplicate does: refused silently, or the user is asked.
enum TFavoritesDuplicateMode : int { fdmRefuse = 1, fdmAsk = 2 };

// The user's root: the selRoot of the object space's user configuration; without an object space the first root
// of the system (made when there is none).
om::Object* FavoritesRootOf(om::System& system);

// A reference to the saved object under the parent, unless the parent already holds one directly and the duplicate
// check refuses ("Внимание !\nОбъект \"%s\" уже включен в данный раздел\nДублировать?" in mode fdmAsk). The saved
// reference is consumed in every case; nil when nothing was made.
om::Object* CreateSelReference(om::Object* parent, std::unique_ptr<TSavedObject> saved, int duplicateMode);
// A folder of that name under the parent; nil without parent or with an empty name.
om::Object* CreateSelFolder(om::Object* parent, const QString& name);
// True when the object may be added under the parent: no direct reference to it there, or the user wants a
// duplicate (mode fdmAsk).
bool CheckDuplicateObject(om::Object* parent, om::Object* object, const QString& displayText, int mode);
// The same for a reference moved under the parent (another reference to the same object counts).
bool CheckDuplicateReference(om::Object* parent, om::Object* reference, int mode);
// Whether the element may move under the parent: folders always; references by CheckDuplicateReference.
bool CanMoveElement(om::Object* parent, om::Object* element, int mode);
// Whether a dragged element may be dropped onto the target: never onto itself or one of its descendants.
bool CanDropElement(om::Object* target, om::Object* dragged);

// The parts of an element as the tree shows them: folders first, each kind by display text.
std::vector<om::Object*> FavoritesChildren(om::Object* element);
// The text of a node: a reference shows its object's display text, or "[Объект недоступен]" when the object cannot
// be reached; a folder its name.
QString FavoritesNodeText(om::Object* element);
// Whether the element's object can be reached (folders and the root always).
bool FavoritesElementEnabled(om::Object* element);
// The pictures of a node: unavailable 20, folders and references to groups 0/1 (open 2/3), materials 11/12,
// documents 5/6, sortaments 13/14, shapes 7/8, processings 9/10, anything else 4.
TTreeImages FavoritesNodeImages(om::Object* element, bool expanded);
// "Folder\Subfolder\Object": the texts of the element's ancestors below the root, each followed by a backslash,
// then its own.
QString FavoritesPath(om::Object* element);

// Excludes the elements and everything below them after the question ("Исключить объект \"%s\" из избранного?"
// for one, the counting question for more); true when they were deleted.
bool ExcludeFromFavorites(const std::vector<om::Object*>& selected, om::Object* focused);

// Writes the root's parts to the file (through a temporary file). Errors raise EMaterialsError.
void SaveFavoritesFile(om::Object* root, const QString& fileName);

// The checks and the counting pass of a favourites file: true when its structure is sound; Unresolved counts the
// references that name no object of the system. Nothing is changed.
bool CheckFavoritesFile(om::System& system, const QString& fileName, int& unresolved);

// What the user chose to do with a file when favourites exist: -1 cancel, 0 replace, 1 add into a new folder.
struct TFavoritesLoadChoice {
    int Mode = -1;
    QString FolderName;
};
// The largest favourites file read (8 MiB): the favourites of tens of thousands of objects take a few; a larger file
// is refused before it is read, rather than holding the window while it is parsed.
inline constexpr qint64 kFavoritesFileLimit = 8 * 1024 * 1024;
// Loads a favourites file under the root: a file larger than the limit shows FavoritesTooLargeText and changes
// nothing; one that does not load or whose structure is wrong shows "Неправильная структура файла!\n<file>" and
// changes nothing; when the root has parts, Ask is asked (replace, add into a folder, or cancel); references to
// deleted objects are counted, reported once and skipped, and so is everything below an element that could not be
// made. The progress goes to the indicator given (two steps an element: counted, made). True when the file was
// imported.
bool LoadFavoritesFile(om::System& system, om::Object* root, const QString& fileName,
                       const std::function<TFavoritesLoadChoice()>& ask, TCustomProgressIndicator* progress = nullptr);

// The texts of the favourites ("Favorites" section of the localizer).
QString FavoritesCaption();
QString FavoritesNewFolderName();
QString FavoritesUnavailableText();
QString FavoritesBadFileText(const QString& fileName);
// "Файл не загружен: он слишком велик для файла избранного (<size> МБ, допустимо не больше 8 МБ).\n<file>".
QString FavoritesTooLargeText(const QString& fileName, qint64 size);

}  // namespace materials
