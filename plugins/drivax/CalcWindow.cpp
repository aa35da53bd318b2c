/*
 * Builds and runs the input dialog for both calculation roads. Showing the window fills the edits
 * from the shared DriveState. Later edits go through checkInput into the logic object, which
 * stores them and decides whether the calculate action is enabled. Calculate runs the search,
 * reports problems as messages and opens the results window modally on the rows found. Closing the
 * window stores the inputs and the subject text back in the state.
 */
#include "plugins/drivax/CalcWindow.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/drivax/NumEdit.h"
#include "plugins/drivax/ResultsWindow.h"
#include "plugins/drivax/ToolCommand.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace plugins::drivax {

// The grid is built on inputPage_, and members are initialised in the order the class declares
// them, so inputPage_ must stay declared before grid_. The page and the memo start without a
// parent; addTab gives them one.
CalcWindow::CalcWindow(CalcWindowLogic& logic, MainWindowLogic& main, QWidget* parent)
    : QDialog(parent), logic_(logic), main_(main), pages_(new QTabWidget(this)), inputPage_(new QWidget),
      grid_(new QGridLayout(inputPage_)), memoSubjectCalc_(new QPlainTextEdit) {
    const bool design = logic.Road() == CalcRoad::Design;
    setObjectName(design ? QStringLiteral("FormProj") : QStringLiteral("FormProv"));
    setWindowTitle(logic.Caption());
    auto* bar = new QToolBar(this);
    siCalc_ = AddToolCommand(bar, "siCalc", QStringLiteral("Расчет"), QStringLiteral("Расчет"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(siCalc_, &QAction::triggered, this, &CalcWindow::Calculate);
    QAction* write = AddToolCommand(bar, "siWriteData", QStringLiteral("Записать"), QStringLiteral("Записать данные"),
                                    QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(write, &QAction::triggered, this, [this] {
        // Brings the state up to date with the edits before the write command runs.
        checkInput();
        if (writeData) {
            writeData();
        }
    });
    QAction* back = AddToolCommand(bar, "siGoMain", QStringLiteral("Возврат"), QStringLiteral("Возврат в главное окно"),
                                   QKeySequence(Qt::CTRL | Qt::Key_W));
    // The queued call lets the action's handler return before the dialog closes.
    connect(back, &QAction::triggered, this, [this] { QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection); });

    const int decimals = logic.State().SizeDecimalEdit;
    if (design) {
        addEdit("edtU", QStringLiteral("1. Предварительное передаточное отношение передачи"), &CalcInputs::U_);
        addEdit("edtAw", QStringLiteral("2. Предварительное межосевое расстояние, мм"), &CalcInputs::A_);
        addEdit("edtNkvt", QStringLiteral("3. Передаваемая мощность, кВт"), &CalcInputs::N);
        addEdit("edtN1", QStringLiteral("4. Частота вращения ведущего шкива, об/мин"), &CalcInputs::N1);
        addEdit("edtKf", QStringLiteral("5. Коэффициент динамичности нагрузки"), &CalcInputs::Kf);
        addEdit("edtZmax", QStringLiteral("6. Максимальное количество ремней"), &CalcInputs::Zmax);
    } else {
        addEdit("edtAw", QStringLiteral("1. Предварительное межосевое расстояние, мм"), &CalcInputs::A_);
        addEdit("edtU", QStringLiteral("2. Предварительное передаточное отношение передачи"), &CalcInputs::U_);
        addEdit("edtD1", QStringLiteral("3. Максимальный диаметр ведущего шкива, мм"), &CalcInputs::D1);
        addEdit("edtZmax", QStringLiteral("4. Количество ремней"), &CalcInputs::Zmax);
    }
    // Covers the edits added so far. The check road adds two more further down and sets their
    // decimals itself.
    for (auto& [edit, field] : edits_) {
        edit->SetDecimals(decimals);
    }
    Edit("edtZmax")->SetValueType(NumEditValueType::vtNmInteger);
    cbTypeBelt_ = new QComboBox(inputPage_);
    cbTypeBelt_->setObjectName(QStringLiteral("cbTypeBelt"));
    cbTypeBelt_->addItems({QStringLiteral("кордтканевой"), QStringLiteral("кордшнуровой")});
    cbTypeBelt_->setCurrentIndex(1);
    // The row count is read once, before anything is added, so that the label and the combo box
    // land in the same row.
    const int row = grid_->rowCount();
    grid_->addWidget(new QLabel(design ? QStringLiteral("7. Тип ремня") : QStringLiteral("5. Тип ремня"), inputPage_), row, 0);
    grid_->addWidget(cbTypeBelt_, row, 1);
    connect(cbTypeBelt_, &QComboBox::currentIndexChanged, this, &CalcWindow::checkInput);
    if (!design) {
        TNumEdit* n1 = addEdit("edtN1", QStringLiteral("6. Частота вращения ведущего шкива, об/мин"), &CalcInputs::N1);
        addEdit("edtKf", QStringLiteral("7. Коэффициент динамичности нагрузки"), &CalcInputs::Kf);
        n1->SetDecimals(decimals);
        Edit("edtKf")->SetDecimals(decimals);
        // edtKf was added last, so its label is in column 0 of the last row. updateKf needs it to
        // grey the label together with the edit.
        lblKf_ = qobject_cast<QLabel*>(grid_->itemAtPosition(grid_->rowCount() - 1, 0)->widget());
        lblKf_->setObjectName(QStringLiteral("lblKf"));
        // Only the speed decides whether the load factor counts; it does not re-validate the inputs.
        disconnect(n1, &QLineEdit::textChanged, this, nullptr);
        // This replaces the checkInput connection made by addEdit. The check road's validity
        // doesn't depend on N1, and the speed still reaches the state through the next checkInput,
        // at the latest in Calculate or done.
        connect(n1, &QLineEdit::textChanged, this, &CalcWindow::updateKf);
    }
    grid_->setRowStretch(grid_->rowCount(), 1);
    pages_->addTab(inputPage_, QStringLiteral("Страница 1"));
    memoSubjectCalc_->setObjectName(QStringLiteral("memoSubjectCalc"));
    pages_->addTab(memoSubjectCalc_, QStringLiteral("Предмет расчета"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(pages_);
    resize(560, 340);
}

// Adds a labelled row and ties the edit to a member of CalcInputs. showEvent and editInputs go
// through these pairs, so a new input needs no code of its own there.
TNumEdit* CalcWindow::addEdit(const char* name, const QString& label, double CalcInputs::*field) {
    auto* edit = new TNumEdit(inputPage_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(100);
    edit->SetRefuseMinus(true);
    const int row = grid_->rowCount();
    grid_->addWidget(new QLabel(label, inputPage_), row, 0);
    grid_->addWidget(edit, row, 1);
    edits_.emplace_back(edit, field);
    connect(edit, &QLineEdit::textChanged, this, &CalcWindow::checkInput);
    return edit;
}

// Compares the whole object name and returns null when the road has no such edit, as with "edtD1"
// in the design window. Callers that use the result directly must name an edit that their road
// has.
TNumEdit* CalcWindow::Edit(const char* name) const {
    for (const auto& [edit, field] : edits_) {
        if (edit->objectName() == QLatin1String(name)) {
            return edit;
        }
    }
    return nullptr;
}

// lblKf_ is set in the check road alone, so the design window's load factor stays enabled.
void CalcWindow::updateKf() {
    if (lblKf_ != nullptr) {
        const bool on = CalcWindowLogic::KfEnabled(Edit("edtN1")->Value());
        lblKf_->setEnabled(on);
        Edit("edtKf")->setEnabled(on);
    }
}

// Starts from the state's values, so a field without an edit, such as D1 in the design window,
// keeps its stored value instead of the default of CalcInputs.
CalcInputs CalcWindow::editInputs() const {
    CalcInputs in = logic_.InputsForShow();
    for (const auto& [edit, field] : edits_) {
        in.*field = edit->Value();
    }
    in.TypeBelt = cbTypeBelt_->currentIndex();
    return in;
}

void CalcWindow::checkInput() {
    // Edits change while the window is built and hidden too; only a shown window speaks for the user.
    if (!isVisible() || cbTypeBelt_ == nullptr) {
        return;
    }
    logic_.CheckInput(editInputs());
    siCalc_->setEnabled(logic_.InputsValid());
}

// The window already counts as visible here, so filling the edits does reach checkInput. Loading
// makes the logic ignore those calls; otherwise the first setText would copy edits that are not
// yet filled into the state.
void CalcWindow::showEvent(QShowEvent* event) {
    TranslateForm(this);
    DriveState& s = logic_.State();
    s.Loading = true;
    // A copy taken before the first edit changes, so the loop works from fixed values.
    const CalcInputs in = logic_.InputsForShow();
    for (const auto& [edit, field] : edits_) {
        if (edit->objectName() == QStringLiteral("edtZmax")) {
            edit->SetRange(1, 20);
        }
        edit->setText(edit->FormattedValue(in.*field));
        edit->Value();
    }
    cbTypeBelt_->setCurrentIndex(in.TypeBelt);
    memoSubjectCalc_->setPlainText(s.SubjectText);
    updateKf();
    pages_->setCurrentIndex(0);
    edits_.front().first->setFocus();
    // Must be cleared before checkInput, which would otherwise leave the validity from an earlier
    // showing in place.
    s.Loading = false;
    checkInput();
    QDialog::showEvent(event);
}

// The inputs are read before QDialog::done hides the window, because checkInput does nothing once
// it is hidden. The subject text is stored for the next showEvent.
void CalcWindow::done(int result) {
    checkInput();
    logic_.State().SubjectText = memoSubjectCalc_->toPlainText();
    QDialog::done(result);
}

// Public, so it can be called without the action. It therefore tests the validity itself instead
// of relying on the action being disabled.
void CalcWindow::Calculate() {
    checkInput();
    if (!logic_.InputsValid()) {
        return;
    }
    DriveState& s = logic_.State();
    SearchResult found;
    try {
        found = logic_.Search();
    } catch (const PluginError& e) {
        CurrentPrompter().ShowMessage(this, s.MessageCaption, e.Message(), MessageIcon::Exclamation);
        return;
    }
    // Skipped sections don't stop the run: other sections may still have given rows. If none did,
    // the message about missing variants follows this one.
    if (!found.unsupportedSections.isEmpty()) {
        CurrentPrompter().ShowMessage(this, s.MessageCaption, CalcWindowLogic::UnsupportedText(found.unsupportedSections),
                                      MessageIcon::Exclamation);
    }
    if (found.rows.empty()) {
        CurrentPrompter().ShowMessage(this, s.MessageCaption, CalcWindowLogic::NoVariantsText(), MessageIcon::Exclamation);
        return;
    }
    // Declared before the window that works on it, so it is destroyed after that window.
    ResultsLogic results(s, logic_.Catalog(), logic_.Road(), main_);
    results.SetRows(std::move(found.rows));
    ResultsWindow window(results, s.SizeDecimalEdit, this);
    window.writeData = writeData;
    TranslateForm(&window);
    if (resultsShown) {
        resultsShown(window);
    }
    // Blocks until the results window closes; CloseCalcWindow is asked after that.
    window.exec();
    // In the design road, finishing or going back to the main window closes this window too; in the
    // check road the user leaves this window himself.
    if (logic_.Road() == CalcRoad::Design && window.CloseCalcWindow()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

}  // namespace plugins::drivax
