/*
 * Shows a spring's drawing beside its calculated values and lets the user move a test point,
 * either by typing in three fields or by dragging on the picture. The dialog keeps no values
 * itself: edits, drags and clicks go to the SpringDrawingLogic it owns, and Refresh then copies
 * texts, red states and the button state back into the widgets. Code that changes the logic
 * therefore has to call Refresh afterwards. The calculated values are filled once, in the
 * constructor, and Refresh leaves them alone.
 */
#include "plugins/spring/SpringDrawingWindow.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/spring/FormControls.h"
#include "plugins/spring/SpringPlugin.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace plugins::spring {

// The picture: the static picture with the band and its test layer over it; the moving end is dragged
// with the left button.
class SpringPictureView : public QWidget {
public:
    // `moved` runs after each drag step, once the logic has taken the new position, so the view
    // can have the whole window refreshed without knowing its class.
    SpringPictureView(SpringDrawingLogic& logic, QSize size, std::function<void()> moved, QWidget* parent)
        : QWidget(parent), logic_(logic), moved_(std::move(moved)) {
        setObjectName(QStringLiteral("ImageView"));
        setFixedSize(size);
        // Without tracking Qt sends move events only while a button is held, and the cursor would
        // not change when merely hovering over the moving end.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Drawn unscaled from the corner, so mouse positions in the view are picture coordinates
        // as they stand.
        painter.drawImage(QPoint(0, 0), logic_.Picture());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        setCursor(logic_.OverMovingEnd(at) ? Qt::SplitHCursor : Qt::ArrowCursor);
        // A move event carries the held buttons in buttons(). The exact comparison means a second
        // button or a modifier key suspends the drag.
        if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
            logic_.DragTo(at.x());
            moved_();
        }
    }

private:
    SpringDrawingLogic& logic_;
    std::function<void()> moved_;
};

namespace {

// These tables are indexed by the same numbers that are cast to TestField and CalculatedValue, so
// their order has to follow those enumerations.
const char* const testFieldNames[3] = {"EditFr", "EditSr", "EditLr"};
const char* const testFieldLabels[3] = {"Fp =", "Sp =", "Lp ="};
const char* const viewNames[4] = {"ViewL0", "ViewF3", "ViewS3", "ViewL3"};
const char* const viewLabels[4] = {"L0 =", "F3 =", "S3 =", "L3 ="};

}  // namespace

// The `logic` parameter is empty once the initialiser list has moved it, so the body must use
// logic_.
SpringDrawingWindow::SpringDrawingWindow(std::unique_ptr<SpringDrawingLogic> logic, QSize pictureSize,
                                         const DrawingTexts& texts, SpringPlugin& plugin, QWidget* parent)
    : QDialog(parent), plugin_(plugin), logic_(std::move(logic)) {
    setObjectName(QStringLiteral("TFormVisualVerify"));
    setWindowTitle(texts.title);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    picture_ = new SpringPictureView(*logic_, pictureSize, [this] { Refresh(); }, this);

    auto* calculated = new QGroupBox(texts.calculated, this);
    auto* calculatedForm = new QFormLayout(calculated);
    for (int v = 0; v < 4; ++v) {
        auto* view = new QLineEdit(ShownNumbers(logic_->ViewText(CalculatedValue(v))), calculated);
        view->setObjectName(QString::fromLatin1(viewNames[v]));
        view->setReadOnly(true);
        view->setFocusPolicy(Qt::NoFocus);
        view->setFont(QFont(QStringLiteral("monospace")));
        views_[std::size_t(v)] = view;
        calculatedForm->addRow(QString::fromLatin1(viewLabels[v]), view);
    }
    auto* tested = new QGroupBox(texts.tested, this);
    auto* testedForm = new QFormLayout(tested);
    for (int f = 0; f < 3; ++f) {
        auto* edit = new QLineEdit(logic_->Text(TestField(f)), tested);
        edit->setObjectName(QString::fromLatin1(testFieldNames[f]));
        edit->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText, so the setText in Refresh
        // does not lead back into fieldChanged.
        connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& text) { fieldChanged(TestField(f), text, true); });
        edits_[std::size_t(f)] = edit;
        testedForm->addRow(QString::fromLatin1(testFieldLabels[f]), edit);
    }
    apply_ = new QPushButton(QStringLiteral("Применить"), tested);
    apply_->setObjectName(QStringLiteral("ButtonApply"));
    apply_->setToolTip(QStringLiteral("Применить данные"));
    apply_->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, &SpringDrawingWindow::ApplyClicked);
    testedForm->addRow(apply_);

    const auto [ok, cancel, help] = MakeFormButtons(this);
    connect(ok, &QPushButton::clicked, this, &SpringDrawingWindow::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The topic is copied because `texts` is a reference that may be gone when Help is clicked.
    connect(help, &QPushButton::clicked, this, [this, topic = texts.helpContext] { plugin_.ShowHelp(topic); });

    auto* side = new QVBoxLayout;
    side->addWidget(calculated);
    side->addWidget(tested);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addWidget(help);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture_, 0, Qt::AlignTop);
    layout->addLayout(side);
    // Comes last because Refresh uses the edits, apply_ and picture_, which must all exist by
    // then.
    Refresh();
}

SpringDrawingWindow::~SpringDrawingWindow() = default;

QWidget* SpringDrawingWindow::PictureView() const {
    return picture_;
}

void SpringDrawingWindow::Refresh() {
    for (int f = 0; f < 3; ++f) {
        QLineEdit* edit = edits_[std::size_t(f)];
        // setText moves the cursor to the end and drops the selection, so rewriting an unchanged
        // text would disturb someone typing in the middle of it.
        if (edit->text() != logic_->Text(TestField(f))) {
            edit->setText(logic_->Text(TestField(f)));
        }
        QPalette palette = edit->palette();
        // The normal colour is read from the WindowText role, which is not altered here, so a
        // field can turn back from red.
        palette.setColor(QPalette::Text, logic_->IsRed(TestField(f)) ? Qt::red : palette.color(QPalette::WindowText));
        edit->setPalette(palette);
    }
    apply_->setEnabled(logic_->ApplyEnabled());
    picture_->update();
}

// `focused` is true while the user types and false when the field is being left. Refresh runs
// before the focus is held, so the red state is already set.
void SpringDrawingWindow::fieldChanged(TestField field, const QString& text, bool focused) {
    QLineEdit* edit = edits_[std::size_t(field)];
    const bool valid = logic_->FieldChanged(field, text, focused);
    Refresh();
    if (!valid) {
        // An invalid value stays red and keeps the focus, without a message.
        KeepFocus(edit);
    }
}

void SpringDrawingWindow::ApplyClicked() {
    logic_->Apply();
    Refresh();
}

void SpringDrawingWindow::Confirm() {
    plugin_.Guard([this] {
        // A false result or an exception skips accept().
        if (logic_->Confirm(this)) {
            accept();
        }
    });
}

bool SpringDrawingWindow::event(QEvent* event) {
    // The picture is drawn at each activation: the first showing and every return to the window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
        // Opening the window can deliver both events, so Activate has to bear repeated calls.
        logic_->Activate();
        Refresh();
    }
    return QDialog::event(event);
}

bool SpringDrawingWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto at = std::find(edits_.begin(), edits_.end(), qobject_cast<QLineEdit*>(watched));
    if (at == edits_.end()) {
        return QDialog::eventFilter(watched, event);
    }
    QLineEdit* edit = *at;
    // The position in edits_ is the field's number: the third edit gives offset 2, hence
    // TestField(2).
    const auto field = TestField(at - edits_.begin());
    if (event->type() == QEvent::KeyPress) {
        const KeyHandling handling = FilterTypedKey(edit, static_cast<QKeyEvent*>(event), [this, field](const QString& text, QChar key) {
            return logic_->FilterKey(field, text, key);
        });
        // The edit already holds the replaced text, so the change is reported here; returning true
        // below keeps the original key from being entered as well.
        if (handling == KeyHandling::Replaced) {
            fieldChanged(field, edit->text(), true);
        }
        return handling == KeyHandling::Dropped || handling == KeyHandling::Replaced;
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup such as the context menu does not count as leaving
        // the field. Checking it then would pull the focus back in the middle of that action.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            fieldChanged(field, edit->text(), false);
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn && !logic_->AutoSelect(field)) {
        edit->deselect();
    }
    return false;
}

}  // namespace plugins::spring
