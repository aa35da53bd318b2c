/*
 * Builds the windows for the list of export attributes and for the editor of one entry. The
 * dialogs hold no data of their own: a click or an edit calls the form, the form changes its state
 * and emits Changed, and show() copies that state back into the controls. The constructors create
 * the controls, connect them and register the dialog as the form's view; the destructors take that
 * registration back.
 */
#include "quillon/ui/ExtraPropsWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillon {

ExtraPropsDialog::ExtraPropsDialog(ExtraPropsForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmExtraProps"));
    setWindowTitle(Tr(QStringLiteral("Экспортные атрибуты")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(QStringLiteral("Атрибуты:"))));
    auto* body = new QHBoxLayout;
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("clbProps"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    body->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    // Push buttons in a dialog are auto-default, so Enter could press the focused one; switching
    // that off here leaves Enter to OK.
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(Tr(QString::fromUtf8(text)));
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button("btAddProp", "Добавить...");
    edit_ = button("btEditProp", "Изменить...");
    delete_ = button("btDelProp", "Удалить");
    buttons->addStretch();
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    all_ = new QCheckBox(Tr(QStringLiteral("Все")));
    all_->setObjectName(QStringLiteral("cbSelectAll"));
    all_->setTristate(true);
    layout->addWidget(all_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr(QStringLiteral("Отмена")));
    cancel->setObjectName(QStringLiteral("btCancel"));
    auto* help = new QPushButton(Tr(QStringLiteral("Справка")));
    help->setObjectName(QStringLiteral("btHelp"));
    for (QPushButton* b : {ok, cancel, help})
        bottom->addWidget(b);
    layout->addLayout(bottom);
    // The actions belong to the list, which shows them as its context menu. Their shortcuts work
    // while the list has the focus, so Del pressed elsewhere in the window removes nothing.
    const auto menuItem = [&](const char* name, const char* text, const QString& key, auto slot) {
        auto* act = new QAction(Tr(QString::fromUtf8(text)), list_);
        act->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            act->setShortcut(QKeySequence(key));
        act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(act, &QAction::triggered, this, slot);
        list_->addAction(act);
        return act;
    };
    menuItem("mnAddProp", "Добавить...", QStringLiteral("Ins"), [this] { form_.AddClick(); });
    menuItem("mnEditProp", "Изменить...", QString(), [this] { form_.EditClick(); });
    menuItem("mnDelProp", "Удалить", QStringLiteral("Del"), [this] { form_.DeleteClick(); });
    connect(add, &QPushButton::clicked, this, [this] { form_.AddClick(); });
    connect(edit_, &QPushButton::clicked, this, [this] { form_.EditClick(); });
    connect(delete_, &QPushButton::clicked, this, [this] { form_.DeleteClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { form_.btOKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.btCancelClick(); });
    connect(help, &QPushButton::clicked, this, [this] { form_.btHelpClick(); });
    // clicked comes from the user and not from setCheckState, so no guard is needed. The box has
    // already moved to its own next state by then; the form decides from its items, and show()
    // puts the right state back.
    connect(all_, &QCheckBox::clicked, this, [this] { form_.cbSelectAllClick(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            form_.SetCurrent(row);
    });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!showing_)
            form_.SetChecked(list_->row(item), item->checkState() == Qt::Checked);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { form_.EditClick(); });
    connect(&form_, &ExtraPropsForm::Changed, this, &ExtraPropsDialog::show);
    form_.SetView(this);
    resize(440, 360);
    // The form loaded its items before this connection existed and that Changed went unseen, so
    // the first fill is done by hand.
    show();
}

ExtraPropsDialog::~ExtraPropsDialog() {
    // Without this the form would keep a pointer to a destroyed dialog.
    form_.SetView(nullptr);
}

void ExtraPropsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        form_.btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExtraPropsDialog::show() {
    // clear(), setCheckState and setCurrentRow emit the same signals as the user's actions;
    // without the flag they would write back into the form while it is being read and start show()
    // again.
    showing_ = true;
    list_->clear();
    for (int i = 0; i < form_.Count(); ++i) {
        auto* item = new QListWidgetItem(form_.Item(i).text, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(form_.Item(i).checked ? Qt::Checked : Qt::Unchecked);
    }
    list_->setCurrentRow(form_.Current());
    all_->setCheckState(form_.SelectAllState());
    all_->setEnabled(form_.SelectAllEnabled());
    edit_->setEnabled(form_.EditEnabled());
    delete_->setEnabled(form_.EditEnabled());
    // Adding needs no current entry, so its action stays enabled; the others follow the edit
    // button.
    for (QAction* act : list_->actions())
        if (act->objectName() != QLatin1String("mnAddProp"))
            act->setEnabled(form_.EditEnabled());
    showing_ = false;
}

ExtraPropDialog::ExtraPropDialog(ExtraPropForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmExtraProp"));
    setWindowTitle(Tr(QStringLiteral("Экспортный атрибут")));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("edName"));
    codes_ = new QComboBox;
    codes_->setObjectName(QStringLiteral("cbACode"));
    fields->addRow(Tr(QStringLiteral("Название:")), name_);
    fields->addRow(Tr(QStringLiteral("Значение:")), codes_);
    layout->addLayout(fields);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setObjectName(QStringLiteral("btOK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(Tr(QStringLiteral("Отмена")));
    auto* help = new QPushButton(Tr(QStringLiteral("Справка")));
    for (QPushButton* b : {ok_, cancel, help})
        bottom->addWidget(b);
    layout->addLayout(bottom);
    connect(ok_, &QPushButton::clicked, this, [this] { form_.btOKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.btCancelClick(); });
    connect(help, &QPushButton::clicked, this, [this] { form_.btHelpClick(); });
    // textEdited reports typing but not setText, so this connection does without the showing_ test
    // that the combo box needs.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { form_.SetName(text); });
    connect(codes_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!showing_)
            form_.SetSelected(index);
    });
    connect(&form_, &ExtraPropForm::Changed, this, &ExtraPropDialog::show);
    // The fields aren't filled here: that happens at the next Changed, which ExtraPropForm::Init
    // emits once its list of codes is ready and before it goes modal.
    form_.SetView(this);
    resize(380, 130);
}

ExtraPropDialog::~ExtraPropDialog() {
    form_.SetView(nullptr);
}

void ExtraPropDialog::show() {
    showing_ = true;
    // Each typed letter comes back here through SetName and Changed. Setting the same text again
    // would throw the cursor to the end, so it is set only when it differs.
    if (name_->text() != form_.Name)
        name_->setText(form_.Name);
    if (codes_->count() != form_.Codes().size()) {
        codes_->clear();
        codes_->addItems(form_.Codes());
    }
    // An index of -1 leaves the box without a choice.
    codes_->setCurrentIndex(form_.Selected());
    ok_->setEnabled(form_.OKEnabled());
    showing_ = false;
}

}  // namespace quillon
