#pragma once
// The fastener-set configurator's logic on the browser's fastener-set page, with the tree of parts a set may
// take and the default sets kept in the settings.

#include "quillon/ui/ContentTree.h"
#include "quillon/ui/Drawer3D.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/UiCommon.h"

#include "quillon/component/TKRManager.h"

#include <QImage>
#include <QObject>
#include <QStandardItemModel>
#include <QStringList>

#include <memory>
#include <set>

namespace quillon {

class AbstractPartNode;
class InstanceHolder;
class ParamTable;
class SISystemState;
class UIForms;

// The registry key of the default sets and of the advice switch.
inline constexpr char kTKRDefaultsKey[] = "Software\\Zorvan\\Norvex\\RNXClient\\SETTINGS\\TKRDefaults";

// The tree of parts a set may take: catalog folders and classes, a class the parts filter found unfit drawn in
// silver.
class TKRPartsModel : public ContentTreeModel {
    Q_OBJECT
public:
    using ContentTreeModel::ContentTreeModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// The fastener-set configurator on the browser's fastener-set page: the joint type decides the pivot and the
// groups of the set; the user adds parts from the tree of available parts above or below the clamped parts or
// as holes, picks their typo-sizes, sets thickness, diameter, pitches and (in drawings) the view, orders and
// turns the elements, sees the warnings and a preview, keeps the set as the joint type's default or saves it
// on the server, and hands its location and method answer to the host. This is its logic; the widget
// (TKRConfigWidget) shows it and forwards the user's actions.
class TKRConfigForm : public QObject, public TKRConfigFrame {
    Q_OBJECT
public:
    // Roles of the set tree's items.
    // NameRole: a parameter row's column name as the stored column orders name it (translated), which its shown
    // text may shorten.
    enum Role { LevelRole = Qt::UserRole + 1, HolderRole, TableRole, InternalRole, StateImageRole, NameRole };
    // The levels of the set tree's items (LevelRole).
    enum Level { lvGroup = 0, lvElement = 1, lvTable = 2, lvParameter = 3 };
    enum Group { gTop = 0, gBottom = 1, gFirstHole = 2, gSecondHole = 3 };

    TKRConfigForm(MainForm& main, UIForms* forms);
    ~TKRConfigForm() override;

    // --- What the browser asks of the frame ---------------------------------------------------------------
    bool IsVisible() const override;
    void SetSSS(SISystemState& state) override;
    void CreateTKRConfig(const QString& documentID) override;
    void EditTKRConfig(const QString& oid) override;
    void DeleteTKRConfig() override;
    bool GoToTKRLocation(const QString& location, const QString& documentID) override;
    void TKRConfigShow() override;
    void TKRConfigHide() override;
    QString GetTKRLocation() override { return model_.GetTKRLocation(false); }
    QString UnAttachLocation(const QString& location) override;
    outside::bosimple::ResponsePtr GetTKRMethodResponse(const QString& fileFormat) override;
    void ReturnFromTKRPositioning(const QString& location) override;
    void MainFormClosed() override;
    void ShowPT(bool afterMeasure) override;
    void SetDontCloseConfig(bool value) override { FDontCloseConfig = value; }

    // --- Set-up ---------------------------------------------------------------------------------------------
    void Localize();
    // Sets the frame up for the joint type of the server class typeOID and starts a new set.
    void CreateTKRConfigFor(const QString& typeOID, const QString& docType);
    void FillTKRContentAccordingTKRMgr();
    void FillParamsAccordingTKRMgr();
    bool MakeTLParamNodes(AbstractPartNode* node, QStandardItem* group);
    void FillTKRtlParamsFromPT();
    bool InstantizeTKRNode(AbstractNode* node);
    bool LoadTKRConfig(const QString& code);
    // False when the set could not be saved (logged); the server index of a new class is in lastIndexID_.
    bool SaveTKRConfig(const QString& code, const QString& className, bool defaultSaving);
    void ShowSaveFailure();
    // Leaving the page: a changed set becomes the joint type's default.
    void OnFrameHide();

    // --- The tree of available parts ----------------------------------------------------------------------
    TKRPartsModel& Parts() { return parts_; }
    void PartsSelectionChanged(TreeItem* item);
    TreeItem* SelectedPart() const { return selectedPart_; }
    void tbAddElementTopClick();
    void tbAddElementBottomClick();
    void bbAddApertureClick();
    void PartsDblClick(TreeItem* item);
    // The parts filter: marks which classes of the selected folder fit the set's thread and thickness.
    void tbFilterTreeClick();
    void DischargeFilter();
    bool IsFiltered(const TreeItem* item) const { return filtered_.count(item) != 0; }
    const QImage& PartPicture() const { return partPicture_; }

    // --- The set tree -------------------------------------------------------------------------------------
    QStandardItemModel& Content() { return content_; }
    QStandardItem* GroupNode(Group group) const { return groups_[group]; }
    void ContentSelectionChanged(QStandardItem* item);
    QStandardItem* SelectedContent() const { return selectedContent_; }
    void tbMoveTKRElementUpClick();
    void tbMoveTKRElementDownClick();
    void tbRotateTKRElementClick();
    void tbDeleteTKRElementClick();
    void ContentDblClick(QStandardItem* item);
    // The element node of an instance holder, or null.
    QStandardItem* ElementNode(const InstanceHolder* holder) const;

    // --- Parameter boxes ------------------------------------------------------------------------------------
    QString PackLengthText() const { return packLength_; }
    void SetPackLengthText(const QString& text) { packLength_ = text; }
    // The thickness box's button (and Enter in the box).
    void PackLengthApply();
    // Leaving the box: the model's thickness comes back.
    void PackLengthLeave();
    const QStringList& Diameters() const { return diameters_; }
    QString Diameter() const { return diameter_; }
    void DiameterChosen(const QString& text);
    const QStringList& Steps() const { return steps_; }
    QString Step() const { return step_; }
    void StepChosen(const QString& text);
    const QStringList& SecondSteps() const { return secondSteps_; }
    QString SecondStep() const { return secondStep_; }
    void SecondStepChosen(const QString& text);
    // The view box: translated names with the untranslated ones as objects.
    const QStringList& Views() const { return views_; }
    const QStringList& ViewObjects() const { return viewObjects_; }
    int ViewIndex() const { return viewIndex_; }
    void ViewChosen(int index);
    // Parameter rows the panel shows (thickness, diameter, pitches, view).
    int ParamRows() const { return paramRows_; }

    // --- Warnings, preview, buttons ---------------------------------------------------------------------------
    const QStringList& Warnings() const { return warnings_; }
    bool WarningImageVisible() const { return warningImage_; }
    void UpdateWarnings();
    void btnRepaintPreviewClick();
    const QImage& Preview() const { return preview_; }
    // Until the set is drawn, the preview says which button draws it (empty once it is drawn).
    QString PreviewHint() const;
    QColor PreviewColor() const;
    void SetPreviewSize(const QSize& size);
    void PreviewMouseDown(Qt::MouseButton button, int x, int y);
    void PreviewMouseMove(int x, int y);
    void PreviewMouseUp() { FMouseDowned = false; }
    void btnPositioningClick();
    void tbSaveTKRConfigClick();
    void tbSaveTKRConfigExClick();
    // The set under a new class code with the name (cut to 255 characters), listed under its joint type.
    void SaveTKRConfigAs(QString name);
    void tbBackClick();
    void ShowAdvice();

    ControlStates& Controls() { return controls_; }
    TKRManager& Model() { return model_; }
    TJoiningType JoiningType() const { return FJoiningType; }
    bool WasPositioning() const { return FWasPositioning; }
    bool InEditMode() const { return FInEditMode; }
    QString EditingTKROID() const { return FInEditMode ? model_.TKROID() : QString(); }
    QString JointTypeName() const { return FCurrJTName; }

signals:
    void ContentChanged();
    void ParamsChanged();
    void WarningsChanged();
    void PreviewChanged();
    void PartPictureChanged();
    void PartsRepaint();
    // The frame's page is to be shown (true) or hidden.
    void ShowRequested(bool shown);
    void ContentNodeExpanded(QStandardItem* item, bool expanded);
    void ContentNodeSelected(QStandardItem* item);
    void FilterProgress(int position, int maximum);

private:
    // The state image of an element with a warning.
    static constexpr int kWarningStateImage = 48;
    static int partTypeOf(const AbstractNode* node);
    static bool isPivotType(int type);

    SISystemState& state() const { return *fSISystemState; }
    bool is3D() const { return FDocType == QLatin1String("3DSolid"); }
    void addPart(TPosition position, Group group, NodeTypeSet adviceTypes);
    void addHole(TreeItem* item);
    void refreshViewList();
    void refreshElementButtons();
    void refillSteps(const QString& diameter);
    void applyBoxes(bool keepFilters);
    bool askLoseReferenceObjects();
    void riseTKRWarning();
    void elementDesignationChanged(InstanceHolder* holder, const QString& designation);
    QStandardItem* elementOf(QStandardItem* item) const;
    QStandardItem* groupOf(QStandardItem* item) const;
    void clearContent();
    void draw();
    void FillFiltersAccordingTKRConfig();

    MainForm& main_;
    UIForms* forms_;
    SISystemState* fSISystemState = nullptr;
    TKRManager model_;
    ControlStates controls_;
    TKRPartsModel parts_;
    TreeFiller filler_;
    TreeItem* selectedPart_ = nullptr;
    std::set<const TreeItem*> filtered_;
    QImage partPicture_;
    QStandardItemModel content_;
    QStandardItem* groups_[4] = {nullptr, nullptr, nullptr, nullptr};
    QStandardItem* selectedContent_ = nullptr;
    QString packLength_ = QStringLiteral("60");
    QStringList diameters_;
    QString diameter_ = QStringLiteral("10");
    QStringList steps_;
    QString step_ = QStringLiteral("1.25");
    QStringList secondSteps_;
    QString secondStep_ = QStringLiteral("1.25");
    QStringList views_;
    QStringList viewObjects_;
    int viewIndex_ = -1;
    int paramRows_ = 0;
    QStringList warnings_;
    bool warningImage_ = false;
    QImage preview_;
    bool previewDrawn_ = false;
    QSize previewSize_{158, 200};
    std::unique_ptr<T3DDrawer> STLDraw;
    ParamTable* ptTable_ = nullptr;
    std::pair<int, int> filterProgress_{0, 0};
    int lastIndexID_ = 0;

    TJoiningType FJoiningType = jtUnknown;
    QString FDocType;
    bool FTKRContentDblClicked = false;
    bool FInEditMode = false;
    bool FWasPositioning = false;
    bool FInSlaveSpcMode = false;
    bool FPositioningClose = false;
    bool FDontCloseConfig = false;
    QString FParameter;
    QString FCurrJTName;
    int FMouseDownX = 0;
    int FMouseDownY = 0;
    Qt::MouseButton FMouseButton = Qt::NoButton;
    bool FMouseDowned = false;
    float FCurrentZoom = 0;
};

}  // namespace quillon
