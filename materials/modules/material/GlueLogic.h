#pragma once
// The behaviour of the glueability module (TfrmMainGlue, "Склеиваемые материалы"): two material trees, the glues
// recorded for the pair of their focused elements (a glue assembly: the two parts and the glue member, status 1;
// its options 1 excludes the glue for the pair) with those recorded for pairs of their parent groups marked
// inherited, and the properties of the focused glue joint; in edit mode glues are chosen, their area of application
// set, deleted, and joint properties edited, copied and pasted through the module's clipboard. Also the glue source
// dialog's behaviour (TfrmGlueMembers, "Информация об источнике назначения").
//
//   TGlueLogic logic(space);
//   logic.SetNode(0, left); logic.SetNode(1, right);   // Glues() then lists the pair's glue members

#include "materials/modules/material/PairPropertiesLogic.h"

#include <QAbstractTableModel>

namespace materials {

// The glue members of a pair: "Наименование" with the applicable, inherited and excluded marks.
class TGlueListModel : public TObjectRowsModel<TAssemblyMember> {
    Q_OBJECT
public:
    explicit TGlueListModel(QObject* parent = nullptr) : TObjectRowsModel(4, parent) {}
    void SetMembers(std::vector<TAssemblyMember*> members) { SetRows(std::move(members)); }
    const std::vector<TAssemblyMember*>& Members() const { return Rows(); }
    TAssemblyMember* MemberAt(int row) const { return RowAt(row); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// The gluing application of the catalog (made when it has none).
TExtApp* EnsureGluingExtApp(TCatalogSpace& space);

class TGlueLogic : public TPropertyModuleLogic {
    Q_OBJECT
public:
    explicit TGlueLogic(TCatalogSpace& space, QObject* parent = nullptr);

    TGlueListModel& Glues() { return glues_; }
    TPairValuesModel& Properties() { return properties_; }

    void FormShow() override;
    void FormClose() override;
    // Detached (the object space reloads) the window holds nothing of the model; attached it reads it again.
    void SetAttached(bool attached) override;

    // ---- what the window reports ----
    // What has the focus among the grids: 0 none, 1 the glues, 2 the joint properties.
    void SetGridFocus(int grid);
    void SetFocusedGlue(int row);
    TAssemblyMember* FocusedGlue() const;
    void SetSelectedProperties(const std::vector<int>& rows);

    // ---- the glues ----
    // Lists the glues of the pair again, keeping the focused one.
    void Refresh() override;
    // The assembly recording the same glue for the same pair as the given one, none when there is none.
    TAssembly* FindDuplicate(TAssembly* assembly) const;
    // Refuses or merges an assembly that records a glue already recorded; true when the assembly stays.
    bool CheckDuplicate(TAssembly* assembly);
    // Records the glues for the focused pair (the source dialog asked for each; cancelled ones are removed).
    void AddGlues(const std::vector<om::Object*>& glues);
    void AddGlue();
    void DeleteGlue();
    void ShowSource();
    // Positions the two trees on the parts of a glue record (each one skipped when it is not in its tree).
    void LocatePair(om::Object* first, om::Object* second);

    // ---- joint properties ----
    void AddProperty() override;
    void EditProperty() override;
    void DeleteProperties() override;
    void CopyProperties() override;
    void PasteRows(const std::vector<int>& rows) override;
    bool CanPasteClipboard() const override;

    void UpdateActionStates() override;

    // ---- hooks ----
    std::function<void(int row)> OnFocusGlue;
    std::function<void(int row)> OnFocusProperty;
    // The material choice of "Выбрать клей для материалов..." (tests replace it): the chosen materials.
    std::function<std::vector<om::Object*>()> ChooseGlues;
    // The source dialog on a glue member: true when closed with OK (tests replace it).
    std::function<bool(TAssemblyMember* glue, bool editable, bool canLocate)> ShowGlueSource;
    // The search of glued pairs for a glue (the window's own by default).
    std::function<void(om::Object* glue)> ShowSearch;

private:
    void RefreshProperties();
    std::vector<TAssemblyMember*> NativeGlues() const;
    bool Flag(const char* action) const;

    TGlueListModel glues_;
    TPairValuesModel properties_;
    int gridFocus_ = 0;
    int focusedGlue_ = -1;
    std::vector<int> selectedProperties_;
};

// The search of glued pairs (TfrmSearchAssembly, "Склеиваемые материалы"): every pair one glue joins, the properties
// of the focused joint, and the module's trees positioned on a chosen pair.
class TGlueSearchLogic : public QObject {
    Q_OBJECT
public:
    TGlueSearchLogic(TGlueLogic& module, om::Object* glue, QObject* parent = nullptr);
    // Binds the window to another glue (an open window is re-targeted).
    void SetGlue(om::Object* glue);
    om::Object* Glue() const { return glue_; }
    // The glue records of the glue, by the first part's name and then the second's.
    const std::vector<TAssembly*>& Pairs() const { return pairs_; }
    // The first (0) or second (1) glued object of a pair.
    static om::Object* PartOf(TAssembly* pair, int side);
    TPairValuesModel& Properties() { return properties_; }
    void SetFocused(int row, int column);
    void SetPropertiesFocused(bool focused);
    void SetSelectedProperties(const std::vector<int>& rows);
    void UpdateActionStates();
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }
    std::function<void()> OnPairsChanged;
    std::function<void()> OnClose;

private:
    om::Object* FocusedObject() const;
    void Choose();

    TGlueLogic& module_;
    om::Object* glue_ = nullptr;
    std::vector<TAssembly*> pairs_;
    TPairValuesModel properties_;
    int row_ = -1;
    int column_ = 0;
    bool propertiesFocused_ = false;
    std::vector<int> selectedProperties_;
    QHash<QString, QAction*> actions_;
};

// The source dialog of one glue member: the glue, the glued materials, the area of application.
class TGlueSourceLogic : public QObject {
    Q_OBJECT
public:
    TGlueSourceLogic(TCatalogSpace& space, TAssemblyMember* glue, bool editable, bool canLocate,
                     std::function<bool(const QString&)> showInCatalog, QObject* parent = nullptr);
    QString GlueText() const;
    // The other members of the assembly by their objects' shown names.
    const std::vector<TAssemblyMember*>& Parts() const { return parts_; }
    QStringList PartTexts() const;
    int Area() const;
    // Writes the area at once (a cancelled dialog keeps it).
    void SetArea(int area);
    bool Editable() const { return editable_; }
    void SetFocusedPart(int row);
    QAction* ActionInform() const { return inform_; }
    QAction* ActionShowInCatalog() const { return show_; }
    // Set when "Показать в справочнике" found the object: the module window closes too.
    std::function<void()> OnLocated;

private:
    void UpdateActionStates();

    TCatalogSpace& space_;
    TAssemblyMember* glue_;
    bool editable_;
    bool canLocate_;
    std::function<bool(const QString&)> showInCatalog_;
    std::vector<TAssemblyMember*> parts_;
    int focused_ = -1;
    QAction* inform_ = nullptr;
    QAction* show_ = nullptr;
};

}  // namespace materials
