/*
 * Shared pictures and small helpers for the program's windows: drawing pictures centred, reading
 * objects and text from grids, fitting captions, splitting words, and keeping window settings. The
 * picture object registers itself when constructed, and the drawing helpers reach it through
 * GetCommonUtils, drawing no picture while there is none. Behaviour common to all windows comes
 * from event filters on the application, while each fitted tool bar has a filter of its own. The
 * first Show event of a window leads to FitWindowTexts, which runs the tab, column and tool bar
 * fitting in that order. Tool bars are then refitted by their own filters as they resize or their
 * commands change.
 */
#include "materials/forms/CommonUtils.h"

#include "materials/forms/CommonImages.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "platform/objectmodel/Object.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QHeaderView>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QTableView>
#include <QTreeView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMenuBar>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QPainter>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace materials {

namespace {

const TResourceString rsMode{"Режим"};
const TResourceString rsReading{"Чтение"};
const TResourceString rsEditing{"Редактирование"};
// Stays below the three strings: objects at namespace scope in one file are constructed in the
// order they are defined, and this one receives their addresses.
const TResourceStringRegistration commonUtilsTexts{"CommonUtils", {&rsMode, &rsReading, &rsEditing}};

constexpr int kEditingImage = 78;
constexpr int kReadingImage = 77;
// The language and code page of the program's version texts, as the About box library expects them.
constexpr quint32 kAboutLanguage = 0x041904E3;

// Returns a reference to the pointer, so that the constructor and destructor can assign through
// it. Being local to the function, it is ready at the first call, whatever the order of static
// construction.
TdmCommonUtils*& CommonUtilsInstance() {
    static TdmCommonUtils* instance = nullptr;
    return instance;
}

// A word starts at a non-delimiter that is first in the text or follows a delimiter, so a run of
// delimiters makes no empty words. With comma and space as delimiters, word 2 of "ab, cd" starts
// at index 4 and the result is 5. Too large an n gives 0.
int WordIndexStart(int n, const QString& text, const QSet<QChar>& delimiters) {
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        const bool starts = !delimiters.contains(text[i]) && (i == 0 || delimiters.contains(text[i - 1]));
        // The count grows only when starts is true, because && does not evaluate its right side
        // otherwise.
        if (starts && ++count == n) return i + 1;
    }
    return 0;
}

}  // namespace

TdmCommonUtils::TdmCommonUtils(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("dmCommonUtils"));
    FillCommonImages(*this);
    ImageListDisabled.SetTransformMode(tmGrayScale);
    // The transformer gets the address of a sibling member. Members are destroyed in reverse order
    // of declaration, so ImageListDisabled, declared after ImageList, goes first; keep that order
    // in the class.
    ImageListDisabled.SetImageList(&ImageList);
    // Registered last, so that GetCommonUtils does not hand out an object whose lists are still
    // being filled. A second instance would take the first one's place.
    CommonUtilsInstance() = this;
}

TdmCommonUtils::~TdmCommonUtils() {
    // Clears the pointer only if it still refers to this object, so that destroying an older
    // instance does not unregister a newer one.
    if (CommonUtilsInstance() == this) CommonUtilsInstance() = nullptr;
}

// A negative index leaves its picture out. Without a selected picture QIcon falls back on the
// normal one; with neither, the icon is null.
QIcon TdmCommonUtils::TreeIcon(const TTreeImages& images) const {
    QIcon icon;
    if (images.Image >= 0) icon.addPixmap(QPixmap::fromImage(ImageListTreeView.Image(images.Image)), QIcon::Normal);
    if (images.Selected >= 0) {
        icon.addPixmap(QPixmap::fromImage(ImageListTreeView.Image(images.Selected)), QIcon::Selected);
    }
    return icon;
}

TdmCommonUtils* GetCommonUtils() { return CommonUtilsInstance(); }

// Works on each axis by itself. A 16-pixel picture in a 20-pixel width starts 2 pixels in; a
// 24-pixel one would start at -2, is held at 0 and runs over the far edge instead.
QPoint CenteredImageOrigin(const QRect& rect, const QSize& size) {
    return {rect.left() + std::max(0, (rect.width() - size.width()) / 2),
            rect.top() + std::max(0, (rect.height() - size.height()) / 2)};
}

void DrawImageCentered(QPainter& painter, const QRect& rect, int index, const TCommonImageList& images) {
    // The background is filled before the index is tested, so a cell with no valid picture is
    // still cleared of what was drawn there before.
    painter.fillRect(rect, painter.brush());
    if (index < 0 || index >= images.Count()) return;
    painter.drawImage(CenteredImageOrigin(rect, images.Size()), images.Image(index));
}

// Without the data module this paints nothing at all, not even the background, whereas
// DrawObjectImage fills the rectangle first in every case.
void DrawCommonImage(QPainter& painter, const QRect& rect, int index) {
    if (TdmCommonUtils* utils = GetCommonUtils()) DrawImageCentered(painter, rect, index, utils->ImageList);
}

void DrawObjectImage(QPainter& painter, const QRect& rect, om::Object& object) {
    painter.fillRect(rect, painter.brush());
    TdmCommonUtils* utils = GetCommonUtils();
    const int index = GetObjectImageIndex(object);
    if (!utils || index < 0) return;
    painter.drawImage(CenteredImageOrigin(rect, utils->ImageListTreeView.Size()), utils->ImageListTreeView.Image(index));
}

om::Object* GetGridRecordObject(const QModelIndex& record, int item) {
    if (!record.isValid()) return nullptr;
    const QModelIndex cell = record.siblingAtColumn(item);
    if (!cell.isValid()) return nullptr;
    // The role holds the object's address as a number; a cell without the role yields 0 and so
    // nullptr. The caller gets a plain pointer and no ownership, valid only while the object
    // lives.
    return reinterpret_cast<om::Object*>(cell.data(kTreeNodeObjectRole).value<quintptr>());
}

// Adds to what the caller already has in the list, and the search for duplicates covers those
// entries too. Two selected records that hold the same object therefore add it once, at its first
// place.
void CollectSelectedGridObjects(const QAbstractItemView* view, std::vector<om::Object*>& objects) {
    if (!view || !view->selectionModel()) return;
    QModelIndexList records = view->selectionModel()->selectedRows();
    // selectedRows lists only rows selected across all their columns, so a view that selects
    // single cells comes here with an empty list and uses the focused record.
    if (records.isEmpty() && view->currentIndex().isValid()) records.push_back(view->currentIndex());
    for (const QModelIndex& record : records) {
        om::Object* object = GetGridRecordObject(record, 0);
        if (object && std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
    }
}

// The view must not be null. The items are laid out again at the end so that their sizes follow
// the new font.
void ApplyGridFont(QAbstractItemView* view, const QFont& font, const QColor& color) {
    view->setFont(font);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, color);
    view->setPalette(palette);
    view->doItemsLayout();
}

namespace {

// The rows from the top of the model down to the index: rows compare in the order a tree shows them.
std::vector<int> RowPath(QModelIndex index) {
    // Each step up to the parent is put in front. The third child of the second top node gives {1,
    // 2}, which compares after {1} and before {2}, so a parent comes before its children and these
    // before the next node.
    std::vector<int> path;
    for (; index.isValid(); index = index.parent()) path.insert(path.begin(), index.row());
    return path;
}

bool ColumnHidden(const QAbstractItemView* view, int column) {
    if (auto* table = qobject_cast<const QTableView*>(view)) return table->isColumnHidden(column);
    if (auto* tree = qobject_cast<const QTreeView*>(view)) return tree->isColumnHidden(column);
    return false;
}

}  // namespace

QString SelectedRowsText(const QAbstractItemView* view) {
    if (!view || !view->model() || !view->selectionModel()) return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // A tree selects its nodes by cells; the selected cells stand for their rows.
        for (const QModelIndex& cell : view->selectionModel()->selectedIndexes())
            if (cell.column() == 0) rows.push_back(cell);
    }
    // Moved to column 0 like the rows gathered above, since the focused cell may be in another
    // column.
    if (rows.isEmpty() && view->currentIndex().isValid()) rows.push_back(view->currentIndex().siblingAtColumn(0));
    // The selection model keeps its own order, which may follow the user's clicks, so the rows are
    // sorted into the order of the model.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return RowPath(a) < RowPath(b); });
    QStringList lines;
    const QAbstractItemModel* model = view->model();
    for (const QModelIndex& row : rows) {
        QStringList cells;
        // The column count is asked of the row's own parent, because branches of a tree may differ
        // in it. Columns go in model order, so dragging header sections does not change the text.
        for (int column = 0; column < model->columnCount(row.parent()); ++column)
            if (!ColumnHidden(view, column)) cells << row.siblingAtColumn(column).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void CopySelectedRowsText(const QAbstractItemView* view) {
    const QString text = SelectedRowsText(view);
    // An empty text leaves the clipboard as it was. That also covers a single chosen row whose
    // only visible cell is empty.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool FocusFirstInput(QWidget* area) {
    if (!area) return false;
    // Visibility is judged relative to the window, so this works before the window itself is
    // shown, while fields on hidden pages are still passed over.
    const auto usable = [area](QWidget* w) { return w->isVisibleTo(area->window()) && w->isEnabled(); };
    for (QLineEdit* edit : area->findChildren<QLineEdit*>()) {
        // The line edit inside an editable combo box is skipped here: its combo box is a candidate
        // in the second loop, after the plain text fields.
        if (!usable(edit) || edit->isReadOnly() || qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        edit->setFocus(Qt::OtherFocusReason);
        return true;
    }
    for (QComboBox* box : area->findChildren<QComboBox*>()) {
        if (!usable(box)) continue;
        box->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

namespace {

void ShowStartOf(QLineEdit* edit) {
    // The state is tested at each call, because the connection to textChanged stays for the
    // field's lifetime: a field that has become editable since, or has the focus, keeps its
    // cursor.
    if (edit->isReadOnly() && !edit->hasFocus() && edit->cursorPosition() != 0) edit->setCursorPosition(0);
}

// Looks at each field as it is shown, and from then on at each of its texts; and at each window as it is first
// shown.
class TReadOnlyFieldStart : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, it sees events of every object, so the type test comes first
    // to keep the cost low. It returns false throughout, and the watched object still handles its
    // own event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (!edit->property(kWatched).toBool()) {
                edit->setProperty(kWatched, true);
                // The mark above keeps a field that is hidden and shown again from being connected
                // twice. The field is also the connection's context, so the captured pointer
                // cannot outlive it.
                connect(edit, &QLineEdit::textChanged, edit, [edit] { ShowStartOf(edit); });
            }
            ShowStartOf(edit);
        } else if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow() &&
                                                                  !window->property(kFitted).toBool()) {
            // Marked before fitting, so that a Show event arising during the fitting does not
            // start it again. Dialogs and menus are windows too and are fitted once in the same
            // way.
            window->setProperty(kFitted, true);
            FitWindowTexts(*window);
        }
        return false;
    }

private:
    static constexpr const char* kWatched = "readOnlyFieldStart";
    static constexpr const char* kFitted = "windowTextsFitted";
};

}  // namespace

namespace {

// A tool bar whose commands do not fit its width goes on in a row of its own below it, as many rows as it takes, and
// takes its commands back as its width grows: no command hides behind its "»" button. Only a bar laid out in a row
// or column of its window (a box layout) is wrapped so.
class TToolBarFit : public QObject {
public:
    explicit TToolBarFit(QToolBar* bar) : QObject(bar), bar_(bar) {}
    // Takes the next row's commands back, estimates from the button widths how many fit, moves the
    // tail down and then corrects the split by the bar's real size hint. The next row has a helper
    // of its own, so what does not fit there goes on into a further row.
    void Apply() {
        // Moving actions sends ActionAdded and ActionRemoved to the bar, and may resize it;
        // without this flag the work would start again in the middle.
        if (busy_) return;
        // The column the bar stands in, alone or in a row with others (a count beside it): the next row goes below.
        auto* box = bar_->parentWidget() ? qobject_cast<QBoxLayout*>(bar_->parentWidget()->layout()) : nullptr;
        if (!box || box->direction() != QBoxLayout::TopToBottom) return;
        int row = -1;
        for (int i = 0; i < box->count() && row < 0; ++i) {
            QLayoutItem* item = box->itemAt(i);
            // Finds the bar as a direct item of the column or one layout deeper. A bar nested
            // further down is not found and stays unwrapped.
            if (item->widget() == bar_ || (item->layout() && item->layout()->indexOf(bar_) >= 0)) row = i;
        }
        if (row < 0) return;
        busy_ = true;
        // Everything back in the bar, then what does not fit into the next row.
        if (rest_) {
            // The row holds the tail of the commands, so appending them in sequence restores their
            // order. The loop runs over a copy because each removal changes the row's own list.
            const QList<QAction*> back = rest_->actions();
            for (QAction* action : back) {
                rest_->removeAction(action);
                bar_->addAction(action);
            }
        }
        const QMargins margins = bar_->layout() ? bar_->layout()->contentsMargins() : QMargins();
        const int spacing = bar_->layout() ? std::max(bar_->layout()->spacing(), 0) : 0;
        const int room = bar_->width() - margins.left() - margins.right() - 4;
        int used = 0;
        QList<QAction*> moved;
        for (QAction* action : bar_->actions()) {
            // Once one command does not fit, all after it move too, hidden ones included, so that
            // the order across both rows stays the same.
            if (!moved.isEmpty()) {
                moved << action;
                continue;
            }
            const QWidget* shown = bar_->widgetForAction(action);
            if (!action->isVisible() || !shown) continue;
            used += shown->sizeHint().width() + spacing;
            // The second condition keeps the first visible command in the bar however wide it is.
            // With no margins or spacing, a 200-pixel bar has a room of 196; buttons of 80 pixels
            // add up to 80, 160 and 240, so the third and those after it move.
            if (used > room && used > shown->sizeHint().width() + spacing) moved << action;
        }
        // The estimate found room for everything but the bar itself asks for more. Moving one
        // command here makes sure the next row exists, which the correcting loop below needs.
        if (moved.isEmpty() && bar_->sizeHint().width() > bar_->width() && bar_->actions().size() > 1)
            moved << bar_->actions().last();
        if (!moved.isEmpty()) {
            if (!rest_) {
                // Made once and reused by later fittings. It belongs to the bar's parent widget
                // and not to the bar, so it may be deleted separately; hence the guarded pointer
                // rest_.
                rest_ = new QToolBar(bar_->parentWidget());
                // FitToolBars skips names with this ending, so a continuation row is not taken for
                // a bar of the window's own.
                rest_->setObjectName(bar_->objectName() + QStringLiteral("More"));
                rest_->setToolButtonStyle(bar_->toolButtonStyle());
                rest_->setIconSize(bar_->iconSize());
                rest_->setFloatable(false);
                rest_->setMovable(false);
                box->insertWidget(row + 1, rest_);
                auto* next = new TToolBarFit(rest_);
                // Installed by hand because FitToolBars passes this row over. The helper is a
                // child of the row and is deleted with it.
                rest_->installEventFilter(next);
            }
            for (QAction* action : moved) {
                bar_->removeAction(action);
                rest_->addAction(action);
            }
        }
        // The estimate leaves out what the bar lays out besides its buttons (a handle, the spacing of separators):
        // the bar's own measure has the last word.
        while (rest_ && bar_->actions().size() > 1 && bar_->sizeHint().width() > bar_->width()) {
            QAction* last = bar_->actions().last();
            bar_->removeAction(last);
            // Commands are taken from the end and put in front, which keeps their order: from A B
            // C and D, first C moves to give C D, then B to give B C D. For an empty row value(0)
            // is null and the command is appended.
            rest_->insertAction(rest_->actions().value(0), last);
        }
        // The row shows only while it has commands and the bar itself is on screen; a bar on a
        // hidden page keeps its row hidden until its Show event.
        if (rest_) rest_->setVisible(!rest_->actions().isEmpty() && bar_->isVisible());
        busy_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != bar_) return false;
        switch (event->type()) {
        // A resize event arrives after the new geometry is set, so the width read by Apply is
        // already the new one.
        case QEvent::Resize: Apply(); break;
        case QEvent::Show:
            // A bar shown with its page (another tab chosen) was last fitted to the width it had while hidden: it is
            // looked at again once its page has laid it out, or the row it goes on in stays hidden.
            Apply();
            ApplyLater();
            break;
        case QEvent::Hide:
            if (rest_) rest_->hide();
            break;
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
        case QEvent::ActionRemoved:
            // A command shown or hidden changes what fits: looked at once the bar has laid it out.
            if (!busy_) ApplyLater();
            break;
        default: break;
        }
        return false;
    }

    void ApplyLater() {
        if (pending_) return;
        pending_ = true;
        // A burst of changes leads to one fitting, run when control returns to the event loop.
        // With the helper as context, the queued call is dropped if the bar is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before fitting, so that a later change can queue another call.
            pending_ = false;
            Apply();
        }, Qt::QueuedConnection);
    }

private:
    QToolBar* bar_;
    QPointer<QToolBar> rest_;
    bool busy_ = false;
    bool pending_ = false;
};

}  // namespace

void FitToolBars(QWidget& window) {
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        // Vertical and floating bars are left alone, since the fitting works on widths within a
        // column of the window.
        if (bar->orientation() != Qt::Horizontal || bar->isFloating() || bar->objectName().endsWith(QLatin1String("More")))
            continue;
        // The helpers have no meta-object of their own: each is found among the children by its C++ type.
        TToolBarFit* fit = nullptr;
        for (QObject* child : bar->children())
            if (auto* found = dynamic_cast<TToolBarFit*>(child)) fit = found;
        // One helper for each bar: a repeated call reuses the one found and just fits again.
        if (!fit) {
            fit = new TToolBarFit(bar);
            bar->installEventFilter(fit);
        }
        fit->Apply();
    }
}

void FitColumnCaptions(QWidget& window) {
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->model()) continue;
        for (int i = 0; i < header->count(); ++i) {
            // Only sections the user can drag are touched; stretched or content-sized ones are
            // governed by the header.
            if (header->isSectionHidden(i) || header->sectionResizeMode(i) != QHeaderView::Interactive) continue;
            const int wanted = header->sectionSizeHint(i);
            // Columns are only widened: with a caption needing 85 pixels, a section of 60 becomes
            // 85 and one of 120 stays. A section of zero width is left as it is.
            if (header->sectionSize(i) > 0 && header->sectionSize(i) < wanted) header->resizeSection(i, wanted);
        }
    }
}

void FitTabBars(QWidget& window) {
    int extra = 0;
    for (QTabBar* tabs : window.findChildren<QTabBar*>())
        if (tabs->isVisibleTo(&window) && (tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth))
            extra = std::max(extra, tabs->sizeHint().width() - tabs->width());
    if (extra <= 0) return;
    int room = window.maximumWidth();
    if (const QScreen* screen = window.screen()) room = std::min(room, screen->availableGeometry().width());
    window.resize(std::min(window.width() + extra, room), window.height());
}

void FitWindowTexts(QWidget& window) {
    // Goes first because it may widen the window, which gives the tool bars more room. Bars that
    // get their new width only later are fitted again by their filters.
    FitTabBars(window);
    FitColumnCaptions(window);
    FitToolBars(window);
}

void KeepReadOnlyFieldsAtTheirStart(QCoreApplication& application) {
    // A second call finds the filter among the application's children and does nothing. The search
    // uses dynamic_cast because the class declares no Q_OBJECT.
    for (QObject* child : application.children())
        if (dynamic_cast<TReadOnlyFieldStart*>(child)) return;
    application.installEventFilter(new TReadOnlyFieldStart(&application));
}

namespace {

class TDesktopConventions : public QObject {
public:
    using QObject::QObject;

protected:
    // The event's type is checked before each static_cast, which makes the casts valid. A result
    // of true ends the handling, so the widget does not see that event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress) return OpenMenuBar(*widget, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ToolTip) return ShowButtonTip(*widget, *static_cast<QHelpEvent*>(event));
        return false;
    }

private:
    // A shortcut of the window's own bound to F10 has run before the key reaches here.
    static bool OpenMenuBar(QWidget& widget, const QKeyEvent& key) {
        // Modifiers must be absent, so that combinations such as Shift+F10 keep their own meaning.
        if (key.key() != Qt::Key_F10 || key.modifiers() != Qt::NoModifier) return false;
        QWidget* window = widget.window();
        auto* bar = window ? window->findChild<QMenuBar*>() : nullptr;
        if (!bar || !bar->isVisible() || !bar->isEnabled()) return false;
        // Picks the first entry that can be opened. If there is none the key goes on to the widget
        // as usual.
        for (QAction* action : bar->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                bar->setActiveAction(action);
                return true;
            }
        return false;
    }
    static bool ShowButtonTip(QWidget& widget, const QHelpEvent& help) {
        auto* button = qobject_cast<QToolButton*>(&widget);
        QAction* action = button ? button->defaultAction() : nullptr;
        // Buttons outside a tool bar, and commands without a shortcut, get Qt's own tooltip
        // handling.
        if (!action || !qobject_cast<QToolBar*>(button->parentWidget()) || action->shortcut().isEmpty()) return false;
        const QString tip = ToolBarButtonTip(*action);
        if (tip.isEmpty()) return false;
        // Shown as written, as every tooltip of the program is (a caption may hold a '<').
        QToolTip::showText(help.globalPos(),
                           Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip, button);
        // Stops the event here, or the button would go on to show its ordinary tooltip in place of
        // this one.
        return true;
    }
};

}  // namespace

void InstallDesktopConventions() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    for (QObject* child : application->children())
        if (dynamic_cast<TDesktopConventions*>(child)) return;
    application->installEventFilter(new TDesktopConventions(application));
}

QString ToolBarButtonTip(const QAction& action) {
    const QString tip = action.toolTip();
    const QString keys = action.shortcut().toString(QKeySequence::NativeText);
    if (keys.isEmpty() || tip.contains(keys)) return tip;
    // The two-argument form of arg replaces both places in one pass, so a "%2" within the tooltip
    // text is not taken for a placeholder.
    return tip.isEmpty() ? keys : QStringLiteral("%1 (%2)").arg(tip, keys);
}

void ShowEditState(QLabel* panel, bool editing) {
    if (!panel) return;
    panel->setText(Tr(editing ? rsEditing : rsReading));
    // Only records the picture's index on the label; setting the property does not itself draw
    // anything.
    panel->setProperty("imageIndex", editing ? kEditingImage : kReadingImage);
}

namespace {

class TClickTrigger : public QObject {
public:
    TClickTrigger(QWidget* panel, QAction* action) : QObject(panel), action_(action) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The guarded pointer turns null when the action is deleted, after which clicks do
        // nothing. The event is passed on, so the panel still receives it.
        if (event->type() == QEvent::MouseButtonRelease && action_ && action_->isEnabled()) action_->trigger();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAction> action_;
};

}  // namespace

void TriggerOnClick(QWidget* panel, QAction* action) {
    if (!panel || !action) return;
    // Each call adds another filter, owned by the panel, so call it once for a pair: two calls
    // would run the action twice for one click.
    panel->installEventFilter(new TClickTrigger(panel, action));
}

int WordStartPosition(int n, const QString& text, const QSet<QChar>& delimiters) {
    return n < 1 ? 0 : WordIndexStart(n, text, delimiters);
}

// Turns the 1-based start into an index and runs to the next delimiter or the end of the text. For
// word 2 of "ab, cd" the start is 5, the end moves from 4 to 6, and two characters from index 4
// give "cd".
QString ExtractNthWord(int n, const QString& text, const QSet<QChar>& delimiters) {
    const int start = WordStartPosition(n, text, delimiters);
    if (start == 0) return {};
    int end = start - 1;
    while (end < text.size() && !delimiters.contains(text[end])) ++end;
    return text.mid(start - 1, end - (start - 1));
}

// Uses the same test for a word's start as WordIndexStart, so the result is the highest n for
// which ExtractNthWord finds a word. A text of delimiters only gives 0.
int CountWords(const QString& text, const QSet<QChar>& delimiters) {
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!delimiters.contains(text[i]) && (i == 0 || delimiters.contains(text[i - 1]))) ++count;
    }
    return count;
}

void ShowAboutBox(QWidget* parent) {
    // Only the program's own folder is searched: a library of that name elsewhere on the search path is not ours.
    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Extensions")));
    if (!library.load()) return;
    auto run = reinterpret_cast<TRunAboutDlg>(library.resolve("exRunAboutDlg"));
    if (run) {
        // Held in a named variable so that the characters behind c_str stay alive throughout the
        // call.
        const std::u16string credits = u"Велмира";
        run(nullptr, parent ? quintptr(parent->winId()) : 0, kAboutLanguage, u"ABOUTLIB", credits.c_str());
    }
    // The resolved function must not be used after this, and the dialog has to be finished by the
    // time run returns.
    library.unload();
}

// ---- settings of windows ----

void LoadCheckedSettings(TCustomRegistry& registry, const QList<QAction*>& toggles, bool defaultValue) {
    for (QAction* toggle : toggles)
        toggle->setChecked(registry.ReadBool(toggle->objectName() + QStringLiteral(".Checked"), defaultValue));
}

void SaveCheckedSettings(TCustomRegistry& registry, const QList<QAction*>& toggles) {
    for (QAction* toggle : toggles) registry.WriteBool(toggle->objectName() + QStringLiteral(".Checked"), toggle->isChecked());
}

namespace {

// One pane's size of a two-pane splitter read from the registry; the other pane takes the rest.
void loadPaneSize(TCustomRegistry& registry, QSplitter* splitter, int pane, const QString& name) {
    // Pane must be 0 or 1, as the other one is found as 1 - pane. With sizes 700 and 300, a value
    // of 250 read for pane 1 gives 750 and 250; a value of 1200 is cut to the total and gives 0
    // and 1000.
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2) return;
    // The splitter should have its sizes by now: with a total of 0, every value read is clamped to
    // 0.
    const int total = sizes.value(0) + sizes.value(1);
    sizes[pane] = std::clamp(registry.ReadSize(name, sizes[pane]), 0, std::max(total, 0));
    sizes[1 - pane] = std::max(total - sizes[pane], 0);
    splitter->setSizes(sizes);
}

}  // namespace

void LoadRightPanelSizes(TCustomRegistry& registry, QSplitter* body, QSplitter* right) {
    loadPaneSize(registry, body, 1, QStringLiteral("pnRight.Width"));
    loadPaneSize(registry, right, 0, QStringLiteral("pcProperties.Height"));
}

void SaveRightPanelSizes(TCustomRegistry& registry, QSplitter* body, QSplitter* right) {
    // QSplitter reports 0 for a hidden pane, so a panel hidden at this moment is stored with size
    // 0. Both names must match those in LoadRightPanelSizes.
    registry.WriteInteger(QStringLiteral("pnRight.Width"), body->sizes().value(1));
    registry.WriteInteger(QStringLiteral("pcProperties.Height"), right->sizes().value(0));
}

}  // namespace materials
