#pragma once
// The browser window's logic: the catalog tabs, the list and parameter pages, the preview, the select road's
// answer, and the screen side it drives (MainFormView).

#include "quillon/ui/ContentTree.h"
#include "quillon/ui/Drawer3D.h"
#include "quillon/ui/ItemModels.h"
#include "quillon/ui/NodeImages.h"
#include "quillon/ui/PreviewFetch.h"
#include "quillon/ui/UiCommon.h"

#include "quillon/component/BrowserWindow.h"
#include "quillon/component/ItemSelector.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace quillon {

class AbstractNode;
class AbstractPartNode;
class FindFrame;
class HostPluginLibrary;
class HostValidatorHandle;
class InstanceHolder;
class ParamTable;
class ParamTableForm;
class SISystemState;
class UIForms;

// Where the main window and its splitters stand (the form factory keeps them in the user's settings).
struct WindowPositions {
    bool maximized = false;
    int left = 80;
    int top = 60;
    int width = 1000;
    int height = 700;
    int treeWidth = 0;  // none stored: as wide as the tree's tabs

    int picturePanelHeight = 285;
    int picturesWidth = 265;
};

// The screen side of the browser window: its modal loop, its place on the screen and its stay-on-top style.
class MainFormView : public ModalView {
public:
    virtual WindowPositions Positions() const = 0;
    virtual void ApplyPositions(const WindowPositions& positions) = 0;
    virtual void SetStayOnTop(bool onTop) = 0;
    // Restores a minimised window and brings it to the front.
    virtual void BringToFront() = 0;
};

// The fastener-set configurator the browser's fastener-set tab shows (made by the form factory when a
// configurator is part of the build). Without one the fastener-set commands stay disabled.
class TKRConfigFrame {
public:
    virtual ~TKRConfigFrame() = default;
    virtual bool IsVisible() const = 0;
    virtual void SetSSS(SISystemState& state) = 0;
    virtual void CreateTKRConfig(const QString& documentID) = 0;
    virtual void EditTKRConfig(const QString& oid) = 0;
    virtual void DeleteTKRConfig() = 0;
    // False when the location could not be read (the empty set of its joint type stays, the user told why).
    virtual bool GoToTKRLocation(const QString& location, const QString& documentID) = 0;
    virtual void TKRConfigShow() = 0;
    virtual void TKRConfigHide() = 0;
    virtual QString GetTKRLocation() = 0;
    virtual QString UnAttachLocation(const QString& location) = 0;
    virtual outside::bosimple::ResponsePtr GetTKRMethodResponse(const QString& fileFormat) = 0;
    virtual void ReturnFromTKRPositioning(const QString& location) = 0;
    virtual void MainFormClosed() = 0;
    virtual void ShowPT(bool afterMeasure) = 0;
    virtual void SetDontCloseConfig(bool value) = 0;
};

// The browser window of the standard-parts catalog: the tabs of catalog trees, the list of a folder's content,
// the parameter page of the instantiated class, and the select road the component's select call runs it for.
// This is its logic; the widget (MainWindow) shows it and forwards the user's actions.
class MainForm : public QObject, public BrowserWindow {
    Q_OBJECT
public:
    // Tabs of the tab strip.
    enum Tab { tabMain = 0, tabKTE = 1, tabTKR = 2, tabUser = 3, tabFavorites = 4, kTabCount = 5 };
    // Pages of the right-hand page control.
    static constexpr const char* kPageList = "TSList";
    static constexpr const char* kPageParams = "TSInstanceParams";
    static constexpr const char* kPageTestMode = "TSTestMode";
    static constexpr const char* kPageExtraFun = "TSExtraFun";
    static constexpr const char* kPageKTE = "TSKTE";
    // Modal results of the window.
    static constexpr int mrNone = 0;
    static constexpr int mrCancel = 2;

    explicit MainForm(UIForms* forms);
    ~MainForm() override;

    void SetView(MainFormView* view);
    MainFormView* View() const { return view_; }
    UIForms* Forms() const { return forms_; }
    SISystemState* State() const { return fSISystemState; }

    // --- The select call -----------------------------------------------------------------------------------
    void initForm(SISystemState& state) override;
    bool initEx() override;
    int ShowModal() override;
    void AfterModal() override;
    void SetAfterMeasureTimerEnabled(bool enabled) override;
    void SetOnPaintShouldWork(bool value) override { OnPaintShouldWork = value; }
    bool IsShowing() const { return modal_.IsShowing(); }
    // Ends the modal loop (1 OK, 2 cancel).
    void Close(int result);

    // --- Structure, start-up and modes ---------------------------------------------------------------------
    bool init();
    void initContent();
    void LoadRegSettings();
    void Localize();
    void InitControlsVisibility();
    void SetTabsVisibility();
    void UpdateCurrentTree();
    void SetControlsVisibility();
    void SetControlsEnability();
    void SetUsageEditing(bool usageEditing);
    void SetWarningMessage(const QString& message);
    void SetDocumentID(const QString& docID);
    void ReloadContent();
    void ShowList();
    void ShowParamsPanel();
    void ActivateSelector();
    // The window came to the front: stay-on-top style and the "<FORMSTYLE>" tag.
    void FormActivate();
    void FormClose();

    bool TabVisible(int tab) const { return tab >= 0 && tab < kTabCount && tabVisible_[std::size_t(tab)]; }
    QString TabCaption(int tab) const;
    int CurrentTab() const { return currentTab_; }
    // The user (or a shortcut) chooses a tab: the tree and the list are filled again.
    void SelectTab(int tab);
    const QString& CurrentPage() const { return currentPage_; }
    bool PageTabsVisible() const { return pageTabsVisible_; }
    void SetCurrentPage(const QString& page);
    bool WarningVisible() const { return warningVisible_; }
    const QString& WarningText() const { return warningText_; }
    bool StayOnTop() const { return stayOnTop_; }

    // --- Tree, list and navigation -------------------------------------------------------------------------
    void SetList(bool forceFill);
    bool FillList(TreeItem* node, bool showChildren, bool forceFill);
    void SetListViewStyle(ContentListModel::ViewStyle style);
    TreeItem* FindNodeByOID(const QString& oid) const;
    int FindListItemByOID(const QString& oid) const;
    bool FillTreeAccordingToLocation(const QString& location, bool reloadAll = false);
    bool GoToLocation(const QString& location);
    bool GoToPartElement(AbstractNode* node);
    void InstantizeNode(AbstractNode* node);
    bool TryToInstantize();
    bool TryToInstantize(AbstractNode* node);
    // Makes the item visible (its parents expanded) and selects it alone.
    void SelectNode(TreeItem* item);
    // Expands or collapses an item, with what the tree does before and after.
    void SetExpanded(TreeItem* item, bool expanded);
    void CollapseAll();
    void TreeSelectionChanged();
    void ListSelectionChanged();
    void TreeDblClick();
    void ListDblClick();
    // The selected tree items, the first one first; the first selected item.
    std::vector<TreeItem*> SelectedItems() const;
    TreeItem* FirstSelected() const;
    std::vector<int> SelectedListRows() const;
    TreeItem* CurrListParentNode() const { return currListParentNode_; }
    // Keys in the tree or the list; true when handled.
    bool TreeListKeyDown(int key, Qt::KeyboardModifiers modifiers, bool fromTree);

    // --- Instantiation, parameters, positioning and the select result --------------------------------------
    bool DoInstantationOrPositioning(AbstractNode* node);
    bool NeedPlacement(const AbstractNode* node) const;
    bool FilltlParamsFromKeyArgs(AbstractNode* node);
    void FilltlParamsFromPT(ParamTable* table);
    bool SelectNodeInPT(ParamTable* table);
    bool FillParamsAccordingToLocation(const QString& location, AbstractNode* node);
    bool FillParamsAccordingToLastLocations();
    bool SetFrontView(AbstractNode* node);
    bool DoGetDerived(AbstractNode* node);
    bool ReGetDerivedAndPreview(AbstractNode* node);
    void CreatePT2(bool afterMeasure, ParamTable* table);
    void MeasureCheck();
    // The method answer of the instantiated typo-size in that format into FResponse; false when there is none, the
    // reason in `failure` when the request failed.
    bool GetMethodResponse(const QString& fileFormat, const QString& docID, std::exception_ptr* failure = nullptr);
    void SetRetResponse(const outside::bosimple::ResponsePtr& response);
    void btnPickClick();
    void btnCloseClick();
    // A row of the parameter tree opened with a double click (or Enter, or a Ctrl+click).
    void ParamRowDblClick(ParamRow* row);
    // Ctrl+C in the parameter tree.
    void CopyParamRow(ParamRow* row);
    TreeItem* InstantizedNode() const { return FInstantizedNode; }
    void SetInstantizedNode(TreeItem* item);
    // The class picture of the parameter page.
    bool GetPic(const QString& imageFilePath);
    const QImage& Picture() const { return picture_; }

    // --- Previews and export -------------------------------------------------------------------------------
    // Pages of the picture page control.
    enum PicsPage { picsPicture = 0, picsModel = 1 };
    // The method format code of a file extension (".step" gives "STEP"); empty when the table has none.
    static QString FormatCodeByExt(const QString& extension);
    int PicsPageIndex() const { return picsPage_; }
    // The user turned the picture page control (pcPicsChange).
    void PicsPageChanged(int page);
    void RefreshPreview();
    bool Get2DPreview();
    bool LoadImagePreview2D(const QString& fileName);
    void Get3DPreview();
    const QImage& Preview2D() const { return preview2D_; }
    T3DDrawer* Drawer() const { return STLDraw.get(); }
    // The paint box of the model got a new size (also before the first model).
    void PreviewResized(int width, int height);
    QSize PreviewSize() const { return previewSize_; }
    void PreviewMouseDown(Qt::MouseButton button, int x, int y);
    void PreviewMouseMove(int x, int y);
    void PreviewMouseUp();
    int PreviewZoom() const { return TrackBarZoomChange; }
    void SetPreviewZoom(int position);
    // "Показать все": back to the centred view in 100 frames.
    void NormalizePreview();
    // "Увеличить/Уменьшить": the picture panel grows or shrinks back.
    void DoublePaintSize(bool down);
    // How often the model was drawn (each draw repaints the paint box).
    int PreviewDraws() const { return previewDraws_; }
    bool PreviewWaitShown() const { return previewWaitShown_; }
    // A preview's method answer is being fetched off the window's thread.
    bool PreviewFetching() const { return previewFetch_.Busy(); }
    WaitIndicator& PreviewWait() { return previewWait_; }
    void ExportToAnyFormat();
    // "Экспортные атрибуты...": the list window for the instantiated part (or none).
    void ExtraPropClick();

    // --- Favourites and recent items -----------------------------------------------------------------------
    // The instantiated typo-size (with its values), else the selected list item or tree node, into a favourites
    // folder the user chooses.
    void AddToFavorite();
    // A new folder under the selected favourites folder (named by the user).
    void AddFavFolder();
    void RenameFavNode(AbstractNode* node);
    // The selected favourite or folder, after the user's yes.
    void DeleteFavNode();
    // Marks the selected nodes for a move (drawn silver).
    void CutNode();
    // The cut favourite becomes the last child of the selected favourites folder (in the file too).
    void PasteNode();
    // Dragging on the favourites tab: a start cuts, the end frees the cut list.
    void DragStart();
    void DragEnd();
    // Only favourites folders take a drop, never the dragged node itself or one below it.
    bool CanDropOn(TreeItem* target) const;
    void DropOn(TreeItem* target);
    const std::vector<AbstractNode*>& CutNodes() const { return fCuttedNode; }
    bool GoToFavElement(AbstractNode* node);
    void UpdateLastInsertedItems(const QStringList& locations, const QStringList& descriptions);
    // A recent-items menu entry (mli1 .. mli7) chosen.
    void RecentItemClick(int number);

    // --- Search --------------------------------------------------------------------------------------------
    // Shows the search panel while "tbFind" is down, else hides it; the search frame is made on first use.
    void CreateFind();
    // "Найти" (Ctrl+F, F3): "tbFind" goes down or up.
    void mFindClick();
    void tbFindClick(bool down);
    FindFrame* Find() const { return frFind_.get(); }
    // The search results as the panel's result list shows them (in the frame's order).
    ContentListModel& SRList() { return srList_; }
    QItemSelectionModel& SRSelection() { return srSelection_; }
    // A found class opened: the panel closes and the browser goes to the class (at the typo-size a rule
    // picked, when one did).
    void SRListDblClick();

    // --- Checking a catalog (the page "Проверка" in test mode, the hidden test commands) ---------------------
    // The lines of the check's progress memo.
    const QStringList& TestProgress() const { return testProgress_; }
    // "Сгенерировать Location": the held typo-size's full and short locations into the memo.
    void btnCreateLocationClick();
    // "Найти" of "Найти класс по ID": the name of the object with the identifier, in a box.
    void btnFindClassByIdClick(const QString& oid);
    // "Проверить Location-ы(3D)": four sample locations restored one after the other, a line each.
    void btnCheckLocationsClick();
    // "GenerateAllDesignations" (Ctrl+Alt+D): the designation of every typo-size of the held class, one line
    // each, into a Windows-1251 file the user names.
    void GenerateAllDesignations();
    // "ShowIndexParams" (Ctrl+Shift+F12): the held class's key and derived attributes in a box.
    void ShowIndexParams();
    // The progress text of the designation run: "6\6 (100%)2  1  ".
    static QString GenerationProgressText(qint64 done, qint64 total, const std::vector<int>& counters);

    // --- The reference system -----------------------------------------------------------------------------
    // "Открыть в системе Рекснал/Кордилат" (Ctrl+T): the document of the selected class in the reference system.
    void ShowInRexnal();

    // --- Insertion through the host's plug-in library and the insertion test run (page "Тестирование") -------
    // The numbers of the test page.
    struct TestRunSettings {
        // "Тестировать": 0 the whole catalog, 1 from the selected element down.
        int WhatTest = 0;
        // "Шаг при подстановке параметров" (at least 1) and "Номер начального типоразмера" (from 1).
        int Step = 1;
        int BeginFrom = 1;
        // The mass range (kilograms) of "Проверять массу".
        double MinMass = 0;
        double MaxMass = 1000;
    };
    // A parameter of the tested table: an unticked one is held at its first value.
    struct TestParam {
        QString Name;
        bool Checked = true;
    };
    // Texts of the validator's result flags in the order they are reported, each with the option that asks
    // for it.
    struct ResultFlagText {
        int Flag;
        const char* Option;
        const char* Text;
    };
    static const std::vector<ResultFlagText>& ResultFlagTexts();
    // The request bits of the ticked check options.
    int RequestedChecks() const;
    TestRunSettings& TestSettings() { return testSettings_; }
    const std::vector<TestParam>& TestParams() const { return testParams_; }
    void SetTestParamChecked(int index, bool checked);
    // A test option was ticked or unticked: the options depending on it follow.
    void SetTestOption(const QString& name, bool checked);
    void UpdateTestOptionDependencies();
    // The host's plug-in library (InstrumentDllPath), loaded on first use; null when it can't be loaded.
    HostPluginLibrary* VantrelPluginHandle();
    // "INSERTTOCAD" with the held method answer: 0 inserted, 1 no library, 3 not inserted.
    int InsertToVantrel(void*& document, void*& part, int& errCode, QString& errMessage);
    // "CloseOpenDocument": 1 without the library, else its result.
    int ReopenVantrelActiveDocument(int docCode);
    // The key-argument table to test: the held class's table with the most real-valued columns; with
    // SetCheckParams its columns fill the parameter list, all ticked.
    void GetTestOrt(bool setCheckParams);
    // The same choice for a tree node, without touching the page.
    QString GetTestOrt2(TreeItem* node) const;
    // "Тест": the run over the catalog (or the selected element and below).
    void btnTestClick();
    // "Стоп" and "Пауза".
    void btnStopClick();
    void btnPauseTestClick();
    bool TestStopped() const { return StOOOOp; }
    bool TestRunning() const { return testRunning_; }
    // The caption of "Элемент не выбран" into the memo.
    void lbSelectedClick();
    struct TestCounters {
        int Tested = 0;
        int NoMethod = 0;
        int NotInsertable = 0;
    };
    const TestCounters& TestCount() const { return testCounters_; }
    // The line the run writes for a mass outside the range: " WRONG MASS= 0.01234560    " + " " + row.
    static QString WrongMassLine(double mass, const QString& rowText);

    // --- Fastener sets (with a configurator) ---------------------------------------------------------------
    void FilterTKRConfigTree();
    void refreshTKR();
    TKRConfigFrame* TKRFrame() const;
    // The session's configurator, made on first use (null without one), bound to the session.
    TKRConfigFrame* OpenTKRFrame();
    // "Создать набор": a new set of the selected joint-type folder's kind.
    void createTKRConfig();
    // "Редактировать набор": the first selected set.
    void EditTKRConfig();
    // "Удалить набор": the selected set, after the user's yes.
    void DeleteTKRConfig();
    void GoToTKRConfig(const QString& location);
    // "Переименовать набор" (F2 on a set): a new name through the content model.
    void RenameTKRNode(TreeItem* item);

    // --- Help and about ------------------------------------------------------------------------------------
    void btnHelpClick();
    void HelpContents();
    void AboutClick();

    // --- Models and states the widget shows ----------------------------------------------------------------
    ContentTreeModel& Tree() { return tree_; }
    QItemSelectionModel& TreeSelection() { return treeSelection_; }
    ContentListModel& List() { return list_; }
    QItemSelectionModel& ListSelection() { return listSelection_; }
    ParamTreeModel& Params() { return params_; }
    NameValueModel& ExtraInf() { return extraInf_; }
    ControlStates& Controls() { return controls_; }
    ItemSelector& Selector() { return *Selector_; }
    QTimer& AfterMeasureRecoveryTimer() { return afterMeasureTimer_; }
    WindowPositions Positions() const;
    void ApplyPositions(const WindowPositions& positions);

    // Window fields the Parts name.
    QString PreFilter;
    QString PositioningCommand;
    QString fForcedDirCode = QStringLiteral("rxFMPack");
    bool HidePictures = false;
    bool User_Can_Change_TKR = true;
    bool OnPaintShouldWork = true;
    QString TestedOrtName;
    QString Current2DLocation;

signals:
    void TabsChanged();
    void PageChanged();
    void ItemExpansionChanged(TreeItem* item, bool expanded);
    void ItemShown(TreeItem* item);
    void PictureChanged();
    void StayOnTopChanged(bool onTop);
    void WarningChanged();
    void ListStyleChanged(int style);
    void ParamsExpandAll();
    void PicsPageChangedTo(int page);
    void Preview2DChanged();
    void Preview3DChanged();
    void PreviewWaitChanged(bool shown);
    // The search frame was made (the widget puts its panel on the list page) or shown.
    void FindFrameCreated();
    void FindShown();
    void TestProgressChanged();
    void TestParamsChanged();
    // A row of the parameter tree becomes the current one.
    void ParamRowFocused(ParamRow* row);

private:
    void SelectorSelectionChanged(const QString& selected);
    void SelectorFolderChanged(const QString& folderOID);
    InstanceHolder* instantizedHolder() const;
    AbstractPartNode* instantizedPart() const;
    void tabOfType(int type);
    void setTabs(const std::array<bool, kTabCount>& visible);

    UIForms* forms_;
    MainFormView* view_ = nullptr;
    ModalLogic modal_;
    SISystemState* fSISystemState = nullptr;
    std::unique_ptr<ItemSelector> Selector_;
    ContentTreeModel tree_;
    QItemSelectionModel treeSelection_{&tree_};
    ContentListModel list_;
    QItemSelectionModel listSelection_{&list_};
    ParamTreeModel params_;
    NameValueModel extraInf_{Tr(QStringLiteral("Название")), Tr(QStringLiteral("Значение"))};
    ControlStates controls_;
    TreeFiller filler_;
    TreeItem* FInstantizedNode = nullptr;
    TreeItem* currListParentNode_ = nullptr;
    bool listShowsSomething_ = false;
    std::array<bool, kTabCount> tabVisible_{};
    int currentTab_ = -1;
    QString currentPage_ = QString::fromLatin1(kPageList);
    bool pageTabsVisible_ = false;
    bool warningVisible_ = false;
    QString warningText_;
    bool stayOnTop_ = false;
    QImage picture_;
    QTimer afterMeasureTimer_;
    WindowPositions positions_;
    bool syncingSelection_ = false;
    // Favourites.
    void markCut();
    // Writes the favourites file after a change; the tab shows what another session added meanwhile.
    void saveFavorites();
    std::vector<AbstractNode*> fCuttedNode;
    // Previews.
    void drawPreview();
    int picsPage_ = picsPicture;
    QImage preview2D_;
    std::unique_ptr<T3DDrawer> STLDraw;
    QSize previewSize_{265, 240};
    int TrackBarZoomChange = 25;
    bool glMouseDown = false;
    Qt::MouseButton glMouseButton = Qt::NoButton;
    int glmbDownX = 0;
    int glmbDownY = 0;
    int previewDraws_ = 0;
    bool previewWaitShown_ = false;
    WaitIndicator previewWait_;
    PreviewFetcher previewFetch_;
    void setPreviewWait(bool shown);
    // The full location of the instantiated typo-size (empty when there is none, or it can't be made).
    QString previewLocation(const char* caller) const;
    // Starts fetching the preview's method answer off the window's thread; false when it is to be fetched on it
    // (a server linked into this process, the fastener-set page, no typo-size).
    bool fetchPreviewOffThread(const QString& format, const QString& location);
    void previewFetched(const QString& location, const QString& format, const outside::bosimple::ResponsePtr& response,
                        const QString& error);
    void loadModel(const QString& file, const QString& location);
    void showModel();
    // Checking.
    void addTestProgress(const QString& line);
    QStringList testProgress_;
    // The test run.
    void testLog(const QString& line);
    void testRunRows(InstanceHolder& holder, ParamTable& table, ParamTable* views, qint64& lastRows);
    TreeItem* nextTestNode(TreeItem* root) const;
    void setTestRunControls(bool running);
    TestRunSettings testSettings_;
    std::vector<TestParam> testParams_;
    TestCounters testCounters_;
    bool StOOOOp = false;
    bool testRunning_ = false;
    std::unique_ptr<HostPluginLibrary> plugin_;
    bool pluginTried_ = false;
    std::unique_ptr<HostValidatorHandle> validator_;
    // Search.
    void fillSRList();
    ContentListModel srList_;
    QItemSelectionModel srSelection_{&srList_};
    std::unique_ptr<FindFrame> frFind_;
};

}  // namespace quillon
