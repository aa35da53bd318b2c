/*
 * Shows a prepared report in a print preview, with a tool bar to save, open, print, scale and page
 * through it. The window keeps one current document, report_: Rebuild and OpenReport both replace
 * it through ShowReport, and the preview, the printer, the PDF and the saved file are all made
 * from it. The state of the scale and of the table number lives in logic_; handlers change logic_
 * first and applyScale then brings the widgets in line. What depends on the caller (preparing the
 * document, saving the input data, help) comes in as callbacks in options_, and some of them may
 * be empty.
 */
#include "plugins/common/widgets/ReportPreviewWindow.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace plugins {

namespace {

// Gives the tool tip its key, as in "Печать (Ctrl+P)"; an item without a key keeps the plain text.
QString withShortcut(const QString& text, const QKeySequence& key) {
    return key.isEmpty() ? text : text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')';
}

// Pictures of the tool bar's items: the style's where it has one, else drawn here.
enum class PreviewPicture { Save, Open, Print, SaveData, WholePage, PageWidth, Zoom100, First, Prior, Next, Last };

// Works in two steps: the first switch returns at once for pictures the style supplies, and the
// rest fall through its default to be drawn below. A new PreviewPicture needs a case in one of the
// two, else its icon is an empty transparent square.
QIcon previewIcon(PreviewPicture picture, QStyle* style) {
    switch (picture) {
    case PreviewPicture::Save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case PreviewPicture::Open: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case PreviewPicture::First: return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case PreviewPicture::Prior: return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case PreviewPicture::Next: return style->standardIcon(QStyle::SP_MediaSeekForward);
    case PreviewPicture::Last: return style->standardIcon(QStyle::SP_MediaSkipForward);
    default: break;
    }
    // All coordinates below are in this 24 by 24 square.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    switch (picture) {
    case PreviewPicture::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 10, 6));
        break;
    case PreviewPicture::SaveData:
        p.setBrush(QColor(200, 220, 240));
        p.drawRect(QRectF(4, 3, 16, 18));
        p.drawLine(QPointF(7, 8), QPointF(17, 8));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        p.drawLine(QPointF(7, 16), QPointF(13, 16));
        break;
    case PreviewPicture::WholePage:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 2, 12, 20));
        break;
    case PreviewPicture::PageWidth:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 5, 20, 16));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(8, 9));
        p.drawLine(QPointF(5, 12), QPointF(8, 15));
        p.drawLine(QPointF(19, 12), QPointF(16, 9));
        p.drawLine(QPointF(19, 12), QPointF(16, 15));
        break;
    case PreviewPicture::Zoom100: {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    default: break;
    }
    return QIcon(pixmap);
}

QString reportFileFilter() {
    return TranslateText(QStringLiteral("Отчеты (*.frp)"));
}

}  // namespace

// The order matters: the printer is prepared before the preview is built on it, the items, the
// scale list and the preview exist before applyScale touches them, and the first Rebuild comes
// last because it needs the finished preview. The captions are written in Russian here and
// translated at the first show.
ReportPreviewWindow::ReportPreviewWindow(ReportPreviewOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), printer_(QPrinter::HighResolution) {
    const bool spring = options_.kind == ReportPreviewKind::Spring;
    setObjectName(spring ? QStringLiteral("frReportView") : QStringLiteral("frSCalcReport"));
    setWindowTitle(QStringLiteral("Результаты расчета"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    logic_.SetTableNum(options_.tableNum);
    if (spring && options_.preparePrinter) {
        options_.preparePrinter(printer_);
    }

    bar_ = new QToolBar(QStringLiteral("Диалоговое меню"), this);
    bar_->setObjectName(QStringLiteral("TBToolbar"));
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* save = addItem("SaveReport", spring ? QStringLiteral("Сохранить результаты расчета") : QStringLiteral("Сохранить"),
                         QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    // A lambda, as SaveReport takes a file name and addItem's slot must have no parameters; called
    // without a name, it asks the user for one.
    connect(save, &QAction::triggered, this, [this] { SaveReport(); });
    auto* open = addItem("OpenReport", spring ? QStringLiteral("Открыть ранее сохраненный отчет") : QStringLiteral("Открыть"),
                         QKeySequence(Qt::CTRL | Qt::Key_O), nullptr);
    connect(open, &QAction::triggered, this, [this] { OpenReport(); });
    addItem("PrintReport", spring ? QStringLiteral("Печать отчет") : QStringLiteral("Печать"), QKeySequence(Qt::CTRL | Qt::Key_P),
            &ReportPreviewWindow::Print);
    if (spring) {
        auto* data = addItem("SaveData", QStringLiteral("Сохранить исходные данные"), QKeySequence(Qt::CTRL | Qt::Key_D), nullptr);
        connect(data, &QAction::triggered, this, [this] { SaveInputData(); });
    }
    bar_->addSeparator();
    auto* whole = addItem("Scale100", QStringLiteral("Страница целиком"), QKeySequence(), nullptr);
    auto* width = addItem("ScaleWidthPage", QStringLiteral("По ширине страницы"), QKeySequence(), nullptr);
    auto* all = addItem("ScaleAllPage", QStringLiteral("100%"), QKeySequence(), nullptr);
    // A click toggles a checkable item by itself, which need not match the scale in force. Each
    // handler therefore ends in applyScale, which sets all three marks again from logic_.
    for (QAction* a : {whole, width, all}) {
        a->setCheckable(true);
    }
    connect(whole, &QAction::triggered, this, [this] {
        logic_.Scale100Click();
        applyScale();
    });
    connect(width, &QAction::triggered, this, [this] {
        logic_.ScaleWidthPageClick();
        applyScale();
    });
    connect(all, &QAction::triggered, this, [this] {
        logic_.ScaleAllPageClick();
        applyScale();
    });
    scaleList_ = new QComboBox(this);
    scaleList_->setObjectName(QStringLiteral("cmbScale"));
    scaleList_->addItems(ReportPreviewLogic::ScaleItems());
    scaleList_->setEditable(false);
    // activated is sent for the user's choice only, so the setCurrentIndex in applyScale does not
    // come back here as a new choice.
    connect(scaleList_, &QComboBox::activated, this, [this](int index) {
        logic_.ScaleChanged(index);
        applyScale();
    });
    bar_->addWidget(scaleList_);
    bar_->addSeparator();
    auto* first = addItem("GoFirstReport", QStringLiteral("Перейти к первой странице"), QKeySequence(Qt::CTRL | Qt::Key_Home), nullptr);
    auto* prior = addItem("GoPriorPage", QStringLiteral("Перейти к предыдущей странице"), QKeySequence(Qt::Key_PageUp), nullptr);
    auto* next = addItem("GoNextPage", QStringLiteral("Перейти к следующей странице"), QKeySequence(Qt::Key_PageDown), nullptr);
    auto* last = addItem("GoExitReport", QStringLiteral("Перейти к последней странице"), QKeySequence(Qt::CTRL | Qt::Key_End), nullptr);
    connect(first, &QAction::triggered, this, [this] { preview_->setCurrentPage(1); });
    // Pages count from 1, and the step is held inside the report: on page 1 the result is max(1,
    // 0) = 1, and on the last page of 5 it is min(5, 6) = 5.
    connect(prior, &QAction::triggered, this, [this] { preview_->setCurrentPage(std::max(1, CurrentPage() - 1)); });
    connect(next, &QAction::triggered, this, [this] { preview_->setCurrentPage(std::min(PageCount(), CurrentPage() + 1)); });
    connect(last, &QAction::triggered, this, [this] { preview_->setCurrentPage(PageCount()); });

    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setObjectName(QStringLiteral("frPreview"));
    // The preview asks for its pages again at each updatePreview, and what is painted is report_
    // as it stands at that moment.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        try {
            PaintReport(report_, *printer);
        } catch (const PluginError&) {
            // The preview's own printer is always ready; nothing to show otherwise.
        }
    });

    auto* bottom = new QHBoxLayout;
    if (!spring) {
        auto* label = new QLabel(QStringLiteral("Номер таблицы"), this);
        tableNumEdit_ = new QLineEdit(logic_.TableNum(), this);
        tableNumEdit_->setObjectName(QStringLiteral("edtTableNum"));
        // The pattern also accepts the empty text, so that the user can clear the field before
        // typing another number.
        tableNumEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), tableNumEdit_));
        tableNumEdit_->setMaximumWidth(90);
        // The filter sees the field's keys before the field does, which is how Enter and refused
        // characters are caught.
        tableNumEdit_->installEventFilter(this);
        label->setBuddy(tableNumEdit_);
        bottom->addWidget(label);
        bottom->addWidget(tableNumEdit_);
    }
    bottom->addStretch();
    close_ = new QPushButton(QStringLiteral("Закрыть"), this);
    close_->setObjectName(QStringLiteral("btnCancel"));
    // A push button in a dialog is an auto-default one unless told otherwise, and Enter could then
    // close the window.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar_);
    layout->addWidget(preview_, 1);
    layout->addLayout(bottom);
    // The window wants 860 by 900 but leaves a margin on a small screen: with 1024 by 768 the
    // width stays 860 and the height becomes 768 - 60 = 708.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(860, screen.width() - 40), std::min(900, screen.height() - 60));
    applyScale();
    if (options_.prepare) {
        Rebuild();
    }
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

// Makes one tool bar item and returns it for further connections; bar_ must exist already. The
// name serves twice, as the key of the picture and as the object name that Item() searches for. A
// name absent from the table would get the first picture, Save, because value() falls back to a
// zero enumerator.
QAction* ReportPreviewWindow::addItem(const char* name, const QString& text, const QKeySequence& key,
                                      void (ReportPreviewWindow::*slot)()) {
    static const QHash<QString, PreviewPicture> pictures = {
        {QStringLiteral("SaveReport"), PreviewPicture::Save},        {QStringLiteral("OpenReport"), PreviewPicture::Open},
        {QStringLiteral("PrintReport"), PreviewPicture::Print},      {QStringLiteral("SaveData"), PreviewPicture::SaveData},
        {QStringLiteral("Scale100"), PreviewPicture::WholePage},     {QStringLiteral("ScaleWidthPage"), PreviewPicture::PageWidth},
        {QStringLiteral("ScaleAllPage"), PreviewPicture::Zoom100},   {QStringLiteral("GoFirstReport"), PreviewPicture::First},
        {QStringLiteral("GoPriorPage"), PreviewPicture::Prior},      {QStringLiteral("GoNextPage"), PreviewPicture::Next},
        {QStringLiteral("GoExitReport"), PreviewPicture::Last}};
    auto* action = new QAction(previewIcon(pictures.value(QString::fromLatin1(name)), style()), text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(withShortcut(text, key));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The window itself gets the action too, so its shortcut does not hang on the tool bar
        // alone.
        addAction(action);
    }
    if (slot != nullptr) {
        connect(action, &QAction::triggered, this, slot);
    }
    bar_->addAction(action);
    return action;
}

// Null when the window has no such item, as with SaveData in a window that is not of the Spring
// kind.
QAction* ReportPreviewWindow::Item(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

// The one place where the scale reaches the widgets. Every mode sets the view mode as well,
// because TwoPages leaves facing pages behind and the other modes need a single page again.
void ReportPreviewWindow::applyScale() {
    switch (logic_.Zoom()) {
    case PreviewZoom::Factor:
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview_->setZoomFactor(logic_.ZoomFactor());
        break;
    case PreviewZoom::WholePage:
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->fitInView();
        break;
    case PreviewZoom::PageWidth:
        preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview_->fitToWidth();
        break;
    case PreviewZoom::TwoPages:
        preview_->setViewMode(QPrintPreviewWidget::FacingPagesView);
        preview_->fitInView();
        break;
    }
    // setChecked does not send triggered, so the handlers that call applyScale are not started
    // again from here.
    Item(QStringLiteral("Scale100"))->setChecked(logic_.Scale100Checked());
    Item(QStringLiteral("ScaleWidthPage"))->setChecked(logic_.ScaleWidthPageChecked());
    Item(QStringLiteral("ScaleAllPage"))->setChecked(logic_.ScaleAllPageChecked());
    scaleList_->setCurrentIndex(logic_.ScaleIndex());
}

// Without a prepare callback the window falls back to an empty document, which also replaces a
// report opened from a file.
void ReportPreviewWindow::Rebuild() {
    ShowReport(options_.prepare ? options_.prepare() : ReportDocument{});
}

// The document and its margins are set before updatePreview, since the repaint it asks for reads
// both. The margins stay in printer_, so Print and PrintToPdf use them too.
void ReportPreviewWindow::ShowReport(ReportDocument prepared) {
    report_ = std::move(prepared);
    printer_.setPageMargins(report_.margins, QPageLayout::Millimeter);
    preview_->updatePreview();
}

int ReportPreviewWindow::PageCount() const {
    return preview_->pageCount();
}

int ReportPreviewWindow::CurrentPage() const {
    return preview_->currentPage();
}

void ReportPreviewWindow::showMessage(const QString& text) {
    CurrentPrompter().ShowMessage(this, options_.messageCaption, text, MessageIcon::Exclamation);
}

// With a name given, the report goes to exactly that file; with none, the user is asked, and a
// cancelled dialog saves nothing.
void ReportPreviewWindow::SaveReport(const QString& fileName) {
    QString name = fileName;
    if (name.isEmpty()) {
        name = QFileDialog::getSaveFileName(this, TranslateText(QStringLiteral("Сохранить отчет")), options_.startFolder,
                                            reportFileFilter(), nullptr, QFileDialog::DontUseNativeDialog);
        if (name.isEmpty()) {
            return;
        }
        // Only a name from the dialog is completed: "report" becomes "report.frp", while
        // "report.1" already has a suffix and stays as typed.
        if (QFileInfo(name).suffix().isEmpty()) {
            name += QStringLiteral(".frp");
        }
    }
    try {
        SavePreparedReport(report_, name);
    } catch (const PluginError& e) {
        showMessage(e.Message());
    }
}

// The file is read and prepared before ShowReport is entered, so when either step throws a
// PluginError the report on display stays as it was.
void ReportPreviewWindow::OpenReport(const QString& fileName) {
    QString name = fileName;
    if (name.isEmpty()) {
        name = QFileDialog::getOpenFileName(this, TranslateText(QStringLiteral("Открыть отчет")), options_.startFolder,
                                            reportFileFilter(), nullptr, QFileDialog::DontUseNativeDialog);
        if (name.isEmpty()) {
            return;
        }
    }
    try {
        if (!QFileInfo::exists(name)) {
            // Thrown inside the try so that a missing file is reported through the same message as
            // an unreadable one.
            throw PluginError(QStringLiteral("%1: %2").arg(name, TranslateText(QStringLiteral("файл не найден"))));
        }
        // A saved report has no variables left: preparing it only turns its escapes back into text.
        ShowReport(PrepareReport(ReadReportFile(name), {}));
    } catch (const PluginError& e) {
        showMessage(e.Message());
    }
}

void ReportPreviewWindow::SaveInputData(const QString& fileName) {
    if (!options_.saveInputData) {
        return;
    }
    QString name = fileName;
    if (name.isEmpty()) {
        // A dialog object and not the static function used for reports, because a default suffix
        // can be set only on an object.
        QFileDialog dialog(this, TranslateText(QStringLiteral("Сохранить исходные данные")), options_.startFolder,
                           options_.inputDataFilter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(options_.inputDataSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return;
        }
        name = dialog.selectedFiles().first();
    }
    // A path that ends with "/" names a folder and no file, so there is nothing to write to.
    if (QFileInfo(name).fileName().isEmpty()) {
        return;
    }
    try {
        options_.saveInputData(name);
    } catch (const PluginError& e) {
        showMessage(e.Message());
    }
}

// The dialog works on printer_ itself, so what the user chooses there stays with the window's
// printer after this print.
void ReportPreviewWindow::Print() {
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    try {
        PaintReport(report_, printer_);
    } catch (const PluginError& e) {
        showMessage(e.Message());
    }
}

// Uses a printer of its own with the page layout copied, so the file output leaves the settings of
// printer_ alone. A PluginError is not caught here and goes to the caller.
void ReportPreviewWindow::PrintToPdf(const QString& fileName) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setPageLayout(printer_.pageLayout());
    PrintReportToPdf(report_, pdf, fileName);
}

// Takes the number typed when Enter is pressed. logic_ decides what the field shall hold, whether
// to warn and whether the report changes; the Spring kind has no such field and returns at once.
void ReportPreviewWindow::TableNumEntered() {
    if (tableNumEdit_ == nullptr) {
        return;
    }
    // The field is read before the warning opens: the box takes the focus away, and the FocusOut
    // branch of eventFilter then overwrites the field. For the same reason the text is set after
    // the box.
    const ReportPreviewLogic::TableNumEntry entry = logic_.TableNumEntered(tableNumEdit_->text());
    if (entry.warning) {
        showMessage(ReportPreviewLogic::TableNumRangeText());
    }
    tableNumEdit_->setText(entry.text);
    // The caller learns the number before Rebuild calls its prepare callback, which may depend on
    // it.
    if (options_.tableNumChanged) {
        options_.tableNumChanged(entry.text);
    }
    if (entry.rebuild) {
        Rebuild();
    }
}

// Returning true swallows the event, so the field never sees it; everything else goes on to the
// base class.
bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableNumEdit_ && tableNumEdit_ != nullptr) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                TableNumEntered();
                return true;
            }
            // Only printable characters are judged. Backspace and the arrows, as well as
            // combinations with Ctrl or Alt such as Ctrl+V, pass on to the field.
            if (!key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && !ReportPreviewLogic::TableNumKeyPasses(key->text().at(0))) {
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A number counts only once Enter is pressed; leaving the field drops what was typed
            // and shows the number in force again.
            tableNumEdit_->setText(logic_.TableNum());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// F1 is used up as soon as there is a help topic, even with no showHelp to pass it to. Escape
// still reaches QDialog and closes the window.
void ReportPreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && options_.kind == ReportPreviewKind::Spring && options_.helpTopic) {
        if (options_.showHelp) {
            options_.showHelp(options_.helpTopic());
        }
        return;
    }
    // Enter belongs to the table number or to nothing: the window has no default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReportPreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Translating and placing happen once, so a window hidden and shown again stays where the user
    // moved it.
    if (!shown_) {
        shown_ = true;
        TranslateForm(this);
        // The spring reports open in the middle of the screen, the drive report over its main window.
        if (options_.kind == ReportPreviewKind::Spring && screen() != nullptr) {
            // Puts the middle of the window on the middle of the screen: for 860 by 900 on a free
            // area of 1920 by 1080 from (0, 0), (959, 539) - (429, 449) gives (530, 90).
            move(screen()->availableGeometry().center() - rect().center());
        }
    }
    // Done at every show, with applyScale after it so that the widgets follow whatever scale
    // logic_ then holds.
    logic_.Activated();
    applyScale();
}

// Turns a PluginError into a message and an empty document, so a caller who must tell failure from
// success has to look at the document returned.
ReportDocument PrepareReportFile(const QString& templatePath, const ReportValues& values, const QString& messageCaption,
                                 QWidget* owner) {
    try {
        return PrepareReport(ReadReportFile(templatePath), values);
    } catch (const PluginError& e) {
        CurrentPrompter().ShowMessage(owner, messageCaption, e.Message(), MessageIcon::Exclamation);
        return {};
    }
}

// The printer is the caller's and is only borrowed: after painting it has no output file and the
// native format, whatever it was set to before.
void PrintReportToPdf(const ReportDocument& prepared, QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PaintReport(prepared, printer);
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
}

}  // namespace plugins
