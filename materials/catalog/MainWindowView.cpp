// What the main window shows for its state: the focused control, the tree nodes, the current object's designation,
// typo size and sortament panes, the search buttons and the status panels.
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

QString TfrmClient::SelectedPathText() const { return selectedPath_->text(); }

// The designation is shown as a picture, so its text is taken from the accessible name that
// ShowDesignation keeps beside it. It is empty while no designation is shown.
QString TfrmClient::DesignationText() const { return designation_->accessibleName(); }

void TfrmClient::FocusChanged(QWidget* now) {
    // Focus that goes nowhere or into another window is ignored, so the logic keeps the last
    // active control of this window, for instance while a dialog is open.
    if (!logic_ || !now || now->window() != this) return;
    int kind = ackOther;
    for (int tab = 0; tab < mtCount; ++tab)
        if (now == trees_[size_t(tab)]) {
            // Indexed by tab, so the order must follow the tab constants. A tab added without an
            // entry here would silently get the value 0.
            static const int kinds[mtCount] = {ackMaterialTree, ackSortamentTree, ackProcessingTree, ackShapeTree,
                                               ackGostTree, ackLegacyTree};
            kind = kinds[tab];
        }
    // The locator's inner widgets take the focus themselves, so its descendants are tested too and
    // typing in it counts as working in the typo-sizes.
    if (now == typoSizeGrid_ || locator_->isAncestorOf(now)) kind = ackTypoSizes;
    if (now == instanceGrid_ || now == pcSortamentEx_) kind = ackSortamentEx;
    if (now == propertyGrid_ || now == pcProperties_ || now == cbPropertiesFilters_) kind = ackProperties;
    if (now == summaryGrid_) kind = ackSummary;
    if (now == definedSizesGrid_) kind = ackDefinedSizes;
    // The logic hears only of changes, so moving between two widgets of the same kind does not
    // notify it again.
    if (kind != logic_->ActiveControlKind()) logic_->ActiveControlChanged(kind);
    if (propertiesFrame_) propertiesFrame_->SetActive(kind == ackProperties);
}

void TfrmClient::SelectTreeNode(int tab, const QModelIndex& index) {
    QTreeView* tree = TreeView(tab);
    // Each ancestor is expanded first so that the node is visible when the tree scrolls to it. An
    // invalid index has no parents; it clears the current node and folds the tree.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(index);
    if (index.isValid()) tree->scrollTo(index);
    else tree->collapseAll();
}

// Copies the logic's state into the widgets, in that direction only, so a change belongs in the
// logic first and this method is called afterwards. Several steps compare before they set, which
// lets it run often without moving the current row or setting the description's owner again.
void TfrmClient::SyncView() {
    if (!logic_ || !statusBar_) return;
    const TMainWindowLogic& l = *logic_;
    const TMainPanels& p = l.Panels();
    if (propertiesFrame_) {
        propertiesFrame_->SetAllowEdit(l.IsEditMode());
        propertiesFrame_->SetPropHavingObject(l.CurrentObject());
    }
    bool tabsChanged = false;
    for (int tab = 0; tab < mtCount; ++tab)
        if (pcTreeView_->isTabVisible(tab) != l.IsTabVisible(tab)) {
            pcTreeView_->setTabVisible(tab, l.IsTabVisible(tab));
            tabsChanged = true;
        }
    // Changing the page goes through the page bar. If the page stays the same, the bar is
    // refreshed only when some tab was shown or hidden.
    if (pcTreeView_->currentIndex() != l.ActiveTab()) pageBar_->ShowPage(l.ActiveTab());
    else if (tabsChanged) pageBar_->Refresh();
    toolBar_->setVisible(p.ToolBar);
    statusBar_->setVisible(p.StatusBar);
    pnSelected_->setVisible(p.SelectedBar);
    searchBox_->SetBarVisible(p.SearchBar);
    pcProperties_->setVisible(p.Properties);
    pnPrototype_->setVisible(p.Prototype);
    pnTSV_->setVisible(p.TypoSizes);
    pcSortamentEx_->setVisible(p.SortamentEx);
    // The box is built before it is shown, and only when the panel state asks for it.
    if (p.LegacyBox) BuildLegacyBox();
    legacyBox_->setVisible(p.LegacyBox);
    summaryGrid_->setVisible(p.Summary);
    substitutesBox_->setVisible(p.Substitutes);
    pcProperties_->setTabVisible(1, p.AdditionalInfo);
    selectedPath_->setText(l.SelectedPath());
    // The owner is set only when it differs, so repeated calls for one object do not hand it to
    // the description editor again.
    if (description_->Logic().OwnerObject() != l.CurrentObject()) description_->Logic().SetOwnerObject(l.CurrentObject());
    const bool edit = logic_->IsEditMode();
    ShowEditState(statusPanels_[1], edit);
    statusIcons_[1]->setPixmap(CommonIcon(edit ? 78 : 77).pixmap(16, 16));
    statusPanels_[2]->setVisible(p.CategoryFilter);
    statusIcons_[2]->setVisible(p.CategoryFilter);
    statusPanels_[3]->setVisible(edit);
    statusPanels_[4]->setVisible(edit);
    statusIcons_[4]->setVisible(edit);
    const int clipboard = GetClipBoard().Count();
    // The count and its icon are kept current outside edit mode too, although their panels are
    // visible only in it.
    statusPanels_[4]->setText(QString::number(clipboard));
    statusPanels_[5]->setText(l.Notice());
    statusIcons_[4]->setPixmap(CommonIcon(clipboard > 0 ? 34 : 124).pixmap(16, 16));
    // The grids show the row the logic holds current: the first typo-size used is the one highlighted.
    ShowFocusedTypoSize();
    om::Object* instance = logic_->Instances().GetCurrent();
    const int instanceRow = logic_->Instances().List().IndexOf(instance);
    // The row is set only when it differs, because ClearAndSelect would reduce a selection of
    // several instances to one row. An instance that is not in the list leaves the grid's current
    // row alone. Column 1 is used since column 0, the status, may be hidden.
    if (instanceRow >= 0 && instanceGrid_->currentIndex().row() != instanceRow)
        instanceGrid_->selectionModel()->setCurrentIndex(logic_->Instances().List().index(instanceRow, 1),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowDesignation(instance);
    instanceGrid_->setColumnHidden(0, !logic_->Instances().StatusColumnVisible());
    ShowDesignation(instance);
}

namespace {

// The width a grid needs to show its shown columns whole (their contents and captions), with room for a vertical
// scroll bar.
int GridWidthNeeded(const QTableView& grid) {
    const QHeaderView* header = grid.horizontalHeader();
    // Room for the scroll bar is counted even while none is shown, so its later appearance does
    // not cover the last column.
    int width = 2 * grid.frameWidth() + grid.verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column) {
        if (grid.isColumnHidden(column)) continue;
        // A fixed column does not follow its contents, so its present width is what counts.
        if (header->sectionResizeMode(column) == QHeaderView::Fixed) {
            width += grid.columnWidth(column);
            continue;
        }
        // QTableView keeps its override protected; the view's own is public.
        const int contents = static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(column);
        // The wider of contents and caption wins: contents of 80 under a caption of 95 add 95.
        // With the header hidden, the contents alone decide.
        width += std::max(contents, header->isVisible() ? header->sectionSizeHint(column) : 0);
    }
    return width;
}

}  // namespace

// Widens the instance pane at the cost of the typo-size pane beside it and does not narrow it. The
// total of the two stays the same, so the rest of the window does not move.
void TfrmClient::FitSortamentExPane() {
    if (pnTSV_->isHidden() || pcSortamentEx_->isHidden()) return;
    QList<int> sizes = dock_->sizes();
    // A size of zero means a pane that is collapsed or not yet laid out, and there is no room to
    // divide between the two.
    if (sizes.size() < 2 || sizes[0] <= 0 || sizes[1] <= 0) return;
    // The tab widget's frame and margins around its pages.
    const int frame = pcSortamentEx_->width() - pcSortamentEx_->currentWidget()->width();
    // The pane must suit the wider of its two grids, so switching between its pages needs no new
    // fitting.
    const int needed = std::max(GridWidthNeeded(*instanceGrid_), GridWidthNeeded(*definedSizesGrid_)) + frame;
    if (sizes[1] >= needed) return;
    const int typoSizes = std::max({GridWidthNeeded(*typoSizeGrid_), pnTSV_->minimumWidth(), kLeastPaneSize});
    const int shared = sizes[0] + sizes[1];
    // With sizes 700 and 300, 500 needed and 400 kept for the typo-sizes, the limit is 600 and the
    // result 500 and 500; with 800 needed it stops at 400 and 600. If the typo-sizes need 800, the
    // limit would be 200, so the inner max raises it to the present 300: std::clamp requires a
    // limit not below the lower bound, and the pane then stays as it is.
    const int width = std::clamp(needed, sizes[1], std::max(shared - typoSizes, sizes[1]));
    if (width == sizes[1]) return;
    sizes[0] = shared - width;
    sizes[1] = width;
    dock_->setSizes(sizes);
}

void TfrmClient::ShowFocusedTypoSize() {
    TTypoSizeFrameLogic& sizes = logic_->TypoSizes();
    const int row = sizes.List().IndexOf(sizes.GetFocused());
    // A focused typo-size that is not in the list gives a negative row and leaves the grid as it
    // is. An equal row is skipped so that the selection is not reset.
    if (row >= 0 && typoSizeGrid_->currentIndex().row() != row)
        typoSizeGrid_->selectionModel()->setCurrentIndex(sizes.List().index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmClient::ShowDesignation(om::Object* instance) {
    // The current instance's designation under the grid, drawn in the window's font.
    auto* owner = ModelCast<TPropHavingObject>(instance);
    // With nothing to draw, picture and text are cleared together, so DesignationText does not
    // report an earlier instance. The row height keeps its last value.
    if (!owner) {
        designation_->clear();
        designation_->setAccessibleName(QString());
        return;
    }
    // The picture's text, for screen readers and the window's readers.
    designation_->setAccessibleName(BuildDesignation(instance, dmPlain));
    const QColor background = designation_->palette().color(QPalette::Window);
    // The instance's own text colour comes from the list model, so the picture matches its row in
    // the grid. Without a valid colour there, the label's text colour is used.
    const QColor own = logic_->Instances().List().index(logic_->Instances().List().IndexOf(instance), 1)
                           .data(Qt::ForegroundRole)
                           .value<QColor>();
    // The bitmap is drawn from the object's own Font and BackGround, so the window's values are
    // lent to it for the drawing and the saved ones put back. An early return added between these
    // steps would leave the window's look on the object.
    const QString savedFont = owner->Font;
    const TColor savedBackground = owner->BackGround;
    SetDesignationFont(owner, designation_->font(), own.isValid() ? own : designation_->palette().color(QPalette::WindowText));
    owner->BackGround = RGBColor(background.red(), background.green(), background.blue());
    designation_->setPixmap(QPixmap::fromImage(GetDesignationBitmap(owner)));
    owner->Font = savedFont;
    owner->BackGround = savedBackground;
    // One-line designations take a lower row than fractions.
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    // An instance without a pattern counts as one line; a top or a bottom sequence alone is enough
    // for the taller row. The height becomes the default for the whole grid, though only the
    // current instance decides it.
    const bool singleLine = !pattern || (TopSequence(pattern).empty() && BottomSequence(pattern).empty());
    instanceGrid_->verticalHeader()->setDefaultSectionSize(
        DesignationRowHeight(QFontMetrics(instanceGrid_->font()), singleLine));
}

// The outcome depends on the active tab as well as on the search text, so this has to run again
// after either changes.
void TfrmClient::UpdateSearchButtons() {
    if (!searchBox_ || !logic_) return;
    // The classifier tree has no fast find; elsewhere the buttons follow the text, once fast find is wired.
    if (!searchBox_->OnButtonClick || logic_->ActiveTab() == mtLegacy) searchBox_->Controller().DisableButtons(AllButtons);
    else searchBox_->Controller().UpdateButtons();
}

QString TfrmClient::StatusText(int panel) const {
    // The range is checked before the cast, so a negative panel gives an empty text instead of a
    // huge index. The 6 has to match the number of status panels, of which SyncView uses indexes
    // up to 5.
    return panel >= 0 && panel < 6 ? statusPanels_[size_t(panel)]->text() : QString();
}

}  // namespace materials
