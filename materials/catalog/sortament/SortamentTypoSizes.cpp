/*
 * Runs two modal windows over a model: a list of a sortament's typo-sizes with the values of the
 * focused one, and an editor that makes or changes one typo-size. Each window owns a logic object
 * that works on the model and calls OnChanged; the window answers by redrawing its buttons, labels
 * and columns from the logic's state. The list logic opens the editor and hands it a callback,
 * through which the editor reports a fresh, accepted or discarded typo-size so that the list can
 * follow it. Edits go straight into the model, so cancelling depends on undo blocks: the list
 * window opens one before it shows the sortament, and the editor opens one when it changes an
 * existing typo-size, while a new typo-size that is not accepted is deleted instead. Both logics
 * keep plain object pointers and register a deletion listener that clears them, which has to be
 * removed before the logic goes.
 */
#include "materials/catalog/sortament/SortamentTypoSizes.h"

#include "materials/catalog/core/EditString.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/foundation/Registry.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PresentationServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QStyleOption>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// The sections under which Tr looks up the texts of the two windows: trw uses the first, tre and
// lengthError the second.
const QString kSection = QStringLiteral("TfrmSortamentTypoSizes");
const QString kEditorSection = QStringLiteral("TfrmTypoSizeEditor");

QString trw(const char* text) { return Tr(QString::fromUtf8(text), kSection); }
QString tre(const char* text) { return Tr(QString::fromUtf8(text), kEditorSection); }

// Shared by Ok and Rebuild, so that a designation that is too long gets the same wording on saving
// and on editing.
QString lengthError() {
    return Tr(QStringLiteral("Не сформировано обозначение типоразмера.\nПревышена допустимая длина обозначения."), kEditorSection);
}

// Rebuilds the typo-size's designation; false when it cannot be formed.
bool ensureValidDesignation(om::Object* typoSize) {
    auto* holder = ModelCast<TPropHavingObject>(typoSize);
    // An object that is no property holder has no designation to rebuild here and counts as valid,
    // so callers do not report it as a failure.
    if (!holder) return true;
    try {
        // An exception while forming counts as a failure too: GroupOperation goes on with its loop
        // and counts the typo-size, and Rebuild shows a message.
        return holder->EnsureValidDesignation();
    } catch (const std::exception&) {
        return false;
    }
}


// The parent owns the action. An empty key leaves it without a shortcut; a checkable one reports
// its state through toggled.
QAction* makeAction(QObject* parent, const char* name, const QString& caption, const QString& key, bool checkable = false) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
    action->setCheckable(checkable);
    return action;
}

QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model, bool multi) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Cells are not edited in place: values change through dialogs that the windows open
    // themselves.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The context menu is made of the actions added to the grid, so the windows add theirs after
    // this call.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

// An ellipsis button drawn at the right edge of a cell (the whole of a narrow one); a click on it runs the command
// of its row. Over the value column the value is painted beside it.
class TEllipsisCellDelegate : public TPropValueCellDelegate {
public:
    // shown decides at each paint and each click whether the button exists, so its state is not
    // stored here; pressed gets the index of the clicked cell.
    TEllipsisCellDelegate(TRowObject rowObject, bool paintsValue, std::function<bool()> shown,
                          std::function<void(const QModelIndex&)> pressed, QObject* parent)
        : TPropValueCellDelegate(std::move(rowObject), parent),
          paintsValue_(paintsValue),
          shown_(std::move(shown)),
          pressed_(std::move(pressed)) {}

    // Used for painting and for hit testing, so that the drawn button and the clickable area
    // agree. QRect::right is the last pixel inside: a cell from 0 to 99 gives a width of 20 and a
    // left edge of 99 - 20 + 1 = 80; a cell 12 wide becomes a button as a whole.
    static QRect ButtonRect(const QRect& cell) {
        const int width = std::min(cell.width(), 20);
        return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (paintsValue_) {
            QStyleOptionViewItem rest(option);
            // The value is painted in what is left of the button, in the example above pixels 0 to
            // 79, so that long text does not run under it.
            rest.rect.setRight(ButtonRect(option.rect).left() - 1);
            TPropValueCellDelegate::paint(painter, rest, index);
        } else {
            // Goes past the value delegate on purpose: a column that holds just the button gets
            // the plain cell background and selection.
            QStyledItemDelegate::paint(painter, option, index);
        }
        if (!shown_()) return;
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect);
        button.text = QString(QChar(0x2026));
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Reacts to the release of the left button inside the button rectangle and reports the
        // event as handled; other events go to the value delegate.
        if (event->type() == QEvent::MouseButtonRelease && shown_()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
                pressed_(index);
                return true;
            }
        }
        return TPropValueCellDelegate::editorEvent(event, model, option, index);
    }

private:
    bool paintsValue_;
    std::function<bool()> shown_;
    std::function<void(const QModelIndex&)> pressed_;
};

}  // namespace

// The picture of a value's designation status: 0 is a value shown in the designation, 1 one hidden
// from it, anything else gives a null image and so an empty cell. The two images are drawn on the
// first call with a valid status and kept from then on.
QImage TypoSizeStatusImage(int status) {
    // Must come before the lookup below, where the status is the index into an array of two.
    if (status != 0 && status != 1) return QImage();
    static const std::array<QImage, 2> images = [] {
        std::array<QImage, 2> drawn;
        for (int i = 0; i < 2; ++i) {
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (i == 0) {
                // Shown in the designation: a white check on a green plate.
                p.setPen(QPen(QColor(30, 110, 30), 1));
                p.setBrush(QColor(70, 170, 70));
                p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
                p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5}}));
            } else {
                // Hidden from it: a grey dash in an empty grey frame.
                p.setPen(QPen(QColor(120, 120, 120), 1));
                p.setBrush(QColor(235, 235, 235));
                p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
                p.setPen(QPen(QColor(110, 110, 110), 2, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
            }
            drawn[size_t(i)] = image;
        }
        return drawn;
    }();
    return images[size_t(status)];
}

// The values listed for a typo-size, in both windows: its own values without the hidden one, by
// derivedOrder, joined by the hidden one in the extended mode or when it is present in the
// designation. A model that uses this expression has to bind varExtended, as both constructors do.
QString TypoSizeValuesExpression() {
    return QStringLiteral(
        "propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)->union("
        "if varExtended or self.hiddenPropValue.presentAtDesignation then self.hiddenPropValue->asSet "
        "else PropValue.emptyList endif)");
}

// ---- the window's logic ----

TSortamentTypoSizesLogic::TSortamentTypoSizesLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      typoSizes_(space, QString::fromLatin1(kBaseExpression)),
      values_(space, TypoSizeValuesExpression()),
      selection_(&typoSizes_) {
    // The second column, the inherited designation, matters in the extended mode; the window hides
    // column 1 by its index, so the order here must stay in step with it.
    typoSizes_.SetColumns({{trw("Обозначение по шаблону"), QStringLiteral("itemValue"), {}, {}, {}},
                           {trw("Унаследованное обозначение"), QStringLiteral("hiddenPropValue.textValue"), {}, {}, {}}});
    // The status column has no text and no expression: its picture comes from the value's
    // designationStatus.
    TListColumnDef status{QString(), QString(), [](om::Object*) { return QString(); },
                          [](om::Object* value) { return TypoSizeStatusImage(IntOf(value, u"designationStatus")); }};
    values_.SetColumns({status,
                        {trw("Размер"), QStringLiteral("propDef.name"), {}, {}, {}},
                        {trw("Значение"), QStringLiteral("hintOfSize"), {}, {}, {}},
                        {trw("Ед.изм."), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}, {}, {}}});
    // The variables named by the expressions are bound before a root is set. SetExtended later
    // rebinds varExtended, and ApplyFilter rebinds varArgument from the locator.
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(false));
    typoSizes_.SetVariable(QStringLiteral("varArgument"), om::ocl::Value(QString()));
    // The locator builds the filter condition on itemValue, with the typed text passed as the
    // variable varArgument instead of being written into the expression.
    locator_.SetAttribute(QStringLiteral("itemValue"));
    locator_.SetArgument(QStringLiteral("varArgument"));
    locator_.SetBaseExpression(QString::fromLatin1(kBaseExpression));
    locator_.SetLocatorButton(false);
    locator_.Loaded();

    // The positions in this array are used as plain numbers in SetExtended, SetShowDiffering,
    // UpdateActions and the window's toolbar, so an action that is inserted or moved here has to
    // be followed there.
    actions_[0] = makeAction(this, "ActionInsert", trw("Добавить..."), QStringLiteral("Ins"));
    actions_[1] = makeAction(this, "ActionUpdate", trw("Изменить..."), QStringLiteral("F4"));
    actions_[2] = makeAction(this, "ActionDelete", trw("Удалить"), QStringLiteral("Del"));
    actions_[3] = makeAction(this, "ActionExtended", trw("Расширенный режим"), {}, true);
    actions_[4] = makeAction(this, "ActionShow", trw("Показать поле"), {});
    actions_[5] = makeAction(this, "ActionHide", trw("Скрыть поле"), {});
    actions_[6] = makeAction(this, "ActionPrefix", trw("Префикс..."), {});
    actions_[7] = makeAction(this, "ActionSuffix", trw("Суффикс..."), {});
    actions_[8] = makeAction(this, "ActionFilter", trw("Показать отличающиеся"), {}, true);
    actions_[9] = makeAction(this, "ActionDesignPattern", trw("Шаблон обозначения"), {});
    // Show 2, Hide 3, Prefix 0, Suffix 1.
    const int kinds[4] = {gkPrefix, gkSuffix, gkShow, gkHide};
    // Runs parallel to kinds: menuActions[i] opens the menu stored under kinds[i]. BuildFieldMenus
    // and GroupOperation then use the kind, not this position.
    QAction* menuActions[4] = {actions_[6], actions_[7], actions_[4], actions_[5]};
    for (int i = 0; i < 4; ++i) {
        // Made without a parent, and QAction::setMenu takes no ownership, so the destructor
        // deletes these menus.
        auto* menu = new QMenu;
        menu->setObjectName(menuActions[i]->objectName() + QStringLiteral("Menu"));
        menus_[size_t(kinds[i])] = menu;
        menuActions[i]->setMenu(menu);
    }
    // The commands of the extended mode start hidden, matching the unchecked mode button;
    // SetExtended shows the same five.
    for (int i : {4, 5, 6, 7, 8}) actions_[size_t(i)]->setVisible(false);
    connect(actions_[0], &QAction::triggered, this, [this] { Insert(); });
    connect(actions_[1], &QAction::triggered, this, [this] { Update(); });
    connect(actions_[2], &QAction::triggered, this, [this] { Delete(); });
    connect(actions_[9], &QAction::triggered, this, [this] { EditDesignPattern(); });
    // The two mode buttons call the setters through toggled. The setters in turn correct the
    // button with its signals blocked, so a direct call does not come back here.
    connect(actions_[3], &QAction::toggled, this, [this](bool on) { SetExtended(on); });
    connect(actions_[8], &QAction::toggled, this, [this](bool on) { SetShowDiffering(on); });
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] { FocusChanged(); });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(&typoSizes_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    // These members are plain pointers into the model. Clearing them on deletion keeps Insert, for
    // one, from focusing a typo-size that was deleted while the editor was open.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == lastReported_) lastReported_ = nullptr;
        if (object == underChange_) underChange_ = nullptr;
        if (object == sortament_) sortament_ = nullptr;
        for (auto& defs : menuDefs_) defs.erase(std::remove(defs.begin(), defs.end(), object), defs.end());
    });
}

// The listener captures this, so it is taken off before anything is torn down.
TSortamentTypoSizesLogic::~TSortamentTypoSizesLogic() {
    space_.RemoveDeletionListener(deletionListener_);
    for (QMenu* menu : menus_) delete menu;
}

// The root is set before ApplyFilter, which activates the locator and evaluates the list for the
// new sortament. The last call moves the focus to the first row whatever ApplyFilter kept; for an
// empty list it clears the selection.
void TSortamentTypoSizesLogic::SetSortament(om::Object* sortament) {
    TCursorScope cursor(Qt::BusyCursor);
    sortament_ = sortament;
    typoSizes_.SetRoot(sortament);
    ApplyFilter();
    FocusRow(0);
}

QString TSortamentTypoSizesLogic::StatusText() const {
    if (!sortament_) return QString();
    return TextOf(sortament_, u"displayName") + QStringLiteral(": ") + TextOf(sortament_, u"nameAndDocument");
}

om::Object* TSortamentTypoSizesLogic::Focused() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? typoSizes_.ObjectAt(current.row()) : nullptr;
}

// A row outside the list, such as -1, means no focus: the selection and the current index are
// cleared and the value list is emptied through FocusChanged.
void TSortamentTypoSizesLogic::FocusRow(int row) {
    if (row < 0 || row >= typoSizes_.Count()) {
        selection_.clear();
        FocusChanged();
        return;
    }
    const QModelIndex index = typoSizes_.index(row, 0);
    selection_.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called by hand because the selection model signals only a change of the row. After a new
    // filter row 0 may still be current yet hold another typo-size, and the value list has to
    // follow the object.
    FocusChanged();
}

// Refreshes the list and moves the focus to the typo-size. None just refreshes; one that the
// filter leaves out of the list gets no focus.
void TSortamentTypoSizesLogic::FocusTypoSizeValue(om::Object* typoSize) {
    if (!typoSize) {
        typoSizes_.Refresh();
        return;
    }
    // Done before the refresh, so that the old selection does not carry over to rows that may then
    // hold other typo-sizes.
    selection_.clearSelection();
    typoSizes_.Refresh();
    const int row = typoSizes_.IndexOf(typoSize);
    if (row >= 0) FocusRow(row);
}

// The selected typo-sizes from top to bottom. The selection model promises no order, so rows 5, 2,
// 3 are sorted to 2, 3, 5 first; objects that are no longer living are left out.
std::vector<om::Object*> TSortamentTypoSizesLogic::SelectedTypoSizes() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<om::Object*> list;
    for (int row : rows)
        if (om::Object* object = typoSizes_.ObjectAt(row); IsLiving(object)) list.push_back(object);
    return list;
}

void TSortamentTypoSizesLogic::SetFilterText(const QString& text) {
    filterText_ = text;
    ApplyFilter();
}

// Rebuilds the list's expression from the filter text and the "differing" mode and evaluates it
// again. Called for a new sortament, a new text, a mode change and a changed pattern, because each
// of them can change which rows match.
void TSortamentTypoSizesLogic::ApplyFilter() {
    // Taken before the expression changes: afterwards the current row may stand for another
    // typo-size.
    om::Object* focused = Focused();
    // The locator's "contains" condition on the designation; its condition is active only with a sortament.
    locator_.SetActive(sortament_ != nullptr);
    // The text goes in before the variables and the expression are read from the locator, since
    // both are taken from its current state.
    locator_.TextChanged(filterText_);
    const om::ocl::Variables vars = locator_.ArgumentVariables();
    if (const om::ocl::Value* value = vars.find(locator_.Argument())) typoSizes_.SetVariable(locator_.Argument(), *value);
    QString expression = locator_.ListExpression();
    // Added behind the locator's condition, so both apply: of the typo-sizes that match the text,
    // those whose inherited designation differs from the one by pattern remain.
    if (differing_) expression += QStringLiteral("->select(hiddenPropValue.textValue <> itemValue)");
    typoSizes_.SetExpression(expression);
    typoSizes_.Refresh();
    // Keeps the focused typo-size when it passes the new filter, else takes the first row, else
    // clears the focus.
    const int row = typoSizes_.IndexOf(focused);
    if (row >= 0) FocusRow(row);
    else if (typoSizes_.Count() > 0) FocusRow(0);
    else FocusRow(-1);
    UpdateActions();
}

// Switches the extended mode from the button or from code. It shows or hides the five extra
// commands, lets the hidden value into the value list and tells the window, which then shows the
// inherited designation column.
void TSortamentTypoSizesLogic::SetExtended(bool on) {
    extended_ = on;
    if (actions_[3]->isChecked() != on) {
        // The button is brought in step silently; its toggled signal would call this method a
        // second time.
        const QSignalBlocker block(actions_[3]);
        actions_[3]->setChecked(on);
    }
    for (int i : {4, 5, 6, 7, 8}) actions_[size_t(i)]->setVisible(on);
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(on));
    values_.Refresh();
    // The "differing" button is hidden outside the extended mode, so its filter is switched off as
    // well: otherwise the list would stay shortened with no visible way to widen it. The button is
    // unchecked silently, and the one call below does the work.
    if (!on && differing_) {
        const QSignalBlocker block(actions_[8]);
        actions_[8]->setChecked(false);
        SetShowDiffering(false);
    }
    if (OnChanged) OnChanged();
}

void TSortamentTypoSizesLogic::SetShowDiffering(bool on) {
    differing_ = on;
    if (actions_[8]->isChecked() != on) {
        const QSignalBlocker block(actions_[8]);
        actions_[8]->setChecked(on);
    }
    if (on && sortament_) {
        // The comparison reads every typo-size's values: they are read once, with progress.
        const std::vector<om::Object*> sizes = LivingOf(space_.ListOf(sortament_, u"typoSizeValue"));
        TProgressIndicator& indicator = GetProgressIndicator();
        indicator.Start(int(sizes.size()));
        int done = 0;
        for (om::Object* size : sizes) {
            // The result is dropped on purpose: the call is made to have the values read before
            // the filter needs them.
            space_.ListOf(size, u"propValue");
            indicator.Progress(++done);
        }
        indicator.Finish();
    }
    ApplyFilter();
}

// Fills the Show, Hide, Prefix and Suffix menus from the definitions the sortament's designation
// pattern uses, in the pattern's order numbers, and records them in menuDefs_ under the same kind.
// It has to run again after the pattern changes.
void TSortamentTypoSizesLogic::BuildFieldMenus() {
    for (auto& defs : menuDefs_) defs.clear();
    for (QMenu* menu : menus_) menu->clear();
    if (sortament_) {
        std::vector<om::Object*> defs;
        // A pattern expression that cannot be evaluated leaves the list of definitions empty, so
        // the menus are empty too and UpdateActions disables their buttons.
        try {
            defs = UniqueLivingOf(space_.EvaluateList(
                QStringLiteral("designationPattern.fieldDef->select(propDef<>nil)->orderby(nativeNumb).propDef->asSet"),
                sortament_));
        } catch (const std::exception&) {
        }
        om::Object* hidden = GetHiddenPropDef(space_.System());
        for (om::Object* def : defs) {
            // A prefix or suffix is not offered for a definition of propType 2 or for the hidden
            // one. With one numeric and one such definition in the pattern, Show and Hide get two
            // items each, Prefix and Suffix one.
            const bool textual = IntOf(def, u"propType") == 2 || def == hidden;
            for (int kind : {gkShow, gkHide, gkPrefix, gkSuffix}) {
                if (textual && (kind == gkPrefix || kind == gkSuffix)) continue;
                menuDefs_[size_t(kind)].push_back(def);
                QAction* item = menus_[size_t(kind)]->addAction(TextOf(def, u"name"));
                // The kind and the definition are captured by value, as the loop variables are
                // gone when the item is clicked. Clearing the menu on the next build removes these
                // items.
                connect(item, &QAction::triggered, this, [this, kind, def] { GroupOperation(kind, def); });
            }
        }
    }
    UpdateActions();
}

// Points the value list at the focused typo-size. Reached from the selection model's signal and
// directly from FocusRow, so it may run twice for one move.
void TSortamentTypoSizesLogic::FocusChanged() {
    om::Object* focused = Focused();
    // A typo-size under change keeps the focus.
    if (underChange_ && focused != underChange_ && typoSizes_.IndexOf(underChange_) >= 0) {
        // Moves the focus back and leaves. FocusRow calls this method again, now with the
        // typo-size under change focused, so the check above no longer holds and the recursion
        // ends. When the filter has dropped that typo-size from the list, the focus is free to
        // move.
        FocusRow(typoSizes_.IndexOf(underChange_));
        return;
    }
    values_.SetRoot(focused);
    values_.Refresh();
    UpdateActions();
}

// What the editor's report does during an insertion: the list shows the typo-size at once, and
// lastReported_ remembers it for Insert. None is a report too and means that the fresh typo-size
// was discarded.
void TSortamentTypoSizesLogic::TypoSizeReported(om::Object* typoSize) {
    typoSizes_.Refresh();
    FocusTypoSizeValue(typoSize);
    lastReported_ = typoSize;
}

// Opens the editor for a new typo-size. The editor reports the fresh one when it starts, again
// when it is accepted, and none when it is discarded, so lastReported_ tells afterwards which row
// to focus.
void TSortamentTypoSizesLogic::Insert() {
    if (!sortament_) return;
    // Where the focus returns when the editor reports nothing at all.
    lastReported_ = Focused();
    // A new typo-size has no instance yet: the lists that show only typo-sizes with instances show it all the
    // same, so that its first instance can be made where the user looks for it.
    const auto reported = [this](om::Object* typoSize) {
        space_.NoteMade(typoSize);
        TypoSizeReported(typoSize);
    };
    if (RunEditor) RunEditor(0, nullptr, reported);
    else ExecuteTypoSizeEditor(space_, 0, nullptr, extended_, reported, sortament_);
    if (lastReported_) FocusTypoSizeValue(lastReported_);
    else typoSizes_.Refresh();
    UpdateActions();
}

// Edits the designation pattern of the sortament and forms the designations anew. Nothing happens
// without a sortament or when no pattern can be had.
void TSortamentTypoSizesLogic::EditDesignPattern() {
    auto* sortament = ModelCast<TPropHavingObject>(sortament_);
    if (!sortament) return;
    // Comes before the pattern is read, because a sortament may not have one yet.
    EnsureDesignationPattern(sortament);
    TDesignationPattern* pattern = sortament->designationPattern();
    if (!pattern) return;
    const bool changed = RunPatternEditor ? RunPatternEditor(pattern)
                                          : ExecuteDesignationPatternEditor(1, pattern, pekDesign, true,
                                                                            PatternEditorTools(space_));
    // The designations are recalculated and filtered whatever the editor answered; the field
    // menus, which depend on the pattern's definitions, are rebuilt just after a change.
    RecalculatePatternDesignations(pattern, false);
    ApplyFilter();
    if (changed) BuildFieldMenus();
    UpdateActions();
}

// Opens the editor for the focused typo-size. The check of the action matters because double
// clicks and the window's timer call this method directly, and the state may have changed during
// the timer's delay.
void TSortamentTypoSizesLogic::Update() {
    om::Object* focused = Focused();
    if (!focused || !actions_[1]->isEnabled()) return;
    // From here until the editor closes, FocusChanged pulls the focus back to this typo-size when
    // a refresh of the list moves it.
    underChange_ = focused;
    const auto reported = [this](om::Object*) { typoSizes_.Refresh(); };
    if (RunEditor) RunEditor(1, focused, reported);
    else ExecuteTypoSizeEditor(space_, 1, focused, extended_, reported, sortament_);
    // Released before the focus is set again, so that the normal focus rules apply once more.
    underChange_ = nullptr;
    if (IsLiving(focused)) FocusTypoSizeValue(focused);
    values_.Refresh();
    UpdateActions();
}

// Deletes the selected typo-sizes after two questions: a plain one here, then
// ConfirmDeleteTypoSizes. Instances are deleted first, then the typo-sizes, each pass with its own
// progress.
void TSortamentTypoSizesLogic::Delete() {
    const std::vector<om::Object*> selected = SelectedTypoSizes();
    if (selected.empty()) return;
    om::Object* focused = Focused() ? Focused() : selected.front();
    const QString question =
        selected.size() == 1
            ? trw("Удаление типоразмера приведет к удалению экземпляров сортамента.\nУдалить типоразмер: \"%1\"?")
                  .arg(TextOf(focused, u"itemValue"))
            : trw("Удаление типоразмеров приведет к удалению экземпляров сортамента.\nУдалить выбранные типоразмеры (%1 шт.)?")
                  .arg(selected.size());
    if (AskYesNo(question)) {
        // From the last selected row to the first; rows 2, 3, 5 are deleted as 5, 3, 2.
        std::vector<om::Object*> doomed(selected.rbegin(), selected.rend());
        if (ConfirmDeleteTypoSizes(space_, doomed)) {
            // The instances of all doomed typo-sizes are collected before the first deletion, so
            // the model's lists are not walked while they shrink, and the progress knows its
            // total.
            std::vector<om::Object*> instances;
            for (om::Object* size : doomed)
                for (om::Object* instance : LivingOf(space_.ListOf(size, u"sortamentEx"))) instances.push_back(instance);
            TProgressIndicator& indicator = GetProgressIndicator();
            indicator.Start(int(instances.size()));
            int done = 0;
            for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
                DeleteSortamentInstance(*it);
                indicator.Progress(++done);
            }
            indicator.Finish();
            indicator.Start(int(doomed.size()));
            done = 0;
            for (om::Object* size : doomed) {
                // Its instances are gone (their material links went to the applicability follow-up).
                if (IsLiving(size)) size->deleteObject();
                indicator.Progress(++done);
            }
            indicator.Finish();
            typoSizes_.Refresh();
            // With rows left this is 0, the first row: min(4, 0) for five of them. With an empty
            // list it is min(-1, 0) = -1, which FocusRow takes as no focus.
            FocusRow(std::min(typoSizes_.Count() - 1, 0));
        }
    }
    UpdateActions();
}

// Applies one field command to the selected typo-sizes: sets a prefix or suffix, or shows or hides
// the definition's value in the designation. Prefix and Suffix ask for the text once, for the
// whole selection, and a cancelled question changes nothing.
void TSortamentTypoSizesLogic::GroupOperation(int kind, om::Object* propDef) {
    if (!propDef) return;
    QString text;
    if (kind == gkPrefix || kind == gkSuffix) {
        // AskText, when set, answers in place of the dialog.
        if (AskText) {
            if (!AskText(kind, propDef, text)) return;
        } else {
            const QString caption = (kind == gkPrefix ? trw("Префикс для \"%1\"") : trw("Суффикс для \"%1\""))
                                        .arg(TextOf(propDef, u"name"));
            if (!EditPrefixSuffix(caption, kind, text, 50)) return;
        }
    }
    const std::vector<om::Object*> sizes = SelectedTypoSizes();
    TProgressIndicator& indicator = GetProgressIndicator();
    indicator.Start(int(sizes.size()));
    int failed = 0;
    int done = 0;
    for (om::Object* size : sizes) {
        // A typo-size without a value of the definition has nothing to change.
        if (TPropValue* value = FindPropValue(size, ModelCast<TPropDef>(propDef), QString())) {
            switch (kind) {
            case gkPrefix: value->set(u"prefix", text); break;
            case gkSuffix: value->set(u"suffix", text); break;
            case gkShow: value->set(u"visibleAtDesignation", true); break;
            default: value->set(u"visibleAtDesignation", false); break;
            }
            // The designation is rebuilt per typo-size. One that cannot be formed is counted and
            // the loop goes on; its value stays changed, and the count is shown at the end.
            if (!ensureValidDesignation(size)) ++failed;
        }
        indicator.Progress(++done);
    }
    indicator.Finish();
    typoSizes_.Refresh();
    values_.Refresh();
    if (failed > 0)
        ShowErrorMessage(trw("Не сформировано обозначение для %1 типоразмеров.\nПревышена допустимая длина обозначения.")
                             .arg(failed));
    // Leaves no row selected, which disables Change and Delete until the user selects again.
    selection_.clearSelection();
    UpdateActions();
}

// The gate before saving: looks at all living typo-sizes of the sortament, including those the
// filter hides, and stops with a message at the first whose designation is not formed. Without a
// sortament there is nothing to object to.
bool TSortamentTypoSizesLogic::CheckDesignations() {
    TCursorScope cursor;
    if (sortament_)
        for (om::Object* size : LivingOf(space_.ListOf(sortament_, u"typoSizeValue")))
            // Whatever kept the designation from being formed (too long, a pattern never set up, no value it
            // shows), the text in its place is no designation to store.
            if (!DesignationFormed(TextOf(size, u"itemValue"))) {
                ShowErrorMessage(trw("Невозможно сохранить изменения.\nНе сформировано обозначение для одного или более типоразмеров."));
                return false;
            }
    return true;
}

// While the filter line has the keyboard, Change and Delete are disabled. Their shortcuts F4 and
// Del would otherwise act on the list, so that Del meant for the typed text would start a deletion
// of typo-sizes.
void TSortamentTypoSizesLogic::SetLocatorFocused(bool on) {
    locatorFocused_ = on;
    UpdateActions();
}

// Sets the enabled state of the commands from the current state and then tells the window through
// OnChanged. Methods that change the selection, the sortament or the menus end here.
void TSortamentTypoSizesLogic::UpdateActions() {
    const bool selected = selection_.hasSelection() && !locatorFocused_;
    actions_[2]->setEnabled(selected);
    actions_[1]->setEnabled(selected);
    actions_[0]->setEnabled(sortament_ != nullptr);
    // A field command is enabled when its menu has a definition to offer.
    actions_[4]->setEnabled(!menuDefs_[gkShow].empty());
    actions_[5]->setEnabled(!menuDefs_[gkHide].empty());
    actions_[6]->setEnabled(!menuDefs_[gkPrefix].empty());
    actions_[7]->setEnabled(!menuDefs_[gkSuffix].empty());
    if (OnChanged) OnChanged();
}

// ---- the window ----

TfrmSortamentTypoSizes::TfrmSortamentTypoSizes(TCatalogSpace& space, QWidget* parent)
    // A dialog-type window with the buttons of a main window: only a dialog is named transient for the window that
    // opened it, so that the window manager keeps it above that window while the window's own dialogs are open.
    : TManagedForm(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      space_(space),
      logic_(space, this) {
    setObjectName(QStringLiteral("frmSortamentTypoSizes"));
    setWindowTitle(trw("Редактор типоразмеров"));
    SetHelpContextOf(this, 43);
    resize(940, 560);
    auto* layout = new QVBoxLayout(this);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto& a = logic_.Actions();
    toolBar_->addActions({a[0], a[1], a[2]});
    toolBar_->addSeparator();
    toolBar_->addAction(a[3]);
    toolBar_->addSeparator();
    toolBar_->addActions({a[4], a[5], a[6], a[7]});
    toolBar_->addSeparator();
    toolBar_->addAction(a[8]);
    toolBar_->addSeparator();
    toolBar_->addAction(a[9]);
    // These actions have a menu and no handler of their own, so a click on the button has to open
    // the menu at once.
    for (QAction* menuAction : {a[4], a[5], a[6], a[7]})
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(menuAction)))
            button->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(toolBar_);
    auto* splitter = new QSplitter(this);
    splitter_ = splitter;
    gTypoSizes_ = makeGrid(splitter, "gTypoSizes", &logic_.TypoSizes(), true);
    // The grid works on the logic's selection model, so the focus set by the logic and the one
    // made by the user are the same. It must follow setModel in makeGrid, which gives the view a
    // selection model of its own.
    gTypoSizes_->setSelectionModel(&logic_.Selection());
    // Adding the actions to the grid fills its context menu and lets their shortcuts work.
    for (QAction* action : a) gTypoSizes_->addAction(action);
    tvPropValue_ = makeGrid(splitter, "tvPropValue", &logic_.Values(), false);
    tvPropValue_->setColumnWidth(0, 24);
    // The value column is drawn by a delegate that needs the value object behind a row, which the
    // logic's list supplies.
    tvPropValue_->setItemDelegateForColumn(2, new TPropValueCellDelegate(
                                                  [this](const QModelIndex& index) { return logic_.Values().ObjectAt(index.row()); },
                                                  tvPropValue_));
    splitter->addWidget(gTypoSizes_);
    splitter->addWidget(tvPropValue_);
    splitter->setSizes({400, 520});
    layout->addWidget(splitter, 1);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(trw("Фильтр"), this);
    lxLocator_ = new QLineEdit(this);
    lxLocator_->setObjectName(QStringLiteral("lxLocator"));
    lxLocator_->setClearButtonEnabled(true);
    // Lets eventFilter see when the line gains and loses the keyboard.
    lxLocator_->installEventFilter(this);
    filterLabel->setBuddy(lxLocator_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(lxLocator_, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setVisible(false);
    filterRow->addWidget(progress_);
    layout->addLayout(filterRow);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    bottom->addWidget(status_, 1);
    btnOK_ = new QPushButton(trw("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    auto* cancel = new QPushButton(trw("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(trw("Справка"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    bottom->addWidget(btnOK_);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    layout->addLayout(bottom);
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClick(); });
    // reject ends in done, which asks before the changes are rolled back.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(43); });
    connect(lxLocator_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_.SetFilterText(text); });
    // A double click changes the typo-size once the click has settled.
    auto* timerUpdate = new QTimer(this);
    timerUpdate->setSingleShot(true);
    timerUpdate->setInterval(300);
    connect(timerUpdate, &QTimer::timeout, this, [this] { logic_.Update(); });
    connect(gTypoSizes_, &QTableView::doubleClicked, this, [this, timerUpdate] {
        // Checked when the timer starts; Update checks again when it fires, 300 ms later.
        if (logic_.ActionUpdate()->isEnabled()) timerUpdate->start();
    });
    connect(tvPropValue_, &QTableView::doubleClicked, this, [this] {
        if (logic_.ActionUpdate()->isEnabled()) logic_.Update();
    });
    // Connected last, as Refresh touches widgets created above.
    logic_.OnChanged = [this] { Refresh(); };
}

TfrmSortamentTypoSizes::~TfrmSortamentTypoSizes() {
    // The logic is a member and outlives this body, so its callback into the window is cut first.
    logic_.OnChanged = nullptr;
    // The indicator must not call into a window that is gone.
    if (progressBound_) GetProgressIndicator().SetHandler(false, nullptr);
}

// Prepares the window before it is run: starts the undo block, loads the sortament and focuses the
// given typo-size, if there is one.
void TfrmSortamentTypoSizes::Open(om::Object* sortament, om::Object* focused) {
    accepted_ = false;
    // The block is opened before the sortament is loaded so that later changes fall inside it.
    // undoStarted_ keeps a second call from opening another one and tells done whether there is a
    // block to close.
    if (TUndoManager* undo = space_.UndoManager(); undo && !undoStarted_) {
        undo->Start(trw("Редактор типоразмеров"));
        undoStarted_ = true;
    }
    logic_.SetSortament(sortament);
    status_->setText(logic_.StatusText());
    if (focused) logic_.FocusTypoSizeValue(focused);
}

void TfrmSortamentTypoSizes::DoShow() {
    TManagedForm::DoShow();
    gTypoSizes_->setColumnHidden(1, !logic_.Extended());
    ApplyFontPage(gTypoSizes_, fmpTSV);
    ApplyFontPage(tvPropValue_, fmpDSV);
    // The menus are built on showing, not in Open; the pattern editor rebuilds them later when the
    // pattern changed.
    logic_.BuildFieldMenus();
    // The progress indicator is shared, so it is tied to this window's bar just while the window
    // is shown.
    GetProgressIndicator().SetHandler(true, [this](TProgressCode code, int value, const QString&) {
        return OnProgress(int(code), value);
    });
    progressBound_ = true;
    gTypoSizes_->setFocus();
}

// Gives the shared indicator back. Clearing the flag keeps the destructor from releasing it a
// second time, when it may already serve another window.
void TfrmSortamentTypoSizes::DoClose() {
    if (progressBound_) {
        GetProgressIndicator().SetHandler(false, nullptr);
        progressBound_ = false;
    }
    TManagedForm::DoClose();
}

// Restores the width of the list and gives the values the rest. With a total of 920, a stored 400
// becomes 400 and 520, while a stored 1000 is ignored. When the total is still unknown (0 or less)
// the stored width is taken and the other part gets at least 1.
void TfrmSortamentTypoSizes::LoadSettings(TCustomRegistry& registry) {
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int width = registry.ReadSize(QStringLiteral("gTypoSizes.Width"), sizes.value(0));
    // A stored width the window cannot show leaves the list its own width.
    if (width > 0 && (total <= 0 || width < total)) splitter_->setSizes({width, std::max(1, total - width)});
}

void TfrmSortamentTypoSizes::SaveSettings(TCustomRegistry& registry) {
    registry.WriteInteger(QStringLiteral("gTypoSizes.Width"), splitter_->sizes().value(0));
}

bool TfrmSortamentTypoSizes::OnProgress(int code, int value) {
    switch (code) {
    case pcStart:
        // The range is at least 1 to 1: Qt shows a bar with the range 0 to 0 as endlessly busy,
        // which an empty list would otherwise cause.
        progress_->setRange(1, std::max(1, value));
        progress_->setValue(1);
        progress_->setVisible(true);
        repaint();
        break;
    case pcPosition:
        progress_->setValue(value);
        progress_->repaint();
        // Lets the window repaint during a long loop but holds back mouse and keyboard input, so
        // that no command can start in the middle of a deletion or a group change.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    case pcEnd:
        progress_->reset();
        progress_->setVisible(false);
        break;
    default: break;
    }
    return true;
}

// Just observes: the event goes on to the base class, so the line still handles its own focus
// change.
bool TfrmSortamentTypoSizes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lxLocator_) {
        if (event->type() == QEvent::FocusIn) logic_.SetLocatorFocused(true);
        else if (event->type() == QEvent::FocusOut) logic_.SetLocatorFocused(false);
    }
    return TManagedForm::eventFilter(watched, event);
}

// Brings the window in line with the logic after a change. The inherited designation column is
// shown in the extended mode alone.
void TfrmSortamentTypoSizes::Refresh() {
    if (!btnOK_) return;
    btnOK_->setEnabled(logic_.OkEnabled());
    gTypoSizes_->setColumnHidden(1, !logic_.Extended());
    gTypoSizes_->resizeColumnToContents(0);
    tvPropValue_->resizeColumnToContents(1);
    status_->setText(logic_.StatusText());
}

void TfrmSortamentTypoSizes::OkClick() {
    if (!logic_.CheckDesignations()) return;
    // Set after the check of the designations has passed. done commits when this flag and the
    // Accepted result come together.
    accepted_ = true;
    accept();
}

// For a window whose modal run ended without done closing the block. After a normal close
// undoStarted_ is already false and nothing happens.
void TfrmSortamentTypoSizes::RollBackOpenBlock() {
    if (!undoStarted_) return;
    undoStarted_ = false;
    if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

// Closes the undo block with the window: commits after OK, otherwise asks and rolls back.
void TfrmSortamentTypoSizes::done(int result) {
    TUndoManager* undo = space_.UndoManager();
    if (undoStarted_ && undo) {
        if (accepted_ && result == QDialog::Accepted) {
            undo->Commit();
        } else {
            // A refused question returns before the base class is called, so the window stays open
            // with its block and its changes intact.
            if (!undo->ConfirmCancel(1)) return;
            undo->RollBack();
        }
        undoStarted_ = false;
    }
    TManagedForm::done(result);
}

void ExecuteSortamentTypoSizes(TCatalogSpace& space, om::Object* sortament, om::Object* typoSize) {
    // Without a parent widget: the window belongs to the window that opens it (the main window, the sortament wizard),
    // which ExecModal names its owner.
    TfrmSortamentTypoSizes window(space);
    window.Open(sortament, typoSize);
    ExecModal(window);
    // Called after each run, whichever way the window ended, so that no undo block stays open
    // behind it.
    window.RollBackOpenBlock();
}

// ---- the editor's logic ----

TTypoSizeEditorLogic::TTypoSizeEditorLogic(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                                           std::function<void(om::Object*)> reported, QObject* parent)
    : QObject(parent),
      space_(space),
      mode_(mode),
      sortament_(sortament),
      extended_(extended),
      reported_(std::move(reported)),
      values_(space, TypoSizeValuesExpression()) {
    // The check mark is drawn as text. A value that is not present in the designation has nothing
    // to show or hide there and gets an empty cell.
    TListColumnDef check{QString(), QString(), [](om::Object* value) {
                             if (!HasCheck(value)) return QString();
                             return value->get(u"visibleAtDesignation").toBool() ? QStringLiteral("☑") : QStringLiteral("☐");
                         }};
    // The columns are addressed by number elsewhere: 0 toggles the check, 2 shows the value with
    // its ellipsis, and the empty last one carries the second ellipsis.
    values_.SetColumns({check,
                        {tre("Размер"), QStringLiteral("propDef.name"), {}, {}, {}},
                        {tre("Значение"), QStringLiteral("hintOfSize"), {}, {}, {}},
                        {tre("Ед.изм."), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}, {}, {}},
                        {tre("Префикс"), QStringLiteral("prefix"), {}, {}, {}},
                        {tre("Суффикс"), QStringLiteral("suffix"), {}, {}, {}},
                        {QString(), QString(), [](om::Object*) { return QString(); }}});
    // The mode is taken from the list window once; the editor has no switch of its own.
    values_.SetVariable(QStringLiteral("varExtended"), om::ocl::Value(extended));
    actionUpdate_ = makeAction(this, "ActionUpdate", tre("Изменить..."), QStringLiteral("F4"));
    actionSelectAll_ = makeAction(this, "ActionSelectAll", tre("Выделить все"), {});
    actionUnSelectAll_ = makeAction(this, "ActionUnSelectAll", tre("Отменить выделение"), {});
    actionInvert_ = makeAction(this, "ActionInvertSelection", tre("Изменить выделение"), QStringLiteral("Space"));
    connect(actionUpdate_, &QAction::triggered, this, [this] { UpdateValue(); });
    connect(actionSelectAll_, &QAction::triggered, this, [this] { SelectAll(true); });
    connect(actionUnSelectAll_, &QAction::triggered, this, [this] { SelectAll(false); });
    connect(actionInvert_, &QAction::triggered, this, [this] { InvertSelection(); });
    // Clears the focused value and the typo-size when the model deletes them, because the methods
    // below test these pointers before they use them.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == focused_) focused_ = nullptr;
        if (object == typoSize_) typoSize_ = nullptr;
    });
}

TTypoSizeEditorLogic::~TTypoSizeEditorLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Mode 0 makes a new typo-size and ignores the argument; otherwise the given one is shown. Either
// way it is reported at once, so that the caller's list can show it while the editor is open.
void TTypoSizeEditorLogic::Start(om::Object* typoSize) {
    accepted_ = false;
    if (mode_ == 0) NewTypoSizeValue();
    else {
        typoSize_ = typoSize;
        values_.SetRoot(typoSize_);
        values_.Refresh();
        SetFocusedValue(values_.Count() > 0 ? values_.ObjectAt(0) : nullptr);
    }
    Continue = mode_ == 0;
    if (reported_) reported_(typoSize_);
}

// Makes a typo-size in the sortament and focuses its first value. Called by Start, and by Ok for
// the next one during continuous entry.
void TTypoSizeEditorLogic::NewTypoSizeValue() {
    typoSize_ = AddTypoSizeValue(ModelCast<TSortament>(sortament_), true);
    values_.SetRoot(typoSize_);
    values_.Refresh();
    SetFocusedValue(values_.Count() > 0 ? values_.ObjectAt(0) : nullptr);
}

QString TTypoSizeEditorLogic::Designation() const { return TextOf(typoSize_, u"itemValue"); }

// Notes the value the commands act on. The window's grid follows through UpdateActions and
// OnChanged, where Refresh moves its current row.
void TTypoSizeEditorLogic::SetFocusedValue(om::Object* value) {
    focused_ = value;
    UpdateActions();
}

bool TTypoSizeEditorLogic::HasCheck(om::Object* value) {
    return IsLiving(value) && value->get(u"presentAtDesignation").toBool();
}

// True when the user may not toggle the check: the value is numeric, its bu_Origin is 0 and the
// pattern hides empty sizes. With such a pattern a size of 0 is locked and a size of 20 is not.
// The value must be living; InvertSelection makes sure of that with HasCheck first.
bool TTypoSizeEditorLogic::CheckReadOnly(om::Object* value) {
    if (!value->get(u"isNumeric").toBool() || value->get(u"bu_Origin").toDouble() != 0) return false;
    om::Object* pattern = LinkOf(LinkOf(value, u"propHavingObject"), u"dp");
    return pattern && pattern->get(u"hideEmptySizes").toBool();
}

// Checks and accepts the typo-size. True lets the window close; false keeps it open, either
// because a check failed, with a message, or because continuous entry goes on with the next
// typo-size.
bool TTypoSizeEditorLogic::Ok() {
    if (!typoSize_ || !sortament_) return true;
    const QString designation = Designation();
    // A typo-size whose designation shows none of its values would be kept without a name (a blank row nobody can
    // tell apart or find): the values the designation shows are asked for.
    if (designation.trimmed().isEmpty()) {
        ShowErrorMessage(tre("Не сформировано обозначение типоразмера.\nВведите значения размеров, которые входят в "
                             "обозначение (отмечены флажком)."));
        return false;
    }
    // The text of a designation that could not be formed stands in the label; it is not kept as one.
    if (!DesignationFormed(designation)) {
        // The text standing in for a designation tells the reason: these two texts lead to the
        // message about the length, any other unformed one to the advice to set up the pattern.
        const bool tooLong = designation == DesignationNotFormedText() ||
                             designation == TranslateModelText(QStringLiteral("Обозначение не сформировано"));
        ShowErrorMessage(tooLong ? lengthError()
                                 : tre("Не сформировано обозначение типоразмера.\nНастройте шаблон обозначения "
                                       "сортамента (\"Шаблон обозначения\")."));
        return false;
    }
    // The typo-size being edited is in the list as well and counts itself, so a unique designation
    // gives exactly 1; a twin makes it 2 and is refused.
    int same = 0;
    for (om::Object* size : LivingOf(space_.ListOf(sortament_, u"typoSizeValue")))
        if (TextOf(size, u"itemValue") == designation) ++same;
    if (same != 1) {
        ShowErrorMessage(tre("Типоразмер с таким обозначением уже присутствует в списке."));
        return false;
    }
    if (reported_) reported_(typoSize_);
    // The accepted typo-size stays and a fresh one takes its place in the editor. accepted_ is
    // left false, so closing the window now discards just the fresh one.
    if (mode_ == 0 && Continue) {
        NewTypoSizeValue();
        if (OnChanged) OnChanged();
        return false;
    }
    accepted_ = true;
    return true;
}

// Deletes the fresh typo-size of an insertion that ends without acceptance; in the change mode, or
// after acceptance, it does nothing. A second call finds no typo-size to delete and reports none
// once more.
void TTypoSizeEditorLogic::Discard() {
    if (mode_ != 0 || accepted_) return;
    // The grid lets go of the typo-size before it is deleted, so that it does not read values that
    // are disappearing.
    values_.SetRoot(nullptr);
    if (IsLiving(typoSize_)) {
        // The fresh value goes with the values made for it.
        om::Object* doomed = typoSize_;
        // The member is emptied first, so that whatever the deletion triggers finds no typo-size
        // here.
        typoSize_ = nullptr;
        doomed->deleteObject();
    }
    typoSize_ = nullptr;
    // Tells the caller to forget the typo-size it was shown; in the list window this clears
    // lastReported_.
    if (reported_) reported_(nullptr);
}

// The common end of an edit: forms the designation anew, reloads the values and redraws the
// window. A failure is reported but the edit stays, and Ok refuses the typo-size later.
void TTypoSizeEditorLogic::Rebuild() {
    if (typoSize_ && !ensureValidDesignation(typoSize_)) ShowErrorMessage(lengthError());
    values_.Refresh();
    if (OnChanged) OnChanged();
}

// Writes just a real change, and leaves the designation alone: the callers rebuild it once after
// their last change.
void TTypoSizeEditorLogic::SetVisible(om::Object* value, bool on) {
    if (!HasCheck(value) || value->get(u"visibleAtDesignation").toBool() == on) return;
    value->set(u"visibleAtDesignation", on);
}

// Opens the value dialog for the focused value, passing on text already typed on the row. Without
// a focused value, a typo-size or the property panel service nothing happens.
void TTypoSizeEditorLogic::UpdateValue(const QString& typed) {
    IPropertyPanelProvider* values = PropertyPanels(space_);
    if (!focused_ || !typoSize_ || !values) return;
    om::Object* value = focused_;
    // Remembered before the dialog, which may change it.
    const int options = IntOf(value, u"options");
    TValueDialog dialog(space_);
    dialog.Value = static_cast<TPropValue*>(value);
    dialog.Holder = typoSize_;
    dialog.Flags = 4;  // the help button alone
    dialog.Caption = Tr(QStringLiteral("Значение размера"), QStringLiteral("TfrmTypoSizeEditor"));
    dialog.HelpContext = 20;
    dialog.Typed = typed;
    if (values->EditValue(dialog)) {
        // A number other than 0 is shown in the designation as soon as it is entered. For a 0 or a
        // value that is not numeric the options from before the dialog are put back, so its
        // visibility does not change by the entry.
        if (value->get(u"isNumeric").toBool() && value->get(u"bu_Origin").toDouble() != 0)
            value->set(u"visibleAtDesignation", true);
        else
            value->set(u"options", options);
    }
    // Runs after a cancelled dialog too, so the window matches the model either way.
    Rebuild();
}

// Toggles the check of the focused value, from the keyboard, the menu or a click in the check
// column. Values without a check and locked ones stay as they are.
void TTypoSizeEditorLogic::InvertSelection() {
    if (!HasCheck(focused_) || CheckReadOnly(focused_)) return;
    SetVisible(focused_, !focused_->get(u"visibleAtDesignation").toBool());
    Rebuild();
}

// Shows or hides the values that have a check and rebuilds the designation once at the end, not
// per value.
void TTypoSizeEditorLogic::SelectAll(bool on) {
    for (om::Object* value : values_.Objects())
        if (HasCheck(value)) SetVisible(value, on);
    Rebuild();
}

void TTypoSizeEditorLogic::UpdateActions() {
    // Changing a value needs a focused one and the service that supplies the dialog; the last
    // column's ellipsis follows this state.
    actionUpdate_->setEnabled(focused_ != nullptr && PropertyPanels(space_) != nullptr);
    actionSelectAll_->setEnabled(values_.Count() > 0);
    actionUnSelectAll_->setEnabled(values_.Count() > 0);
    actionInvert_->setEnabled(HasCheck(focused_));
    if (OnChanged) OnChanged();
}

// ---- the editor ----

TfrmTypoSizeEditor::TfrmTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                                       std::function<void(om::Object*)> reported, QWidget* parent)
    : TManagedForm(parent, Qt::Dialog), space_(space), logic_(space, mode, sortament, extended, std::move(reported), this) {
    setObjectName(QStringLiteral("frmTypoSizeEditor"));
    setWindowTitle(mode == 0 ? tre("Ввод типоразмера") : tre("Редактирование типоразмера"));
    SetHelpContextOf(this, 709);
    resize(620, 380);
    auto* layout = new QVBoxLayout(this);
    tvPropValue_ = makeGrid(this, "tvPropValue", &logic_.Values(), false);
    tvPropValue_->setColumnWidth(0, 24);
    // The value's ellipsis is always there; the last column's only while the value can be changed. Either opens
    // the value dialog for its row.
    const auto rowObject = [this](const QModelIndex& index) { return logic_.Values().ObjectAt(index.row()); };
    // UpdateValue works on the focused value, not on a row, so the clicked row is made current and
    // focused before the dialog opens.
    const auto edit = [this](const QModelIndex& index) {
        tvPropValue_->setCurrentIndex(logic_.Values().index(index.row(), 1));
        logic_.SetFocusedValue(logic_.Values().ObjectAt(index.row()));
        if (logic_.ActionUpdate()->isEnabled()) logic_.UpdateValue();
    };
    tvPropValue_->setItemDelegateForColumn(2, new TEllipsisCellDelegate(rowObject, true, [] { return true; }, edit,
                                                                         tvPropValue_));
    tvPropValue_->setItemDelegateForColumn(
        kEditColumn,
        new TEllipsisCellDelegate(rowObject, false, [this] { return logic_.ActionUpdate()->isEnabled(); }, edit,
                                  tvPropValue_));
    QHeaderView* header = tvPropValue_->horizontalHeader();
    header->setStretchLastSection(false);
    // The header's own minimum may be wider than the narrow columns; lowering it to 20 at most
    // lets the two columns of 24 keep their width.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 20));
    header->setSectionResizeMode(kEditColumn - 1, QHeaderView::Stretch);
    header->setSectionResizeMode(kEditColumn, QHeaderView::Fixed);
    tvPropValue_->setColumnWidth(kEditColumn, 24);
    tvPropValue_->addActions({logic_.ActionUpdate(), logic_.ActionSelectAll(), logic_.ActionUnSelectAll(),
                              logic_.ActionInvertSelection()});
    layout->addWidget(tvPropValue_, 1);
    auto* designation = new QHBoxLayout;
    designation->addWidget(new QLabel(tre("Обозначение"), this));
    lbItemValue_ = new QLabel(this);
    lbItemValue_->setObjectName(QStringLiteral("lbItemValue"));
    lbItemValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lbItemValue_->font();
    bold.setBold(true);
    lbItemValue_->setFont(bold);
    designation->addWidget(lbItemValue_, 1);
    layout->addLayout(designation);
    auto* bottom = new QHBoxLayout;
    cbContinue_ = new QCheckBox(tre("Непрерывный ввод"), this);
    cbContinue_->setObjectName(QStringLiteral("cbContinue"));
    bottom->addWidget(cbContinue_);
    bottom->addStretch();
    btnOK_ = new QPushButton(tre("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    // An insertion is closed rather than cancelled, because typo-sizes accepted during continuous
    // entry stay.
    btnCancel_ = new QPushButton(mode == 0 ? tre("&Закрыть") : tre("Отмена"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(tre("Справка"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    bottom->addWidget(help);
    layout->addLayout(bottom);
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(709); });
    connect(cbContinue_, &QCheckBox::toggled, this, [this](bool on) { logic_.Continue = on; });
    // Moving through the rows changes the logic's focused value, which the commands act on.
    connect(tvPropValue_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { logic_.SetFocusedValue(logic_.Values().ObjectAt(current.row())); });
    // The press has already made the clicked row current, so the toggle hits the value of that
    // row.
    connect(tvPropValue_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0) logic_.InvertSelection();
    });
    connect(tvPropValue_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Column 0 is left out because its clicks already toggle the check; a double click there
        // would also open the dialog.
        if (index.column() != 0 && logic_.ActionUpdate()->isEnabled()) logic_.UpdateValue();
    });
    // The grid shows the values; a value is entered in the value dialog, which typing on a row opens with what was
    // typed (a number typed here is not lost).
    tvPropValue_->setToolTip(tre("Значение размера вводится в окне значения: наберите его на строке размера, нажмите "
                                 "F4 или кнопку «…»"));
    tvPropValue_->installEventFilter(this);
    // Set after the widgets exist, as Refresh reads and writes them.
    logic_.OnChanged = [this] { Refresh(); };
    ApplyFontPage(tvPropValue_, fmpDSV);
}

TfrmTypoSizeEditor::~TfrmTypoSizeEditor() { logic_.OnChanged = nullptr; }

// Opens the value dialog when a printable character is typed on the grid: typing 5 opens it with
// "5" already in it. A space is left out because it is the shortcut that toggles the check, and
// combinations with Ctrl, Alt or Meta go on as commands. The key is swallowed once the dialog has
// taken it.
bool TfrmTypoSizeEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvPropValue_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typing = !text.isEmpty() && text.front().isPrint() && !text.front().isSpace() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typing && logic_.ActionUpdate()->isEnabled()) {
            logic_.UpdateValue(text);
            return true;
        }
    }
    return TManagedForm::eventFilter(watched, event);
}

void TfrmTypoSizeEditor::Start(om::Object* typoSize) {
    // Just a change of an existing typo-size gets an undo block, opened before the logic starts. A
    // new one needs none here: Discard deletes it.
    if (logic_.Mode() == 1 && space_.UndoManager()) {
        space_.UndoManager()->Start(tre("Редактирование типоразмера"));
        undoStarted_ = true;
    }
    logic_.Start(typoSize);
    cbContinue_->setVisible(logic_.ContinueVisible());
    cbContinue_->setChecked(logic_.ContinueVisible());
    Refresh();
}

// Redraws the editor from the logic's state. The column of values gets 24 pixels more than its
// text needs, room for the 20 pixels of its ellipsis button.
void TfrmTypoSizeEditor::Refresh() {
    if (!lbItemValue_) return;
    tvPropValue_->viewport()->update();
    // The names, values, units and prefixes whole ("Вспомогательное"); the suffix column takes the rest.
    for (int column = 1; column < kEditColumn - 1; ++column)
        tvPropValue_->setColumnWidth(column, std::max(static_cast<QAbstractItemView*>(tvPropValue_)->sizeHintForColumn(column) + (column == 2 ? 24 : 0),
                                                      tvPropValue_->horizontalHeader()->sectionSizeHint(column)));
    lbItemValue_->setText(logic_.Designation());
    // After a reload the grid may stand on another row than the focused value. The row is
    // corrected with signals blocked, since currentRowChanged would lead through SetFocusedValue
    // back into this method.
    const int row = logic_.Values().IndexOf(logic_.FocusedValue());
    if (row >= 0 && tvPropValue_->currentIndex().row() != row) {
        const QSignalBlocker block(tvPropValue_->selectionModel());
        tvPropValue_->setCurrentIndex(logic_.Values().index(row, 1));
    }
}

void TfrmTypoSizeEditor::OkClick() {
    // False covers a failed check and the next typo-size of continuous entry; in both cases the
    // window stays and shows the current state.
    if (logic_.Ok()) accept();
    else Refresh();
}

// Cleans up after a modal run that ended without done: rolls back an open block, or discards a new
// typo-size that was not accepted.
void TfrmTypoSizeEditor::CloseOpenWork() {
    if (undoStarted_) {
        undoStarted_ = false;
        space_.UndoManager()->RollBack();
    }
    if (logic_.Mode() == 0 && !logic_.Accepted()) logic_.Discard();
}

// Decides what happens to the edits when the window closes. A change is committed after OK, or
// rolled back after a question; an insertion that was not accepted is discarded without a
// question.
void TfrmTypoSizeEditor::done(int result) {
    if (logic_.Mode() == 1 && undoStarted_) {
        TUndoManager* undo = space_.UndoManager();
        if (logic_.Accepted() && result == QDialog::Accepted) {
            undo->Commit();
        } else {
            // The answer no leaves the window open with its undo block, because the base class is
            // not reached.
            if (!undo->ConfirmCancel(1)) return;
            undo->RollBack();
        }
        undoStarted_ = false;
    } else if (logic_.Mode() == 0 && !logic_.Accepted()) {
        logic_.Discard();
    }
    TManagedForm::done(result);
}

// Runs the editor modally: mode 0 makes a typo-size in the sortament, mode 1 changes the given
// one. The callback is called before the window appears, as Start already reports the typo-size,
// so it must be ready to use when passed.
void ExecuteTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* typoSize, bool extended,
                           std::function<void(om::Object*)> reported, om::Object* sortament) {
    TfrmTypoSizeEditor editor(space, mode, sortament, extended, std::move(reported));
    editor.Start(typoSize);
    ExecModal(editor);
    editor.CloseOpenWork();
}

// Registers two ways into the list window: a command that passes the sortament as Start and
// optionally a typo-size to focus as the first of Objects, and the window for a single typo-size
// object.
void InstallTypoSizeWindows(TExtensionSet& into) {
    into.Add<TOpener>(extid::TypoSizes, [](TOpenRequest& request) {
        ExecuteSortamentTypoSizes(request.Space, request.Start, request.Objects.empty() ? nullptr : request.Objects.front());
        return true;
    });
    // A typo-size opens the window of its sortament; the window edits in place and reports no change.
    into.Add<TObjectWindow>(QStringLiteral("TypoSizeValue"), [](om::Object& typoSize, bool) {
        return RunWithCatalogSpace(typoSize, [&](TCatalogSpace& space) {
            // The sortament is reached through the typo-size's own link, and the typo-size is
            // passed along so that the window opens with it focused.
            ExecuteSortamentTypoSizes(space, LinkOf(&typoSize, u"sortament"), &typoSize);
            return false;
        });
    });
}

}  // namespace materials
