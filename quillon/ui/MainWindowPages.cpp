// The browser window's right-hand pages: the list page with its find panel, the parameter page with the
// pictures beside the derived values, and the preview page.
#include "quillon/ui/MainWindow.h"

#include "quillon/ui/FindWidgets.h"
#include "quillon/ui/PreviewWidgets.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace quillon {

namespace {

// Keeps a name/value list (a tree whose first column names and whose last shows the value) to its width, as a
// narrow window leaves it: it never scrolls sideways; the name column is as wide as its longest name, up to half the
// width (a user may drag it); the value column takes the rest; a text longer than its cell goes on more lines.
class FittedNameValueColumns : public QObject {
    // A row as high as its texts need on the lines they take in their columns (a tree measures its rows without
    // the columns' widths).
    class WrappedRows : public QStyledItemDelegate {
    public:
        // The view owns this delegate as its parent; setItemDelegate() alone takes no ownership.
        explicit WrappedRows(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}
        // Gives the base delegate a rectangle as wide as the text's own cell, so that its height
        // counts the wrapped lines. In column 0 the branch indentation is taken off first: with a
        // decorated root, an indentation of 20 and one parent, a column of 200 leaves 160 for the
        // text. Other columns use their full width.
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            QStyleOptionViewItem cell(option);
            int width = view_->columnWidth(index.column());
            if (index.column() == 0) {
                // A decorated root indents even the top rows by one step; widest() starts its
                // depth the same way, so the measured width and the wrapping agree.
                int depth = view_->rootIsDecorated() ? 1 : 0;
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
                width -= depth * view_->indentation();
            }
            // The style wraps within a valid rectangle only.
            cell.rect = QRect(0, 0, std::max(width, 1), std::max(option.rect.height(), 1));
            return QStyledItemDelegate::sizeHint(cell, index);
        }

    private:
        QTreeView* view_;
    };

public:
    // The view must have its model already: the model is read once here and its signals are
    // connected to that object, so a model set later would not be followed. The view owns this
    // object as its parent, so callers keep no pointer.
    explicit FittedNameValueColumns(QTreeView* view) : QObject(view), view_(view) {
        view->setItemDelegate(new WrappedRows(view));
        view->setWordWrap(true);
        // Without this a long text would end in dots where it should go on to another line.
        view->setTextElideMode(Qt::ElideNone);
        // With uniform heights the tree would use one row's height for the others, and the taller
        // wrapped rows would be cut.
        view->setUniformRowHeights(false);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The last section fills what is left, so fit() needs to set the width of column 0 alone.
        view->header()->setStretchLastSection(true);
        view->header()->setSectionResizeMode(QHeaderView::Interactive);
        // The viewport is watched rather than the tree, since it also shrinks when a vertical
        // scroll bar appears and that width is the one the columns share.
        view->viewport()->installEventFilter(this);
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { schedule(true); });
        // Opening a branch brings in names and values that widest() had left out, so the widths
        // are measured again.
        connect(view, &QTreeView::expanded, this, [this] { schedule(true); });
        // A column the user dragged keeps its width; the rows take the heights their texts need in it.
        connect(view->header(), &QHeaderView::sectionResized, this, [this] { schedule(false); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only watches: the base call returns false, so the resize still reaches the viewport.
        if (watched == view_->viewport() && event->type() == QEvent::Resize) schedule(true);
        return QObject::eventFilter(watched, event);
    }

private:
    // Once after the changes the application is handling now: the view has laid out its rows by then.
    void schedule(bool columns) {
        // Requests add up until fit() runs: a dragged column (false) after inserted rows (true)
        // still leaves the flag true, so the refit is not lost.
        fitColumns_ = fitColumns_ || columns;
        // Fifty rowsInserted signals in one go start one timer and so give one layout.
        if (!pending_) {
            pending_ = true;
            // Passing this as context drops the call if the view, and this object with it, is
            // deleted before the timer fires.
            QTimer::singleShot(0, this, [this] { fit(); });
        }
    }
    // Sets the width of column 0 when a refit was asked for, then lays the rows out anew in any
    // case. After a user's drag only the second part runs, which is what keeps the dragged width.
    void fit() {
        // Cleared before the work, so that a change caused by the layout below, such as a scroll
        // bar that narrows the viewport, can schedule another pass.
        pending_ = false;
        QHeaderView* header = view_->header();
        if (fitColumns_) {
            fitColumns_ = false;
            // The names whole when the values fit beside them; else the two share the width, neither cutting a word.
            const int width = view_->viewport()->width();
            // The count includes hidden sections, so this stays the index of the last column when
            // one in between is hidden, as in the parameter tree.
            const int last = header->count() - 1;
            const int names = std::max(widest(0, false), header->sectionSizeHint(0));
            const int values = std::max(widest(last, false), header->sectionSizeHint(last));
            // With a width of 400, names of 260 and values of 100 give min(260, max(200, 300)) =
            // 260, the names whole. With values of 300 it is min(260, max(200, 100)) = 200, half
            // the width.
            int shown = std::min(names, std::max(width / 2, width - values));
            shown = std::max(shown, std::max(widest(0, true), header->sectionSizeHint(0)));
            // Room for the longest word of the values: of 400, a word of 230 leaves the names at
            // most 170, so the 200 from before becomes 170.
            shown = std::min(shown, width - std::max(widest(last, true), header->sectionSizeHint(last)));
            // Blocked so that this resize does not come back through sectionResized as a further
            // request. The tree does not hear of the new width either, so the layout after this
            // block is what brings the rows to it.
            const QSignalBlocker block(header);
            // When both longest words cannot fit, the name's word wins: after 170 above, a name
            // with a word of 180 gets 180. The cap at the width keeps column 0 inside the view,
            // and the lower bound also lifts a negative result from the line before in a very
            // narrow view.
            header->resizeSection(0, std::max(shown, std::min(widest(0, true), width)));
        }
        // Row heights are measured when the rows are laid out: again, in the widths the columns have now.
        view_->doItemsLayout();
    }

    // The width the longest text of a column (or its longest word) takes in its cell on one line, with the tree's
    // indentation; the rows of collapsed branches left out.
    int widest(int column, bool words) const {
        const QFontMetrics metrics(view_->font());
        // The space an item's text has at its sides, plus 2 to spare: a focus margin of 2 gives 2
        // * (2 + 1) + 2 = 8. Too small a value here would make a text wrap in a column measured to
        // hold it.
        const int margins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
        int widest = 0;
        const QAbstractItemModel* model = view_->model();
        // A std::function, because the lambda calls itself for the children. It captures by
        // reference and does not outlive this call.
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                // For whole texts the list has one entry, so both modes share the loop; an empty
                // text has no words and adds nothing when words are measured. A name of 70 at
                // depth 2, with margins of 8 and an indentation of 20, takes 70 + 8 + 40 = 118.
                const QString text = model->index(row, column, parent).data(Qt::DisplayRole).toString();
                for (const QString& word : words ? text.split(u' ', Qt::SkipEmptyParts) : QStringList{text})
                    widest = std::max(widest, metrics.horizontalAdvance(word) + margins + (column == 0 ? depth * view_->indentation() : 0));
                // Expansion and children belong to the index in column 0, whichever column is
                // being measured.
                const QModelIndex first = model->index(row, 0, parent);
                if (view_->isExpanded(first)) walk(first, depth + 1);
            }
        };
        walk(QModelIndex(), view_->rootIsDecorated() ? 1 : 0);
        return widest;
    }

    QTreeView* view_;
    // True from the first request until fit() starts.
    bool pending_ = false;
    // Whether the coming fit() may also change the column widths, and not just the row heights.
    bool fitColumns_ = false;
};

// The picture beside the derived values while the panel is wide enough for both, above them on a narrow page.
class StackedWhenNarrow : public QObject {
public:
    // Watches the splitter's resizes and is owned by it; both widgets are made elsewhere and just
    // referred to.
    StackedWhenNarrow(QSplitter* panel, QTabWidget* pictures) : QObject(panel), panel_(panel), pictures_(pictures) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::Resize) {
            // The picture's tabs whole, and beside them room for a name and a value.
            const int needed = pictures_->tabBar()->sizeHint().width() + 12 + 280;
            const Qt::Orientation wanted = panel_->width() < needed ? Qt::Vertical : Qt::Horizontal;
            // Sizes are set only when the direction changes, so a handle the user moved keeps its
            // place during other resizes.
            if (wanted != panel_->orientation()) {
                panel_->setOrientation(wanted);
                const int length = wanted == Qt::Vertical ? panel_->height() : panel_->width();
                // Stacked, the picture takes half: 250 of a height of 500. Side by side it takes
                // two fifths but at most 265: 240 of a width of 600, 265 of 900.
                const int first = wanted == Qt::Vertical ? length / 2 : std::min(265, length * 2 / 5);
                panel_->setSizes({first, std::max(length - first, 0)});
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSplitter* panel_;
    QTabWidget* pictures_;
};

}  // namespace

// Builds the list and parameter pages and joins their widgets to the form's models and signals.
// Most widgets are made without texts, and the tabs get empty titles: applyControl() finds them by
// object name and fills them in. The object names are therefore lookup keys, and a changed name
// cuts a widget off from its state.
void MainWindow::buildPages() {
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PCParams"));

    // The list page.
    auto* list = new QWidget;
    // The page's name is the form's own page id; showPage() compares it and the handler at the end
    // of this method sends it back.
    list->setObjectName(QLatin1String(MainForm::kPageList));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    warningPanel_ = new QWidget;
    warningPanel_->setObjectName(QStringLiteral("PanelWarningMessage"));
    auto* warningLayout = new QHBoxLayout(warningPanel_);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    warningLayout->addWidget(icon, 0, Qt::AlignTop);
    warningMemo_ = new QPlainTextEdit;
    warningMemo_->setObjectName(QStringLiteral("memoWarnMessage"));
    warningMemo_->setReadOnly(true);
    warningMemo_->setMaximumHeight(110);
    warningLayout->addWidget(warningMemo_, 1);
    listLayout->addWidget(warningPanel_);
    // The search panel: the search frame (made on first use) over the result list; it takes the list's place.
    findPanel_ = new QWidget;
    findPanel_->setObjectName(QStringLiteral("pnFind"));
    // Starts hidden; applyControl() shows it for "pnFind" and hides the list stack at the same
    // moment.
    findPanel_->setVisible(false);
    auto* findLayout = new QVBoxLayout(findPanel_);
    findLayout->setContentsMargins(0, 0, 0, 0);
    // Holds the same results as icons and as a report; showListStyle() picks the one on top.
    srStack_ = new QStackedWidget;
    srIcons_ = new QListView;
    srIcons_->setObjectName(QStringLiteral("SRList"));
    srIcons_->setViewMode(QListView::IconMode);
    srIcons_->setResizeMode(QListView::Adjust);
    srIcons_->setMovement(QListView::Static);
    srIcons_->setWordWrap(true);
    srIcons_->setIconSize(QSize(96, 96));
    srIcons_->setGridSize(QSize(140, 150));
    srIcons_->setSpacing(4);
    srReport_ = new QTreeView;
    srReport_->setObjectName(QStringLiteral("SRListReport"));
    srReport_->setRootIsDecorated(false);
    // Both views share one model and one selection model, so the selected result stays selected
    // when the style changes. The model goes in first: setModel() gives the view a new selection
    // model, which would replace the shared one.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(srIcons_), static_cast<QAbstractItemView*>(srReport_)}) {
        view->setModel(&form_.SRList());
        view->setSelectionModel(&form_.SRSelection());
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { form_.SRListDblClick(); });
    }
    // Comes after setModel(), since the header takes its sections from the model.
    srReport_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    srStack_->addWidget(srIcons_);
    srStack_->addWidget(srReport_);
    findLayout->addWidget(srStack_, 1);
    listLayout->addWidget(findPanel_, 1);
    connect(&form_, &MainForm::FindFrameCreated, this, &MainWindow::showFindFrame);
    // The form can announce the panel before showFindFrame() has made the frame, hence the test.
    connect(&form_, &MainForm::FindShown, this, [this] {
        if (findFrame_)
            findFrame_->FocusSearchText();
    });
    listStack_ = new QStackedWidget;
    listIcons_ = new QListView;
    listIcons_->setObjectName(QStringLiteral("List"));
    listIcons_->setViewMode(QListView::IconMode);
    listIcons_->setResizeMode(QListView::Adjust);
    listIcons_->setMovement(QListView::Static);
    listIcons_->setWordWrap(true);
    listIcons_->setIconSize(QSize(96, 96));
    listIcons_->setGridSize(QSize(140, 150));
    listIcons_->setSpacing(4);
    listIcons_->setModel(&form_.List());
    // Shared with the report view below, so a change of style keeps the selection. Unlike the
    // search results, this list lets several items be selected.
    listIcons_->setSelectionModel(&form_.ListSelection());
    listIcons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listIcons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listReport_ = new QTreeView;
    listReport_->setObjectName(QStringLiteral("ListReport"));
    listReport_->setRootIsDecorated(false);
    listReport_->setModel(&form_.List());
    listReport_->setSelectionModel(&form_.ListSelection());
    listReport_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listReport_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listReport_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listIcons_), static_cast<QAbstractItemView*>(listReport_)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { form_.ListDblClick(); });
    }
    listStack_->addWidget(listIcons_);
    listStack_->addWidget(listReport_);
    listLayout->addWidget(listStack_, 1);
    pages_->addTab(list, QString());

    // The parameter page.
    auto* params = new QWidget;
    params->setObjectName(QLatin1String(MainForm::kPageParams));
    auto* paramsLayout = new QVBoxLayout(params);
    paramsLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("pnParamsTopPanel"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    paramsTop_ = new QLabel;
    paramsTop_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    paramsTop_->setObjectName(QStringLiteral("pnParamsTop"));
    QFont bold = paramsTop_->font();
    bold.setBold(true);
    paramsTop_->setFont(bold);
    paramsTop_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    topLayout->addWidget(paramsTop_, 1);
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("imginfo"));
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    topLayout->addWidget(info);
    paramsLayout->addWidget(top);

    paramsSplitter_ = new QSplitter(Qt::Vertical);
    paramsSplitter_->setObjectName(QStringLiteral("splitterParams"));
    auto* treeBox = new QWidget;
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    band_ = new QLabel;
    band_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    band_->setObjectName(QStringLiteral("TLPartParamBand"));
    band_->setAlignment(Qt::AlignCenter);
    band_->setFrameShape(QFrame::StyledPanel);
    band_->setMinimumHeight(20);
    treeLayout->addWidget(band_);
    paramTree_ = new QTreeView;
    paramTree_->setObjectName(QStringLiteral("TLPartParam"));
    paramTree_->setModel(&form_.Params());
    // Also after setModel(), as a column can be hidden only once the header has it.
    paramTree_->setColumnHidden(1, true);
    paramTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click goes to the form as a row action; it must not open or close the branch as
    // well.
    paramTree_->setExpandsOnDoubleClick(false);
    paramTree_->setAlternatingRowColors(false);
    new FittedNameValueColumns(paramTree_);
    paramTree_->installEventFilter(this);
    // Key events arrive at the tree and mouse events at its viewport, so the window filters both.
    // Of two filters on one object the later runs first: if the window's filter swallowed a resize
    // here, the columns would not be fitted again.
    paramTree_->viewport()->installEventFilter(this);
    connect(paramTree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        form_.ParamRowDblClick(form_.Params().RowOf(index));
    });
    treeLayout->addWidget(paramTree_, 1);
    paramsSplitter_->addWidget(treeBox);

    picturePanel_ = new QSplitter(Qt::Horizontal);
    picturePanel_->setObjectName(QStringLiteral("pnPic_n_ExtraInf"));
    pictures_ = new QTabWidget;
    pictures_->setObjectName(QStringLiteral("pcPics"));
    auto* picturePage = new QWidget;
    picturePage->setObjectName(QStringLiteral("TSPicture"));
    auto* pictureLayout = new QVBoxLayout(picturePage);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("cxImage"));
    picture_->setAlignment(Qt::AlignCenter);
    // The label paints the palette's window colour only with this set.
    picture_->setAutoFillBackground(true);
    QPalette palette = picture_->palette();
    palette.setColor(QPalette::Window, QColor(228, 233, 239));
    picture_->setPalette(palette);
    picture_->setMinimumSize(120, 120);
    pictureLayout->addWidget(picture_);
    pictures_->addTab(picturePage, QString());
    // The order of the tabs matters: the form is told of pages by index, 0 for the picture and 1
    // for the preview.
    pictures_->addTab(buildPreviewPage(), QString());
    // Connected after both tabs are in, because the first addTab() makes a page current and would
    // report it while the page is still being built.
    connect(pictures_, &QTabWidget::currentChanged, this, [this](int index) { form_.PicsPageChanged(index); });
    // The way back from the form. It cannot go round in circles: setting the index that is already
    // current emits nothing.
    connect(&form_, &MainForm::PicsPageChangedTo, pictures_, &QTabWidget::setCurrentIndex);
    picturePanel_->addWidget(pictures_);
    extraInf_ = new QTreeView;
    extraInf_->setObjectName(QStringLiteral("TLExtraInf"));
    extraInf_->setRootIsDecorated(false);
    extraInf_->setModel(&form_.ExtraInf());
    extraInf_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new FittedNameValueColumns(extraInf_);
    picturePanel_->addWidget(extraInf_);
    // Extra width goes to the derived values; the picture keeps its size.
    picturePanel_->setStretchFactor(1, 1);
    // Must come after the tabs are added to be useful: the width it asks for is taken from their
    // tab bar at each resize.
    new StackedWhenNarrow(picturePanel_, pictures_);
    paramsSplitter_->addWidget(picturePanel_);
    paramsSplitter_->setStretchFactor(0, 1);
    paramsLayout->addWidget(paramsSplitter_, 1);
    pages_->addTab(params, QString());
    // Tells the form of a page the user chose. showPage() raises updatingTabs_ while it switches
    // pages, so the form's own choice is not reported back; the page is null when the index is -1.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = pages_->widget(index); page && !updatingTabs_)
            form_.SetCurrentPage(page->objectName());
    });
}

// Builds the preview tab: a tool bar with the zoom slider over a grid whose single cell holds
// three widgets on top of each other. Whoever calls it takes the returned page, which has no
// parent yet.
QWidget* MainWindow::buildPreviewPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TS3DModel"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QToolBar;
    top->setObjectName(QStringLiteral("pn3DmodelTop"));
    top->setIconSize(QSize(16, 16));
    QAction* normalize = action("tbNormalizePreview");
    normalize->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(normalize, &QAction::triggered, this, [this] { form_.NormalizePreview(); });
    top->addAction(normalize);
    QAction* twice = action("tbDoublePaintSize", QString(), true);
    twice->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    connect(twice, &QAction::toggled, this, [this](bool down) {
        // applyControl() also toggles this action when it shows the form's state. The values are
        // equal then and nothing is sent; after a user's click they differ and the form is told.
        if (down != form_.Controls().Checked(QStringLiteral("tbDoublePaintSize")))
            form_.DoublePaintSize(down);
    });
    top->addAction(twice);
    auto* zoom = new QSlider(Qt::Horizontal);
    zoom->setObjectName(QStringLiteral("TrackBarZoomChange"));
    zoom->setRange(1, 100);
    // Set before the connection, so the starting value is not sent to the form.
    zoom->setValue(form_.PreviewZoom());
    connect(zoom, &QSlider::valueChanged, this, [this](int value) {
        if (value != form_.PreviewZoom())
            form_.SetPreviewZoom(value);
    });
    connect(&form_, &MainForm::Preview3DChanged, zoom, [this, zoom] {
        // The slider clamps to 1..100. Without the block a zoom of 120 in the form would be shown
        // as 100 and, being different, written back as 100.
        const QSignalBlocker block(zoom);
        zoom->setValue(form_.PreviewZoom());
    });
    top->addWidget(zoom);
    layout->addWidget(top);
    auto* stack = new QWidget;
    auto* stackLayout = new QGridLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    preview2D_ = new QLabel;
    preview2D_->setObjectName(QStringLiteral("Preview2DImage"));
    preview2D_->setAlignment(Qt::AlignCenter);
    preview2D_->setMinimumSize(120, 120);
    preview2D_->setStyleSheet(QStringLiteral("background: white"));
    stackLayout->addWidget(preview2D_, 0, 0);
    // Same cell as the 2D image and added later, so it lies above it; the wait panel comes last
    // and lies on top of both.
    stackLayout->addWidget(new PreviewPaintBox(form_), 0, 0);
    auto* wait = new QWidget;
    wait->setObjectName(QStringLiteral("pnWaitImage"));
    auto* waitLayout = new QVBoxLayout(wait);
    waitLayout->addWidget(new WaitPaintBox(form_.PreviewWait()), 0, Qt::AlignCenter);
    wait->setVisible(false);
    stackLayout->addWidget(wait, 0, 0, Qt::AlignCenter);
    layout->addWidget(stack, 1);
    // The signal's bool shows or hides the panel directly; it starts hidden.
    connect(&form_, &MainForm::PreviewWaitChanged, wait, &QWidget::setVisible);
    connect(&form_, &MainForm::Preview2DChanged, this, [this] {
        const QImage& image = form_.Preview2D();
        // A larger image is shrunk in proportion, 800 x 400 in a room of 300 x 300 becoming 300 x
        // 150; a smaller one is shown at its own size. The scaling starts from the form's full
        // image each time, so repeated changes do not blur it.
        const QSize room = preview2D_->size().expandedTo(QSize(96, 96));
        preview2D_->setPixmap(QPixmap::fromImage(
            image.width() > room.width() || image.height() > room.height()
                ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image));
    });
    return page;
}

}  // namespace quillon
