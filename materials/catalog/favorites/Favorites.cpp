/*
 * Keeps the favourites tree of folders and references: creates and moves its elements under the
 * duplicate rules, gives their texts and pictures, deletes them and exchanges them with an XML
 * file. The tree is held by the partOf link of each element and read back through the parts list,
 * which PartsOf wraps for the rest of the code. A file is checked in full before anything is
 * changed: first its size and element structure, then, in a counting pass, the class, name and
 * target of its elements. Only then are old favourites deleted and new ones made, parents before
 * children.
 */
#include "materials/catalog/favorites/Favorites.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/SavedObject.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "platform/files/ReplacingFile.h"

#include <QCollator>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

namespace materials {

namespace {

constexpr TResourceString rsFavorites{"Избранное"};
constexpr TResourceString rsFavoritesNewGroup{"<Новая группа избранного>"};
constexpr TResourceString rsFavoritesUnavailable{"[Объект недоступен]"};
// FavoritesBadFileText puts the file name in the place of %s; a translation without it gets the
// name appended.
constexpr TResourceString rsFavoritesBadFile{"Неправильная структура файла!\n%s"};
constexpr TResourceString rsFavoritesNewFolder{"Новая папка"};
constexpr TResourceString rsFavoritesLoading{"Загрузка избранного из файла..."};
const TResourceStringRegistration favoritesTexts{
    "Favorites",
    {&rsFavorites, &rsFavoritesNewGroup, &rsFavoritesUnavailable, &rsFavoritesBadFile, &rsFavoritesNewFolder,
     &rsFavoritesLoading}};

// The questions and warnings are the program's own texts, not translated.
const char* const kDuplicateQuestion = "Внимание !\nОбъект \"%1\" уже включен в данный раздел\nДублировать?";
const char* const kExcludeOne = "Исключить объект \"%1\" из избранного?";
const char* const kExcludeMany = "Внимание!\nИз избранного будут исключены:\nгрупп (%1), объектов (%2)\nИсключить?";
const char* const kDeletedReferences =
    "Внимание!\nВ указанном файле содержатся ссылки на удаленные объекты.\nКоличество объектов: %1";

// Null for anything but a SelReference, so folders need no check of their own before the call.
om::Object* RefObjectOf(om::Object* element) {
    return IsKindOf(element, u"SelReference") ? LinkOf(element, u"refObject") : nullptr;
}

// A reference to the object, under the text that finds it again, in the parent.
om::Object* NewSelReference(om::System& system, om::Object* parent, om::Object* object, const QString& text) {
    om::Object* reference = system.create(u"SelReference");
    reference->set(u"refObject", object);
    reference->set(u"name", text);
    // The parent link is set last, when the object and the text are already in place, so the
    // reference is complete before it hangs in the tree.
    reference->set(u"partOf", parent);
    return reference;
}

// A null element and a failed read both give an empty list, so callers can loop without a check.
// The vector is the caller's own, which lets a loop delete or add parts; the objects in it are not
// owned.
std::vector<om::Object*> PartsOf(om::Object* element) {
    if (!element) return {};
    try {
        return element->list(u"parts").items();
    } catch (const std::exception&) {
        return {};
    }
}

// Lists each part before its own descendants. A folder A holding a1 and a2, followed by B, gives
// A, a1, a2, B; walked backwards, the list yields descendants before their folder, which is the
// order deletion uses.
void AddSubtree(om::Object* element, std::vector<om::Object*>& list) {
    for (om::Object* part : PartsOf(element)) {
        // A part already listed is not entered again. This keeps overlapping selections free of
        // duplicates and ends the recursion should the links form a loop.
        if (std::find(list.begin(), list.end(), part) != list.end()) continue;
        list.push_back(part);
        AddSubtree(part, list);
    }
}

// Element names match in any letter case, so a file with "object" or "OBJECT" is read like one
// with "Object".
bool SameName(const char* name, const char* expected) {
    return QString::fromUtf8(name).compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The first child element of that name; otherwise an empty node, which tests false.
pugi::xml_node ChildNamed(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && SameName(child.name(), name)) return child;
    return {};
}

// An Object element passes when every child is a ClassName or Name element or an Object element that passes.
bool ObjectPasses(const pugi::xml_node& node, int depth) {
    // The children of Favorites have depth 0, so 257 nested levels pass and one more is refused.
    // The limit also bounds the recursion of the counting and importing walks, which run only on
    // documents that passed here.
    if (node.type() != pugi::node_element || !SameName(node.name(), "Object") || depth > 256) return false;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && (SameName(child.name(), "ClassName") || SameName(child.name(), "Name")))
            continue;
        // A text child is no element and fails in this call, so stray text between the elements
        // makes the whole file wrong.
        if (!ObjectPasses(child, depth + 1)) return false;
    }
    return true;
}

// The favourites document of the bytes; false when they do not load or the structure is wrong. A text of white space
// alone is kept where it is an element's only content, so that a name of spaces reads back; a Favorites element
// holding only white space is empty.
bool ParseDocument(const QByteArray& bytes, pugi::xml_document& document) {
    // parse_default leaves comments out of the tree, so a comment in the file never reaches
    // ObjectPasses.
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata_single,
                              pugi::encoding_utf8))
        return false;
    pugi::xml_node root = document.document_element();
    if (!root || !SameName(root.name(), "Favorites")) return false;
    // Left in place, this text node would fail ObjectPasses and an empty favourites file would be
    // refused.
    if (root.first_child().type() == pugi::node_pcdata && !root.first_child().next_sibling() &&
        QByteArray(root.child_value()).trimmed().isEmpty())
        root.remove_child(root.first_child());
    for (pugi::xml_node child : root.children())
        if (!ObjectPasses(child, 0)) return false;
    return true;
}

enum TFileLoad { flLoaded, flBad, flTooLarge };

// A loaded favourites document: not loaded when the file is larger than the limit (read no further than that), does
// not load or its structure is wrong.
TFileLoad LoadDocument(const QString& fileName, pugi::xml_document& document, qint64* size = nullptr) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return flBad;
    // Set before the size check, so that the caller can name the size in its message. When the
    // file does not open, the caller's value stays as it was.
    if (size) *size = file.size();
    if (file.size() > kFavoritesFileLimit) return flTooLarge;
    // A file that grows while it is read (or is no regular file) stops at the limit too.
    const QByteArray bytes = file.read(kFavoritesFileLimit + 1);
    // The one byte asked for beyond the limit tells a file of exactly 8388608 bytes, which is
    // accepted, from a longer one.
    if (bytes.size() > kFavoritesFileLimit) {
        // file.size() may still give the smaller size from before the growth, so at least the
        // number of bytes read is reported.
        if (size) *size = std::max(*size, qint64(bytes.size()));
        return flTooLarge;
    }
    return ParseDocument(bytes, document) ? flLoaded : flBad;
}

// The progress of a load: one step for each element counted, one for each made (or skipped).
struct TLoadProgress {
    // May be null: the steps are then counted without being shown, as in CheckFavoritesFile.
    TCustomProgressIndicator* Indicator = nullptr;
    int Position = 0;
    void Step(int steps = 1) {
        Position += steps;
        if (Indicator) Indicator->Progress(Position);
    }
};

bool IsObjectElement(const pugi::xml_node& node) {
    return node.type() == pugi::node_element && SameName(node.name(), "Object");
}

// The Object elements at and below the node.
int CountObjects(const pugi::xml_node& node) {
    // The Favorites element itself adds nothing. A folder with two references below it gives 3.
    int count = IsObjectElement(node) ? 1 : 0;
    for (pugi::xml_node child : node.children())
        if (IsObjectElement(child)) count += CountObjects(child);
    return count;
}

struct TFileEntry {
    QString ClassName;
    QString Name;
};

// The class and name of an Object element; raises the structure error without children, class or name.
TFileEntry EntryOf(const pugi::xml_node& node, const QString& fileName) {
    const pugi::xml_node cls = ChildNamed(node, "ClassName");
    const pugi::xml_node name = ChildNamed(node, "Name");
    // ObjectPasses lets an element without ClassName or Name through; their presence is checked
    // here. An empty Name element is accepted and gives an empty text.
    if (!node.first_child() || !cls || !name) throw EMaterialsError(FavoritesBadFileText(fileName));
    return {QString::fromUtf8(cls.child_value()), QString::fromUtf8(name.child_value())};
}

bool IsClass(const QString& text, const char* name) { return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Children before the node itself.
void CountUnresolved(om::System& system, const pugi::xml_node& node, const QString& fileName, int& unresolved,
                     TLoadProgress& progress) {
    for (pugi::xml_node child : node.children())
        if (IsObjectElement(child)) CountUnresolved(system, child, fileName, unresolved, progress);
    // Read for folders as well, though only references are resolved: this way the pass raises the
    // structure error for any incomplete element before the import has made anything.
    const TFileEntry entry = EntryOf(node, fileName);
    if (IsClass(entry.ClassName, "SelReference")) {
        QString text = entry.Name;
        if (!ResolveObjectReference(system, text)) ++unresolved;
    }
    progress.Step();
}

// Returns null for a reference whose object is not found, for a folder with an empty name and for
// any other class. Only the first of these is in the count of unresolved references.
om::Object* CreateFromNode(om::System& system, const pugi::xml_node& node, om::Object* parent, const QString& fileName) {
    if (!node.first_child()) throw EMaterialsError(FavoritesBadFileText(fileName));
    const TFileEntry entry = EntryOf(node, fileName);
    if (IsClass(entry.ClassName, "SelReference")) {
        QString text = entry.Name;
        om::Object* object = ResolveObjectReference(system, text);
        if (!object) return nullptr;
        // The text is stored as ResolveObjectReference leaves it, not as it was read from the
        // file.
        return NewSelReference(system, parent, object, text);
    }
    if (IsClass(entry.ClassName, "SelFolder")) return CreateSelFolder(parent, entry.Name);
    return nullptr;
}

// An element that could not be made takes its whole subtree with it: nothing of it would hang under the root.
void ImportNode(om::System& system, const pugi::xml_node& node, om::Object* parent, const QString& fileName,
                TLoadProgress& progress) {
    om::Object* element = CreateFromNode(system, node, parent, fileName);
    if (!element) {
        // Steps over the skipped subtree at once, so the position still ends at the announced
        // total: a nameless folder with two references takes 3 steps.
        progress.Step(CountObjects(node));
        return;
    }
    progress.Step();
    for (pugi::xml_node child : node.children())
        if (IsObjectElement(child)) ImportNode(system, child, element, fileName, progress);
}

// Writes the parts in their stored order, not in the sorted order of FavoritesChildren. The name
// of a reference is the text that finds its object again, not the text shown in the tree.
void WriteElements(pugi::xml_node target, om::Object* element) {
    for (om::Object* part : PartsOf(element)) {
        pugi::xml_node node = target.append_child("Object");
        node.append_child("ClassName").text().set(part->classInfo().name.toUtf8().constData());
        node.append_child("Name").text().set(TextOf(part, u"name").toUtf8().constData());
        WriteElements(node, part);
    }
}

}  // namespace

QString FavoritesCaption() { return Tr(rsFavorites); }
QString FavoritesNewFolderName() { return Tr(rsFavoritesNewGroup); }
QString FavoritesUnavailableText() { return Tr(rsFavoritesUnavailable); }
QString FavoritesTooLargeText(const QString& fileName, qint64 size) {
    // Rounds up, so a refused file never seems to be within the limit: 8388609 bytes give 9, not
    // 8.
    const qint64 megabytes = (size + 1024 * 1024 - 1) / (1024 * 1024);
    // The file name is filled in last, because a name containing "%2" would otherwise have that
    // part replaced by the next argument.
    return QStringLiteral("Файл не загружен: он слишком велик для файла избранного (%1 МБ, допустимо не больше %2 МБ).\n%3")
        .arg(megabytes)
        .arg(kFavoritesFileLimit / (1024 * 1024))
        .arg(fileName);
}

QString FavoritesBadFileText(const QString& fileName) {
    QString text = Tr(rsFavoritesBadFile);
    // Replaced by position and not through arg, so percent signs in the file name stay as they
    // are.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text + fileName : text.replace(at, 2, fileName);
}

om::Object* FavoritesRootOf(om::System& system) {
    // The user's configuration counts only when the object space belongs to this very system.
    // Without a configuration or a selRoot in it, the search goes on below.
    if (TObjectSpace* objectSpace = GetObjectSpace(&system))
        if (objectSpace->GetSystem() == &system)
            if (om::Object* config = objectSpace->GetUserConfig())
                if (om::Object* root = config->get(u"selRoot").toObject()) return root;
    // The fallback takes the first root not deleted and creates one when there is none. The result
    // is null when the type system has no SelRoot class.
    const om::ClassInfo* cls = system.typeSystem().classInfo(u"SelRoot");
    if (!cls) return nullptr;
    for (om::Object* root : system.allInstances(*cls))
        if (!root->isDeleted()) return root;
    return system.create(u"SelRoot");
}

// Looks at the direct parts only: the same object in a subfolder is no duplicate. The first match
// decides, so the user is asked once at most, and any mode but fdmAsk refuses.
bool CheckDuplicateObject(om::Object* parent, om::Object* object, const QString& displayText, int mode) {
    for (om::Object* part : PartsOf(parent)) {
        if (!IsKindOf(part, u"SelReference") || RefObjectOf(part) != object) continue;
        if (mode != fdmAsk) return false;
        return AskYesNo(QString::fromUtf8(kDuplicateQuestion).arg(displayText));
    }
    return true;
}

bool CheckDuplicateReference(om::Object* parent, om::Object* reference, int mode) {
    om::Object* object = RefObjectOf(reference);
    for (om::Object* part : PartsOf(parent)) {
        // The moved reference is left out of the comparison, so dropping it into the folder it is
        // already in is not taken for a duplicate.
        if (part == reference || !IsKindOf(part, u"SelReference") || RefObjectOf(part) != object) continue;
        if (mode != fdmAsk) return false;
        return AskYesNo(QString::fromUtf8(kDuplicateQuestion).arg(FavoritesNodeText(reference)));
    }
    return true;
}

bool CanMoveElement(om::Object* parent, om::Object* element, int mode) {
    if (!IsKindOf(element, u"SelReference")) return true;
    return CheckDuplicateReference(parent, element, mode);
}

bool CanDropElement(om::Object* target, om::Object* dragged) {
    if (!target || !dragged || target == dragged) return false;
    // A folder moved under its own descendant would form a loop cut off from the root: with B
    // inside A, dropping A onto B is refused and dropping B onto A is allowed.
    std::vector<om::Object*> below;
    AddSubtree(dragged, below);
    return std::find(below.begin(), below.end(), target) == below.end();
}

om::Object* CreateSelReference(om::Object* parent, std::unique_ptr<TSavedObject> saved, int duplicateMode) {
    if (!parent || !saved || !saved->GetObject()) return nullptr;
    om::Object* object = saved->GetObject();
    if (!CheckDuplicateObject(parent, object, saved->GetDisplayName(), duplicateMode)) return nullptr;
    om::System& system = parent->objectSystem();
    TObjectSpace* objectSpace = GetObjectSpace(&system);
    // The undo manager of another system's object space must not be used, so it is taken only when
    // the space holds the parent's system.
    TUndoManager* undo = objectSpace && objectSpace->GetSystem() == &system ? objectSpace->UndoManager() : nullptr;
    // Inside a running transaction the creation gets its own Start and MakePersistent pair;
    // outside one, neither is called.
    const bool nested = undo && undo->InTransaction();
    if (nested) undo->Start();
    // GetAsText is the text that is stored to find the object again; GetDisplayName above serves
    // the question only.
    om::Object* reference = NewSelReference(system, parent, object, saved->GetAsText());
    if (nested) undo->MakePersistent();
    return reference;
}

// Nothing checks for a folder of the same name, so a parent can hold several. The import relies on
// the null for an empty name to skip such a folder with its contents.
om::Object* CreateSelFolder(om::Object* parent, const QString& name) {
    if (!parent || name.isEmpty()) return nullptr;
    om::Object* folder = parent->objectSystem().create(u"SelFolder");
    folder->set(u"name", name);
    folder->set(u"partOf", parent);
    return folder;
}

std::vector<om::Object*> FavoritesChildren(om::Object* element) {
    std::vector<om::Object*> parts = PartsOf(element);
    std::vector<std::pair<QString, om::Object*>> keyed;
    for (om::Object* part : parts) {
        if (part->isDeleted()) continue;
        // The leading digit puts folders first whatever their names: folder "Я" gets the key "0Я"
        // and comes before a reference "А" with "1А". The texts are read once here, not in each
        // comparison.
        keyed.push_back({(IsKindOf(part, u"SelFolder") ? QStringLiteral("0") : QStringLiteral("1")) +
                             FavoritesNodeText(part),
                         part});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps the stored order among equal keys, for example several unavailable
    // references, which all share one text.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    std::vector<om::Object*> result;
    for (const auto& k : keyed) result.push_back(k.second);
    return result;
}

// A reference needs an object that exists and is not deleted, and its own enabled attribute set. A
// read that throws counts as not enabled, so painting the tree does not fail on it.
bool FavoritesElementEnabled(om::Object* element) {
    if (!element) return false;
    if (!IsKindOf(element, u"SelReference")) return true;
    try {
        om::Object* object = RefObjectOf(element);
        return object && !object->isDeleted() && element->get(u"enabled").toBool();
    } catch (const std::exception&) {
        return false;
    }
}

QString FavoritesNodeText(om::Object* element) {
    if (!element) return QString();
    try {
        if (!IsKindOf(element, u"SelReference")) return TextOf(element, u"name");
        om::Object* object = RefObjectOf(element);
        if (!object || object->isDeleted()) return FavoritesUnavailableText();
        // The enabled attribute changes the text for classification elements only. A reference to
        // another object that is not enabled keeps its text here, while FavoritesNodeImages gives
        // it the unavailable picture.
        if (IsKindOf(object, u"ClassificationElement") && !FavoritesElementEnabled(element))
            return FavoritesUnavailableText();
        if (IsKindOf(object, u"ExtObjectProxy") && !object->get(u"visible").toBool()) return FavoritesUnavailableText();
        return TextOf(object, u"displayValue");
    } catch (const std::exception&) {
        return FavoritesUnavailableText();
    }
}

TTreeImages FavoritesNodeImages(om::Object* element, bool expanded) {
    const TTreeImages folder = expanded ? TTreeImages{2, 3} : TTreeImages{0, 1};
    try {
        // Checked first, so an unavailable reference gets picture 20 whatever its class, and a
        // reference that gets past this line has an object.
        if (!FavoritesElementEnabled(element)) return {20, 20};
        if (IsKindOf(element, u"SelFolder") || IsKindOf(element, u"SelRoot")) return folder;
        om::Object* o = RefObjectOf(element);
        // The first class that matches decides, so the order of these tests matters for an object
        // that is of more than one of the kinds.
        if (IsKindOf(o, u"AbsTreeNode")) return folder;
        if (IsKindOf(o, u"Material")) return {11, 12};
        if (IsKindOf(o, u"GOST_Proxy") || IsKindOf(o, u"GOST")) return {5, 6};
        if (IsKindOf(o, u"Sortament")) return {13, 14};
        if (IsKindOf(o, u"Shape")) return {7, 8};
        if (IsKindOf(o, u"Processing")) return {9, 10};
        if (IsKindOf(o, u"ClassificationNode")) return folder;
        if (IsKindOf(o, u"ClassificationLeaf")) {
            // A classification leaf takes the picture of the class named in its extClassID, in any
            // letter case; a leaf of another class gets 16.
            const QString cls = TextOf(o, u"extClassID");
            if (cls.compare(QLatin1String("MATERIAL"), Qt::CaseInsensitive) == 0) return {11, 12};
            if (cls.compare(QLatin1String("SORTAMENTEX"), Qt::CaseInsensitive) == 0) return {13, 14};
            return {16, 16};
        }
    } catch (const std::exception&) {
        // The picture of anything else.
    }
    return {4, 4};
}

QString FavoritesPath(om::Object* element) {
    if (!element || IsKindOf(element, u"SelRoot")) return QString();
    QString path = FavoritesNodeText(element);
    // Climbs the partOf links and puts each folder before what is there already: from "Сталь 20"
    // in "Стали" comes "Стали\Сталь 20". The climb ends below the root or at an element without a
    // parent.
    for (om::Object* at = LinkOf(element, u"partOf"); at && !IsKindOf(at, u"SelRoot"); at = LinkOf(at, u"partOf"))
        path = FavoritesNodeText(at) + u'\\' + path;
    return path;
}

bool ExcludeFromFavorites(const std::vector<om::Object*>& selected, om::Object* focused) {
    std::vector<om::Object*> list;
    for (om::Object* element : selected) {
        // The root can't be excluded, and selecting it does not select what is below it.
        if (!element || IsKindOf(element, u"SelRoot")) continue;
        if (std::find(list.begin(), list.end(), element) == list.end()) list.push_back(element);
        AddSubtree(element, list);
    }
    if (list.empty()) return false;
    // Everything that is not a folder counts as an object: a folder with three references gives 1
    // and 3. A list of one entry, such as an empty folder, gets the question with the name
    // instead.
    const auto folders = std::count_if(list.begin(), list.end(), [](om::Object* o) { return IsKindOf(o, u"SelFolder"); });
    const bool yes = list.size() < 2
                         ? AskWarning(QString::fromUtf8(kExcludeOne).arg(FavoritesNodeText(focused ? focused : list.front())))
                         : AskWarning(QString::fromUtf8(kExcludeMany).arg(folders).arg(qsizetype(list.size()) - folders));
    if (!yes) return false;
    // Backwards, so that parts go before the folder they were found under. An element selected
    // ahead of its own folder is listed before it and goes after it; the isDeleted test skips
    // entries that are already gone by then.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!(*it)->isDeleted()) (*it)->deleteObject();
    return true;
}

void SaveFavoritesFile(om::Object* root, const QString& fileName) {
    pugi::xml_document document;
    document.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites></Favorites>");
    // Only the parts are written, not the root, so a file can be loaded under any root. A null
    // root gives an empty Favorites element.
    WriteElements(document.document_element(), root);
    // The whole text is built in memory first, so an error while the tree is read leaves the file
    // untouched.
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    // A carriage return can only come from a name: written as it stands, a reader would take it for a line end.
    const QByteArray text = QByteArray::fromStdString(out.str()).replace('\r', "&#13;");
    QString error;
    if (!suite::files::WriteFileWhole(fileName, text, &error))
        throw EMaterialsError(error + QStringLiteral("\n") + fileName);
}

// The count is meaningful only with a true result: when an incomplete element ends the pass, it
// holds what was found up to there.
bool CheckFavoritesFile(om::System& system, const QString& fileName, int& unresolved) {
    unresolved = 0;
    pugi::xml_document document;
    if (LoadDocument(fileName, document) != flLoaded) return false;
    try {
        TLoadProgress unseen;
        for (pugi::xml_node child : document.document_element().children())
            CountUnresolved(system, child, fileName, unresolved, unseen);
    } catch (const EMaterialsError&) {
        return false;
    }
    return true;
}

bool LoadFavoritesFile(om::System& system, om::Object* root, const QString& fileName,
                       const std::function<TFavoritesLoadChoice()>& ask, TCustomProgressIndicator* indicator) {
    if (!root) return false;
    pugi::xml_document document;
    qint64 size = 0;
    // These errors return before the indicator is started, so there is no run to end.
    switch (LoadDocument(fileName, document, &size)) {
    case flLoaded: break;
    case flTooLarge: ShowErrorMessage(FavoritesTooLargeText(fileName, size)); return false;
    case flBad: ShowErrorMessage(FavoritesBadFileText(fileName)); return false;
    }
    TLoadProgress progress{indicator};
    // Ends the indicator's run however the load ends.
    struct TFinish {
        TCustomProgressIndicator* indicator;
        ~TFinish() {
            if (indicator) indicator->Finish();
        }
    } finish{indicator};
    try {
        // Each element takes two steps, one in the counting pass and one in the import: a folder
        // with two references gives a total of 6.
        if (indicator) indicator->Start(2 * CountObjects(document.document_element()), Tr(rsFavoritesLoading));
        int unresolved = 0;
        // Has to stay ahead of the question and the deletion: an incomplete element raises its
        // error here, while the existing favourites are still whole.
        for (pugi::xml_node child : document.document_element().children())
            CountUnresolved(system, child, fileName, unresolved, progress);
        om::Object* target = root;
        if (!PartsOf(root).empty()) {
            // Without an ask routine the default choice has mode -1, so a root that already has
            // parts is left unchanged.
            const TFavoritesLoadChoice choice = ask ? ask() : TFavoritesLoadChoice{};
            if (choice.Mode < 0) return false;
            if (choice.Mode == 0) {
                // Everything below the root goes, descendants before their folders.
                std::vector<om::Object*> all;
                AddSubtree(root, all);
                for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->deleteObject();
            } else {
                // Any mode above 0 ends here. The new folder takes the place of the root as the
                // parent of the file's top elements, and the existing favourites stay beside it.
                target = CreateSelFolder(root, choice.FolderName.isEmpty() ? Tr(rsFavoritesNewFolder) : choice.FolderName);
            }
        }
        // Shown after the choice, so a cancelled load gives no warning, and before the import,
        // which skips these references silently.
        if (unresolved > 0) ShowWarningMessage(QString::fromUtf8(kDeletedReferences).arg(unresolved));
        for (pugi::xml_node child : document.document_element().children())
            ImportNode(system, child, target, fileName, progress);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
        return false;
    }
    return true;
}

}  // namespace materials
