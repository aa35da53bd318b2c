#pragma once
// The behaviour of the coatings module: which coating (a designation built from a coating kind's pattern) applies
// to a material or material group under each item of a coating list (an enumeration property whose registration
// is an ExtApp with options 2). A coating assignment is an assembly of the coatings application with the material
// and the coating as members plus one member per assigned item; that member owns the designation values.
//
//   TCoatingLogic module(space);                 // TfrmMainCoating, "Покрытия"
//   TSetCoatingLogic set(space, material, coating, list, assembly);   // TfrmSetCoating, "Назначение покрытия"
//   TCoatingManagerLogic kinds(space, editable); // TfrmCoatingManager, "Виды покрытий"
//   TCoatingListsLogic lists(space);             // TfrmCoatingExtAppSetup, "Добавление/Удаление свойств"

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/LxCommon.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/PropValueRec.h"
#include "materials/modules/core/ModuleLogic.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace materials {

class TConfigSwitchWatch;
class TlxSearchBoxController;

// The default coating list ("Условия эксплуатации") and the inheritance mark of the module's grids.
inline constexpr char16_t kDefaultCoatingListID[] = u"VB650BE7625E6594EADC753EB15930982";
inline constexpr int kCoatingInheritedTag = 999;
// The location kind of a coating kind's tree position.
inline constexpr int kCoatingTreeKind = 19;

// Makes the default coating list when the catalog has none ("Свойства покрытий" / "Условия эксплуатации" with the
// items "УЭ1".."УЭ8") and saves; the list.
TPropDef* EnsureDefaultCoatingList(TCatalogSpace& space);
// The registrations of coating lists by name.
std::vector<TExtApp*> CoatingListRegistrations(TCatalogSpace& space);
TExtApp* RegisterCoatingList(TCatalogSpace& space, TPropDef* list);
// Whether the coating is assigned, under the list with key propDefKey, to the material (or material group) with
// key materialKey or to one of its parent groups. False for empty keys and on any failure.
bool IsCoatingAssignedForMaterial(TCoating* coating, const QString& materialKey, const QString& propDefKey);
// The coatings application of the catalog (made when it has none).
TExtApp* EnsureCoatingExtApp(TCatalogSpace& space);
// The assembly of the coatings application joining the object and the coating; none when there is none.
TAssembly* CoatingAssemblyOf(om::Object* object, TCoating* coating);
// The member of the assembly that assigns the item (no object, that item); none.
TAssemblyMember* CoatingItemMember(TAssembly* assembly, TPropDefEnumItem* item);

// ---- numbers typed into a designation cell ----
// What the cell's editor lets through: a number (sign, decimals with "." or ",", exponent) or "a - b".
const QRegularExpression& CoatingNumberPattern();
struct TCoatingNumber {
    bool Range = false;
    double Low = 0;
    double High = 0;
};
// Reads "a" or "a - b" (a below b); false for anything else.
bool ParseCoatingNumber(const QString& text, TCoatingNumber& number);
// The value record of a number of the grid given in a column's unit (none: the basic unit).
TPropValueRec CoatingRecord(const TCoatingNumber& number, TMeasurementUnit* unit);
// The number as the cell shows it: the program's format with the field's decimal separator; a range "a - b".
QString FormatCoatingNumber(const TCoatingNumber& number, const QString& decimalSeparator);
// The text a numeric cell keeps for a typed text: the formatted number, or the typed text (trimmed) where the
// shown digits would no longer read as the same kind of number ("1 - 1.00000000001"); false when refused.
bool CoatingCellText(const QString& typed, const QString& decimalSeparator, QString& shown);

// ---- the module window ----

// The items of the chosen list with the designation assigned to each (own, or inherited from a parent group).
class TCoatingItemsModel : public TObjectRowsModel<TPropDefEnumItem> {
    Q_OBJECT
public:
    explicit TCoatingItemsModel(QObject* parent = nullptr) : TObjectRowsModel(3, parent) {}
    // The shown members: the first member of an item wins.
    void SetMembers(std::vector<std::pair<TAssemblyMember*, int>> members);
    TAssemblyMember* MemberAt(int row) const;
    bool InheritedAt(int row) const;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::pair<TAssemblyMember*, int>> members_;
};

// The two trees are the materials (0) and the coating kinds (1).
class TCoatingLogic : public TModuleLogic {
    Q_OBJECT
public:
    explicit TCoatingLogic(TCatalogSpace& space, QObject* parent = nullptr);

    TCatalogTreeModel& Materials() { return *trees_[0]; }
    TCatalogTreeModel& Coatings() { return *trees_[1]; }
    TCoatingItemsModel& Items() { return items_; }

    // ---- a run ----
    // Binds the catalog: the default list made when missing, the list combo filled.
    void Bind();
    // The call's positions and mode; a location text is read as a saved-object chain.
    void Prepare(bool selectMode, std::function<bool(const QString&)> showInCatalog, const QString& location);
    void SetStart(om::Object* material, om::Object* coating, TPropDef* list, TAssemblyMember* member);
    bool SelectMode() const { return selectMode_; }
    TAssemblyMember* Result() const { return result_; }
    void FormShow() override;
    void FormClose() override;

    // ---- the lists ----
    const std::vector<TPropDef*>& Lists() const { return lists_; }
    void FillLists();
    void SetList(int index);
    int ListIndex() const { return list_; }
    TPropDef* CurrentList() const;

    // ---- what the window reports ----
    void SetNode(int tree, const QModelIndex& node) override;
    void SetMaterialNode(const QModelIndex& node);
    void SetCoatingNode(const QModelIndex& node);
    om::Object* Material() const { return Element(0); }
    om::Object* CoatingNode() const { return Element(1); }
    TCoating* Coating() const;
    void SetFocusedRow(int row);
    TAssemblyMember* FocusedMember() const;

    // Reads the assigned members of the pair again.
    void Refresh() override;
    // Applies "Показать назначенные покрытия" to the user's filter and shows the coating tree again.
    void ApplyFilter();

    void SetEditMode(bool on) override;
    // The fast search in the active tree: materials (with the applicability filter when checked) or coatings (with
    // the material's filter while "Показать назначенные покрытия" is checked).
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button) override;
    // The object space reloads: nothing of the model is held meanwhile; attached again, the window reads it anew.
    void SetAttached(bool attached) override;
    void EditList();
    void Choose();
    void UpdateActionStates() override;

    // ---- hooks of the window (tests replace the dialogs) ----
    std::function<void(int row)> OnFocusRow;
    std::function<void()> OnListsChanged;
    std::function<void()> OnCoatingTreeReplaced;
    std::function<void(TAssemblyMember*)> OnRowDescriptions;
    std::function<void(om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly)> ShowSetCoating;
    std::function<void(bool editable)> ShowKinds;
    std::function<void(bool editable)> ShowPropDefs;
    std::function<void()> ShowListsSetup;

private:
    void DropEmptyAssemblies();
    void ReplaceCoatingTree();

    TCoatingItemsModel items_;
    std::vector<TPropDef*> lists_;
    int list_ = -1;
    int focusedRow_ = -1;
    bool selectMode_ = false;
    om::Object* startMaterial_ = nullptr;
    om::Object* startCoating_ = nullptr;
    TPropDef* startList_ = nullptr;
    TAssemblyMember* startMember_ = nullptr;
    TAssemblyMember* result_ = nullptr;
};

// ---- the assignment dialog ----

class TSetCoatingLogic : public QAbstractTableModel {
    Q_OBJECT
public:
    // Row states of the first column.
    enum TState : int { csNone = 0, csOwn = 1, csInherited = 2 };
    struct TColumn {
        TPropDef* Definition = nullptr;
        int Type = 0;  // 0 numeric, 1 enumeration, 2 text, other: shown only
        QString Caption;
        TMeasurementUnit* Unit = nullptr;
        QString DecimalSeparator;
        QStringList Items;  // an empty entry, then the item values
    };
    struct TRow {
        TPropDefEnumItem* Item = nullptr;
        TAssemblyMember* Own = nullptr;
        TAssemblyMember* Parent = nullptr;
        int State = csNone;
        std::vector<QString> Texts;
        std::vector<TPropValue*> Values;
    };

    TSetCoatingLogic(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly,
                     QObject* parent = nullptr);
    ~TSetCoatingLogic() override;

    // Builds the columns and rows and starts the undo block; false (after the message) when the coating has no
    // designation pattern.
    bool Open();
    const std::vector<TColumn>& Columns() const { return columns_; }
    const std::vector<TRow>& Rows() const { return rows_; }
    QString StatusText() const;
    QString CoatingName() const;
    QString PatternSchema() const;
    om::Object* MaterialObject() const { return material_; }
    TCoating* CoatingObject() const { return coating_; }

    // A typed cell text (value columns from 3): numbers are checked and rewritten; false (after the message) when
    // refused. The row becomes own.
    bool SetCellText(int row, int column, const QString& text);
    // The check box: unchecking an own row falls back to the group's assignment or none.
    void SetChecked(int row, bool checked);
    // The property-value dialog on a numeric cell.
    void EditNumber(int row, int column);
    // Typing in a cell: the open editor's text in its row, until the editor closes. A text typed into a row that is
    // not yet the object's own would be lost by OK (only own rows are written), so OK waits while that text is not
    // empty: the edit is to be posted (Enter, or leaving the cell), which makes the row own.
    void SetTyping(int row, const QString& text);
    void EndTyping();
    bool OkEnabled() const;
    // OK: writes the rows and commits; Cancel: asks after changes, rolls back. False keeps the dialog open.
    void Accept();
    bool Cancel();
    bool Changed() const;
    void InformSource(int row);
    void InformCoating();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void OkEnabledChanged(bool enabled);

private:
    void Fill(TRow& row, TAssemblyMember* member, bool own);
    void UpdateOk();
    QString TextOfValue(const TColumn& column, TPropValue* value) const;
    TAssembly* EnsureAssembly();
    TAssemblyMember* EnsureOwnMember(TRow& row);
    bool WriteValue(TPropValue* value, const TColumn& column, const QString& text);
    TPropValue* NewValue(TAssemblyMember* member, const TColumn& column);
    TAssemblyMember* ParentMemberOf(TPropDefEnumItem* item) const;
    QByteArray CheckSum() const;

    TCatalogSpace& space_;
    om::Object* material_;
    TCoating* coating_;
    TPropDef* list_;
    TAssembly* assembly_;
    std::vector<TColumn> columns_;
    std::vector<TRow> rows_;
    QByteArray shownSum_;
    bool undoStarted_ = false;
    bool closed_ = false;
    int typingRow_ = -1;
    QString typingText_;
    bool okEnabled_ = true;
};

// ---- the coating kinds ----

TTreeDescription CoatingTreeDescription(bool filtered);

class TCoatingManagerLogic : public QObject, public IWizardTree {
    Q_OBJECT
public:
    TCoatingManagerLogic(TCatalogSpace& space, bool editable, QObject* parent = nullptr);
    ~TCoatingManagerLogic() override;
    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }
    bool Editable() const { return editable_; }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }
    void SetNode(const QModelIndex& node);
    om::Object* Selected() const;
    void Start();
    // The fast search in the tree (coating groups and kinds, no filter).
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    // OK commits; Cancel asks (after changes) and rolls back; false keeps the window open.
    void Accept();
    bool Cancel();
    void UpdateActionStates();
    // The materials and groups a coating is assigned to, by shown name.
    static std::vector<om::Object*> AssignedObjects(TCoating* coating);
    // Deletes the coating with every assignment that names it.
    static void DeleteCoating(TCatalogSpace& space, TCoating* coating);
    // "Удалить" on a coating: the list of objects to confirm (or the plain question); true when deleted.
    bool DeleteCoatingAsked(TCoating* coating);

    om::Object* SelectedElement() override { return Selected(); }
    void ShowObject(om::Object* object) override;

    std::function<void(const QModelIndex&)> OnSelectNode;
    std::function<void()> OnClose;
    std::function<void()> OnCollapse;
    // The objects window in delete mode (true: OK) or list mode (tests replace it).
    std::function<bool(TCoating* coating, const std::vector<om::Object*>& objects, bool deleteMode)> ShowAssigned;
    // The coating wizard (tests replace it): the coating made or changed, none.
    std::function<om::Object*(int editMode, om::Object* coating, om::Object* group)> RunWizard;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut = {});

    TCatalogSpace& space_;
    bool editable_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    QPersistentModelIndex node_;
    om::Object* cut_ = nullptr;
    bool undoStarted_ = false;
    QHash<QString, QAction*> actions_;
};

// ---- the coating lists ----

class TCoatingListsLogic : public TRegistrationListLogic {
    Q_OBJECT
public:
    explicit TCoatingListsLogic(TCatalogSpace& space, QObject* parent = nullptr);
    QStringList EntryTexts() const override;
    // Registers the definition: a registered one is only focused, another of the same name refused.
    void Register(TPropDef* definition);
    void Add() override;
    void Delete() override;
    void UpdateActionStates() override;
    // The enumeration chooser of the coating domain (tests replace it).
    std::function<om::Object*(om::Object* preselected)> ChooseDefinition;

private:
    std::vector<TExtApp*> ReadEntries() const override;
};

}  // namespace materials
