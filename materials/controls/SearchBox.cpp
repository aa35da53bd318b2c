/*
 * Runs a search box made of a combo box, a line edit and four find buttons placed on a window's
 * toolbar. The controller holds the settings and reaches the controls through its host interface;
 * the toolbar host owns both controls and looks up its bar and items by object name at each use.
 * Keys arrive by two ways: an application-wide hook hands the window's keys to WindowKeyDown, and
 * the edit's event filter hands its own to EditKeyDown. User actions leave through callbacks,
 * while selections made in code are kept silent by changingList_.
 */
#include "materials/controls/SearchBox.h"

#include "materials/controls/BarItems.h"
#include "materials/controls/ImageList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolBar>

namespace materials {

namespace {

// A local static, so the list exists as soon as the first controller registers, whatever the order
// of static initialisation. The controller's constructor and destructor keep it current.
QList<TlxSearchBoxController*>& LiveControllers() {
    static QList<TlxSearchBoxController*> list;
    return list;
}

// In enumeration order; PlaceItems relies on the position being equal to the ordinal.
const TlxButtonType kSearchButtons[ButtonTypeCount] = {btFirst, btPrior, btNext, btLast};

}  // namespace

// Sees every key pressed in one window before the focused control does, the way a form's key preview does;
// keys the box does not use go on to the control as before.
class TlxFormKeyHook : public QObject {
public:
    TlxFormKeyHook(TlxSearchBoxController& controller, QWidget* form) : controller_(controller), form_(form) {
        // Installed on the application, as a filter on the window alone would not see keys sent
        // straight to its child controls.
        qApp->installEventFilter(this);
    }
    ~TlxFormKeyHook() override { qApp->removeEventFilter(this); }
    QWidget* Form() const { return form_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // form_ is a guarded pointer and turns null when the window is destroyed, after which the
        // hook lets events through.
        if (event->type() != QEvent::KeyPress || !form_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Drops receivers that are not widgets and keys of other windows, a dialog opened over
        // this one included, since a dialog is its own window().
        if (!widget || widget->window() != form_) return false;
        // A key press is sent to the focus widget and then to its parents; only its first delivery counts.
        if (widget != QApplication::focusWidget() && QApplication::focusWidget() &&
            QApplication::focusWidget()->window() == form_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // True stops the event here, so the focused control does not get a key the box has used.
        return controller_.WindowKeyDown(key->key(), key->modifiers());
    }

private:
    TlxSearchBoxController& controller_;
    QPointer<QWidget> form_;
};

// --- controller sub-objects ---

void TlxSearchBoxController::TlxCaptionPanel::SetAutoSize(bool v) {
    autoSize_ = v;
    c_.host_.UpdateLayout();
}

QString TlxSearchBoxController::TlxCaptionPanel::Caption() const { return c_.host_.GetCaption(); }

void TlxSearchBoxController::TlxCaptionPanel::SetCaption(const QString& v) {
    c_.host_.SetCaption(v);
    c_.host_.UpdateLayout();
}

void TlxSearchBoxController::TlxCaptionPanel::SetVisible(bool v) {
    visible_ = v;
    c_.host_.SetCaptionVisible(v);
}

int TlxSearchBoxController::TlxCaptionPanel::Width() const { return c_.host_.GetCaptionWidth(); }

void TlxSearchBoxController::TlxCaptionPanel::SetWidth(int v) {
    // With autosize on, the width is not set from outside; zero and negative widths are ignored as
    // well.
    if (v <= 0 || autoSize_) return;
    c_.host_.SetCaptionWidth(v);
    c_.host_.UpdateLayout();
}

void TlxSearchBoxController::TlxMethods::SetCurrent(TlxLocatorMethod m) {
    current_ = m;
    // While the host is loading, just the stored value changes and the list is not touched.
    if (!c_.host_.IsLoading()) c_.host_.SelectMethod(m);
    c_.UpdateButtons();
}

void TlxSearchBoxController::TlxSearchButton::SetVisible(bool v) {
    visible_ = v;
    c_.host_.SetButtonVisible(type_, v);
    c_.host_.UpdateLayout();
}

QString TlxSearchBoxController::TlxSearchEdit::Text() const {
    QLineEdit* edit = c_.host_.GetSearchEdit();
    // A host without an edit counts as having empty text, which UpdateButtons then treats like an
    // empty search.
    return edit ? edit->text() : QString();
}

void TlxSearchBoxController::TlxSearchEdit::SetText(const QString& v) {
    c_.host_.SetSearchText(v);
    c_.UpdateButtons();
}

void TlxSearchBoxController::TlxSearchEdit::SetWidth(int v) {
    // A width under 30 keeps the former one: after 150, a call with 20 leaves 150. The layout is
    // still brought up to date.
    if (v >= 30) width_ = v;
    c_.host_.UpdateLayout();
}

// --- controller ---

TlxSearchBoxController::TlxSearchBoxController(IlxSearchBoxController& host) : host_(host) {
    LiveControllers().append(this);
}

TlxSearchBoxController::~TlxSearchBoxController() { LiveControllers().removeAll(this); }

// Maps the type to its member object; btLast leaves the switch so that the function has a return
// on every path.
TlxSearchBoxController::TlxSearchButton& TlxSearchBoxController::Button(TlxButtonType b) {
    switch (b) {
    case btFirst: return ButtonFirst;
    case btPrior: return ButtonPrior;
    case btNext: return ButtonNext;
    case btLast: break;
    }
    return ButtonLast;
}

void TlxSearchBoxController::SetOptions(TlxSearchBoxOptions o) {
    options_ = o;
    UpdateButtons();
}

void TlxSearchBoxController::SetAcceleratorsEnabled(bool v) {
    acceleratorsEnabled_ = v;
    ApplyHints();
}

void TlxSearchBoxController::SetMethodShortCut(TShortCut s) {
    methodShortCut_ = s;
    ApplyHints();
}

void TlxSearchBoxController::SetTextShortCut(TShortCut s) {
    textShortCut_ = s;
    ApplyHints();
}

namespace {
// The shortcut is added just when it would work: with accelerators on and Ctrl+K set, "Text"
// becomes "Text (Ctrl+K)".
QString HintWithShortCut(const QString& text, bool accelerators, TShortCut s) {
    if (!accelerators || IsNoShortCut(s)) return text;
    return QStringLiteral("%1 (%2)").arg(text, ShortCutToText(s));
}
}  // namespace

QString TlxSearchBoxController::ComboBoxHint() const {
    return HintWithShortCut(SearchKindHint(), acceleratorsEnabled_, methodShortCut_);
}

QString TlxSearchBoxController::SearchEditHint() const {
    return HintWithShortCut(SearchTextHint(), acceleratorsEnabled_, textShortCut_);
}

// Runs after each change of a shortcut or of the accelerators, so the tooltips agree with the
// keys. Either control may be absent in a host.
void TlxSearchBoxController::ApplyHints() {
    if (QComboBox* combo = host_.GetComboBox()) combo->setToolTip(ComboBoxHint());
    if (QLineEdit* edit = host_.GetSearchEdit()) edit->setToolTip(SearchEditHint());
}

// Touches the buttons named in the mask and leaves the others: mask 5 means btFirst and btNext. At
// design time they stay enabled whatever is asked.
void TlxSearchBoxController::SetButtonsEnabled(TlxButtonTypes buttons, bool enabled) {
    for (TlxButtonType b : kSearchButtons)
        if (buttons & ButtonBit(b)) host_.SetButtonEnabled(b, enabled || host_.IsDesigning());
}

// The text matters only with soDisableEmptySearch: then a text of blanks disables the four
// buttons, and without the option they are enabled.
void TlxSearchBoxController::UpdateButtons() {
    const bool enabled = !(options_ & OptionBit(soDisableEmptySearch)) || !SearchEdit.Text().trimmed().isEmpty();
    SetButtonsEnabled(AllButtons, enabled);
}

// Called from the form hook and from the host's edit; true tells the caller that the key is used
// up. A hidden box or switched-off accelerators leave the keys alone.
bool TlxSearchBoxController::WindowKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!acceleratorsEnabled_ || !host_.IsBoxVisible()) return false;
    QComboBox* combo = host_.GetComboBox();
    if (combo && IsShortCut(methodShortCut_, key, modifiers)) {
        // Steps to the next kind and wraps: with 4 items, 3 is followed by 0, and no selection
        // (-1) by 0. The change goes out as the combo box's own signal, so the host treats it like
        // a user's pick. With a hidden or single-item list the key is still consumed.
        if (VisibleComboBox() && combo->count() > 1) combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        return true;
    }
    QLineEdit* edit = host_.GetSearchEdit();
    if (edit && IsShortCut(textShortCut_, key, modifiers)) {
        edit->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

void TlxSearchBoxController::HookForm(QWidget* anyWidgetOfForm) {
    // One hook per controller: a second one would handle the same key twice. None is made at
    // design time.
    if (hook_ || !anyWidgetOfForm || host_.IsDesigning()) return;
    hook_ = std::make_unique<TlxFormKeyHook>(*this, anyWidgetOfForm->window());
}

// Goes through the controllers of all windows, not just the active one.
void DisableAllSearchButtons() {
    for (TlxSearchBoxController* c : LiveControllers()) c->DisableButtons(AllButtons);
}

// Returns a copy of the list, so it may be walked while controllers come and go; the pointers in
// it are not guarded.
QList<TlxSearchBoxController*> LiveSearchBoxControllers() { return LiveControllers(); }

// --- actions controller ---

QString TlxSearchBoxActionsController::TlxSearchBoxAction::DisplayName() const {
    return Action ? Action->objectName() : QString();
}

void TlxSearchBoxActionsController::Add(QAction* action) {
    actions_.append({action, true});
    // By the time an action tells it goes, its guarded reference reads none already.
    connect(action, &QObject::destroyed, this,
            [this] { actions_.removeIf([](const TlxSearchBoxAction& item) { return item.Action.isNull(); }); });
}

// Must be paired with RestoreActions: a second call in a row would remember the disabled state set
// by the first.
void TlxSearchBoxActionsController::DisableActions() {
    for (TlxSearchBoxAction& item : actions_) {
        if (!item.Action) continue;
        item.RememberedEnabled = item.Action->isEnabled();
        item.Action->setEnabled(false);
    }
}

// Puts back the remembered state rather than enabling everything, so an action that was disabled
// before the edit got the focus stays disabled.
void TlxSearchBoxActionsController::RestoreActions() {
    for (TlxSearchBoxAction& item : actions_)
        if (item.Action) item.Action->setEnabled(item.RememberedEnabled);
}

// Takes out the first entry for the action and leaves its enabled state as it is; a later
// RestoreActions no longer reaches it.
void TlxSearchBoxActionsController::RemoveAction(QAction* action) {
    for (qsizetype i = 0; i < actions_.size(); ++i)
        if (actions_[i].Action == action) {
            actions_.removeAt(i);
            return;
        }
}

// --- toolbar host ---

TlxSearchBoxBarManager::TlxSearchBoxBarManager(QWidget* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    edit_ = new QLineEdit;
    edit_->setObjectName(name + QStringLiteral("_Edit"));
    edit_->installEventFilter(this);
    combo_ = new QComboBox;
    combo_->setObjectName(name + QStringLiteral("_ComboBox"));
    // As wide as its longest kind of search, in the font it is shown in: a fixed width cut "Полностью совпадает".
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo_->setMinimumWidth(142);
    // Made after both controls, because SetAutoSize leads back into UpdateLayout, which sets the
    // width of the edit.
    controller_ = std::make_unique<TlxSearchBoxController>(*this);
    controller_->CaptionPanel.SetAutoSize(true);

    // What loading a window does to the box: bind the controls, fill the list, hook the window's keyboard.
    connect(edit_, &QLineEdit::textChanged, this, [this] { EditTextChanged(); });
    // The list is filled and its item selected before currentIndexChanged is connected, so
    // building the box does not raise OnMethodChange.
    FillMethods();
    SelectMethod(controller_->Methods.Current());
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) { MethodPicked(index); });
    controller_->HookForm(owner);
    // Sets the shortcut to the value it has already; the effect wanted is ApplyHints, which gives
    // both controls their first tooltips.
    controller_->SetMethodShortCut(controller_->MethodShortCut());
    controller_->UpdateButtons();
}

TlxSearchBoxBarManager::~TlxSearchBoxBarManager() {
    // The toolbar items go first, while the edit and the combo box they were given still exist.
    FreeItems();
    delete edit_;
    delete combo_;
}

// For a box named "Find" the edit's item is "Find_dbiEdit". The box name in front keeps several
// boxes on one window apart.
QString TlxSearchBoxBarManager::ItemName(const QString& suffix) const {
    return QStringLiteral("%1_dbi%2").arg(objectName(), suffix);
}

// Items are looked up afresh instead of being held, so one deleted elsewhere simply is not found.
// Just direct children of the bar manager count, and letter case is ignored.
QAction* TlxSearchBoxBarManager::Item(const QString& suffix) const {
    if (!barManager_) return nullptr;
    const QString name = ItemName(suffix);
    for (QAction* a : barManager_->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

QToolBar* TlxSearchBoxBarManager::Bar() const {
    if (!barManager_ || barName_.isEmpty()) return nullptr;
    // Unlike the items, the bar may lie at any depth, and its name must agree in letter case.
    for (QToolBar* bar : barManager_->findChildren<QToolBar*>())
        if (bar->objectName() == barName_) return bar;
    return nullptr;
}

void TlxSearchBoxBarManager::SetBarManager(QWidget* barManager) {
    // Has to come before barManager_ is replaced, since FreeItems finds the items through it.
    if (!barManager) FreeItems();
    // Drops the link to the former window; otherwise its destruction would clear the bar name that
    // now belongs to the new one.
    if (barManager_) disconnect(barManager_, &QObject::destroyed, this, nullptr);
    barManager_ = barManager;
    if (!barManager_) return;
    // A window that goes takes its toolbars along: the box then names none.
    connect(barManager_, &QObject::destroyed, this, [this] { barName_.clear(); });
    // Does nothing until a bar name is set as well, so window and name may be given in either
    // order.
    PlaceItems();
}

void TlxSearchBoxBarManager::SetBarName(const QString& name) {
    // Has to precede the new name, because the old bar is found by the old one. The items stay
    // children of the window and PlaceItems uses them again on the new bar.
    UnlinkItems();
    barName_ = name;
    if (barManager_ && Bar()) PlaceItems();
}

void TlxSearchBoxBarManager::SetImages(TImageList* images) {
    images_ = images;
    ApplyGlyphs();
}

// Finds or makes the seven items, binds them, and adds them to the bar in the order of the
// suffixes. It may run again at any time: items found by name are reused rather than doubled.
void TlxSearchBoxBarManager::PlaceItems() {
    QToolBar* bar = Bar();
    if (!bar) return;
    const QStringList suffixes{QStringLiteral("Caption"), QStringLiteral("ComboBox"), QStringLiteral("Edit"),
                               ButtonNameSuffix(btFirst), ButtonNameSuffix(btPrior), ButtonNameSuffix(btNext),
                               ButtonNameSuffix(btLast)};
    QList<QAction*> items;
    for (int i = 0; i < suffixes.size(); ++i) {
        QAction* item = Item(suffixes[i]);
        // Position 0 must be a static caption, 1 and 2 control containers, and 3 to 6 plain
        // actions that are not widget actions.
        const bool wanted = i == 0 ? qobject_cast<TdxBarStatic*>(item) != nullptr
                          : i <= 2 ? qobject_cast<TdxBarControlContainerItem*>(item) != nullptr
                                   : item && !qobject_cast<QWidgetAction*>(item);
        if (item && !wanted) return;  // an item of that name but of another kind: the box is not placed
        if (!item) {
            if (i == 0) {
                auto* caption = new TdxBarStatic(barManager_);
                caption->SetCaption(SearchKindCaption());
                caption->setVisible(controller_->CaptionPanel.Visible());
                item = caption;
            } else if (i <= 2) {
                item = new TdxBarControlContainerItem(barManager_);
            } else {
                item = new QAction(barManager_);
                // Buttons start at position 3, so position 4 is kSearchButtons[1], btPrior. A new
                // item takes the visibility stored in the controller, which may have been set
                // before any item existed.
                item->setVisible(controller_->Button(kSearchButtons[i - 3]).Visible());
            }
            item->setObjectName(ItemName(suffixes[i]));
        }
        items.append(item);
    }
    // The kind test in the loop is what permits these casts; item 1 holds the combo box and item 2
    // the edit.
    static_cast<TdxBarControlContainerItem*>(items[1])->SetControl(combo_);
    static_cast<TdxBarControlContainerItem*>(items[2])->SetControl(edit_);
    for (TlxButtonType b : kSearchButtons) {
        QAction* button = items[3 + static_cast<int>(b)];
        button->setData(static_cast<int>(b));
        button->setText(SearchButtonCaption(b));
        button->setToolTip(SearchButtonCaption(b));
        button->setShortcut(QKeySequence(ButtonShortCut(b)));
        // The shortcut works while the focus is in the toolbar or its children, so Ctrl+Up or
        // Ctrl+End pressed in a grid of the window stays with the grid.
        button->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Removes the connection of an earlier placing; without it one click on a reused button
        // would raise OnButtonClick twice.
        button->disconnect(this);
        connect(button, &QAction::triggered, this, [this, b] {
            if (OnButtonClick) OnButtonClick(this, b);
        });
    }
    // Qt first takes out an action the bar already has, so adding them in turn also restores their
    // order.
    for (QAction* item : items) bar->addAction(item);
    ApplyGlyphs();
    // New buttons start enabled, so the rule for empty text has to be applied to them now.
    controller_->UpdateButtons();
    RepaintBar();
}

// Takes the items off the bar without deleting them, unlike FreeItems.
void TlxSearchBoxBarManager::UnlinkItems() {
    QToolBar* bar = Bar();
    if (!bar) return;
    for (const QString& suffix : {QStringLiteral("Caption"), QStringLiteral("ComboBox"), QStringLiteral("Edit"),
                                  QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),
                                  QStringLiteral("Last")})
        if (QAction* item = Item(suffix)) bar->removeAction(item);
    RepaintBar();
}

// Deletes the items themselves, and Qt then removes them from the bar. A name that is not found
// gives null, for which delete does nothing.
void TlxSearchBoxBarManager::FreeItems() {
    for (const QString& suffix : {QStringLiteral("Caption"), QStringLiteral("ComboBox"), QStringLiteral("Edit"),
                                  QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),
                                  QStringLiteral("Last")})
        delete Item(suffix);
}

void TlxSearchBoxBarManager::ApplyGlyphs() {
    for (TlxButtonType b : kSearchButtons) {
        QAction* button = ButtonItem(b);
        if (!button) continue;
        // The image index is the button's ordinal, so the list must hold first, prior, next and
        // last in that order.
        const QImage glyph = images_ ? images_->Image(static_cast<int>(b)) : QImage();
        // A missing image sets an empty icon, which clears the one from an earlier image list.
        button->setIcon(glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(glyph)));
    }
}

bool TlxSearchBoxBarManager::IsBarVisible() const {
    QToolBar* bar = Bar();
    // Asks relative to the window, so a bar that is not hidden counts as visible even before the
    // window is shown.
    return bar && bar->isVisibleTo(barManager_);
}

void TlxSearchBoxBarManager::SetBarVisible(bool value) {
    if (QToolBar* bar = Bar()) bar->setVisible(value);
}

void TlxSearchBoxBarManager::RepaintBar() {
    QToolBar* bar = Bar();
    if (bar && bar->isVisible()) bar->update();
}

bool TlxSearchBoxBarManager::EditFocused() const { return edit_ && edit_->hasFocus(); }

// Handles a key pressed in the edit; true means the edit does not see it. The order matters:
// leaving the box comes first, then the controller's shortcuts, then the search keys.
bool TlxSearchBoxBarManager::EditKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Tab || key == Qt::Key_Escape) {
        if (!controller_->EscapeEnabled()) return false;
        QWidget* target = controller_->SearchEdit.EscapeControl();
        // The control set in the controller is preferred; the callback is asked when that one is
        // absent, disabled or hidden, and its answer has to pass the same test.
        if (!(target && target->isEnabled() && target->isVisible()))
            target = OnGetEscapeControl ? OnGetEscapeControl(this) : nullptr;
        if (target && target->isEnabled() && target->isVisible()) {
            target->setFocus(Qt::TabFocusReason);
            return true;
        }
        // With nowhere to go, Tab and Escape keep their usual effect in the window.
        return false;
    }
    if (controller_->AcceleratorsEnabled() && controller_->WindowKeyDown(key, modifiers)) return true;
    // Without a listener there is nothing to search with, so Enter and the Ctrl keys stay with the
    // edit.
    if (!OnButtonClick) return false;
    // Enter starts from the first match, on the main keyboard and the keypad alike, whatever
    // modifiers are held.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnButtonClick(this, btFirst);
        return true;
    }
    if (!(modifiers & Qt::ControlModifier)) return false;
    switch (key) {
    case Qt::Key_End: OnButtonClick(this, btLast); return true;
    case Qt::Key_Home: OnButtonClick(this, btFirst); return true;
    case Qt::Key_Up: OnButtonClick(this, btPrior); return true;
    case Qt::Key_Down: OnButtonClick(this, btNext); return true;
    default: return false;
    }
}

void TlxSearchBoxBarManager::MethodPicked(int index) {
    // Filling the list or selecting in code also changes the index; that is not a user's pick.
    if (changingList_) return;
    // The kind is read from the item's data because rows and ordinals differ when some kinds are
    // left out: with lmContain and lmSQLLike available (mask 10), row 1 holds ordinal 3. The field
    // is written directly, as SetCurrent would select in the list again.
    if (index >= 0) controller_->Methods.current_ = static_cast<TlxLocatorMethod>(combo_->itemData(index).toInt());
    if (OnMethodChange) OnMethodChange(this);
    controller_->EnableButtons(AllButtons);
    RepaintBar();
}

void TlxSearchBoxBarManager::EditTextChanged() {
    // The buttons are updated first, so an OnChange handler may set them otherwise and have the
    // last word.
    controller_->UpdateButtons();
    if (OnChange) OnChange(this);
}

// While the edit has the focus the linked actions are disabled, and their shortcuts cannot take
// keys meant for the edit. They get their former state back when it loses the focus, before
// OnFocusChanged is raised.
void TlxSearchBoxBarManager::EditFocusChanged(bool focused) {
    if (TlxSearchBoxActionsController* actions = controller_->ActionsController()) {
        if (focused) actions->DisableActions();
        else actions->RestoreActions();
    }
    if (OnFocusChanged) OnFocusChanged(this);
}

bool TlxSearchBoxBarManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (EditKeyDown(key->key(), key->modifiers())) return true;
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Focus events are noted and passed on, since the edit needs them for its cursor; only
            // used keys are stopped.
            EditFocusChanged(event->type() == QEvent::FocusIn);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Adding the first item to an empty combo box makes it current, so the flag is needed to keep
// MethodPicked quiet. Afterwards the first available kind is selected, and SelectMethod has to
// follow to show the controller's one.
void TlxSearchBoxBarManager::FillMethods() {
    changingList_ = true;
    combo_->clear();
    for (int i = 0; i < LocatorMethodCount; ++i) {
        const auto m = static_cast<TlxLocatorMethod>(i);
        // The ordinal is stored with the caption, as the row number does not tell the kind once
        // some are left out.
        if (controller_->Methods.Available() & MethodBit(m)) combo_->addItem(LocatorMethodCaption(m), i);
    }
    changingList_ = false;
}

void TlxSearchBoxBarManager::SetEnabled(bool value) {
    edit_->setEnabled(value);
    combo_->setEnabled(value);
}

bool TlxSearchBoxBarManager::GetVisibleComboBox() const {
    QAction* item = Item(QStringLiteral("ComboBox"));
    // A box not placed on a bar has no such item and reports false.
    return item && item->isVisible();
}

void TlxSearchBoxBarManager::SetVisibleComboBox(bool value) {
    if (QAction* item = Item(QStringLiteral("ComboBox"))) item->setVisible(value);
}

void TlxSearchBoxBarManager::SetCaptionVisible(bool value) {
    if (QAction* item = Item(QStringLiteral("Caption"))) item->setVisible(value);
}

QString TlxSearchBoxBarManager::GetCaption() const {
    auto* item = qobject_cast<TdxBarStatic*>(Item(QStringLiteral("Caption")));
    // The text lives in the toolbar item, so before the item is made the caption reads as empty.
    return item ? item->Caption() : QString();
}

void TlxSearchBoxBarManager::SetCaption(const QString& value) {
    if (auto* item = qobject_cast<TdxBarStatic*>(Item(QStringLiteral("Caption")))) item->SetCaption(value);
}

void TlxSearchBoxBarManager::SetButtonVisible(TlxButtonType button, bool value) {
    if (QAction* item = ButtonItem(button)) item->setVisible(value);
}

void TlxSearchBoxBarManager::SetButtonEnabled(TlxButtonType button, bool value) {
    // Before the items are placed this has no effect; PlaceItems calls UpdateButtons at its end to
    // make up for it.
    if (QAction* item = ButtonItem(button)) item->setEnabled(value);
}

void TlxSearchBoxBarManager::SelectMethod(TlxLocatorMethod method) {
    changingList_ = true;
    // A kind that is not in the list gives row -1, which leaves the combo box without a selection
    // while the controller keeps its value.
    combo_->setCurrentIndex(combo_->findData(static_cast<int>(method)));
    changingList_ = false;
}

void TlxSearchBoxBarManager::SetSearchText(const QString& value) {
    // Setting equal text again would move the cursor and clear the undo history.
    if (edit_->text() != value) edit_->setText(value);
}

void TlxSearchBoxBarManager::UpdateLayout() {
    // The host's calls may come before the constructor has stored the controller; there is nothing
    // to lay out then.
    if (!controller_) return;
    // Autosize is put back on at each layout, so with this host the caption panel's SetWidth
    // returns early.
    controller_->CaptionPanel.autoSize_ = true;
    edit_->setFixedWidth(controller_->SearchEdit.Width());
    RepaintBar();
}

}  // namespace materials
