/*
 * Builds the small windows over form objects that hold their state and logic, and draws the
 * product picture that two of them show. User actions go to the form, and the form's signals bring
 * changes back to the widgets. The favourites, text input, advice and about dialogs register with
 * their form through SetView and withdraw in the destructor, so the form must outlive the dialog.
 * Object names matter as well: the about dialog finds its widgets by them when a control's state
 * changes.
 */
#include "quillon/ui/SmallDialogWidgets.h"

#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/NodeImages.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace quillon {

// Paints the picture in code, in units of a hundredth of the height, so the drawing scales with
// the height while only its left edge follows the width. At 420 by 140 one unit is 1.4 pixels: the
// bolt's head starts at (42, 42) and measures 25.2 by 56.
QImage ProductPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(38, 74, 120));
    sky.setColorAt(1, QColor(120, 160, 200));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // A bolt and a nut.
    p.setPen(QPen(QColor(30, 30, 40), 2));
    p.setBrush(QColor(200, 205, 215));
    const double s = height / 100.0;
    p.drawRect(QRectF(width * 0.1, 30 * s, 18 * s, 40 * s));
    p.drawRect(QRectF(width * 0.1 + 18 * s, 42 * s, 60 * s, 16 * s));
    // Eight slanted thread lines, 7 units apart, each leaning 3 units to the right. The first runs
    // from 24 to 27 and the last from 73 to 76, inside the shank that spans 18 to 78.
    for (int i = 0; i < 8; ++i)
        p.drawLine(QPointF(width * 0.1 + (24 + 7 * i) * s, 42 * s), QPointF(width * 0.1 + (27 + 7 * i) * s, 58 * s));
    QPolygonF nut;
    // Six corners at steps of 60 degrees, 16 units from the centre at (100, 50); the first lies at
    // (116, 50).
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 3 * i;
        nut << QPointF(width * 0.1 + 100 * s + 16 * s * std::cos(a), 50 * s + 16 * s * std::sin(a));
    }
    p.drawPolygon(nut);
    p.setBrush(QColor(38, 74, 120));
    p.drawEllipse(QPointF(width * 0.1 + 100 * s, 50 * s), 7 * s, 7 * s);
    // Text needs the fonts that only a GUI application sets up. Under a plain QCoreApplication the
    // picture is made without the title.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont font = p.font();
        // The floor of 8 points applies at both heights used here: 140 would give about 6.1 points
        // and 120 gives 5.2. The text starts to grow at a height of about 185.
        font.setPointSizeF(std::max(8.0, 13 * s / 3));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The title wraps in the space right of the nut. At 420 by 140 it starts at 224 and has
        // 196 pixels.
        p.drawText(QRectF(width * 0.1 + 130 * s, 0, width - (width * 0.1 + 130 * s), height), Qt::AlignVCenter | Qt::TextWordWrap,
                   ProductTitle());
    }
    return image;
}

// --- Add to favourites ---------------------------------------------------------------------------------------

AddToFavDialog::AddToFavDialog(AddToFavForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmAddToFav"));
    ControlStates& c = form.Controls();
    setWindowTitle(c.Text(QStringLiteral("frmAddToFav")));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("EditName"));
    layout->addWidget(name_);
    auto* addTo = new QLabel(c.Text(QStringLiteral("lbAddTo")));
    layout->addWidget(addTo);
    auto* row = new QHBoxLayout;
    folders_ = new QTreeView;
    folders_->setObjectName(QStringLiteral("TreeComboBox"));
    folders_->setHeaderHidden(true);
    // The view shares the form's model and selection model without owning them, so the folder
    // selected in the tree is the form's selection too. The order matters: setModel installs a
    // selection model of its own, which the next line replaces.
    folders_->setModel(&form.Folders());
    folders_->setSelectionModel(&form.FolderSelection());
    folders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    row->addWidget(folders_, 1);
    auto* buttons = new QVBoxLayout;
    // One name serves as the key of the button's text and as its object name. The buttons stand
    // from top to bottom in the order of these calls.
    const auto button = [&](const char* name) {
        auto* b = new QPushButton(c.Text(QLatin1String(name)));
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button("btnAdd");
    add->setDefault(true);
    QPushButton* cancel = button("btnCancel");
    QPushButton* folder = button("btnAddFolder");
    QPushButton* help = button("btnHelp");
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    connect(add, &QPushButton::clicked, this, [this] {
        form_.EditName = name_->text();
        form_.btnAddClick();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.btnCancelClick(); });
    // A new folder may land under a closed parent, so the tree is opened again to show it.
    connect(folder, &QPushButton::clicked, this, [this] {
        form_.btnAddFolderClick();
        folders_->expandAll();
    });
    connect(help, &QPushButton::clicked, this, [this] { form_.btnHelpClick(); });
    // Keeps the form's name current with each edit, so the form has the typed text whichever
    // button is pressed.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.EditName = text; });
    // A model reset makes the view forget which branches were open.
    connect(&form.Folders(), &QAbstractItemModel::modelReset, folders_, &QTreeView::expandAll);
    form.SetView(this);
    resize(420, 320);
}

// Takes back the pointer given in the constructor, so the form does not keep one to a destroyed
// dialog.
AddToFavDialog::~AddToFavDialog() {
    form_.SetView(nullptr);
}

// Setting the name may fire textChanged, which only writes the same text back to the form.
int AddToFavDialog::Exec() {
    name_->setText(form_.EditName);
    folders_->expandAll();
    return exec();
}

// --- Text input ----------------------------------------------------------------------------------------------

TextInputDialog::TextInputDialog(TextInputForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmTextInput"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    prompt_ = new QLabel;
    prompt_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    prompt_->setObjectName(QStringLiteral("lbMess"));
    prompt_->setWordWrap(true);
    layout->addWidget(prompt_);
    text_ = new QLineEdit;
    text_->setObjectName(QStringLiteral("teText"));
    // The limit also cuts a longer text set by the program, not only typed input.
    text_->setMaxLength(TextInputForm::kMaxLength);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr(QStringLiteral("Отмена")));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(text_, &QLineEdit::editingFinished, this, [this] { form_.SetText(text_->text()); });
    // The comparison ends the round trip between field and form, and it spares the cursor, which
    // setText would move to the end even for an equal text.
    connect(&form_, &TextInputForm::TextChanged, this, [this](const QString& text) {
        if (text_->text() != text)
            text_->setText(text);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        form_.SetText(text_->text());
        form_.btnOKClick();
    });
    // The text is handed to the form on cancel too, so a changed text in the form does not mean
    // that OK was pressed.
    connect(cancel, &QPushButton::clicked, this, [this] {
        form_.SetText(text_->text());
        form_.btnCancelClick();
    });
    form.SetView(this);
    resize(380, 120);
}

TextInputDialog::~TextInputDialog() {
    form_.SetView(nullptr);
}

// Caption, prompt and text are read here and not in the constructor, so they can be set until the
// dialog is run. The text starts selected, so typing replaces it.
int TextInputDialog::Exec() {
    setWindowTitle(form_.Caption);
    prompt_->setText(form_.Prompt);
    text_->setText(form_.Text());
    text_->selectAll();
    text_->setFocus();
    return exec();
}

// --- Advice --------------------------------------------------------------------------------------------------

AdviceDialog::AdviceDialog(AdviceForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmAdvice"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    message_->setObjectName(QStringLiteral("lbMessage"));
    message_->setWordWrap(true);
    row->addWidget(message_, 1);
    layout->addLayout(row);
    unShow_ = new QCheckBox(Tr(QStringLiteral("Больше не показывать это сообщение")));
    unShow_->setObjectName(QStringLiteral("cbUnShow"));
    layout->addWidget(unShow_);
    // Written with Cyrillic letters.
    auto* yes = new QPushButton(QStringLiteral("ОК"));
    yes->setObjectName(QStringLiteral("btnYes"));
    yes->setDefault(true);
    layout->addWidget(yes, 0, Qt::AlignHCenter);
    // Passed on at each toggle, so the form knows the choice however the dialog is then closed.
    connect(unShow_, &QCheckBox::toggled, this, [this](bool on) { form_.SetUnShowChecked(on); });
    connect(yes, &QPushButton::clicked, this, [this] { form_.btnYesClick(); });
    form.SetView(this);
    // With the width fixed, only the height is left to follow the wrapped message.
    setFixedWidth(420);
}

AdviceDialog::~AdviceDialog() {
    form_.SetView(nullptr);
}

int AdviceDialog::Exec() {
    setWindowTitle(form_.Caption);
    message_->setText(form_.Message);
    unShow_->setChecked(form_.UnShowChecked());
    // Must come after the message is set, since the height is worked out from the new text.
    adjustSize();
    return exec();
}

// --- Splash --------------------------------------------------------------------------------------------------

SplashWindow::SplashWindow(SplashForm& form, QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // The form is read only here and no reference is kept, so later changes to its caption do not
    // reach the window.
    setWindowTitle(form.Caption);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(ProductPicture(420, 140)));
    layout->addWidget(picture);
    adjustSize();
}

// --- About ---------------------------------------------------------------------------------------------------

AboutDialog::AboutDialog(AboutForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(form.Caption);
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(ProductPicture(420, 120)));
    layout->addWidget(picture);
    auto* company = new QLabel(form.CompanyText);
    company->setObjectName(QStringLiteral("lbCompany"));
    company->setWordWrap(true);
    layout->addWidget(company);
    // The replacement works in place, so it is done on a copy and the form's own text keeps its
    // "\n\r" breaks.
    auto* rights = new QLabel(QString(form.RightsText).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    rights->setObjectName(QStringLiteral("lbRights"));
    rights->setWordWrap(true);
    layout->addWidget(rights);
    // A plain widget with no paint code of its own: eventFilter draws the credits into it. It
    // starts hidden, and applyControl shows it when the form's control of the same name becomes
    // visible.
    credits_ = new QWidget;
    credits_->setObjectName(QStringLiteral("pbDevelopers"));
    credits_->setMinimumHeight(150);
    credits_->setVisible(false);
    credits_->installEventFilter(this);
    layout->addWidget(credits_, 1);
    auto* buttons = new QHBoxLayout;
    auto* developers = new QPushButton(form.Controls().Text(QStringLiteral("btnDevelopers")));
    developers->setObjectName(QStringLiteral("btnDevelopers"));
    auto* close = new QPushButton(QStringLiteral("OK"));
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    buttons->addWidget(developers);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(developers, &QPushButton::clicked, this, [this] {
        // The credits area may still be hidden and not yet laid out at this point, so its size is
        // raised to at least 300 by 150 before the form gets it.
        form_.StartDevelopersListing(std::max(credits_->width(), 300), std::max(credits_->height(), 150));
    });
    connect(close, &QPushButton::clicked, this, [this] { form_.Close(1); });
    // QWidget has several update overloads; this picks the one without arguments.
    connect(&form_, &AboutForm::CreditsMoved, credits_, qOverload<>(&QWidget::update));
    connect(&form.Controls(), &ControlStates::Changed, this, &AboutDialog::applyControl);
    form.SetView(this);
    resize(460, 360);
}

AboutDialog::~AboutDialog() {
    form_.SetView(nullptr);
}

// Matches a form control to a widget by object name and carries over visibility and the enabled
// state, but not the text. A name without a widget here is ignored.
void AboutDialog::applyControl(const QString& name) {
    const ControlState& state = form_.Controls()[name];
    if (QWidget* widget = findChild<QWidget*>(name)) {
        widget->setVisible(state.visible);
        widget->setEnabled(state.enabled);
    }
}

// Paints the credits area in place of the widget itself. Returning true ends the handling of the
// event, so the default painting cannot run over the drawing. A double click stops the listing;
// other events take the usual way.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == credits_) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(credits_);
            painter.fillRect(credits_->rect(), palette().color(QPalette::Button));
            // The form scrolls the credits by changing this top offset. Parts of the bitmap
            // outside the widget are clipped.
            painter.drawImage(0, form_.TopOfCredits(), form_.DevelopersBitmap());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            form_.StopDevelopersListing();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Progress ------------------------------------------------------------------------------------------------

ProgressWindow::ProgressWindow(ProgressForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(ProductTitle());
    // CustomizeWindowHint switches off the default title bar buttons and only the title is asked
    // back, so the window offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // These names run in step with ProgressForm::Stages(), and show_ asks the form by the same
    // index from 0 to 3, so the order must be the same in all of them.
    const char* const names[] = {"lbOpenNorvex", "lbScanningNorvex", "lbLoadingEntities", "lbIndexation"};
    for (int i = 0; i < 4; ++i) {
        stages_[i] = new QLabel(Tr(ProgressForm::Stages()[i]));
        stages_[i]->setObjectName(QLatin1String(names[i]));
        stages_[i]->setEnabled(false);
        left->addWidget(stages_[i]);
    }
    counter_ = new QLabel(QStringLiteral("(0/0)"));
    counter_->setObjectName(QStringLiteral("lbProgressCount"));
    counter_->setEnabled(false);
    left->addWidget(counter_);
    time_ = new QLabel;
    time_->setObjectName(QStringLiteral("lbTime"));
    left->addWidget(time_);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("pbTotalProgress"));
    bar_->setVisible(false);
    left->addWidget(bar_);
    left->addStretch();
    layout->addLayout(left);
    events_ = new QPlainTextEdit;
    events_->setObjectName(QStringLiteral("memoEvents"));
    events_->setReadOnly(true);
    layout->addWidget(events_, 1);
    connect(&form_, &ProgressForm::Changed, this, &ProgressWindow::show_);
    clock_.setInterval(1000);
    // The tick goes to the form and not to this window; what it changes comes back through
    // Changed.
    connect(&clock_, &QTimer::timeout, &form_, &ProgressForm::TimerTick);
    clock_.start();
    // Called once by hand, because changes made before the connection above sent no signal here.
    show_();
    resize(560, 260);
}

// Brings the widgets in line with the form's present state. It runs on each Changed signal,
// whatever changed.
void ProgressWindow::show_() {
    for (int i = 0; i < 4; ++i) {
        stages_[i]->setEnabled(form_.StageEnabled(i));
        QFont font = stages_[i]->font();
        font.setBold(form_.StageBold(i));
        stages_[i]->setFont(font);
    }
    counter_->setText(form_.CounterText());
    counter_->setEnabled(form_.CounterEnabled());
    time_->setText(QString(form_.TimeText()).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    bar_->setVisible(form_.BarVisible());
    // A maximum of 0 would turn the bar into Qt's busy animation, and a value above the maximum
    // would be ignored, so both are bounded. With Max 0 and Position 5 the bar gets maximum 1 and
    // value 1.
    bar_->setMaximum(std::max(form_.Max(), 1));
    bar_->setValue(std::min(form_.Position(), bar_->maximum()));
    const QStringList& events = form_.Events();
    if (events.isEmpty())
        events_->clear();
    if (events_->blockCount() - 1 < events.size() && !events.isEmpty())
        events_->appendPlainText(events.back());
}

}  // namespace quillon
