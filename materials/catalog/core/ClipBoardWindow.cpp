/*
 * Lists the clipboard's objects on four tabbed pages and runs three commands on the selected one:
 * show details, remove, paste. Reload fills the lists from the clipboard and puts a bare object
 * pointer in each row; Focused reads that pointer back from the current row of the visible page.
 * UpdateCommands then works out from Focused which commands apply, and runs again after each
 * change of row or page. Since the rows only point at objects, a removal must end in Reload or in
 * closing the window.
 */
#include "materials/catalog/core/ClipBoardWindow.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

// The position here is the page number. The same index picks the class in kPageClasses and the
// widget in lists_, and is compared with the cbp constants, so a change of order must be made in
// all of them together.
const char* const kPageCaptions[4] = {"Значения свойств", "Экземпляры сортамента", "Свойства", "Шаблоны обозначений"};
const char16_t* const kPageClasses[4] = {u"PropValue", u"SortamentEx", u"PropDef", u"DesignationPattern"};

// A property value is listed by the name of its definition and a pattern by the displayValue of
// its owner; both are reached through a link, while the other two kinds show their own name.
QString RowText(int page, om::Object* o) {
    switch (page) {
    case cbpPropValue: return TextOf(LinkOf(o, u"propDef"), u"name");
    case cbpDesignationPattern: return TextOf(LinkOf(o, u"owner"), u"displayValue");
    default: return TextOf(o, u"name");
    }
}

}  // namespace

TfrmClipBoard::TfrmClipBoard(TProgramClipboard& clipboard, QWidget* parent)
    : TManagedForm(parent), clipboard_(clipboard) {
    setObjectName(QStringLiteral("frmClipBoard"));
    setWindowTitle(QStringLiteral("Буфер обмена"));
    SetHelpContextOf(this, 13);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_, 1);
    delete_ = new QAction(QStringLiteral("Удалить из буфера обмена"), this);
    delete_->setShortcut(QKeySequence(QStringLiteral("Del")));
    inform_ = new QAction(QStringLiteral("Подробнее..."), this);
    inform_->setShortcut(QKeySequence(QStringLiteral("F3")));
    paste_ = new QAction(QStringLiteral("Вставить"), this);
    paste_->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    paste_->setVisible(false);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // Added to the window itself, the actions answer their shortcuts whichever child has the
    // focus; the lists get them again below for their context menus.
    for (QAction* a : {paste_, inform_, delete_}) addAction(a);
    for (int page = 0; page < 4; ++page) {
        lists_[page] = new QListWidget(pages_);
        lists_[page]->setContextMenuPolicy(Qt::ActionsContextMenu);
        lists_[page]->addActions({paste_, separator, inform_, delete_});
        pages_->addTab(lists_[page], QString::fromUtf8(kPageCaptions[page]));
        connect(lists_[page], &QListWidget::currentRowChanged, this, [this] { UpdateCommands(); });
        connect(lists_[page], &QListWidget::itemDoubleClicked, inform_, &QAction::trigger);
    }
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->hide();
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    QPushButton* help = buttons->addButton(QStringLiteral("С&правка"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(delete_, &QAction::triggered, this, [this] { DeleteFocused(); });
    connect(inform_, &QAction::triggered, this, [this] {
        if (inform_->isEnabled()) InformObjectByClass(Focused());
    });
    connect(paste_, &QAction::triggered, this, [this] {
        om::Object* pattern = Focused();
        if (!pattern || !paste_->isVisible() || !paste_->isEnabled()) return;
        // The copy keeps the function alive while it runs, even if the call replaces or clears the
        // Paste member.
        const std::function<void(om::Object*)> paste = Paste;
        paste(pattern);
        accept();
    });
    // Connected only after all the tabs are added: the first addTab already changes the current
    // page, and UpdateCommands needs status_, which is made later. A page opened without a current
    // row gets its first one, so that the commands have an object to act on.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && lists_[page]->currentRow() < 0 && lists_[page]->count() > 0) lists_[page]->setCurrentRow(0);
        UpdateCommands();
    });
    Reload();
}

void TfrmClipBoard::Reload() {
    for (int page = 0; page < 4; ++page) {
        QListWidget* list = lists_[page];
        // Read before clear(), which resets the current row. With four rows and the last (3)
        // removed, keep is 3 and the clamp below selects row 2; on the first fill keep is -1 and
        // row 0 is selected.
        const int keep = list->currentRow();
        list->clear();
        for (om::Object* o : clipboard_.GetObjectsOfClass(kPageClasses[page])) {
            auto* item = new QListWidgetItem(RowText(page, o), list);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(o)));
        }
        pages_->setTabVisible(page, list->count() > 0);
        if (list->count() > 0) list->setCurrentRow(std::clamp(keep, 0, list->count() - 1));
    }
    // Changes page only while the current one is hidden. The first page with rows then becomes
    // current, which makes the condition false for the pages after it; with no rows anywhere
    // nothing changes.
    for (int page = 0; page < 4; ++page)
        if (lists_[page]->count() > 0 && !pages_->isTabVisible(pages_->currentIndex())) pages_->setCurrentIndex(page);
    UpdateCommands();
}

// Null when there is no page, the current page is hidden or no row is selected. A hidden tab can
// still be the current one when all the lists are empty, hence the visibility test.
om::Object* TfrmClipBoard::Focused() const {
    const int page = pages_->currentIndex();
    if (page < 0 || !pages_->isTabVisible(page)) return nullptr;
    QListWidgetItem* item = lists_[page]->currentItem();
    return item ? static_cast<om::Object*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void TfrmClipBoard::Focus(int page, int row) {
    pages_->setCurrentIndex(page);
    lists_[page]->setCurrentRow(row);
    UpdateCommands();
}

void TfrmClipBoard::UpdateCommands() {
    delete_->setEnabled(Focused() != nullptr);
    const bool pastes = pages_->currentIndex() == cbpDesignationPattern && CanPaste && Paste;
    paste_->setVisible(pastes);
    QString message;
    // CanPaste is called only when the paste is offered and a pattern is focused. It fills
    // message, so this call has to come before the status text is set.
    paste_->setEnabled(pastes && Focused() && CanPaste(Focused(), message));
    status_->setText(message);
    status_->setVisible(pastes && !message.isEmpty());
    inform_->setEnabled(Focused() && HasObjectWindow(Focused(), false));
}

void TfrmClipBoard::DeleteFocused() {
    om::Object* focused = Focused();
    if (!focused) return;
    const QString question = QStringLiteral("Удалить объект из буфера обмена?");
    const bool yes = Confirm ? Confirm(question)
                             : GetMessageService().ShowMessageBox(question, windowTitle(), mbYesNo | mbIconQuestion) == idYes;
    if (!yes) return;
    // The last object takes the window with it: there would be no page left to show, so Reload is
    // skipped.
    if (clipboard_.Count() == 1) {
        reject();
        clipboard_.RemoveObject(focused);
        return;
    }
    clipboard_.RemoveObject(focused);
    Reload();
    // The page is asked for after Reload, which may have moved to another one when the removed
    // object was the last of its page.
    lists_[pages_->currentIndex()]->setFocus();
}

}  // namespace materials
