// The typo sizes window of a sortament (TfrmSortamentTypoSizes): the window as a whole, its opening from the
// catalog, and what its logic and the editor share.
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentTypoSizesShared.h"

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
#include "materials/model/ModelServices.h"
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

using typosizes::trw;
using typosizes::makeGrid;

bool typosizes::ensureValidDesignation(om::Object* typoSize) {
    auto* holder = ModelCast<TPropHavingObject>(typoSize);
    if (!holder) return true;
    try {
        return holder->EnsureValidDesignation();
    } catch (const std::exception&) {
        return false;
    }
}

QAction* typosizes::makeAction(QObject* parent, const char* name, const QString& caption, const QString& key, bool checkable) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
    action->setCheckable(checkable);
    return action;
}

QTableView* typosizes::makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model, bool multi) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

QImage TypoSizeStatusImage(int status) {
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

QString TypoSizeValuesExpression() {
    return QStringLiteral(
        "propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)->union("
        "if varExtended or self.hiddenPropValue.presentAtDesignation then self.hiddenPropValue->asSet "
        "else PropValue.emptyList endif)");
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
    for (QAction* menuAction : {a[4], a[5], a[6], a[7]})
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(menuAction)))
            button->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(toolBar_);
    auto* splitter = new QSplitter(this);
    splitter_ = splitter;
    gTypoSizes_ = makeGrid(splitter, "gTypoSizes", &logic_.TypoSizes(), true);
    gTypoSizes_->setSelectionModel(&logic_.Selection());
    for (QAction* action : a) gTypoSizes_->addAction(action);
    tvPropValue_ = makeGrid(splitter, "tvPropValue", &logic_.Values(), false);
    tvPropValue_->setColumnWidth(0, 24);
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
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(43); });
    connect(lxLocator_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_.SetFilterText(text); });
    // A double click changes the typo-size once the click has settled.
    auto* timerUpdate = new QTimer(this);
    timerUpdate->setSingleShot(true);
    timerUpdate->setInterval(300);
    connect(timerUpdate, &QTimer::timeout, this, [this] { logic_.Update(); });
    connect(gTypoSizes_, &QTableView::doubleClicked, this, [this, timerUpdate] {
        if (logic_.ActionUpdate()->isEnabled()) timerUpdate->start();
    });
    connect(tvPropValue_, &QTableView::doubleClicked, this, [this] {
        if (logic_.ActionUpdate()->isEnabled()) logic_.Update();
    });
    logic_.OnChanged = [this] { Refresh(); };
}

TfrmSortamentTypoSizes::~TfrmSortamentTypoSizes() {
    logic_.OnChanged = nullptr;
    // The indicator must not call into a window that is gone.
    if (progressBound_) GetProgressIndicator().SetHandler(false, nullptr);
}

void TfrmSortamentTypoSizes::Open(om::Object* sortament, om::Object* focused) {
    accepted_ = false;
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
    logic_.BuildFieldMenus();
    GetProgressIndicator().SetHandler(true, [this](TProgressCode code, int value, const QString&) {
        return OnProgress(int(code), value);
    });
    progressBound_ = true;
    gTypoSizes_->setFocus();
}

void TfrmSortamentTypoSizes::DoClose() {
    if (progressBound_) {
        GetProgressIndicator().SetHandler(false, nullptr);
        progressBound_ = false;
    }
    TManagedForm::DoClose();
}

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
        progress_->setRange(1, std::max(1, value));
        progress_->setValue(1);
        progress_->setVisible(true);
        repaint();
        break;
    case pcPosition:
        progress_->setValue(value);
        progress_->repaint();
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

bool TfrmSortamentTypoSizes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lxLocator_) {
        if (event->type() == QEvent::FocusIn) logic_.SetLocatorFocused(true);
        else if (event->type() == QEvent::FocusOut) logic_.SetLocatorFocused(false);
    }
    return TManagedForm::eventFilter(watched, event);
}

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
    accepted_ = true;
    accept();
}

void TfrmSortamentTypoSizes::RollBackOpenBlock() {
    if (!undoStarted_) return;
    undoStarted_ = false;
    if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

void TfrmSortamentTypoSizes::done(int result) {
    TUndoManager* undo = space_.UndoManager();
    if (undoStarted_ && undo) {
        if (accepted_ && result == QDialog::Accepted) {
            undo->Commit();
        } else {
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
    window.RollBackOpenBlock();
}

void InstallTypoSizeWindows(TExtensionSet& into) {
    into.Add<TOpener>(extid::TypoSizes, [](TOpenRequest& request) {
        ExecuteSortamentTypoSizes(request.Space, request.Start, request.Objects.empty() ? nullptr : request.Objects.front());
        return true;
    });
    // A typo-size opens the window of its sortament; the window edits in place and reports no change.
    into.Add<TObjectWindow>(QStringLiteral("TypoSizeValue"), [](om::Object& typoSize, bool) {
        return RunWithCatalogSpace(typoSize, [&](TCatalogSpace& space) {
            ExecuteSortamentTypoSizes(space, LinkOf(&typoSize, u"sortament"), &typoSize);
            return false;
        });
    });
}

}  // namespace materials
