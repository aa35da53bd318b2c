/*
 * Lays out the configurator page as three panes (available parts, the set's content, parameters
 * with a preview) and connects them to a TKRConfigForm, which holds the state. User actions are
 * passed to the form as plain calls, and the form answers with signals on which the widget reads
 * the new state back and redraws. Texts, hints, visibility and enabling are matched by object
 * name, so renaming a widget or action cuts it off from its control state. The widget refers to
 * the form without owning it, so the form must live as long as the page can still receive events.
 */
#include "quillon/ui/TKRConfigWidget.h"

#include "quillon/ui/MainWindow.h"
#include "quillon/ui/TKRConfig.h"
#include "quillon/ui/UIForms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>

namespace quillon {
namespace {

// The set tree's look: a warning sign on elements with problems, grey behind nodes with children, bold for
// elements, bold italic for groups that hold parameters.
class ContentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the model first; what follows overrides parts of it, so
    // the order matters. Columns other than the first keep the standard look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        const QModelIndex first = index.sibling(index.row(), 0);
        if (first.data(TKRConfigForm::StateImageRole).toInt() == 48) {
            option->icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            // The style draws an icon only when this feature is set, so assigning the icon alone
            // would show nothing.
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
        const QAbstractItemModel* model = index.model();
        if (!model->hasChildren(index))
            return;
        option->backgroundBrush = QColor(213, 213, 213);
        // The look follows from how deep the tree goes below the row. Children alone give light
        // grey, children with children add bold, and one more level adds italics and the darker
        // grey. Nothing is cached, so a row changes its look as soon as it is repainted after its
        // subtree has changed.
        bool grandChildren = false;
        bool greatGrandChildren = false;
        for (int r = 0; r < model->rowCount(index); ++r) {
            const QModelIndex child = model->index(r, 0, index);
            if (model->hasChildren(child)) {
                grandChildren = true;
                for (int g = 0; g < model->rowCount(child); ++g)
                    greatGrandChildren = greatGrandChildren || model->hasChildren(model->index(g, 0, child));
            }
        }
        if (grandChildren)
            option->font.setBold(true);
        if (greatGrandChildren) {
            option->font.setItalic(true);
            option->backgroundBrush = QColor(128, 128, 128);
        }
    }
};

// The label starts without text; applyControl fills it in by the object name, so the name must
// match a control state.
QLabel* boxLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    return label;
}

// Not editable, so the user can only pick from the items that showParams puts in.
QComboBox* listBox(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    return box;
}

}  // namespace

// Returns null when the session has no main form logic. The caller owns the returned frame, while
// the page belongs to the window. With an owner that is no MainWindow the frame is still made,
// just without a page on screen.
std::unique_ptr<TKRConfigFrame> MakeTKRConfigFrame(SISystemState& state, QWidget* owner) {
    UIForms* forms = FormsOf(&state);
    MainForm* main = forms ? forms->MainFormLogic() : nullptr;
    if (!main)
        return nullptr;
    auto frame = std::make_unique<TKRConfigForm>(*main, forms);
    // Comes before the widget is built, because the widget's constructor copies the control states
    // at its end.
    frame->Localize();
    if (auto* window = qobject_cast<MainWindow*>(owner)) {
        auto* page = new QWidget;
        // TKRConfigShow switches to the page by this same name, so the two must stay equal.
        page->setObjectName(QLatin1String(MainForm::kPageKTE));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TKRConfigWidget(*frame, page));
        window->AddPage(page, QString());
    }
    return frame;
}

// The panes are built before the connections, since several of these use views and labels that the
// build methods create.
TKRConfigWidget::TKRConfigWidget(TKRConfigForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("TfrTKRConfig"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(buildParts());
    splitter->addWidget(buildContent());
    splitter->addWidget(buildParameters());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 560, 210});
    layout->addWidget(splitter);

    connect(&form_.Controls(), &ControlStates::Changed, this, &TKRConfigWidget::applyControl);
    connect(&form_, &TKRConfigForm::ParamsChanged, this, &TKRConfigWidget::showParams);
    connect(&form_, &TKRConfigForm::WarningsChanged, this, &TKRConfigWidget::showWarnings);
    connect(&form_, &TKRConfigForm::PreviewChanged, this, &TKRConfigWidget::showPreview);
    // Repaints the visible rows without touching the model, so selection and unfolded branches
    // stay as they are.
    connect(&form_, &TKRConfigForm::PartsRepaint, parts_->viewport(), qOverload<>(&QWidget::update));
    connect(&form_, &TKRConfigForm::PartPictureChanged, this, [this] {
        const QImage& image = form_.PartPicture();
        // The picture is fitted into 96 by 96 with its proportions kept: 200 by 100 becomes 96 by
        // 48. A null image clears the label.
        partPicture_->setPixmap(image.isNull() ? QPixmap()
                                               : QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    });
    connect(&form_, &TKRConfigForm::FilterProgress, this, [this](int position, int maximum) {
        // A maximum of 0 would turn the bar into a busy indicator, so it is kept at 1 or more.
        progress_->setMaximum(std::max(maximum, 1));
        progress_->setValue(position);
        // Lets the bar repaint while the form is still filtering. User input is held back
        // meanwhile, so a click can't start another command in the middle of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    connect(&form_, &TKRConfigForm::ContentNodeExpanded, this, [this](QStandardItem* item, bool expanded) {
        if (!item)
            return;
        const QModelIndex index = form_.Content().indexFromItem(item);
        content_->setExpanded(index, expanded);
        if (!expanded)
            return;
        // An element shows its tables and parameters unfolded once it is unfolded itself.
        for (int r = 0; r < item->rowCount(); ++r)
            if (QStandardItem* child = item->child(r, 0); child && child->data(TKRConfigForm::LevelRole).toInt() >= 2)
                content_->setExpanded(form_.Content().indexFromItem(child), true);
        // Done after unfolding, because rows that have just come into view may need a wider
        // column.
        fitContentNames();
    });
    // Making a row current also reports it back through currentChanged, so the form's
    // ContentSelectionChanged runs for selections the form itself asked for. A null item leaves
    // the current row alone.
    connect(&form_, &TKRConfigForm::ContentNodeSelected, this, [this](QStandardItem* item) {
        if (item)
            content_->setCurrentIndex(form_.Content().indexFromItem(item));
    });
    // Depth 0 opens the top-level rows only. The columns are measured afterwards, so that the rows
    // now in view count towards the width.
    connect(&form_, &TKRConfigForm::ContentChanged, this, [this] {
        content_->expandToDepth(0);
        content_->resizeColumnToContents(2);
        fitContentNames();
    });
    // Signals report only later changes, so the state that the form already has is read once here.
    applyAllControls();
    showParams();
    showWarnings();
}

void TKRConfigWidget::fitContentNames() {
    // The groups' and parameters' names whole ("Изделия над скрепляемыми деталями" in bold italics), never narrower
    // than the designed column.
    content_->resizeColumnToContents(0);
    // For example, names needing 180 pixels get 220, while a column that needs 300 keeps its 300.
    if (content_->columnWidth(0) < 220)
        content_->setColumnWidth(0, 220);
}

// Creates an action without text and returns it, so that the caller can add a shortcut. The object
// name serves twice: it picks the icon here, and applyControl finds the action by it to set text,
// hint and state. A name missing from the table gives an action without an icon.
QAction* TKRConfigWidget::addCommand(QToolBar* bar, const char* name, void (TKRConfigForm::*slot)()) {
    // The commands show pictures; their texts are the hints.
    static const std::map<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("tbAddElementTop"), QStyle::SP_ArrowUp},
        {QStringLiteral("tbAddElementBottom"), QStyle::SP_ArrowDown},
        {QStringLiteral("tbFilterTree"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("tbMoveTKRElementUp"), QStyle::SP_TitleBarShadeButton},
        {QStringLiteral("tbMoveTKRElementDown"), QStyle::SP_TitleBarUnshadeButton},
        {QStringLiteral("tbRotateTKRElement"), QStyle::SP_BrowserReload},
        {QStringLiteral("tbDeleteTKRElement"), QStyle::SP_TrashIcon},
        {QStringLiteral("tbSaveTKRConfig"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("tbSaveTKRConfigEx"), QStyle::SP_DriveFDIcon},
        {QStringLiteral("tbBack"), QStyle::SP_ArrowBack}};
    QAction* act = bar->addAction(QString());
    if (const auto icon = icons.find(QLatin1String(name)); icon != icons.end())
        act->setIcon(style()->standardIcon(icon->second));
    act->setObjectName(QLatin1String(name));
    // The lambda drops the checked flag that triggered carries, since the form's slots take no
    // arguments.
    connect(act, &QAction::triggered, this, [this, slot] { (form_.*slot)(); });
    return act;
}

// Builds the left pane: the commands that add a part, the tree of available parts, and below it
// the filtering progress and the picture of the chosen part.
QWidget* TKRConfigWidget::buildParts() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnTKRElements"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBarTKRElements"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto action = [&](const char* name, void (TKRConfigForm::*slot)()) { return addCommand(bar, name, slot); };
    action("tbAddElementTop", &TKRConfigForm::tbAddElementTopClick);
    action("tbAddElementBottom", &TKRConfigForm::tbAddElementBottomClick);
    bar->addSeparator();
    action("tbFilterTree", &TKRConfigForm::tbFilterTreeClick);
    layout->addWidget(bar);
    parts_ = new QTreeView;
    parts_->setObjectName(QStringLiteral("tlTKRElements"));
    parts_->setHeaderHidden(true);
    parts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parts_->setModel(&form_.Parts());
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(parts_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { form_.PartsSelectionChanged(form_.Parts().ItemOf(current)); });
    connect(parts_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { form_.PartsDblClick(form_.Parts().ItemOf(index)); });
    layout->addWidget(parts_, 1);
    auto* picture = new QWidget;
    picture->setObjectName(QStringLiteral("pnPicture"));
    picture->setFixedHeight(100);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pbFilteringProgress"));
    pictureLayout->addWidget(progress_);
    partPicture_ = new QLabel;
    partPicture_->setObjectName(QStringLiteral("imPicture"));
    partPicture_->setAlignment(Qt::AlignCenter);
    pictureLayout->addWidget(partPicture_, 1);
    layout->addWidget(picture);
    return panel;
}

// Builds the middle pane: the set's commands, the content tree and the warnings. The tree shows
// the form's own model, so changes made there appear without copying.
QWidget* TKRConfigWidget::buildContent() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnTKRContent"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBarTKRContent"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto action = [&](const char* name, void (TKRConfigForm::*slot)()) { return addCommand(bar, name, slot); };
    action("tbMoveTKRElementUp", &TKRConfigForm::tbMoveTKRElementUpClick);
    action("tbMoveTKRElementDown", &TKRConfigForm::tbMoveTKRElementDownClick);
    action("tbRotateTKRElement", &TKRConfigForm::tbRotateTKRElementClick);
    // The shortcut goes with the action's state: when applyControl disables or hides the action,
    // the key does nothing either.
    action("tbDeleteTKRElement", &TKRConfigForm::tbDeleteTKRElementClick)->setShortcut(QKeySequence::Delete);
    bar->addSeparator();
    auto* spacer = new QWidget;
    // The expanding spacer takes up the free width and so pushes the joint type and the save
    // commands to the right end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* jointType = boxLabel("lbJoiningType");
    bar->addWidget(jointType);
    action("tbSaveTKRConfig", &TKRConfigForm::tbSaveTKRConfigClick)->setShortcut(QKeySequence::Save);
    action("tbSaveTKRConfigEx", &TKRConfigForm::tbSaveTKRConfigExClick);
    bar->addSeparator();
    action("tbBack", &TKRConfigForm::tbBackClick);
    layout->addWidget(bar);
    content_ = new QTreeView;
    content_->setObjectName(QStringLiteral("tlTKRContent"));
    content_->setHeaderHidden(true);
    content_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    content_->setModel(&form_.Content());
    // Columns exist only once a model is set, so hiding one and setting a width have to follow
    // setModel.
    content_->setColumnHidden(1, true);
    content_->setColumnWidth(0, 220);
    // A view doesn't take ownership of its delegate; making the view its parent is what gets it
    // deleted.
    content_->setItemDelegate(new ContentDelegate(content_));
    content_->setAlternatingRowColors(false);
    connect(content_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { form_.ContentSelectionChanged(contentItem(current)); });
    connect(content_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { form_.ContentDblClick(contentItem(index)); });
    // Lets eventFilter treat Enter in the tree as a double click.
    content_->installEventFilter(this);
    layout->addWidget(content_, 1);
    auto* warningsPanel = new QWidget;
    warningsPanel->setObjectName(QStringLiteral("pnWarnigs"));
    warningsPanel->setFixedHeight(100);
    auto* warningsLayout = new QHBoxLayout(warningsPanel);
    warningsLayout->setContentsMargins(0, 0, 0, 0);
    warningImage_ = new QLabel;
    warningImage_->setObjectName(QStringLiteral("ImageWarning"));
    warningImage_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    warningImage_->setAlignment(Qt::AlignTop);
    warningsLayout->addWidget(warningImage_);
    warnings_ = new QPlainTextEdit;
    warnings_->setObjectName(QStringLiteral("mmWarnings"));
    warnings_->setReadOnly(true);
    warningsLayout->addWidget(warnings_, 1);
    layout->addWidget(warningsPanel);
    return panel;
}

// Builds the right pane: positioning and back buttons, pack length, the thread and view lists, and
// the preview. The lists stay empty until showParams fills them.
QWidget* TKRConfigWidget::buildParameters() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnRight"));
    panel->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("pnMenu"));
    auto* menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    auto* positioning = new QPushButton;
    positioning->setObjectName(QStringLiteral("btnPositioning"));
    connect(positioning, &QPushButton::clicked, this, [this] { form_.btnPositioningClick(); });
    menuLayout->addWidget(positioning);
    auto* back = new QPushButton;
    back->setObjectName(QStringLiteral("btnBack"));
    connect(back, &QPushButton::clicked, this, [this] { form_.tbBackClick(); });
    menuLayout->addWidget(back);
    menuLayout->addWidget(boxLabel("lbPackLenght"));
    auto* packRow = new QWidget;
    packRow->setObjectName(QStringLiteral("beTKRPackLength"));
    auto* packLayout = new QHBoxLayout(packRow);
    packLayout->setContentsMargins(0, 0, 0, 0);
    packLayout->setSpacing(0);
    packLength_ = new QLineEdit;
    packLength_->setObjectName(QStringLiteral("beTKRPackLengthEdit"));
    // The filter tells the form when the field loses focus, so leaving it is reported without
    // Enter or the button.
    packLength_->installEventFilter(this);
    auto* apply = new QToolButton;
    apply->setObjectName(QStringLiteral("beTKRPackLengthButton"));
    apply->setText(QStringLiteral("√"));
    packLayout->addWidget(packLength_, 1);
    packLayout->addWidget(apply);
    // The text has to reach the form before PackLengthApply, which takes no argument of its own.
    // The button and the Enter key share this path.
    const auto applyPack = [this] {
        form_.SetPackLengthText(packLength_->text());
        form_.PackLengthApply();
    };
    connect(apply, &QToolButton::clicked, this, applyPack);
    // Moving the focus to the tree after applying also triggers the field's focus-out, so
    // PackLengthLeave follows the apply. It also frees the field for showParams, which doesn't
    // write into it while it has the focus.
    connect(packLength_, &QLineEdit::returnPressed, this, [this, applyPack] {
        applyPack();
        content_->setFocus();
    });
    menuLayout->addWidget(packRow);
    menuLayout->addWidget(boxLabel("lbTKRThreadDiameter"));
    diameter_ = listBox("cbTKRThreadDiameter");
    menuLayout->addWidget(diameter_);
    menuLayout->addWidget(boxLabel("lbTKRThreadStep"));
    step_ = listBox("cbTKRThreadStep");
    menuLayout->addWidget(step_);
    menuLayout->addWidget(boxLabel("lbTKRSecondThreadStep"));
    secondStep_ = listBox("cbTKRSecondThreadStep");
    menuLayout->addWidget(secondStep_);
    menuLayout->addWidget(boxLabel("lbTKRView2D"));
    view_ = listBox("cbTKRView2D");
    menuLayout->addWidget(view_);
    // The value is taken from the form's list by position and not from the box, whose text may
    // show another decimal separator. An index outside the list yields an empty string. The
    // updating_ test keeps a refresh in showParams from coming back as a choice.
    connect(diameter_, &QComboBox::activated, this, [this](int index) {
        if (!updating_)
            form_.DiameterChosen(form_.Diameters().value(index));
    });
    connect(step_, &QComboBox::activated, this, [this](int index) {
        if (!updating_)
            form_.StepChosen(form_.Steps().value(index));
    });
    connect(secondStep_, &QComboBox::activated, this, [this](int index) {
        if (!updating_)
            form_.SecondStepChosen(form_.SecondSteps().value(index));
    });
    connect(view_, &QComboBox::activated, this, [this](int index) {
        if (!updating_)
            form_.ViewChosen(index);
    });
    auto* repaint = new QPushButton;
    repaint->setObjectName(QStringLiteral("btnRepaintPreview"));
    connect(repaint, &QPushButton::clicked, this, [this] { form_.btnRepaintPreviewClick(); });
    menuLayout->addWidget(repaint);
    layout->addWidget(menu);
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("pbPreview"));
    preview_->setAlignment(Qt::AlignCenter);
    // An explicit minimum lets the label shrink again after a large picture; without it the label
    // could get no smaller than its pixmap.
    preview_->setMinimumSize(150, 150);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    preview_->installEventFilter(this);
    // With tracking off, mouse moves arrive only while a button is held down, so PreviewMouseMove
    // sees drags and not mere hovering.
    preview_->setMouseTracking(false);
    auto* previewPanel = new QWidget;
    previewPanel->setObjectName(QStringLiteral("pnPreview"));
    auto* previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(preview_);
    layout->addWidget(previewPanel, 1);
    return panel;
}

// Maps a click in any column to the row's item in the first column. An invalid index gives null,
// which the form's handlers then receive.
QStandardItem* TKRConfigWidget::contentItem(const QModelIndex& index) const {
    return index.isValid() ? form_.Content().itemFromIndex(index.sibling(index.row(), 0)) : nullptr;
}

// Handles events of the pack length field, the content tree and the preview. All but one are only
// observed and passed on, so the widgets keep their normal behaviour; Enter in the tree is
// consumed by returning true.
bool TKRConfigWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == packLength_ && event->type() == QEvent::FocusOut) {
        form_.PackLengthLeave();
    } else if (watched == content_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            form_.ContentDblClick(contentItem(content_->currentIndex()));
            return true;
        }
    } else if (watched == preview_) {
        // The form has no widget of its own to measure, so it learns the size of the drawing area
        // from here, both on first layout and on each later resize.
        if (event->type() == QEvent::Resize)
            form_.SetPreviewSize(preview_->size());
        else if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            form_.PreviewMouseDown(mouse->button(), int(mouse->position().x()), int(mouse->position().y()));
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            form_.PreviewMouseMove(int(mouse->position().x()), int(mouse->position().y()));
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave) {
            form_.PreviewMouseUp();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies one control state to each child object of that name, at any depth. A name that belongs to
// no object on this page simply finds nothing.
void TKRConfigWidget::applyControl(const QString& name) {
    const ControlState& state = form_.Controls()[name];
    for (QObject* object : findChildren<QObject*>(name)) {
        if (auto* act = qobject_cast<QAction*>(object)) {
            act->setVisible(state.visible);
            act->setEnabled(state.enabled);
            // Text and hint stand in for each other: with no text and the hint "Rotate", the
            // action gets "Rotate" as both. This matters because the toolbars show icons only.
            act->setText(state.text.isEmpty() ? state.hint : state.text);
            act->setToolTip(state.hint.isEmpty() ? state.text : state.hint);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->setVisible(state.visible);
            widget->setEnabled(state.enabled);
            // Unlike for actions, an empty hint or text leaves the widget as it is. That is how
            // the pack length button keeps its "√" when its state has no text.
            if (!state.hint.isEmpty())
                widget->setToolTip(state.hint);
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !state.text.isEmpty())
                button->setText(state.text);
            else if (auto* label = qobject_cast<QLabel*>(widget); label && !state.text.isEmpty())
                label->setText(state.text);
        }
    }
}

void TKRConfigWidget::applyAllControls() {
    for (const auto& [name, state] : form_.Controls().All())
        applyControl(name);
}

// Runs with updating_ set from start to end, so that the handlers of the lists ignore changes made
// here. The pack length is left alone while the field has the focus, so half-typed input isn't
// overwritten.
void TKRConfigWidget::showParams() {
    updating_ = true;
    // Numbers show the display separator; a typed one may have either, and a chosen item stands for its number.
    if (!packLength_->hasFocus())
        packLength_->setText(DisplayValueText(form_.PackLengthText()));
    const auto fill = [](QComboBox* box, const QStringList& items, const QString& current) {
        QStringList shown;
        for (const QString& item : items)
            shown.append(DisplayValueText(item));
        // The list is rebuilt only when its shown texts differ. The counts are compared first, so
        // the loop runs only on lists of equal length and stays in range.
        if (box->count() != shown.size() || [&] {
                for (int i = 0; i < shown.size(); ++i)
                    if (box->itemText(i) != shown[i])
                        return true;
                return false;
            }()) {
            box->clear();
            box->addItems(shown);
        }
        // The current value is looked up among the form's raw items, not the displayed ones. With
        // items 0.75, 1 and 1.5, a value of 1.5 selects position 2, and a value not in the list
        // gives -1 and falls back to the first item.
        box->setCurrentIndex(std::max(0, int(items.indexOf(current))));
    };
    fill(diameter_, form_.Diameters(), form_.Diameter());
    fill(step_, form_.Steps(), form_.Step());
    fill(secondStep_, form_.SecondSteps(), form_.SecondStep());
    view_->clear();
    view_->addItems(form_.Views());
    // A view index of -1 leaves the box with nothing chosen, while the lists above fall back to
    // their first item.
    view_->setCurrentIndex(form_.ViewIndex());
    updating_ = false;
}

void TKRConfigWidget::showWarnings() {
    warnings_->setPlainText(form_.Warnings().join(QLatin1Char('\n')));
    warningImage_->setVisible(form_.WarningImageVisible());
    // The delegate draws the warning signs from item data, so the tree is repainted along with the
    // text.
    content_->viewport()->update();
}

void TKRConfigWidget::showPreview() {
    // A local image is used because the hint may be painted into it. Painting detaches shared
    // pixel data, so the form's own picture stays without the text.
    QImage image = form_.Preview();
    const QString hint = form_.PreviewHint();
    if (!image.isNull() && !hint.isEmpty()) {
        // The empty drawing area says how to fill it, in the colour opposite to its own.
        QPainter painter(&image);
        const QColor back = image.pixelColor(0, 0);
        // Lightness runs from 0 to 255: a corner pixel of 40 gives white text, one of 255 gives
        // black. The top left pixel stands for the whole background, as a hint comes with an empty
        // drawing.
        painter.setPen(back.lightness() < 128 ? Qt::white : Qt::black);
        painter.setFont(preview_->font());
        painter.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, hint);
    }
    // The painter has ended with the block above, so the image is free to be converted. A null
    // image clears the preview, while the hint still goes to the tool tip.
    preview_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    preview_->setToolTip(hint);
}

}  // namespace quillon
