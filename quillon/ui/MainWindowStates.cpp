// The browser window shows its logic's states: the state of each named control, the tabs, the current page,
// the picture, the warning, the list style and the find frame.
#include "quillon/ui/MainWindow.h"

#include "quillon/ui/FindWidgets.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace quillon {

// Shows one control's state, found by name. Names with a meaning of their own come first and
// mostly return; then the pages and the picture tabs; what is left goes to the objects that carry
// the name. The tabs, pages and panels must be built before the first call, as their pointers are
// used without a test.
void MainWindow::applyControl(const QString& name) {
    const ControlState& state = form_.Controls()[name];
    if (name == QLatin1String("frmMain")) {
        setWindowTitle(state.text);
        return;
    }
    // The fourth character is the tab's index: "tab3" sets the text of tab 3.
    if (name.startsWith(QLatin1String("tab")) && name.size() == 4) {
        tabs_->setTabText(name.at(3).digitValue(), state.text);
        return;
    }
    if (name == QLatin1String("pnFind")) {
        // The find panel and the list share one place, so one is shown exactly when the other is
        // hidden.
        findPanel_->setVisible(state.visible);
        listStack_->setVisible(!state.visible);
        return;
    }
    if (name == QLatin1String("pnTree")) {
        showTreePanel(state.visible);
        return;
    }
    if (name == QLatin1String("TreeMultiSelect")) {
        tree_->setSelectionMode(state.checked ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        return;
    }
    if (name == QLatin1String("btnPick")) {
        // Without the insert button the window gets a minimise button.
        const bool minimize = !state.visible;
        // Changing a window flag hides a window that is on screen, so the flag is changed only
        // while the window is not visible. There is no return here: the button itself still gets
        // its state below.
        if (minimize != bool(windowFlags() & Qt::WindowMinimizeButtonHint) && !isVisible())
            setWindowFlag(Qt::WindowMinimizeButtonHint, minimize);
    }
    for (int page = 0; page < pages_->count(); ++page)
        if (pages_->widget(page)->objectName() == name) {
            // An empty text leaves the title as it is. The return matters too: the general branch
            // below would call setVisible() on the page itself, while showing pages is the tab
            // widget's work.
            if (!state.text.isEmpty())
                pages_->setTabText(page, state.text);
            pages_->setTabVisible(page, state.visible);
            return;
        }
    for (int page = 0; page < pictures_->count(); ++page)
        if (pictures_->widget(page)->objectName() == name) {
            if (!state.text.isEmpty())
                pictures_->setTabText(page, state.text);
            return;
        }
    // One name can belong to several objects, as "MemoTestProgress" does on the test and check
    // pages; they get the same state.
    for (QObject* object : findChildren<QObject*>(name)) {
        if (auto* act = qobject_cast<QAction*>(object)) {
            act->setVisible(state.visible);
            act->setEnabled(state.enabled);
            // This can emit toggled, so a handler that calls the form has to compare with the
            // form's state first, as the one for tbDoublePaintSize does.
            if (act->isCheckable())
                act->setChecked(state.checked);
            // Text and hint stand in for each other: an action with only a hint shows it as its
            // text, and one with only a text shows that as its tool tip.
            act->setText(state.text.isEmpty() ? state.hint : state.text);
            act->setToolTip(state.hint.isEmpty() ? state.text : state.hint);
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            // A QMenu is a widget too, so it is tested before QWidget. Its entry is hidden through
            // menuAction(), since setVisible() on the menu would act on the popup.
            menu->setTitle(state.text);
            menu->setEnabled(state.enabled);
            menu->menuAction()->setVisible(state.visible);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            // showWarning() decides about these two.
            if (widget == warningPanel_ || widget == warningMemo_)
                continue;
            widget->setVisible(state.visible);
            widget->setEnabled(state.enabled);
            if (!state.hint.isEmpty())
                widget->setToolTip(state.hint);
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable() &&
                                                                   !qobject_cast<QRadioButton*>(widget)) {
                // Keeps the form's value from coming back through toggled as if the user had
                // clicked. Radio buttons are left out: the test page sets them from the test
                // settings.
                const QSignalBlocker quiet(button);
                button->setChecked(state.checked);
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !state.text.isEmpty())
                button->setText(state.text);
            else if (auto* label = qobject_cast<QLabel*>(widget); label && !state.text.isEmpty())
                label->setText(state.text);
            else if (auto* box = qobject_cast<QGroupBox*>(widget); box && !state.text.isEmpty())
                box->setTitle(state.text);
        }
    }
}

// Brings the whole window in line with the form by one applyControl() call per known name.
void MainWindow::applyAllControls() {
    for (const auto& [name, state] : form_.Controls().All())
        applyControl(name);
}

void MainWindow::showTabs() {
    updatingTabs_ = true;
    // Hiding the current tab makes the tabs choose another by themselves, so the form's current
    // tab is set after this loop. updatingTabs_ marks these changes as the window's own.
    for (int tab = 0; tab < MainForm::kTabCount; ++tab)
        tabs_->setTabVisible(tab, form_.TabVisible(tab));
    tabs_->setCurrentIndex(form_.CurrentTab());
    updatingTabs_ = false;
}

// Brings the form's current page to the front. The parts panel is measured before the switch,
// because it stops being visible once its page is left: a panel 320 wide gives the tree a width of
// 320.
void MainWindow::showPage() {
    // Leaving the fastener-set page, the tree comes back at the width of the set's parts panel that stood in
    // its place.
    if (const auto* parts = findChild<QWidget*>(QStringLiteral("pnTKRElements"));
        parts && parts->isVisible() && treePanel_->isHidden() && form_.CurrentPage() != QLatin1String(MainForm::kPageKTE))
        shownTreeWidth_ = parts->width();
    updatingTabs_ = true;
    pages_->tabBar()->setVisible(form_.PageTabsVisible());
    // If no page has the form's name, the page shown stays.
    for (int page = 0; page < pages_->count(); ++page)
        if (pages_->widget(page)->objectName() == form_.CurrentPage())
            pages_->setCurrentIndex(page);
    updatingTabs_ = false;
}

// Shows the form's picture, shrunk in proportion when it is too large and never enlarged.
void MainWindow::showPicture() {
    const QImage& image = form_.Picture();
    if (image.isNull()) {
        picture_->clear();
        return;
    }
    // At most 600 each way: a label of 900 x 500 gives 600 x 500, and an image of 1200 x 600 is
    // shown at 600 x 300.
    const QSize room = picture_->size().boundedTo(QSize(600, 600)).expandedTo(QSize(96, 96));
    QImage shown = image.width() > room.width() || image.height() > room.height()
                       ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    picture_->setPixmap(QPixmap::fromImage(shown));
}

void MainWindow::showWarning() {
    warningPanel_->setVisible(form_.WarningVisible());
    warningMemo_->setPlainText(form_.WarningText());
}

// The search results follow the main list's style; they have none of their own here.
void MainWindow::showListStyle() {
    const bool icons = form_.List().Style() == ContentListModel::vsIcon;
    listStack_->setCurrentWidget(icons ? static_cast<QWidget*>(listIcons_) : static_cast<QWidget*>(listReport_));
    srStack_->setCurrentWidget(icons ? static_cast<QWidget*>(srIcons_) : static_cast<QWidget*>(srReport_));
}

// Makes the frame once, when the form has its find logic; later calls return at once.
void MainWindow::showFindFrame() {
    if (findFrame_ || !form_.Find())
        return;
    findFrame_ = new FindFrameWidget(*form_.Find(), findPanel_);
    // Index 0 puts the frame above the result stack. The cast relies on buildPages() having given
    // the panel a QVBoxLayout.
    static_cast<QVBoxLayout*>(findPanel_->layout())->insertWidget(0, findFrame_);
}

}  // namespace quillon
