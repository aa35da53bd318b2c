// The browser window's test-run and check pages: the settings of a test run and the check's report.
#include "quillon/ui/MainWindow.h"

#include "quillon/ui/NumberBox.h"

#include "quillon/core/Localization.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

namespace quillon {

// Builds the test page, whose controls write to the form's test settings as soon as they change,
// with no step to apply them. Start values are set before the connections, so building the page
// writes nothing. Labels and buttons get their texts later through applyControl(), by object name.
QWidget* MainWindow::buildTestPage() {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(MainForm::kPageTestMode));
    auto* layout = new QVBoxLayout(page);
    auto* settings = new QGroupBox;
    settings->setObjectName(QStringLiteral("gbTestSettings"));
    settings->setFlat(true);
    auto* settingsLayout = new QHBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    // What to test.
    auto* what = new QGroupBox;
    what->setObjectName(QStringLiteral("RGWhatTest"));
    auto* whatLayout = new QVBoxLayout(what);
    auto* all = new QRadioButton;
    all->setObjectName(QStringLiteral("rbTestAll"));
    auto* branch = new QRadioButton;
    branch->setObjectName(QStringLiteral("rbTestBranch"));
    (form_.TestSettings().WhatTest == 1 ? branch : all)->setChecked(true);
    // One connection serves both buttons. They exclude each other within their group box, so
    // choosing the branch unchecks this one, which emits toggled(false) and stores 1.
    connect(all, &QRadioButton::toggled, this, [this](bool on) { form_.TestSettings().WhatTest = on ? 0 : 1; });
    whatLayout->addWidget(all);
    whatLayout->addWidget(branch);
    left->addWidget(what);
    // Typo-sizes and parameters.
    auto* params = new QGroupBox;
    params->setObjectName(QStringLiteral("gbTestParams"));
    auto* paramsLayout = new QFormLayout(params);
    // Makes a spin box that hands each new value to store.
    const auto spin = [this](const char* name, int value, const std::function<void(int)>& store) {
        auto* box = new QSpinBox;
        box->setObjectName(QLatin1String(name));
        // The range comes before the value: a spin box starts with 0..99 and would cut a stored
        // 500 down to 99. A stored 0 is shown as 1, while the setting keeps 0 until the user edits
        // the box.
        box->setRange(1, 1000000);
        box->setValue(value);
        connect(box, &QSpinBox::valueChanged, this, store);
        return box;
    };
    auto* stepLabel = new QLabel;
    stepLabel->setObjectName(QStringLiteral("lbStep"));
    paramsLayout->addRow(stepLabel, spin("SEStep", form_.TestSettings().Step, [this](int v) { form_.TestSettings().Step = v; }));
    auto* beginLabel = new QLabel;
    beginLabel->setObjectName(QStringLiteral("lbBeginFrom"));
    paramsLayout->addRow(beginLabel,
                         spin("SEBeginFrom", form_.TestSettings().BeginFrom, [this](int v) { form_.TestSettings().BeginFrom = v; }));
    auto* testParams = new QListWidget;
    testParams->setObjectName(QStringLiteral("clbTestParams"));
    paramsLayout->addRow(testParams);
    // Fills the list anew from the form's parameters, in their order, so a row's number is also
    // the parameter's index.
    const auto fillParams = [this, testParams] {
        // Setting flags and check marks emits itemChanged; without the block, filling the list
        // would write every row back to the form as if the user had ticked it.
        const QSignalBlocker quiet(testParams);
        testParams->clear();
        for (const MainForm::TestParam& param : form_.TestParams()) {
            auto* item = new QListWidgetItem(TranslateDataString(param.Name), testParams);
            // The flags leave out editing, so a user can tick a row but not change its name.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(param.Checked ? Qt::Checked : Qt::Unchecked);
        }
    };
    // The list stays empty until the form first emits this signal.
    connect(&form_, &MainForm::TestParamsChanged, testParams, fillParams);
    connect(testParams, &QListWidget::itemChanged, this, [this, testParams](QListWidgetItem* item) {
        // Relies on the rows standing in the order of TestParams(); sorting the list would tick
        // the wrong parameter.
        form_.SetTestParamChecked(testParams->row(item), item->checkState() == Qt::Checked);
    });
    left->addWidget(params, 1);
    settingsLayout->addLayout(left, 1);
    // Checks.
    auto* checks = new QVBoxLayout;
    // Makes a check box whose object name is also the option's key in the form. The lambda keeps
    // the bare pointer, so the name must be a string literal that outlives the page. No start
    // value is set here: applyControl() sets the check mark with signals blocked.
    const auto option = [this, checks](const char* name) {
        auto* box = new QCheckBox;
        box->setObjectName(QLatin1String(name));
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { form_.SetTestOption(QLatin1String(name), on); });
        checks->addWidget(box);
        return box;
    };
    for (const char* name : {"CBInsertToCad", "CBCheckBuild", "CBCheckMIP", "CBAddStandart", "CBOverwriteStandart",
                             "CBCheckGeometry", "cbCheckFileNames", "cbSaveToOtherFormats", "CBDeleteFromCashModels"})
        option(name);
    // Set apart from the loops so that the row with the mass limits comes directly below it.
    option("CBCheckMass");
    auto* mass = new QHBoxLayout;
    const auto massBox = [this](const char* name, double value, const std::function<void(double)>& store) {
        auto* box = new NumberBox;
        box->setObjectName(QLatin1String(name));
        // Decimals and range come before the value: with the usual two decimals 0.1234 would be
        // rounded to 0.12, and with the usual upper limit of 99.99 a mass of 150 would be cut.
        box->setDecimals(4);
        box->setRange(0, 1000000);
        box->setValue(value);
        connect(box, &QDoubleSpinBox::valueChanged, this, store);
        return box;
    };
    auto* from = new QLabel;
    from->setObjectName(QStringLiteral("lbMinMass"));
    auto* to = new QLabel;
    to->setObjectName(QStringLiteral("lbMaxMass"));
    mass->addWidget(from);
    mass->addWidget(massBox("SEMinMass", form_.TestSettings().MinMass, [this](double v) { form_.TestSettings().MinMass = v; }));
    mass->addWidget(to);
    mass->addWidget(massBox("SEMaxMass", form_.TestSettings().MaxMass, [this](double v) { form_.TestSettings().MaxMass = v; }));
    mass->addStretch();
    checks->addLayout(mass);
    for (const char* name : {"CBChangeViews", "CBShowPTRowCount", "CBShowSucc"})
        option(name);
    // Takes up the spare height, so the boxes stay together at the top.
    checks->addStretch();
    settingsLayout->addLayout(checks, 1);
    // The settings scroll in a narrow window rather than widen the page.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sbTestSettings"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the settings grow with the scroll area; without it they would keep their own size in a
    // wide window.
    scroll->setWidgetResizable(true);
    scroll->setWidget(settings);
    // Points to the scroll area and not to the group box in it, so hiding it takes the frame and
    // scroll bars along.
    testSettings_ = scroll;
    layout->addWidget(scroll);
    // Run.
    auto* run = new QHBoxLayout;
    auto* test = new QPushButton;
    test->setObjectName(QStringLiteral("btnTest"));
    connect(test, &QPushButton::clicked, this, [this] { form_.btnTestClick(); });
    auto* stop = new QPushButton;
    stop->setObjectName(QStringLiteral("btnStop"));
    connect(stop, &QPushButton::clicked, this, [this] { form_.btnStopClick(); });
    auto* pause = new QPushButton;
    pause->setObjectName(QStringLiteral("btnPauseTest"));
    pause->setCheckable(true);
    // Uses clicked rather than toggled: clicked comes from the user's press, not from a check mark
    // set by the program.
    connect(pause, &QPushButton::clicked, this, [this] { form_.btnPauseTestClick(); });
    auto* selected = new QPushButton;
    // A flat button that looks like a label but can be clicked; applyControl() sets its text as a
    // button's.
    selected->setObjectName(QStringLiteral("lbSelected"));
    selected->setFlat(true);
    connect(selected, &QPushButton::clicked, this, [this] { form_.lbSelectedClick(); });
    auto* tested = new QLabel;
    tested->setObjectName(QStringLiteral("lbTested"));
    for (QPushButton* button : {test, stop, pause, selected}) {
        // In a dialog an auto-default button is pressed by Enter, which here would start or stop a
        // run while a number is being typed.
        button->setAutoDefault(false);
        run->addWidget(button);
    }
    run->addWidget(tested, 1);
    layout->addLayout(run);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("MemoTestProgress"));
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    connect(&form_, &MainForm::TestProgressChanged, memo, [this, memo] {
        // Replaces the whole text and so puts the cursor back at the start; moving it to the end
        // keeps the latest line of a running test in view.
        memo->setPlainText(form_.TestProgress().join(QLatin1Char('\n')));
        memo->moveCursor(QTextCursor::End);
    });
    return page;
}

// Builds the page for checking locations and finding a class by its id. Like the test page it
// leaves texts to applyControl() and work to the form, and returns a page without a parent.
QWidget* MainWindow::buildCheckPage() {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(MainForm::kPageExtraFun));
    auto* layout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* create = new QPushButton;
    create->setObjectName(QStringLiteral("btnCreateLocation"));
    connect(create, &QPushButton::clicked, this, [this] { form_.btnCreateLocationClick(); });
    auto* check = new QPushButton;
    check->setObjectName(QStringLiteral("btnCheckLocations"));
    connect(check, &QPushButton::clicked, this, [this] { form_.btnCheckLocationsClick(); });
    buttons->addWidget(create);
    buttons->addWidget(check);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("gbFindClassById"));
    auto* groupLayout = new QHBoxLayout(group);
    auto* id = new QLineEdit;
    id->setObjectName(QStringLiteral("edFindObjectId"));
    auto* find = new QPushButton;
    find->setObjectName(QStringLiteral("btnFindClassById"));
    // The button and the Enter key in the field do the same. The text goes to the form as typed,
    // an empty one included.
    connect(find, &QPushButton::clicked, this, [this, id] { form_.btnFindClassByIdClick(id->text()); });
    connect(id, &QLineEdit::returnPressed, this, [this, id] { form_.btnFindClassByIdClick(id->text()); });
    groupLayout->addWidget(id, 1);
    groupLayout->addWidget(find);
    layout->addWidget(group);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("MemoTestProgress"));
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    // The same progress lines as on the test page, in a memo of the same name; this one does not
    // move to the end, so the report is read from its top.
    connect(&form_, &MainForm::TestProgressChanged, memo, [this, memo] { memo->setPlainText(form_.TestProgress().join(QLatin1Char('\n'))); });
    // Otherwise, in a dialog, Enter in the id field could press one of these buttons besides
    // starting the search.
    for (QPushButton* button : {create, check, find})
        button->setAutoDefault(false);
    return page;
}

}  // namespace quillon
