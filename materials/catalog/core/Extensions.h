#pragma once
// The extension points of the catalog's windows: what the subsystems built above the catalog (property
// definitions and values, codification, the material modules, the administration) add to its windows, without
// the catalog naming any of them. A subsystem makes objects of the kinds below and registers them in the
// program's registry, the object space's (TExtensionSet, ExtensionRegistry.h); they leave it when the subsystem
// goes. The windows ask the registry of their catalog space for what registered: all objects of a kind (the main
// window's menus), the one with an id (a window another window opens), or the first of a kind (the property
// panel). What is not registered is not offered: a command without its window is not shown, a button stays
// disabled.
//
//   TExtensionSet windows(registry);                                  // e.g. a member of the subsystem's binding
//   windows.Add<TOpener>(extid::Coatings, "Покрытия", place, [](TOpenRequest& r) { ...; return true; });
//   for (IWindowOpener* opener : space.Extensions().All<IWindowOpener>()) ...   // the main window's menus
//   if (IWindowOpener* codifier = space.Extensions().Find<IWindowOpener>(extid::Codifier)) codifier->Open(request);
//
// The kinds: IWindowOpener (a window a command opens: id, caption, menu place, how it opens), TObjectWindow (the
// window of an object by its class), IObjectPicker (a window that chooses or makes an object),
// IPropertyPanelProvider (property values: the panel's frame, the value dialog, the set editor of the search),
// IWizardPageProvider (a page of the object wizards), IFieldDefEditor (the field editor of designation patterns),
// IValueInput (a text asked of the user with a check), IObjectDeletion (deleting with a check of links).
//
// An id names one extension of the registry, which refuses a second one of the same id. The ids a window asks for
// that another subsystem registers are named below (namespace extid); an id that only its own subsystem names is
// named in that subsystem's header, in the same namespace.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/space/ExtensionRegistry.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QTableView;
class QWidget;

namespace materials {

// ---- the ids windows ask for, by the subsystem that registers them ----

namespace extid {
// The administration: the access categories of objects (Start or Objects; it accepts the objects that may have
// categories), the questions before a material's applicability changes, and deletion with a check of links.
inline constexpr QStringView CategoriesAssign = u"categories.assign";
inline constexpr QStringView ApplicabilityConfirm = u"applicability.confirm";
inline constexpr QStringView Deletion = u"deletion";
// Codification: the codifier (Start the object, Text the proposed name) and the information of a code.
inline constexpr QStringView Codifier = u"codifier";
inline constexpr QStringView CodificationInfo = u"codification.info";
// The material modules: the coatings window.
inline constexpr QStringView Coatings = u"coatings";
// Property definitions: the object's report, the suppliers' definitions, the pickers of a definition and of a new
// defined size of a sortament.
inline constexpr QStringView Report = u"report";
inline constexpr QStringView PropDefsSuppliers = u"propdefs.suppliers";
inline constexpr QStringView PropDef = u"propdef";
inline constexpr QStringView PropDefSortament = u"propdef.sortament";
// Property values: the pickers of a context and of a measurement unit.
inline constexpr QStringView Context = u"context";
inline constexpr QStringView Unit = u"unit";
// The glossary link: a document of the glossary (Text its name).
inline constexpr QStringView GlossaryDocument = u"glossary.document";
}  // namespace extid

class TContext;
class TEnvironmentList;
class TExpressionListModel;
class TFieldDef;
class TMeasurementUnit;
class TPropDef;
class TPropValue;

// ---- windows that commands open ----

// Where the main window offers an opener: a menu, the place in it, the command's name and picture, when it is
// shown. The main window's own entries of a menu are numbered in hundreds (its separators between hundreds), so
// that an opener's order puts it among them.
enum TMainMenu {
    mmNone,     // no command of the main window
    mmTools,    // "Инструменты", before the user's tools
    mmService,  // "Сервис"
};
struct TMenuPlace {
    // Every member says its default, so that a designated initialiser may leave any out (gcc warns otherwise).
    TMainMenu Menu = mmNone;
    int Order = 0;
    // The action's object name and its picture in the common image list (-1: none).
    QString Action{};
    int Image = -1;
    // Shown, and enabled, only in the edit mode.
    bool EditModeOnly = false;
    // A second command under "Показать в" of the editor and tree menus, at the selected material or material
    // group (its name; empty: none).
    QString ShowAtAction{};
};

// What the window the main window (or another window) opens may have to do with it. The fields an opener reads are
// named where it registers.
enum TOpenEffect {
    oeNone = 0,
    oeCatalog = 1,         // an answer of true: the catalog changed, the window showing it refreshes
    oeCategories = 2,      // the access categories or the user's category filter may have changed
    oeTypoSizes = 4,       // the typo sizes shown may have changed
};
struct TOpenRequest {
    explicit TOpenRequest(TCatalogSpace& space) : Space(space) {}
    TCatalogSpace& Space;
    // The object the window opens at or works on (none: its own start), or a list of objects.
    om::Object* Start = nullptr;
    std::vector<om::Object*> Objects;
    // A catalog location the window opens at; a proposed text (a name); a mode where the window has several.
    QString Location;
    QString Text;
    int Mode = 0;
    // The caller's edit mode; whether the caller chooses an object (the window then offers "Выбрать").
    bool Editable = false;
    bool Select = false;
    // The caller's way to show a location in the catalog, and its write probe (the window's edit mode follows it).
    std::function<bool(const QString&)> ShowInCatalog;
    std::function<bool()> CheckWriteAccess;
    // Out: the object chosen.
    om::Object* Chosen = nullptr;
};

class IWindowOpener : public IExtension {
public:
    // The command's caption ("Покрытия").
    virtual QString Caption() const = 0;
    virtual TMenuPlace Place() const = 0;
    // A set of TOpenEffect.
    virtual int Effects() const = 0;
    // Whether the window can open at the object (none: whether it can open at all).
    virtual bool Accepts(const om::Object* start) const = 0;
    // Opens the window (modal ones return when it closes); what the answer means is the opener's: accepted,
    // changed, opened.
    virtual bool Open(TOpenRequest& request) = 0;
};

// ---- windows of objects, by class ----

// TObjectWindow (the window of an object by its class row): ExtensionRegistry.h, where the object space finds it.

// ---- windows that choose an object ----

struct TPickRequest {
    explicit TPickRequest(TCatalogSpace& space) : Space(space) {}
    TCatalogSpace& Space;
    // The object chosen now or edited (a new one is made when none), and the group a new one goes into.
    om::Object* Current = nullptr;
    om::Object* Parent = nullptr;
    // What to choose among, where the picker offers kinds; the window's mode (0 insert, 1 update, 2 inform).
    int Kind = 0;
    int Mode = 0;
    bool Editable = false;
    // A new object is written at once (otherwise the caller's undo block writes it).
    bool MakePersistent = false;
    // Asked of an object the user picked: true takes it (the window closes), false keeps the window open.
    std::function<bool(om::Object*)> Accept;
};

class IObjectPicker : public IExtension {
public:
    // The object chosen or made; none when cancelled (a picker of the current value answers it instead).
    virtual om::Object* Pick(TPickRequest& request) = 0;
};

// ---- property values ----

// The property-values frame of a window's property panel: it follows the current object, the edit mode and the
// focus, and carries out the actions of "ActionListProperties".
class IPropertiesFrame {
public:
    virtual ~IPropertiesFrame() = default;
    virtual void SetPropHavingObject(om::Object* object) = 0;
    virtual void SetAllowEdit(bool allow) = 0;
    virtual void SetActive(bool active) = 0;
    // The property-definition domains (a set of bits 0-7) whose values the frame takes from the clipboard.
    virtual void SetAcceptedDomains(quint8 domains) = 0;
};

// The set-value editor of the search-condition editor's set page, docked into a site of the page: it shows the sets
// of a condition's text ("[A,B]" lines) for a definition and gives them back as text.
class ISearchSetEditor {
public:
    virtual ~ISearchSetEditor() = default;
    virtual QWidget* Widget() const = 0;
    virtual void SetPropDef(om::Object* propDef) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual QString Text() const = 0;
    // No set yet: nothing that could be searched for.
    virtual bool HasErrors() const = 0;
};

// The value dialog on one property value: mode 0 new, 1 edit, 2 view; the value shown in the unit given (none: the
// user's), the flags of the dialog's parts, its caption (empty: its own) and help topic (-1: its own), and what the
// user began typing where the dialog was asked for (its number field starts with it).
struct TValueDialog {
    explicit TValueDialog(TCatalogSpace& space) : Space(space) {}
    TCatalogSpace& Space;
    int Mode = 1;
    TPropValue* Value = nullptr;
    om::Object* Holder = nullptr;
    quint8 Flags = 15;  // every part: definition, context, help, description
    TMeasurementUnit* DisplayUnit = nullptr;
    QString Caption;
    int HelpContext = -1;
    QString Typed;
};

class IPropertyPanelProvider : public IExtension {
public:
    // The frame over a property panel's grid, list and filter combo, bound to the actions (by position) of
    // "ActionListProperties"; `locate` shows a saved-object reference in the catalog.
    virtual std::unique_ptr<IPropertiesFrame> MakeFrame(TCatalogSpace& space, QTableView& grid,
                                                        TExpressionListModel& list, QComboBox& filters,
                                                        const QList<QAction*>& actions,
                                                        std::function<bool(const QString&)> locate) = 0;
    // The set-value editor of the search; `changed` hears of every change of its sets.
    virtual std::unique_ptr<ISearchSetEditor> MakeSetEditor(TCatalogSpace& space, QWidget* site, bool editable,
                                                            std::function<void()> changed) = 0;
    // The value dialog: the value made or edited, none when cancelled.
    virtual TPropValue* EditValue(const TValueDialog& dialog) = 0;
    // The dialogs automation clients ask for: on an existing value (mode 1 edits, 0 shows) and on a new value of a
    // definition in a context.
    virtual void ShowValue(TCatalogSpace& space, TPropValue* value, om::Object* holder, int mode) = 0;
    virtual void ShowNewValue(TCatalogSpace& space, om::Object* holder, TPropDef* propDef, TContext* context) = 0;
    // The source of an inherited value, by the object that holds it.
    virtual void ShowSource(om::Object& holder) = 0;
};

// ---- object wizards ----

// The keys the object wizards' pages are registered under.
enum TWizardPageKey : int { pkHost = 0, pkSummary = 1, pkProperties = 2, pkDescription = 3, pkSuppliers = 4 };

// A page another subsystem puts into the object wizards (the property values, the description).
class IWizardObjectPage {
public:
    virtual ~IWizardObjectPage() = default;
    virtual QWidget* Page() = 0;
    // The page's part of the wizard's checksum.
    virtual std::int64_t CheckSum() = 0;
    // Writes what the page edits into the object (the description's text).
    virtual void Save() = 0;
    // Reads the object again (its parent changed).
    virtual void Reread() = 0;
};

class IWizardPageProvider : public IExtension {
public:
    // pkProperties or pkDescription.
    virtual TWizardPageKey PageKey() const = 0;
    // The page of the object, editable unless the wizard only informs.
    virtual std::unique_ptr<IWizardObjectPage> MakePage(TCatalogSpace& space, om::Object& object, bool editable) = 0;
};

// ---- designation patterns ----

// The field editor of a designation pattern's field, in the pattern editor's wizard mode (2: view only), with the
// pattern owner's environment.
class IFieldDefEditor : public IExtension {
public:
    virtual void EditField(TFieldDef* field, int wizardMode, const TEnvironmentList& environment) = 0;
};

// ---- deleting with a check of links ----

// The administration's deletion (extid::Deletion): a leaf or any object (question, showWindow and askMode as
// DeleteObjectWithCheck takes them; deleteMode false shows the links only), and a group with everything below it.
// Each answers whether the object was deleted. While none is registered the windows offer no such deletion.
class IObjectDeletion : public IExtension {
public:
    QString Id() const override { return extid::Deletion.toString(); }
    virtual bool DeleteObjectWithCheck(om::Object& object, om::Object* extraObject, bool deleteMode,
                                       const QString& question, bool showWindow, int askMode) = 0;
    virtual bool DeleteTreeObjectWithCheck(om::Object& group, bool ask) = 0;
};

// ---- texts asked of the user ----

// A text asked in a dialog: mode 0 a new value, 1 a changed one; the check answers a refusal (empty: accepted).
// True after OK, with the trimmed text in `text`. The settings window's mask commands ask the first one registered
// and are hidden while none is.
using TValueCheck = std::function<QString(int mode, const QString& text)>;
class IValueInput : public IExtension {
public:
    virtual bool Input(int mode, const QString& label, QString& text, bool allowEmpty, const TValueCheck& check) = 0;
};

// ---- ready-made kinds over functions, for extensions that are one routine ----

class TOpener : public IWindowOpener {
public:
    TOpener(QStringView id, QString caption, TMenuPlace place, std::function<bool(TOpenRequest&)> open,
            int effects = oeNone, std::function<bool(const om::Object*)> accepts = {})
        : id_(id.toString()), caption_(std::move(caption)), place_(std::move(place)), effects_(effects),
          open_(std::move(open)), accepts_(std::move(accepts)) {}
    // A window no menu offers: found by its id.
    TOpener(QStringView id, std::function<bool(TOpenRequest&)> open, std::function<bool(const om::Object*)> accepts = {})
        : TOpener(id, QString(), TMenuPlace(), std::move(open), oeNone, std::move(accepts)) {}
    QString Id() const override { return id_; }
    QString Caption() const override { return caption_; }
    TMenuPlace Place() const override { return place_; }
    int Effects() const override { return effects_; }
    bool Accepts(const om::Object* start) const override { return !accepts_ || accepts_(start); }
    bool Open(TOpenRequest& request) override { return open_(request); }

private:
    QString id_;
    QString caption_;
    TMenuPlace place_;
    int effects_;
    std::function<bool(TOpenRequest&)> open_;
    std::function<bool(const om::Object*)> accepts_;
};

class TValueInput : public IValueInput {
public:
    using TRoutine =
        std::function<bool(int mode, const QString& label, QString& text, bool allowEmpty, const TValueCheck& check)>;
    TValueInput(QStringView id, TRoutine input) : id_(id.toString()), input_(std::move(input)) {}
    QString Id() const override { return id_; }
    bool Input(int mode, const QString& label, QString& text, bool allowEmpty, const TValueCheck& check) override {
        return input_(mode, label, text, allowEmpty, check);
    }

private:
    QString id_;
    TRoutine input_;
};

class TPicker : public IObjectPicker {
public:
    TPicker(QStringView id, std::function<om::Object*(TPickRequest&)> pick) : id_(id.toString()), pick_(std::move(pick)) {}
    QString Id() const override { return id_; }
    om::Object* Pick(TPickRequest& request) override { return pick_(request); }

private:
    QString id_;
    std::function<om::Object*(TPickRequest&)> pick_;
};

// The opener with the id in the space's registry opened on the request; false when none is registered.
bool OpenRegistered(QStringView id, TOpenRequest& request);
// Whether the space's registry has an opener with the id that accepts the object (none: that can open at all).
bool HasOpener(const TCatalogSpace& space, QStringView id, const om::Object* start = nullptr);
// The object the picker with the id chose; none when none is registered or nothing was chosen.
om::Object* PickRegistered(QStringView id, TPickRequest& request);
// The property panel provider of the space's registry; none when the property values are not part of the program.
IPropertyPanelProvider* PropertyPanels(const TCatalogSpace& space);
// The deletion of the space's registry; none when the administration is not part of the program.
IObjectDeletion* ObjectDeletion(const TCatalogSpace& space);

}  // namespace materials
