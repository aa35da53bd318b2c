/*
 * Builds the search window's widgets in code and keeps them in step with a logic object that holds
 * the cards, the search and the opening. Clicks, double clicks, Enter and the row buttons end in
 * the logic's Find or OpenCard. Cards are addressed by row number, so the tree's rows have to
 * stand in the order of the logic's list. After a search the whole list is rebuilt, because the
 * logic then shows another list than the one the window opened with.
 */
#include "materials/catalog/glossary/PelvarSelect.h"

#include "materials/foundation/Localizer.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace materials {

namespace {

QString WindowText(const char* text) {
    return Tr(QString::fromUtf8(text), QStringLiteral("TfrmPelvarSelect"));
}

}  // namespace

// The logic keeps the pointer and copies nothing, so the caller's list has to live until the
// window's first search replaces it or the window closes.
TfrmPelvarSelect::TfrmPelvarSelect(const QString& text, TCardInfoList* cards, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TPelvarSelectLogic>(cards)) {
    setObjectName(QStringLiteral("frmPelvarSelect"));
    setWindowTitle(WindowText("Поиск документов в системе Рекснал/Кордилат"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(WindowText("Найти"), this);
    edtFintText_ = new QLineEdit(text, this);
    edtFintText_->setObjectName(QStringLiteral("edtFintText"));
    label->setBuddy(edtFintText_);
    btnFind_ = new QPushButton(WindowText("&Поиск"), this);
    btnFind_->setObjectName(QStringLiteral("btnFind"));
    // As the default button it also answers Enter in the search field, which is why the card list
    // needs eventFilter to use Enter for itself.
    btnFind_->setDefault(true);
    top->addWidget(label);
    top->addWidget(edtFintText_, 1);
    top->addWidget(btnFind_);
    layout->addLayout(top);

    tlCards_ = new QTreeWidget(this);
    tlCards_->setObjectName(QStringLiteral("tlCards"));
    tlCards_->setRootIsDecorated(false);
    tlCards_->setColumnCount(2);
    tlCards_->setHeaderLabels({WindowText("Обозначение"), WindowText("Наименование")});
    tlCards_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlCards_->header()->resizeSection(0, 200);
    tlCards_->installEventFilter(this);
    layout->addWidget(tlCards_, 1);

    auto* options = new QGroupBox(WindowText("Показывать"), this);
    options->setObjectName(QStringLiteral("rgOptions"));
    auto* optionsLayout = new QHBoxLayout(options);
    rbText_ = new QRadioButton(WindowText("текст документа"), options);
    rbCard_ = new QRadioButton(WindowText("карточку документа"), options);
    // Matches the logic's initial psDocumentText; the signal is connected only below, so the two
    // must start out equal.
    rbText_->setChecked(true);
    optionsLayout->addWidget(rbText_, 1);
    optionsLayout->addWidget(rbCard_, 1);
    layout->addWidget(options);

    // The two buttons exclude each other within the group box, so this one signal reports both
    // directions.
    connect(rbCard_, &QRadioButton::toggled, this, [this](bool card) { logic_->Show = card ? psDocumentCard : psDocumentText; });
    connect(btnFind_, &QPushButton::clicked, this, [this] {
        logic_->SearchText = edtFintText_->text();
        logic_->Find();
        Fill();
    });
    connect(tlCards_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenRow(tlCards_->indexOfTopLevelItem(item)); });
    Fill();
    // Centred over the screen.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TfrmPelvarSelect::~TfrmPelvarSelect() = default;

void TfrmPelvarSelect::Fill() {
    tlCards_->clear();
    const TCardInfoList& cards = logic_->Cards();
    for (int i = 0; i < cards.Count(); ++i) {
        const TCardInfo* card = cards.GetCard(i);
        // Column 0 stays without text because the cell widget set below shows the name there.
        auto* item = new QTreeWidgetItem(tlCards_, {QString(), card->Title});
        item->setToolTip(0, card->Name);
        item->setToolTip(1, card->Title);
        // The designation with the button that opens the document before it.
        auto* cell = new QWidget(tlCards_);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        auto* open = new QToolButton(cell);
        open->setObjectName(QStringLiteral("btnOpen"));
        open->setText(QStringLiteral("…"));
        open->setToolTip(WindowText("Открыть документ"));
        open->setAutoRaise(true);
        // Keeps the focus in the tree when the button is clicked, so that Enter still reaches
        // eventFilter.
        open->setFocusPolicy(Qt::NoFocus);
        cellLayout->addWidget(open);
        cellLayout->addWidget(new QLabel(card->Name, cell), 1);
        tlCards_->setItemWidget(item, 0, cell);
        // The row number is captured by value and stays right because rows are only replaced
        // together, by Fill.
        connect(open, &QToolButton::clicked, this, [this, i] {
            tlCards_->setCurrentItem(tlCards_->topLevelItem(i));
            OpenRow(i);
        });
    }
    // With a current row, Enter works as soon as the list has the focus.
    if (tlCards_->topLevelItemCount() > 0) tlCards_->setCurrentItem(tlCards_->topLevelItem(0));
}

QWidget* TfrmPelvarSelect::OpenButton(int row) const {
    QTreeWidgetItem* item = tlCards_->topLevelItem(row);
    QWidget* cell = item ? tlCards_->itemWidget(item, 0) : nullptr;
    return cell ? cell->findChild<QToolButton*>(QStringLiteral("btnOpen")) : nullptr;
}

// A row of -1, from an item not found, is harmless: the logic ignores an index without a card.
void TfrmPelvarSelect::OpenRow(int row) {
    logic_->OpenCard(row);
}

bool TfrmPelvarSelect::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a card opens it instead of searching again.
    if (watched == tlCards_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tlCards_->currentItem()) {
            OpenRow(tlCards_->indexOfTopLevelItem(tlCards_->currentItem()));
            // Swallowing the key keeps it from the default button, which would start a search.
            return true;
        }
    }
    return TManagedForm::eventFilter(watched, event);
}

void ExecutePelvarSelect(const QString& text, TCardInfoList& cards) {
    TfrmPelvarSelect window(text, &cards, QApplication::activeWindow());
    ExecModal(window);
}

}  // namespace materials
