// The main window's settings: the pane sizes kept between sessions, the user's configuration and fonts, and the
// settings window.
#include "materials/catalog/MainWindow.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/catalog/classifier/ClassifierEditorsView.h"

#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/FontManagedPages.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/foundation/DialogTools.h"
#include "materials/services/ExternalTools.h"
#include "materials/services/UserConfig.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Registry.h"
#include "materials/controls/Locator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/ObjectSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace materials {

namespace {

// The least width or height a pane keeps when a stored size of a pane beside it is applied.
constexpr int kLeastPaneSize = 100;

// A stored size of a pane within the room it shares: at least the least size, and leaving `others` panes beside it
// their least size. A size stored on a larger screen (or written by hand) would otherwise hide the panes beside it,
// and their zero would be saved back.
int FittedPaneSize(int stored, int room, int others) {
    const int most = room - others * kLeastPaneSize;
    return most < kLeastPaneSize ? std::max(most, 0) : std::clamp(stored, kLeastPaneSize, most);
}

}  // namespace

// The panel sizes are kept beside the view settings, each absent value keeping the size the window has.
void TfrmClient::LoadSettings(TCustomRegistry& registry) {
    logic_->LoadSettings(registry);
    QList<int> body = body_->sizes();
    QList<int> vertical = vertical_->sizes();
    QList<int> dock = dock_->sizes();
    // The tree and the right-hand panes share the window's width.
    const int width = body.value(0) + body.value(1);
    body[1] = FittedPaneSize(registry.ReadSize(QStringLiteral("pnRight.Width"), body[1]), width, 1);
    body[0] = width - body[1];
    // The properties, the typo-size and instance panes and the summary share the height; the panes between them
    // take what the two stored heights leave.
    const int height = vertical.value(0) + vertical.value(1) + vertical.value(2);
    vertical[0] = FittedPaneSize(registry.ReadSize(QStringLiteral("pcProperties.Height"), vertical[0]), height, 2);
    vertical[2] = FittedPaneSize(registry.ReadSize(QStringLiteral("cxGridSummary.Height"), vertical[2]),
                                 height - vertical[0], 1);
    vertical[1] = std::max(height - vertical[0] - vertical[2], 0);
    // The typo-sizes share the right-hand width with the instances (shown or not yet).
    dock[0] = FittedPaneSize(registry.ReadSize(QStringLiteral("pnTSV.Width"), dock[0]), body[1], 1);
    body_->setSizes(body);
    vertical_->setSizes(vertical);
    dock_->setSizes(dock);
}

void TfrmClient::SaveSettings(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    registry.WriteInteger(QStringLiteral("pnRight.Width"), body_->sizes().value(1));
    registry.WriteInteger(QStringLiteral("pcProperties.Height"), vertical_->sizes().value(0));
    registry.WriteInteger(QStringLiteral("cxGridSummary.Height"), vertical_->sizes().value(2));
    registry.WriteInteger(QStringLiteral("pnTSV.Width"), dock_->sizes().value(0));
    logic_->SaveSettings(registry);
}

void TfrmClient::ApplyMeasurementBindings() { ReadUserConfiguration(false); }

void TfrmClient::ReadUserConfiguration(bool fontPages) {
    TObjectSpace* objectSpace = ObjectSpace();
    if (!objectSpace) return;
    // Values read for the first time get keys with their defaults. One program at a time reads the keys anew from
    // the catalog, makes the missing ones and saves them: two programs of one user started at the same moment make
    // each key once.
    try {
        std::optional<TCatalogLock> lock;
        if (objectSpace->Database().isOpen()) lock.emplace(objectSpace->Database());
        TRegistryConfig& registry = *GetRegistryConfig();
        registry.Reread();
        try {
            registry.LoadMeasurementBindings();
        } catch (const std::exception&) {
            // Without the user's bindings the values show in the basic units.
        }
        if (fontPages) FontManagedPages().LoadFromRegistry(registry, font());
        space_->UpdateDatabase();
        if (lock) lock->Commit();
    } catch (const std::exception&) {
        // Without the user's configuration the pages keep what they hold; a failed save is the next save's to tell.
    }
}

void TfrmClient::ApplyTreeFont(int tab) {
    // The classifier's tree has no font page.
    static const std::map<int, TFontManagedPageType> types = {
        {mtMaterial, fmpMaterial}, {mtSortament, fmpSortament}, {mtGost, fmpDocum},
        {mtShape, fmpShape},       {mtProcessing, fmpProcessing}};
    const auto type = types.find(tab);
    if (type == types.end()) return;
    ApplyFontPage(trees_[size_t(tab)], type->second);
    // Nodes take the colour of applicable or not applicable objects while the page asks for it.
    logic_->Tree(tab).ForegroundOf = [pageType = type->second](om::Object* object) -> QVariant {
        const TAbilityFontManagedPage* page = FontManagedPages().FindAbilityPage(pageType);
        if (!page || !page->Checked) return {};
        // A colour not chosen leaves the node as the view draws it.
        const TColor colour = page->ColorFor(object->get(u"abilited").toBool());
        return colour == kNoColor ? QVariant() : QVariant(ToQColor(colour));
    };
    if (trees_[size_t(tab)]) trees_[size_t(tab)]->viewport()->update();
}

void TfrmClient::ApplyFonts() {
    const TFontManagedPageList& pages = FontManagedPages();
    for (int tab = 0; tab < mtCount; ++tab) ApplyTreeFont(tab);
    ApplyFontPage(summaryGrid_, fmpObjects);
    ApplyFontPage(propertyGrid_, fmpProperties);
    ApplyFontPage(typoSizeGrid_, fmpTSV);
    ApplyFontPage(definedSizesGrid_, fmpDSV);
    ApplyFontPage(instanceGrid_, fmpSortamentEx);
    // The instance rows follow the new font.
    if (om::Object* current = logic_->Instances().GetCurrent()) ShowDesignation(current);
    else instanceGrid_->verticalHeader()->setDefaultSectionSize(DesignationRowHeight(QFontMetrics(instanceGrid_->font()), true));
    SetFavoritesFont(pages.FindByType(fmpSelected)->Font());
}

void TfrmClient::RunSetup() {
    if (!ObjectSpace()) return;
    bool synchronised = false;
    try {
        synchronised = SetupWindow(*space_, ObjectSpace(), logic_->IsEditMode());
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
    if (synchronised) logic_->Refresh(false);
    logic_->SetTabVisible(mtLegacy, false);
    RebuildToolsMenu();
    ApplyFonts();
    logic_->UpdateActionStates();
    SyncView();
}

}  // namespace materials
