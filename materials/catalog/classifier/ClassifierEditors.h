#pragma once
// The windows of the external classifier (the objects of a classification library, ClassificationEngine.h): the
// value editor of one property ("Редактирование значения"), the frame of a classifier object's properties with the
// catalog object linked to it, the window of a classifier object (leaf), of a classifier group (node) and of the
// active routine's filters. Each window's behaviour is a logic class the tests drive; ClassifierEditorsView.h has
// the widgets.
//
//   EditExternalProp(space, prop);                      // modal; saves what it changes
//   ShowClassLeafEditor(space, leaf, 1);                // 0 add, 1 change, 2 information; the caller saves
//   ShowClassNodeEditor(space, node, 1);                // true when confirmed
//   ExecuteLegacyFilters(space);                        // true when applied with a change
// InstallClassifierWindows(set) registers the leaf and group windows for their classes (EditObjectByClass).

#include "materials/catalog/core/CatalogSpace.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

class QAction;

namespace materials {

class TExtensionSet;

// ---- value editor ----

class TExternalPropEditorLogic {
public:
    enum TPage { pgNumber, pgEnum, pgText };
    static constexpr int kHelpContext = 306;

    TExternalPropEditorLogic(TCatalogSpace& space, om::Object& prop);

    om::Object& Prop() const { return prop_; }
    QString PropertyName() const { return name_; }
    TPage Page() const { return page_; }
    // Units of the definition's measured entity; enabled only when the definition has a unit.
    bool UnitEnabled() const { return definitionUnit_ != nullptr; }
    const QStringList& Units() const { return units_; }
    int UnitIndex() const { return unitIndex_; }
    const QStringList& EnumItems() const { return enumItems_; }
    int EnumIndex() const { return enumIndex_; }
    QString NumberText() const { return numberText_; }
    QString Text() const { return text_; }
    bool OkEnabled() const { return okEnabled_; }
    bool ErrorVisible() const { return errorVisible_; }
    QString Constraints() const { return constraints_; }

    // The window is shown: the definition's unit is selected and remembered.
    void Show();
    // Another unit chosen: the number is converted from the remembered unit and the chosen one remembered.
    void ChooseUnit(int index);
    // The number or the text edited: checked by the library when the definition asks for it (options flag 2).
    void EditNumber(const QString& text);
    void EditText(const QString& text);
    void ChooseEnum(int index) { enumIndex_ = index; }
    void ClearEnum() { enumIndex_ = -1; }
    // "О&шибка": the library's constraints text in an error box.
    void ShowError() const;
    // "O&K": the value stored and saved. A failed save is shown and keeps the window open (false); a linked catalog
    // object of a kind the leaf no longer has loses its link, with a warning. True when the window closes.
    bool Confirm();

private:
    void Validate(const QString& text);
    om::Object* UnitAt(int index) const;

    TCatalogSpace& space_;
    om::Object& prop_;
    om::Object* definition_ = nullptr;
    om::Object* definitionUnit_ = nullptr;
    // The dispatcher whose library checks the values, found once.
    om::Object* dispatcher_ = nullptr;
    QString name_;
    TPage page_ = pgText;
    QStringList units_;
    std::vector<om::Object*> unitObjects_;
    int unitIndex_ = -1;
    om::Object* rememberedUnit_ = nullptr;
    QStringList enumItems_;
    std::vector<om::Object*> enumObjects_;
    int enumIndex_ = -1;
    QString numberText_;
    QString text_;
    bool okEnabled_ = true;
    bool errorVisible_ = false;
    QString constraints_;
};

// Opens the value editor modally for an external property.
void EditExternalProp(TCatalogSpace& space, om::Object& prop);

// Removes the link of a leaf to a catalog object that no longer fits its class id (a Material while the class id is
// not "MATERIAL", a SortamentEx while it is not "SORTAMENTEX"), with the warning; true when it did.
bool DropMismatchedPrototype(TCatalogSpace& space, om::Object* leaf);

// ---- properties frame ----

// The frame's rows, linked object and five actions (bound by position from the host's list: view inherited
// properties, source of the property, change value, group by category, show linked object).
class TLegacyPropertiesLogic : public QObject {
    Q_OBJECT
public:
    enum TLinkKind { lkNone, lkMaterial, lkSortamentEx };
    struct TRow {
        om::Object* Prop = nullptr;
        bool Inherited = false;
        QString Name, Value, Unit, Category;
    };

    explicit TLegacyPropertiesLogic(TCatalogSpace& space, QObject* parent = nullptr);

    void BindActions(const QList<QAction*>& actions);
    void SetLeaf(om::Object* leaf);
    om::Object* Leaf() const { return leaf_; }
    void SetEditAllowed(bool allowed);
    // The rows: the leaf's properties by definition name; inherited ones only while "view inherited" is checked.
    const std::vector<TRow>& Rows() const { return rows_; }
    void Refresh();
    void SetCurrent(om::Object* prop);
    om::Object* Current() const { return current_; }
    bool Grouped() const;
    bool ViewInherited() const;

    // Change value: a yes/no value toggles ("0" becomes "1", anything else "0") and is saved; any other opens the
    // value editor. Then the classifier is read again and the host hears of the change.
    void ChangeValue(om::Object* prop);
    // A double click changes the value when the action is enabled.
    void DoubleClick(om::Object* prop);
    void ShowSource();

    // The linked catalog object: none, a material (with its groups from the outermost down) or an instance.
    TLinkKind LinkKind() const;
    om::Object* Linked() const;
    // The texts of the material's tree: its groups' displayValue from the outermost down, then its nameAndDocument.
    QStringList MaterialPath() const;
    void ShowLinked();
    void UpdateActions();

    std::function<void(om::Object* prop)> OnValueChanged;
    std::function<void(const QString& location)> OnShowObject;

signals:
    void Changed();

private:
    QAction* Action(int index) const { return index < actions_.size() ? actions_[index] : nullptr; }
    TCatalogSpace& space_;
    om::Object* leaf_ = nullptr;
    om::Object* current_ = nullptr;
    bool editAllowed_ = true;
    std::vector<TRow> rows_;
    QList<QAction*> actions_;
};

// ---- leaf window ----

class TClassLeafEditorLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 305;
    TClassLeafEditorLogic(TCatalogSpace& space, om::Object& leaf, int mode, QObject* parent = nullptr);

    TLegacyPropertiesLogic& Properties() { return properties_; }
    int Mode() const { return mode_; }
    QString Caption() const;
    QString Code() const;
    QString LinkedText() const;
    // 0 none, 1 material, 2 sortament instance.
    int LinkImage() const { return int(properties_.LinkKind()); }
    bool SelectEnabled() const;
    bool DeleteLinkEnabled() const;
    bool SyncEnabled() const { return SelectEnabled(); }
    bool SyncCode() const { return syncCode_; }
    void SetSyncCode(bool on) { syncCode_ = on; }

    // The select button: the chosen object becomes the prototype (another classifier object of the routine linked to
    // it loses its link after the question); with "Синхронизировать код материала" the code follows.
    void Select();
    void Choose(om::Object* chosen);
    void DeleteLink();
    // The window closes: the code is synchronised when the box is checked and a link exists.
    void Close();

signals:
    void Changed();

private:
    void Synchronize(bool ask);
    TCatalogSpace& space_;
    om::Object& leaf_;
    int mode_;
    bool syncCode_ = false;
    TLegacyPropertiesLogic properties_;
};

int ShowClassLeafEditor(TCatalogSpace& space, om::Object& leaf, int mode);

// ---- group window ----

class TClassNodeEditorLogic {
public:
    TClassNodeEditorLogic(TCatalogSpace& space, om::Object& node, int mode);

    int Mode() const { return mode_; }
    int HelpContext() const { return mode_ == 0 ? 22 : 711; }
    QString Caption() const;
    bool NameEditable() const { return mode_ != 2; }
    bool RootChecked() const { return root_; }
    bool RootEnabled() const { return rootEnabled_; }
    void SetRoot(bool root) { root_ = root; }
    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    bool OkVisible() const { return mode_ != 2; }
    bool OkEnabled() const;
    QString CancelCaption() const;
    // "O&K": the name and the root flag given to the node, then the description saved by `saveDescription`;
    // false (the window stays) when that fails.
    bool Confirm(const std::function<bool()>& saveDescription);

private:
    TCatalogSpace& space_;
    om::Object& node_;
    int mode_;
    QString name_;
    bool root_ = false;
    bool rootEnabled_ = false;
};

bool ShowClassNodeEditor(TCatalogSpace& space, om::Object& node, int mode);

// ---- filters window ----

class TLegacyFiltersLogic : public om::SystemObserver {
public:
    static constexpr int kHelpContext = 311;
    explicit TLegacyFiltersLogic(TCatalogSpace& space);
    ~TLegacyFiltersLogic() override;
    // The objects changed while the window is open are counted.
    void memberChanged(om::Object& object, const om::MemberInfo&, const om::Value&) override { changed_.insert(&object); }

    // The active routine's filters by name.
    const std::vector<om::Object*>& Filters() const { return filters_; }
    bool Enabled(int row) const;
    void SetEnabled(int row, bool enabled);
    // Saves pending changes and opens the window's undo block.
    void Start();
    // "При&менить": the block committed; true when something changed.
    bool Apply();
    // Any other way out: the block rolled back.
    void Cancel();

private:
    TCatalogSpace& space_;
    std::vector<om::Object*> filters_;
    std::set<om::Object*> changed_;
    bool started_ = false;
};

bool ExecuteLegacyFilters(TCatalogSpace& space);

// Registers the leaf and group windows for ClassificationLeaf and ClassificationNode.
void InstallClassifierWindows(TExtensionSet& into);

}  // namespace materials
