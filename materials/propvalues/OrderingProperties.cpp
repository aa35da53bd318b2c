/*
 * Edits a five-character setting that says how property values are ordered, and stores it in a key
 * of the current user configuration. The key's text is parsed into a small state object, the
 * dialog's handlers change that state directly, and it is written back as text after OK;
 * cancelling simply drops it. The window rebuilds its list from the state after each move and then
 * brings visibility and enabled states in line with it. The focused row is shared by both sides:
 * the list reports it, and the move operations change it.
 */
#include "materials/propvalues/OrderingProperties.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsOrdCaption{"Сортировка свойств объектов"};
constexpr TResourceString rsOrdKind{"Тип сортировки"};
constexpr TResourceString rsOrdAlphabet{"По алфавиту"};
constexpr TResourceString rsOrdUser{"Определяется пользователем"};
constexpr TResourceString rsOrdDesignation{"Свойства шаблона обозначения"};
constexpr TResourceString rsOrdInherited{"Унаследованные свойства"};
constexpr TResourceString rsOrdOwn{"Собственные свойства"};
constexpr TResourceString rsOrdUp{"На позицию вверх"};
constexpr TResourceString rsOrdDown{"На позицию вниз"};
constexpr TResourceString rsOrdTemplate{"По шаблону"};
constexpr TResourceString rsOrdOk{"O&K"};
constexpr TResourceString rsOrdCancel{"О&тмена"};
constexpr TResourceString rsOrdHelp{"С&правка"};
const TResourceStringRegistration orderingTexts{"frmOrderingProperties",
    {&rsOrdCaption, &rsOrdKind, &rsOrdAlphabet, &rsOrdUser, &rsOrdDesignation, &rsOrdInherited, &rsOrdOwn, &rsOrdUp,
     &rsOrdDown, &rsOrdTemplate, &rsOrdOk, &rsOrdCancel, &rsOrdHelp}};

constexpr int kOrderingHelpContext = 610;
// Used both for a new key and in place of a stored text that cannot be read.
const QString kDefaultOrder = QStringLiteral("AIOD+");

// A text that is not the kind, a permutation of the three letters and the mark is read as the default.
bool wellFormed(const QString& data) {
    if (data.size() != 5 || (data[0] != u'A' && data[0] != u'U') || (data[4] != u'+' && data[4] != u'-')) return false;
    const QString rows = data.mid(1, 3);
    // Three characters that contain all three letters hold each exactly once: "IOD" and "DIO"
    // pass, while "IID" fails for lack of O.
    return rows.contains(u'I') && rows.contains(u'O') && rows.contains(u'D');
}

}  // namespace

// Looks for the key at the top level of the current configuration and makes it when there is none.
// A key with a partOf is skipped even when its id matches.
TConfigKey* SortPropertiesKey(TCatalogSpace& space) {
    auto* config = ModelCast<TUserConfig>(
        TCatalogSpace::ObjectOf(space.Evaluate(QStringLiteral("UserConfig.allInstances->select(isCurrent)->first"), nullptr)));
    if (!config) return nullptr;
    for (TConfigKey* key : config->configKey())
        if (key->id() == u"sortProperties" && !key->partOf()) return key;
    auto* key = space.System().create<TConfigKey>();
    key->setId(QStringLiteral("sortProperties"));
    key->setData(kDefaultOrder);
    key->setUserConfig(config);
    return key;
}

// "UDIO-" gives the user's order, rows "DIO" and no pattern order. A text such as "UDI-" is
// replaced by the default as a whole, so the valid parts of it are not kept. The focus starts at
// -1, where neither move is possible.
TOrderingPropertiesLogic::TOrderingPropertiesLogic(const QString& data) {
    const QString text = wellFormed(data) ? data : kDefaultOrder;
    alphabetical_ = text[0] == u'A';
    rows_ = text.mid(1, 3);
    byTemplate_ = text[4] == u'+';
}

// Moves the focus along with the group, so repeated calls carry the same group on: rows "IOD" with
// focus 2 become "IDO" with focus 1, then "DIO" with focus 0, where CanMoveUp stops it.
void TOrderingPropertiesLogic::MoveUp() {
    if (!CanMoveUp()) return;
    std::swap(rows_[focused_], rows_[focused_ - 1]);
    --focused_;
}

void TOrderingPropertiesLogic::MoveDown() {
    if (!CanMoveDown()) return;
    std::swap(rows_[focused_], rows_[focused_ + 1]);
    ++focused_;
}

// The reverse of the constructor: a well-formed text that is parsed and not edited comes back
// unchanged.
QString TOrderingPropertiesLogic::Data() const {
    return QString(alphabetical_ ? u'A' : u'U') + rows_ + (byTemplate_ ? u'+' : u'-');
}

TfrmOrderingProperties::TfrmOrderingProperties(TOrderingPropertiesLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmOrderingProperties"));
    setWindowTitle(Tr(rsOrdCaption));
    AddHelpKey(*this, kOrderingHelpContext);
    auto* layout = new QVBoxLayout(this);
    auto* kind = new QGroupBox(Tr(rsOrdKind), this);
    auto* kindLayout = new QVBoxLayout(kind);
    alphabetical_ = new QRadioButton(Tr(rsOrdAlphabet), kind);
    user_ = new QRadioButton(Tr(rsOrdUser), kind);
    kindLayout->addWidget(alphabetical_);
    kindLayout->addWidget(user_);
    layout->addWidget(kind);
    panel_ = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* toolBar = new QToolBar(panel_);
    panelLayout->addWidget(toolBar);
    rows_ = new QListWidget(panel_);
    rows_->setObjectName(QStringLiteral("lvRows"));
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(rows_);
    layout->addWidget(panel_, 1);
    up_ = new QAction(Tr(rsOrdUp), this);
    up_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Up")));
    down_ = new QAction(Tr(rsOrdDown), this);
    down_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Down")));
    template_ = new QAction(Tr(rsOrdTemplate), this);
    template_->setShortcut(QKeySequence(QStringLiteral("Alt+T")));
    template_->setCheckable(true);
    template_->setChecked(logic_.ByTemplate());
    for (QAction* a : {up_, down_, template_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        toolBar->addAction(a);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(rsOrdOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Tr(rsOrdCancel), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(Tr(rsOrdHelp), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kOrderingHelpContext); });
    connect(up_, &QAction::triggered, this, [this] {
        logic_.MoveUp();
        FillRows();
    });
    connect(down_, &QAction::triggered, this, [this] {
        logic_.MoveDown();
        FillRows();
    });
    connect(template_, &QAction::toggled, this, [this](bool on) { logic_.SetByTemplate(on); });
    // One handler is enough for both radio buttons: they share a parent and exclude each other, so
    // choosing the user's order switches this one off. Row 0 then becomes current, so that the
    // move actions have a row to work on.
    connect(alphabetical_, &QRadioButton::toggled, this, [this](bool on) {
        logic_.SetAlphabetical(on);
        if (!on && rows_->count() > 0) {
            rows_->setCurrentRow(0);
            rows_->setFocus();
        }
        Sync();
    });
    connect(rows_, &QListWidget::currentRowChanged, this, [this](int row) {
        logic_.Focus(row);
        Sync();
    });
    connect(rows_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addActions({up_, down_, template_});
        menu.exec(rows_->viewport()->mapToGlobal(at));
    });
    (logic_.Alphabetical() ? alphabetical_ : user_)->setChecked(true);
    FillRows();
    resize(360, 300);
}

void TfrmOrderingProperties::FillRows() {
    // Clearing and refilling the list would otherwise report row changes through currentRowChanged
    // and overwrite the logic's focus, which is read again after the loop.
    const QSignalBlocker block(rows_);
    rows_->clear();
    for (QChar letter : logic_.Rows()) {
        auto* item = new QListWidgetItem(rows_);
        item->setData(Qt::UserRole, QString(letter));
        if (letter == u'D') {
            item->setText(Tr(rsOrdDesignation));
            item->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        } else if (letter == u'I') {
            item->setText(Tr(rsOrdInherited));
            item->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon));
        } else {
            item->setText(Tr(rsOrdOwn));
        }
    }
    rows_->setCurrentRow(logic_.Focused());
    // Called by hand, because the blocked signal cannot lead to it here.
    Sync();
}

void TfrmOrderingProperties::Sync() {
    panel_->setVisible(!logic_.Alphabetical());
    up_->setEnabled(logic_.CanMoveUp());
    down_->setEnabled(logic_.CanMoveDown());
    template_->setVisible(logic_.TemplateVisible());
}

bool ExecuteOrderingProperties(TCatalogSpace& space) {
    TConfigKey* key = SortPropertiesKey(space);
    // Without a current user configuration no dialog opens, and the result is the same false as
    // for a cancelled one.
    if (!key) return false;
    TOrderingPropertiesLogic logic(key->data());
    TfrmOrderingProperties window(logic);
    if (ExecModal(window) != QDialog::Accepted) return false;
    // An existing key changes only here, after OK and inside the edit given to RunEdit; until then
    // the dialog has worked on the logic's own copy.
    space.RunEdit(QStringLiteral("sortProperties"), [&] { key->setData(logic.Data()); });
    return true;
}

}  // namespace materials
