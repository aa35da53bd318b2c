// The browser window's structure, start-up and modes: the state the select call prepares, the tab strip, the
// rules that show, hide, enable and disable its controls, help and the keyboard.

#include "quillon/ui/MainForm.h"

#include "quillon/ui/FindFrame.h"
#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/HostPlugin.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/ReferenceLink.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/UiCommon.h"

#include "quillon/component/Content.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <QCoreApplication>
#include <QDir>

namespace quillon {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The text between a tag's opening and its first closing; empty (and false) when the tag is missing.
bool tagOf(const QString& text, const char* tag, QString& value) {
    // For the tag TKRLOC the text is taken from between <TKRLOC> and </TKRLOC>.
    const QString name = QLatin1String(tag);
    return ExtractBetween(QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>'),
                          text, value);
}

// The node type sets of the five tabs.
constexpr NodeTypeSet kTabTypes[MainForm::kTabCount] = {
    NodeTypeSet(NodeTypeBit(1) | NodeTypeBit(2)), NodeTypeSet(NodeTypeBit(3) | NodeTypeBit(4)),
    NodeTypeSet(NodeTypeBit(5) | NodeTypeBit(6) | NodeTypeBit(8)), NodeTypeSet(0),
    NodeTypeSet(NodeTypeBit(11) | NodeTypeBit(12))};

}  // namespace

// Brings the controls into the state they have before a session is known. initForm supplies the
// session later, and initEx or init load and show the content. Controls are addressed by name in
// controls_, which holds their visibility, enabling, ticks and texts.
MainForm::MainForm(UIForms* forms) : forms_(forms) {
    // A damaged settings file is told to the user, once a run, when the browser can say it (the store sets it aside
    // and writes fresh settings).
    SettingsStore::SetDamageTeller([](const QString& text) {
        // Queued, so the message box opens from the event loop and not in the middle of the
        // settings access that found the damage. The text is captured by value because the
        // reference may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text] { ShowMessage(text, ProductTitle(), MsgIcon::Warning); },
            Qt::QueuedConnection);
    });
    // FormCreate.
    OnPaintShouldWork = true;
    // Five checks a second once the timer runs; SetAfterMeasureTimerEnabled starts and stops it.
    afterMeasureTimer_.setInterval(200);
    connect(&afterMeasureTimer_, &QTimer::timeout, this, &MainForm::MeasureCheck);
    controls_.SetEnabled(QStringLiteral("btnPick"), false);
    for (int i = 1; i <= 7; ++i)
        controls_.SetVisible(QStringLiteral("mli%1").arg(i), false);
    controls_.SetEnabled(QStringLiteral("mLastInserted"), false);
    // The test pages show in test mode only, the fastener-set page with its frame.
    for (const char* page : {kPageTestMode, kPageExtraFun, kPageKTE})
        controls_.SetVisible(QLatin1String(page), false);
    for (const char* name : {"btnStop", "btnPauseTest"})
        controls_.SetEnabled(QLatin1String(name), false);
    UpdateTestOptionDependencies();
    controls_.SetVisible(QStringLiteral("pnFind"), false);
    // Search results stay in the order they are delivered, not sorted by caption.
    srList_.SetSorted(false);
    connect(&treeSelection_, &QItemSelectionModel::selectionChanged, this, [this] { TreeSelectionChanged(); });
    connect(&listSelection_, &QItemSelectionModel::selectionChanged, this, [this] { ListSelectionChanged(); });
    connect(&previewFetch_, &PreviewFetcher::Fetched, this, &MainForm::previewFetched);
    ActivateSelector();
    Localize();
}

// initForm stores a callback that captures this form in LastInsertedStorage, which outlives it.
// Clearing it here prevents a call into a destroyed object; without a session none was installed.
MainForm::~MainForm() {
    afterMeasureTimer_.stop();
    if (fSISystemState)
        LastInsertedStorage::SetCallBackOnChange({});
}

// Positions may arrive before there is a view: ApplyPositions keeps them in positions_ and they
// are applied here once a view is attached. Null detaches the view.
void MainForm::SetView(MainFormView* view) {
    view_ = view;
    modal_.SetView(view);
    if (view_)
        view_->ApplyPositions(positions_);
}

// Replaces any former selector. UpdateCurrentTree uses Selector_ without a test, so this has to
// run before a tree is filled.
void MainForm::ActivateSelector() {
    Selector_ = std::make_unique<ItemSelector>();
    Selector_->SetCallBackOnSelectionChange([this](const QString& selected) { SelectorSelectionChanged(selected); });
    Selector_->SetCallBackOnFolderChange([this](const QString& folder) { SelectorFolderChanged(folder); });
}

// --- The select call ----------------------------------------------------------------------------------------

void MainForm::initForm(SISystemState& state) {
    // Only the address is kept, so the caller's state must live as long as the form uses it.
    fSISystemState = &state;
    // Needs the session set above, because the test mode read from the settings is written into
    // it.
    LoadRegSettings();
    SetControlsVisibility();
    LastInsertedStorage::SetCallBackOnChange(
        [this](const QStringList& locations, const QStringList& designations) {
            UpdateLastInsertedItems(locations, designations);
        });
    LastInsertedStorage::CallBack();
}

// Carries out one select call from Location, Command and Parametr: loads the content if the
// connection asks for it, rebuilds tabs and tree if content or host options changed, then returns
// to a positioned part or goes to the location. False means that an exception was caught and
// logged; true does not say that the location was found.
bool MainForm::initEx() {
    SystemLogEvent(QStringLiteral("INITEX(inLocation= ") + Location + kCRLF + QStringLiteral("        inCommand= ") +
                   QString::number(Command) + kCRLF + QStringLiteral("      curParametr= ") + Parametr + QLatin1Char(')'));
    QString forced;
    // Without a FORCEFOLDER tag the tree starts at the root folder. Set before the early return
    // below, so a return from measuring updates it too.
    fForcedDirCode = tagOf(Parametr, "FORCEFOLDER", forced) ? forced : QString::fromLatin1(kRootFolderOID);
    // Back from a host measurement: the window is shown as it was; the timer reopens the table.
    if (IsMeasureCommand(Command))
        return true;
    try {
        // Caught at the end of this method, so the caller gets false and the log the reason.
        if (!fSISystemState)
            throw Error(QStringLiteral("The window has no session"));
        ServerConnect& connection = Content::ConnectionOf(*fSISystemState);
        InitControlsVisibility();
        // Lets pending events run before loading, so the window can redraw; handlers of other
        // events may run here as well.
        ProcessMessages();
        // Clears the warning of the previous call before the checks below can set a new one.
        warningVisible_ = false;
        controls_.SetVisible(QStringLiteral("PanelWarningMessage"), false);
        emit WarningChanged();
        const QString folder = connection.DataFolder();
        // Loading goes on regardless. Only one warning is held, so if the content then proves
        // empty, the text set by initContent replaces this one.
        if (!QDir(folder).exists())
            SetWarningMessage(QStringLiteral("Хранилище данных недоступно:") + QChar(13) + folder);
        // Kept in a local because it is needed again further down. The connection's own flag is
        // lowered only after content, tabs and tree are done, so an exception on the way leaves
        // the reload pending.
        const bool reload = connection.NeedReload;
        if (reload)
            initContent();
        // New host options, or content loaded afresh: the tabs and the tree follow.
        if (connection.ViewOptionsChanged || reload) {
            // The filter belongs to the former content; it is emptied here and in Content before
            // the tree is filled.
            PreFilter.clear();
            Content::SetPreFilter(PreFilter);
            SetTabsVisibility();
            UpdateCurrentTree();
            ShowList();
            connection.ViewOptionsChanged = false;
        }
        if (reload) {
            connection.NeedReload = false;
            if (forms_)
                forms_->LoadControlPositions();
        }
        // The host comes back from placing something. A location without "TKR:" means a single
        // part: it is instantiated again, gets its last parameters and shows the parameter page.
        // One with "TKR:" goes to the fastener-set frame, if there is one.
        if (IsPositioningCommand(Command)) {
            if (!Location.contains(QLatin1String("TKR:"))) {
                if (TryToInstantize()) {
                    FillParamsAccordingToLastLocations();
                    ShowParamsPanel();
                    ReGetDerivedAndPreview(nullptr);
                }
            } else if (TKRConfigFrame* frame = TKRFrame()) {
                frame->ReturnFromTKRPositioning(Location);
                SetInstantizedNode(FirstSelected());
            }
        } else if (!GoToLocation(Location) && FInstantizedNode && NeedPlacement(FInstantizedNode->Node)) {
            // The location could not be reached while a node that needs placement is still
            // instantiated from before: the window falls back to the list and lets the node go.
            ShowList();
            SetInstantizedNode(nullptr);
        }
        return true;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("InitEx ERROR: ") + MessageOf(error));
        return false;
    }
}

// Here Location names the folder the tree starts from, not a place to go to as in initEx, and tabs
// and tree are rebuilt on each call. NeedReload is left as it is; FormClose or a later initEx
// lowers it.
bool MainForm::init() {
    SystemLogEvent(QStringLiteral("INIT(inLocation= ") + Location + QStringLiteral("  inCommand=") + QString::number(Command) +
                   QLatin1Char(')'));
    fForcedDirCode = Location.isEmpty() ? QString::fromLatin1(kRootFolderOID) : Location;
    try {
        BusyCursor busy;
        InitControlsVisibility();
        if (fSISystemState && Content::ConnectionOf(*fSISystemState).NeedReload)
            initContent();
        SetTabsVisibility();
        UpdateCurrentTree();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Needs a session, since fSISystemState is dereferenced untested; both initEx and init check it
// first.
void MainForm::initContent() {
    SISystemState& state = *fSISystemState;
    Content::Clear();
    Content::GetAllFolders(state);
    ProcessMessages();
    Content::GetNXClasses(state);
    Content::GetUserClasses(state);
    // Asked before the favourites are loaded, so the answer concerns the folders and classes just
    // fetched.
    if (Content::IsEmpty()) {
        SystemLogEvent(QStringLiteral("WARNING: EMPTY BASE"));
        SetWarningMessage(QStringLiteral("Нет объектов для отображения.\r\nВозможные причины:\r\n"
                                         " -Хранилище данных не содержит элементов, соответствующих текущему документу\r\n"
                                         " -Хранилище данных повреждено"));
    }
    Content::LoadFavorite();
    // A favourites file too large to load was set aside: the user is told once the window is up.
    if (const QString notice = Content::TakeFavoritesNotice(); !notice.isEmpty())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [notice] { ShowMessage(notice, ProductTitle(), MsgIcon::Warning); },
            Qt::QueuedConnection);
}

int MainForm::ShowModal() {
    return modal_.ShowModal();
}

void MainForm::Close(int result) {
    // A test run in progress ends with the window.
    StOOOOp = true;
    modal_.Close(result);
}

// The frame hears of the closing only if the fastener tab is current and forms_ has no PTForm.
void MainForm::AfterModal() {
    if (currentTab_ == tabTKR && forms_ && !forms_->PTForm())
        if (TKRConfigFrame* frame = TKRFrame())
            frame->MainFormClosed();
}

void MainForm::SetAfterMeasureTimerEnabled(bool enabled) {
    if (enabled)
        afterMeasureTimer_.start();
    else
        afterMeasureTimer_.stop();
}

// --- Settings ------------------------------------------------------------------------------------------------

void MainForm::LoadRegSettings() {
    // Values missing from the store read as 0, which means test mode off and fastener sets
    // changeable. Test mode needs exactly 1, while any value but 0 in No_TKR_Rights takes the
    // right away. Both are read before either is applied, so a failed read leaves both settings as
    // they were.
    try {
        const SettingsStore store = SettingsStore::User();
        const QString key = QLatin1String(kClientSettingsKey);
        const int noRights = store.ReadInteger(key, QStringLiteral("No_TKR_Rights"), 0);
        const int testMode = store.ReadInteger(key, QStringLiteral("test_mode"), 0);
        if (fSISystemState)
            fSISystemState->TestMode = testMode == 1;
        User_Can_Change_TKR = noRights == 0;
    } catch (const std::exception& error) {
        SystemLogWarning(QStringLiteral("ERROR IN LOADREGSETTINGS: ") + MessageOf(error));
    }
}

// --- Texts ---------------------------------------------------------------------------------------------------

QString MainForm::TabCaption(int tab) const {
    switch (tab) {
    case tabMain: return StandardPartsTitle();
    case tabKTE: return Tr(QStringLiteral("Конструктивные элементы"));
    case tabTKR: return Tr(QStringLiteral("Крепежные соединения"));
    case tabUser: return QStringLiteral("3");
    case tabFavorites: return Tr(QStringLiteral("Избранное"));
    // Also reached with -1, the value setTabs stores when no tab is visible.
    default: return {};
    }
}

// The Russian texts are the keys that Tr translates, so changing one here also changes what is
// looked up. They are decoded as UTF-8, which this source file must therefore keep as its
// encoding. Names such as 2D are set untranslated.
void MainForm::Localize() {
    const auto text = [this](const char* name, const char* caption) {
        controls_.SetText(QLatin1String(name), Tr(QString::fromUtf8(caption)));
    };
    const auto hint = [this](const char* name, const char* caption) {
        controls_.SetHint(QLatin1String(name), Tr(QString::fromUtf8(caption)));
    };
    // ShowInRexnal reads this text back as the title of its message.
    controls_.SetText(QStringLiteral("frmMain"), ProductTitle());
    text("MFile", "Файл");
    text("mInsert", "Применить");
    text("mRexnal", "Открыть в системе Рекснал/Кордилат");
    text("mExport", "Экспорт");
    text("mLastInserted", "Последние выбранные");
    text("mExit", "Выход");
    text("MView", "Вид");
    text("mDocID", "Режим работы");
    controls_.SetText(QStringLiteral("mDocID2D"), QStringLiteral("2D"));
    controls_.SetText(QStringLiteral("mDocID3D"), QStringLiteral("3D"));
    text("mViewStyle", "Вид отображения");
    text("mViewStyleIcons", "Крупные значки");
    text("mViewStyleReport", "Таблица");
    text("MService", "Сервис");
    text("mAddToFav", "Добавить в избранное");
    text("mFind", "Найти");
    text("TSExtraFun", "Проверка");
    text("btnCreateLocation", "Сгенерировать Location");
    text("gbFindClassById", "Найти класс по ID");
    text("btnFindClassById", "Найти");
    text("btnCheckLocations", "Проверить Location-ы(3D)");
    text("mExtraProp", "Экспортные атрибуты...");
    // The page "Тестирование".
    text("TSTestMode", "Тестирование");
    text("RGWhatTest", "Тестировать");
    text("rbTestAll", "Все элементы всей базы");
    text("rbTestBranch", "С выбранного элемента и ниже по дереву");
    text("gbTestParams", "Типоразмеры и параметры");
    text("lbStep", "Шаг при подстановке параметров");
    hint("SEStep", "При выборе шага 1 будет самая медленная скорость тестирования, так как будут перебираться все "
                   "типоразмеры (например, при выборе шага 2 будет перебираться каждый второй, что ускорит работу в два "
                   "раза)");
    text("lbBeginFrom", "Номер начального типоразмера");
    text("CBCheckMIP", "Сравнивать МЦХ с эталоном");
    text("CBCheckBuild", "Проверять построение");
    text("CBAddStandart", "Создавать эталон МЦХ");
    text("CBOverwriteStandart", " Не перезаписывать существующие эталоны МЦХ");
    text("CBCheckGeometry", "Проверять правильность вспомогательной геометрии, объектов спецификации");
    text("cbCheckFileNames", "Проверять имя файла модели");
    text("cbSaveToOtherFormats", "Сохранять во все используемые форматы");
    text("CBDeleteFromCashModels", "Удалять файлы из Cash_Models после генерации");
    text("CBCheckMass", "Проверять массу");
    text("lbMinMass", "От");
    text("lbMaxMass", "до");
    text("CBChangeViews", "Перебирать представления(для 2D)");
    text("CBShowPTRowCount", "Показывать количество конструктивных размеров");
    text("CBInsertToCad", "Вставлять");
    text("CBShowSucc", "Показывать успешные");
    text("btnTest", "Тест");
    text("btnStop", "Стоп");
    text("btnPauseTest", "Пауза");
    text("MHelp", "Справка");
    text("mHelpContent", "Содержание");
    text("mAbout", "О программе...");
    text("btnPick", "Применить");
    text("btnClose", "Отмена");
    text("btnHelp", "Справка");
    text("tbExport", "Экспорт");
    hint("tbExport", "Экспорт");
    hint("tbRexnal", "Открыть в системе Рекснал/Кордилат");
    text("tbAddToFav", "Добавить в избранное");
    hint("tbAddToFav", "Добавить в избранное");
    hint("tbFind", "Найти");
    controls_.SetHint(QStringLiteral("tbDocID2D"), QStringLiteral("2D"));
    controls_.SetHint(QStringLiteral("tbDocID3D"), QStringLiteral("3D"));
    hint("tbListViewStyleIcon", "Крупные значки");
    hint("tbListViewStyleReport", "Таблица");
    hint("tbHelp", "Содержание");
    hint("tbAbout", "О программе...");
    hint("imginfo", "Для выбора значения параметра дважды щелкните по нему мышью");
    hint("tbNormalizePreview", "Показать все");
    hint("TrackBarZoomChange", "Масштаб");
    hint("tbDoublePaintSize", "Увеличить/Уменьшить");
    text("TS3DModel", "Модель");
    text("TSPicture", "Изображение");
    text("TSList", "Список");
    text("TSInstanceParams", "Параметры");
    text("lbSelected", "Элемент не выбран");
    text("tbCreateTKR", "Создать набор");
    text("tbEditTKR", "Редактировать набор");
    text("tbRefreshTKR", "Обновить");
    text("tbRenameTKR", "Переименовать набор");
    text("tbDeleteTKR", "Удалить набор");
    text("PM_CreatConf", "Создать набор");
    text("PM_EditConf", "Редактировать набор");
    text("PM_RefreshTKR", "Обновить");
    text("PM_RenameConf", "Переименовать набор");
    text("PM_DeleteConf", "Удалить набор");
    text("tbFavGoto", "Перейти");
    text("PM_FavGoTo", "Перейти");
    text("tbFavAddFolder", "Создать папку");
    text("PM_FavAddFolder", "Создать папку");
    text("tbFavRename", "Переименовать");
    text("PM_FavRename", "Переименовать");
    text("tbFavDelete", "Удалить");
    text("PM_FavDelete", "Удалить");
    text("PM_AddToFav", "Добавить в избранное");
    text("PM_Rexnal", "Открыть в системе Рекснал/Кордилат");
    // The tab strip's captions are stored under tab0, tab1 and so on, numbered like the tabs
    // themselves.
    for (int tab = 0; tab < kTabCount; ++tab)
        controls_.SetText(QStringLiteral("tab%1").arg(tab), TabCaption(tab));
}

// --- Visibility and enabling ---------------------------------------------------------------------------------

void MainForm::InitControlsVisibility() {
    // Sets what depends on the document kind, the test mode and the host's options, at the start
    // of a select call and before any content is loaded. The tabs are left to SetTabsVisibility,
    // and what depends on the current tab mostly to SetControlsVisibility.
    SetUsageEditing(false);
    for (const char* name : {"mShowBanned", "mAdvanced", "mUsage", "mDocID", "tbDocID2D", "tbDocID3D", "tbDocIDSeparator",
                             "mSyncPCAD"})
        controls_.SetVisible(QLatin1String(name), false);
    // Without a session the kind is empty, so neither 2D nor 3D applies: both previews are hidden
    // and the options of either kind are switched off.
    const QString docID = fSISystemState ? fSISystemState->DocumentID : QString();
    const bool is2D = docID == QLatin1String("2D");
    const bool is3D = docID == QLatin1String("3DSolid");
    controls_.SetChecked(QStringLiteral("tbDocID2D"), is2D);
    controls_.SetChecked(QStringLiteral("mDocID2D"), is2D);
    controls_.SetChecked(QStringLiteral("tbDocID3D"), is3D);
    controls_.SetChecked(QStringLiteral("mDocID3D"), is3D);
    const bool testMode = fSISystemState && fSISystemState->TestMode;
    pageTabsVisible_ = testMode;
    controls_.SetVisible(QLatin1String(kPageExtraFun), testMode);
    controls_.SetVisible(QLatin1String(kPageTestMode), testMode);
    // Test options that apply to one document kind only; a disabled one is unticked.
    for (const char* name : {"CBChangeViews"}) {
        controls_.SetEnabled(QLatin1String(name), is2D);
        if (!is2D)
            controls_.SetChecked(QLatin1String(name), false);
    }
    // The counterpart for 3D documents: in a 2D one these four are disabled and unticked.
    for (const char* name : {"CBCheckMIP", "CBAddStandart", "CBCheckBuild", "CBCheckGeometry"}) {
        controls_.SetEnabled(QLatin1String(name), is3D);
        if (!is3D)
            controls_.SetChecked(QLatin1String(name), false);
    }
    UpdateTestOptionDependencies();
    // Test mode opens on its own page; otherwise the current page is left alone.
    if (testMode && controls_.Visible(QLatin1String(kPageTestMode)))
        SetCurrentPage(QLatin1String(kPageTestMode));
    // Sent even if the page stayed the same, because the visibility of the page tabs may have
    // changed above. SetCurrentPage may already have sent it once.
    emit PageChanged();
    // A set bit hides the command; without a session it is shown.
    const bool insert = !fSISystemState || (fSISystemState->ShowParams & gspHideInsertButton) == 0;
    controls_.SetVisible(QStringLiteral("btnPick"), insert);
    controls_.SetVisible(QStringLiteral("mInsert"), insert);
    controls_.SetVisible(QStringLiteral("Preview2DImage"), is2D);
    controls_.SetVisible(QStringLiteral("Preview3DPaintBox"), is3D);
    controls_.SetVisible(QStringLiteral("pn3DmodelTop"), is3D);
    // The reference system's commands work where the resolver is installed.
    const bool rexnalTab = currentTab_ == tabMain || currentTab_ == tabKTE || currentTab_ == tabUser;
    // A first setting by tab alone; SetControlsEnability narrows it to the type of the selected
    // node.
    for (const char* name : {"mRexnal", "tbRexnal"})
        controls_.SetEnabled(QLatin1String(name), rexnalTab && IsRexnalInstalled());
    // Export is not offered in a simple select.
    const bool simple = fSISystemState && fSISystemState->SimpleSelect;
    controls_.SetVisible(QStringLiteral("mExport"), !simple);
    controls_.SetVisible(QStringLiteral("tbExport"), !simple);
    controls_.SetText(QStringLiteral("TS3DModel"), is3D ? Tr(QStringLiteral("Модель")) : Tr(QStringLiteral("Чертёж")));
    // The text stored for pcPics is the name of a page and not a caption, so it is not translated.
    controls_.SetText(QStringLiteral("pcPics"), QStringLiteral("TSPicture"));
}

// The loaded content says which tabs have something to show; the host's flags, the document kind
// and the forced folder can then only take tabs away. Content must therefore be loaded before this
// runs.
void MainForm::SetTabsVisibility() {
    std::array<bool, kTabCount> visible{};
    // One part instance is not enough for the main tab, it takes two, while a single one is enough
    // for the next two tabs.
    visible[tabMain] = Content::GetPartInstances().Count() > 1;
    visible[tabKTE] = Content::GetKTEInstances().Count() >= 1;
    visible[tabTKR] = Content::GetTKRInstances().Count() >= 1;
    visible[tabUser] = false;
    visible[tabFavorites] = true;
    const quint32 flags = fSISystemState ? fSISystemState->ShowParams : 0;
    if (flags & gspHideMainTab)
        visible[tabMain] = false;
    if (flags & gspHideKTETab)
        visible[tabKTE] = false;
    if (flags & gspHideTCSTab)
        visible[tabTKR] = false;
    if (flags & gspHideUserModelsTab)
        visible[tabUser] = false;
    if (flags & gspHideFavTab)
        visible[tabFavorites] = false;
    // This flag acts only in a 3D document; in a 2D one the two tabs stay as decided above.
    if (fSISystemState && fSISystemState->DocumentID == QLatin1String("3DSolid") && (flags & gspHidePositioningModels)) {
        visible[tabKTE] = false;
        visible[tabTKR] = false;
    }
    if (fSISystemState && fSISystemState->ContextID == QLatin1String("2"))
        visible[tabUser] = false;
    // A forced root in the user classification hides the standard parts.
    const QString user = QLatin1String(kUserClassificationOID);
    // The forced folder may be the user classification itself or any node below it. An OID that
    // Content does not know counts as outside, and the main tab stays as it was.
    bool inUser = fForcedDirCode == user;
    if (!inUser)
        if (const AbstractNode* forced = Content::GetNodeByOID(fForcedDirCode))
            inUser = NodeLiesUnder(*forced, user);
    if (inUser)
        visible[tabMain] = false;
    setTabs(visible);
}

// Keeps the current tab if it is still visible, otherwise takes the first visible one. If tab 0
// was current and only 2 and 4 remain, 2 becomes current; if none remains, it is -1 and
// UpdateCurrentTree empties the tree. The tree is not rebuilt here, so the caller has to do that.
void MainForm::setTabs(const std::array<bool, kTabCount>& visible) {
    tabVisible_ = visible;
    if (!TabVisible(currentTab_)) {
        currentTab_ = -1;
        for (int tab = 0; tab < kTabCount; ++tab)
            if (tabVisible_[std::size_t(tab)]) {
                currentTab_ = tab;
                break;
            }
    }
    emit TabsChanged();
}

// Hidden tabs and the current one are ignored, so clicking the same tab again does not rebuild its
// tree.
void MainForm::SelectTab(int tab) {
    if (!TabVisible(tab) || tab == currentTab_)
        return;
    // Set before the tree is rebuilt, because UpdateCurrentTree picks the node types by this
    // number.
    currentTab_ = tab;
    emit TabsChanged();
    // tcCurrentTreeChange.
    UpdateCurrentTree();
    SetList(true);
}

// Rebuilds the tree for the current tab and selects its first top item. The content itself is not
// loaded again.
void MainForm::UpdateCurrentTree() {
    BusyCursor busy;
    Selector_->BeginUpdate();
    // Whatever points into the tree is let go before its items are replaced: the instantiated
    // node, the parent of the list and the selection. Left in place, these would refer to deleted
    // items.
    SetInstantizedNode(nullptr);
    currListParentNode_ = nullptr;
    treeSelection_.clear();
    // The test for 0 or more also protects the access to kTabTypes, as the tab is -1 when none is
    // visible.
    if (fSISystemState && currentTab_ >= 0)
        filler_.FillTree(tree_, kTabTypes[currentTab_], AllPartTypes(), fForcedDirCode, *fSISystemState);
    else
        tree_.Clear();
    // The filler may deliver items already marked as expanded. The signal is sent for each of them
    // so that listeners can open the same branches.
    for (TreeItem* item : tree_.AllItems())
        if (item->Expanded)
            emit ItemExpansionChanged(item, true);
    Selector_->EndUpdate();
    // Done after the selector's update has ended; an empty tree leaves nothing selected.
    if (!tree_.IsEmpty())
        SelectNode(tree_.Top(0));
    SetControlsVisibility();
}

// Sets what depends on the current tab, so it has to run after currentTab_ changes;
// UpdateCurrentTree calls it at its end.
void MainForm::SetControlsVisibility() {
    controls_.SetVisible(QStringLiteral("pnTree"), true);
    // The fastener-set page does not stay open when the tree or tab changes under it.
    if (currentPage_ == QLatin1String(kPageKTE))
        if (TKRConfigFrame* frame = TKRFrame())
            frame->TKRConfigHide();
    // Without a registered frame maker no set could be edited, so the commands for sets stay
    // hidden even on their own tab.
    const bool fasteners = UIForms::HasTKRFrameMaker();
    controls_.SetVisible(QStringLiteral("ToolBarTKR"), currentTab_ == tabTKR && fasteners);
    controls_.SetVisible(QStringLiteral("ToolBarFavorite"), currentTab_ == tabFavorites);
    for (const char* name : {"tbRexnal", "mRexnal", "PM_Rexnal"})
        controls_.SetVisible(QLatin1String(name), currentTab_ == tabMain || currentTab_ == tabKTE || currentTab_ == tabUser);
    for (const char* name : {"PM_CreatConf", "PM_EditConf", "PM_RefreshTKR", "PM_RenameConf", "PM_DeleteConf"})
        controls_.SetVisible(QLatin1String(name), currentTab_ == tabTKR && fasteners);
    for (const char* name : {"PM_FavGoTo", "PM_FavAddFolder", "PM_FavRename", "PM_FavDelete"})
        controls_.SetVisible(QLatin1String(name), currentTab_ == tabFavorites);
    controls_.SetVisible(QStringLiteral("PM_AddToFav"), currentTab_ != tabFavorites);
    // A menu with nothing to offer is not shown.
    controls_.SetVisible(QStringLiteral("MService"), controls_.Visible(QStringLiteral("mAddToFav")) ||
                                                         controls_.Visible(QStringLiteral("mFind")) ||
                                                         controls_.Visible(QStringLiteral("mExtraProp")));
}

// Judges by the type of the first selected item; for adding to favourites the number of selected
// items counts too. Visibility is decided separately in SetControlsVisibility, so a command can be
// enabled here and still be hidden.
void MainForm::SetControlsEnability() {
    const std::vector<TreeItem*> selected = SelectedItems();
    static const char* const tkrItems[] = {"PM_RefreshTKR", "PM_CreatConf", "PM_EditConf", "PM_DeleteConf", "PM_RenameConf",
                                           "tbCreateTKR",   "tbRefreshTKR", "tbEditTKR",   "tbDeleteTKR",   "tbRenameTKR"};
    static const char* const favItems[] = {"PM_FavGoTo", "tbFavGoto", "PM_FavAddFolder", "tbFavAddFolder", "PM_FavRename",
                                           "tbFavRename", "PM_FavDelete", "tbFavDelete"};
    if (selected.empty()) {
        controls_.SetEnabled(QStringLiteral("PM_AddToFav"), false);
        for (const char* name : {"PM_Rexnal", "mRexnal", "tbRexnal"})
            controls_.SetEnabled(QLatin1String(name), false);
        for (const char* name : tkrItems)
            controls_.SetEnabled(QLatin1String(name), false);
        for (const char* name : favItems)
            controls_.SetEnabled(QLatin1String(name), false);
        return;
    }
    const AbstractNode* node = selected.front()->Node;
    const int type = node ? node->NodeType() : 0;
    const QString oid = node ? node->OID() : QString();
    controls_.SetEnabled(QStringLiteral("PM_AddToFav"), selected.size() == 1);
    // A lazy folder is neither folder nor set here, so all ten commands are disabled for it. A
    // folder allows refreshing and creating, a set allows editing, deleting and renaming.
    if (type == ntTKR || type == ntTKRFolder || type == ntTKRLazyFolder) {
        const bool folder = type == ntTKRFolder;
        const bool set = type == ntTKR;
        controls_.SetEnabled(QStringLiteral("PM_RefreshTKR"), folder);
        controls_.SetEnabled(QStringLiteral("PM_CreatConf"), folder);
        controls_.SetEnabled(QStringLiteral("PM_EditConf"), set);
        // Deleting and renaming also need the user's right from the settings; creating, refreshing
        // and editing do not depend on it here.
        controls_.SetEnabled(QStringLiteral("PM_DeleteConf"), set && User_Can_Change_TKR);
        controls_.SetEnabled(QStringLiteral("PM_RenameConf"), set && User_Can_Change_TKR);
        controls_.SetEnabled(QStringLiteral("tbCreateTKR"), folder);
        controls_.SetEnabled(QStringLiteral("tbRefreshTKR"), folder);
        controls_.SetEnabled(QStringLiteral("tbEditTKR"), set);
        controls_.SetEnabled(QStringLiteral("tbDeleteTKR"), set && User_Can_Change_TKR);
        controls_.SetEnabled(QStringLiteral("tbRenameTKR"), set && User_Can_Change_TKR);
    }
    // Applies to nodes of any type, so these two buttons cannot stay enabled from an earlier
    // selection.
    if (!User_Can_Change_TKR) {
        controls_.SetEnabled(QStringLiteral("tbDeleteTKR"), false);
        controls_.SetEnabled(QStringLiteral("tbRenameTKR"), false);
    }
    if (type == ntFavorite || type == ntFavoriteFolder) {
        const bool item = type == ntFavorite;
        // The root of the favourites can take new folders but cannot be renamed or deleted.
        const bool notRoot = oid != QLatin1String(kFavoriteRootOID);
        controls_.SetEnabled(QStringLiteral("PM_FavGoTo"), item);
        controls_.SetEnabled(QStringLiteral("tbFavGoto"), item);
        controls_.SetEnabled(QStringLiteral("PM_FavAddFolder"), !item);
        controls_.SetEnabled(QStringLiteral("tbFavAddFolder"), !item);
        for (const char* name : {"PM_FavRename", "tbFavRename", "PM_FavDelete", "tbFavDelete"})
            controls_.SetEnabled(QLatin1String(name), notRoot);
    }
    // A favourite cannot be added to the favourites again. The toolbar button also requires a
    // single selected item.
    const bool notFavorite = type != ntFavorite && type != ntFavoriteFolder;
    controls_.SetEnabled(QStringLiteral("tbAddToFav"), notFavorite && selected.size() == 1);
    controls_.SetEnabled(QStringLiteral("mAddToFav"), notFavorite);
    // Only classes of parts and of KTE can be opened there; folders and favourites cannot.
    const bool rexnal = (type == ntPartClass || type == ntKTEClass) && IsRexnalInstalled();
    for (const char* name : {"PM_Rexnal", "mRexnal", "tbRexnal"})
        controls_.SetEnabled(QLatin1String(name), rexnal);
}

void MainForm::ShowInRexnal() {
    TreeItem* item = FirstSelected();
    // The menu item's enabled state is tested as well, so a call by another way obeys the rule set
    // in SetControlsEnability.
    if (!item || !item->Node || !fSISystemState || !controls_.Enabled(QStringLiteral("mRexnal")))
        return;
    QString designation;
    // False means that no designation was found for the node; the user is told and nothing is
    // opened.
    if (Content::GetDocDesignation(item->Node, *fSISystemState, designation))
        OpenInRexnal(designation);
    else
        ShowMessage(Tr(QStringLiteral("Обозначение документа не известно.")), controls_.Text(QStringLiteral("frmMain")),
                    MsgIcon::Information);
}

void MainForm::SetUsageEditing(bool usageEditing) {
    // The usage commands have no behaviour and are left out; the tree's multi-selection follows.
    controls_.SetChecked(QStringLiteral("TreeMultiSelect"), !usageEditing);
}

// The text is kept both in the members and in the controls, and the signal goes out after both are
// set, so listeners find them in agreement. A later message replaces the earlier one.
void MainForm::SetWarningMessage(const QString& message) {
    warningText_ = message;
    warningVisible_ = true;
    controls_.SetText(QStringLiteral("memoWarnMessage"), message);
    controls_.SetVisible(QStringLiteral("PanelWarningMessage"), true);
    emit WarningChanged();
}

// Only ticks the chosen kind. The ticks of the other one are removed when ReloadContent leads to
// InitControlsVisibility, which sets both from the session's new kind. An unchanged kind causes no
// reload, and without a session only the ticks change.
void MainForm::SetDocumentID(const QString& docID) {
    if (docID == QLatin1String("2D")) {
        controls_.SetChecked(QStringLiteral("mDocID2D"), true);
        controls_.SetChecked(QStringLiteral("tbDocID2D"), true);
    } else if (docID == QLatin1String("3DSolid")) {
        controls_.SetChecked(QStringLiteral("mDocID3D"), true);
        controls_.SetChecked(QStringLiteral("tbDocID3D"), true);
    }
    if (fSISystemState && docID != fSISystemState->DocumentID) {
        // Must be stored before the reload, which reads the kind from the session.
        fSISystemState->DocumentID = docID;
        ReloadContent();
    }
}

void MainForm::ReloadContent() {
    // Location, filter and command of the last select call are dropped, so initEx does not go back
    // to the old place or resume an old positioning.
    Location.clear();
    PreFilter.clear();
    Command = 0;
    initEx();
    // Rebuilt here in any case, because initEx does this only after a content load or new host
    // options.
    UpdateCurrentTree();
    SetList(true);
}

// The list offers nothing to insert, so inserting and exporting are disabled until ShowParamsPanel
// enables them again.
void MainForm::ShowList() {
    controls_.SetVisible(QStringLiteral("clbTestParams"), false);
    // With the page tabs visible, in test mode, the user chooses the page, so it is not switched
    // here.
    if (!pageTabsVisible_)
        SetCurrentPage(QLatin1String(kPageList));
    for (const char* name : {"btnPick", "mInsert", "mExport", "tbExport"})
        controls_.SetEnabled(QLatin1String(name), false);
}

// The counterpart of ShowList, for an instantiated part whose parameters are on show. Both handle
// the same four commands, so a command added to one list belongs in the other too.
void MainForm::ShowParamsPanel() {
    controls_.SetVisible(QStringLiteral("clbTestParams"), true);
    if (!pageTabsVisible_)
        SetCurrentPage(QLatin1String(kPageParams));
    for (const char* name : {"btnPick", "mInsert", "mExport", "tbExport"})
        controls_.SetEnabled(QLatin1String(name), true);
}

void MainForm::SetCurrentPage(const QString& page) {
    if (currentPage_ == page)
        return;
    currentPage_ = page;
    // Brought up to date before the signal, so listeners find the test options in their final
    // state.
    if (page == QLatin1String(kPageTestMode))
        UpdateTestOptionDependencies();
    emit PageChanged();
}

// Brings the window to the front and takes the stay-on-top wish from Parametr. Without a FORMSTYLE
// tag the style stays empty and the window is an ordinary one.
void MainForm::FormActivate() {
    if (view_)
        view_->BringToFront();
    QString style;
    tagOf(Parametr, "FORMSTYLE", style);
    const bool onTop = style == QLatin1String("ONTOP");
    // The wish is used up: the next activation finds no tag and switches staying on top off,
    // unless the host has set Parametr again. Other tags in the text are dropped with it.
    if (onTop)
        Parametr.clear();
    // The signal goes out only on a change, while the view below is told on each activation.
    if (stayOnTop_ != onTop) {
        stayOnTop_ = onTop;
        emit StayOnTopChanged(onTop);
    }
    if (view_)
        view_->SetStayOnTop(onTop);
}

// Content loaded for this window stays usable for the next select call, which reloads only if the
// flag is raised again.
void MainForm::FormClose() {
    if (fSISystemState && fSISystemState->ServerConnection)
        fSISystemState->ServerConnection->NeedReload = false;
}

// An attached view knows the current positions; without one the last applied ones are returned.
WindowPositions MainForm::Positions() const {
    return view_ ? view_->Positions() : positions_;
}

void MainForm::ApplyPositions(const WindowPositions& positions) {
    positions_ = positions;
    if (view_)
        view_->ApplyPositions(positions);
}

// --- Help and about ------------------------------------------------------------------------------------------

void MainForm::btnHelpClick() {
    // The first match wins, and 35 is the topic when none fits. With the search panel open over
    // the list page the result is 15 and not 2.
    int context = 35;
    if (currentPage_ == QLatin1String(kPageKTE))
        context = 100;
    else if (controls_.Visible(QStringLiteral("pnFind")) && controls_.Checked(QStringLiteral("tbFind")))
        context = 15;
    else if (currentPage_ == QLatin1String(kPageList))
        context = 2;
    ShowHelpContext(context);
}

void MainForm::HelpContents() {
    ShowHelpContext(2);
}

// The about form is created for one showing and freed as soon as it is closed; the pointer is
// invalid after that.
void MainForm::AboutClick() {
    if (!forms_)
        return;
    AboutForm* about = forms_->CreateAboutForm();
    about->ShowModal();
    forms_->FreeAboutForm();
}

// --- Keyboard ------------------------------------------------------------------------------------------------

bool MainForm::TreeListKeyDown(int key, Qt::KeyboardModifiers modifiers, bool fromTree) {
    // Acts on the first selected item. True tells the caller that the key is used up, false leaves
    // it to the view. With nothing selected no key is handled, F5 included.
    TreeItem* node = FirstSelected();
    if (!node)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Opens or closes the branch and then does what a double click does.
        SetExpanded(node, !node->Expanded);
        TreeDblClick();
        return true;
    case Qt::Key_C:
        if (!ctrl)
            return false;
        CopyToClipboard(node->Text);
        return true;
    case Qt::Key_Minus:
        // Needs Ctrl, Alt and the minus of the numeric keypad; the minus of the main keyboard is
        // left alone.
        if (!(ctrl && alt && (modifiers & Qt::KeypadModifier)))
            return false;
        CollapseAll();
        return true;
    case Qt::Key_Backspace:
        // Top items hang directly under the invisible root, so there is nothing to go up to.
        if (node->Parent() == &tree_.Root())
            return false;
        {
            TreeItem* parent = node->Parent();
            // The parent is selected before its branch closes, so the selection is not left on an
            // item that is no longer shown.
            SelectNode(parent);
            SetExpanded(parent, false);
            SetList(true);
        }
        return true;
    case Qt::Key_Left:
        // Jumps to the parent only from a closed item. On an open one the key is passed on, so the
        // tree view can close it first. The last test keeps a parent without a node from being
        // selected.
        if (!fromTree || node->Expanded || node->Parent() == &tree_.Root() || !node->Parent()->Node)
            return false;
        SelectNode(node->Parent());
        return true;
    case Qt::Key_Right:
        // Enters only a branch that is already open; for a closed one the key goes to the view,
        // which can open it.
        if (!fromTree || !node->HasChildren() || !node->Expanded)
            return false;
        SelectNode(node->FirstChild());
        return true;
    case Qt::Key_F5:
        UpdateCurrentTree();
        return true;
    case Qt::Key_F2:
        // Renaming works from the tree only: a set on the fastener tab, an entry on the favourites
        // tab.
        if (currentTab_ == tabTKR && fromTree && node->Node && node->Node->NodeType() == ntTKR) {
            RenameTKRNode(node);
            return true;
        }
        if (currentTab_ != tabFavorites || !fromTree)
            return false;
        RenameFavNode(node->Node);
        return true;
    case Qt::Key_Delete:
        // Works from the list as well as the tree, but only among the favourites; fastener sets
        // are not deleted by key.
        if (currentTab_ != tabFavorites)
            return false;
        DeleteFavNode();
        return true;
    default: return false;
    }
}

// --- Fastener sets -------------------------------------------------------------------------------------------

TKRConfigFrame* MainForm::TKRFrame() const {
    // Returns the frame if it exists and never creates one. Use OpenTKRFrame where it is needed in
    // any case.
    return forms_ ? forms_->TKRFrame() : nullptr;
}

// Returns the frame, creating it on first use, or null without forms, session or a created frame.
// Its callers rely on this: a frame that is not null also means that fSISystemState is set.
TKRConfigFrame* MainForm::OpenTKRFrame() {
    if (!forms_ || !fSISystemState)
        return nullptr;
    TKRConfigFrame* frame = forms_->TKRFrame();
    if (!frame)
        frame = forms_->CreateTKRConfigFrame(forms_->MainWidget());
    // The session is passed to an existing frame too, as it may date from an earlier call.
    if (frame)
        frame->SetSSS(*fSISystemState);
    return frame;
}

void MainForm::createTKRConfig() {
    if (TKRConfigFrame* frame = OpenTKRFrame()) {
        frame->CreateTKRConfig(fSISystemState->DocumentID);
        frame->TKRConfigShow();
    }
}

void MainForm::EditTKRConfig() {
    TreeItem* item = FirstSelected();
    // Folders and empty items are ignored; only a set can be edited.
    if (!item || !item->Node || item->Node->NodeType() != ntTKR)
        return;
    if (TKRConfigFrame* frame = OpenTKRFrame()) {
        frame->EditTKRConfig(item->Node->OID());
        frame->TKRConfigShow();
    }
}

void MainForm::DeleteTKRConfig() {
    // Tested here too, so the right does not depend on the buttons being disabled.
    if (!User_Can_Change_TKR)
        return;
    if (TKRConfigFrame* frame = OpenTKRFrame())
        frame->DeleteTKRConfig();
}

void MainForm::GoToTKRConfig(const QString& location) {
    if (TKRConfigFrame* frame = OpenTKRFrame()) {
        // The location is handed over before the page is shown, so the frame opens on the right
        // set.
        frame->GoToTKRLocation(location, fSISystemState->DocumentID);
        frame->TKRConfigShow();
    }
}

// The caption is changed in the tree first and then stored through Content; the list is refreshed
// last so that it shows the new name. Cancelling the input leaves everything as it was.
void MainForm::RenameTKRNode(TreeItem* item) {
    if (!item || !item->Node || item->Node->NodeType() != ntTKR || !User_Can_Change_TKR || !fSISystemState)
        return;
    QString text = item->Text;
    if (!QueryTextInput(Tr(QStringLiteral("Переименовать")), fSISystemState, text, Tr(QStringLiteral("Переименование"))))
        return;
    item->Text = text;
    tree_.ItemChanged(item);
    Content::SetClassName(*item->Node, text, *fSISystemState);
    SetList(true);
}

// Takes the set named in the TKRLOC tag of Parametr out of the tree shown. Only top items are
// looked at, and Content is not changed. Without the tag or a readable OID nothing happens.
void MainForm::FilterTKRConfigTree() {
    QString location;
    if (!tagOf(Parametr, "TKRLOC", location))
        return;
    QString oid;
    // The OID stands between the colon and the bracket: "TKR:ABC[1]" gives "ABC".
    if (!ExtractBetween(QStringLiteral(":"), QStringLiteral("["), location, oid) || oid.isEmpty())
        return;
    bool deleted = false;
    // Runs backwards, so a deletion does not shift the items still to be visited.
    for (int i = tree_.TopCount() - 1; i >= 0; --i) {
        TreeItem* item = tree_.Top(i);
        if (item->Node && item->Node->OID() == oid) {
            // The pointers to the item are let go before it is deleted, or they would dangle.
            if (item == FInstantizedNode)
                SetInstantizedNode(nullptr);
            if (item == currListParentNode_)
                currListParentNode_ = nullptr;
            tree_.Delete(item);
            deleted = true;
        }
    }
    // Refreshed once after the loop, and only if something was removed.
    if (deleted)
        SetList(true);
}

// The filter has to follow, because rebuilding the tree brings the removed set back.
void MainForm::refreshTKR() {
    UpdateCurrentTree();
    FilterTKRConfigTree();
}

}  // namespace quillon
