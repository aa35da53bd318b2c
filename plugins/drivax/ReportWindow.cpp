#include "plugins/drivax/ReportWindow.h"

#include "plugins/common/Translator.h"
#include "plugins/drivax/DriveReport.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plugins::drivax {

namespace {

// What each report variable stands for, as the report prints it beside the value.
QString reportVariableTitle(const QString& name) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("TableNum"), QStringLiteral("Номер таблицы")},
        {QStringLiteral("NameBelt"), QStringLiteral("Обозначение ремня")},
        {QStringLiteral("TypeBelt"), QStringLiteral("Тип ремня")},
        {QStringLiteral("U_"), QStringLiteral("Предварительное передаточное отношение")},
        {QStringLiteral("A_"), QStringLiteral("Предварительное межосевое расстояние, мм")},
        {QStringLiteral("N"), QStringLiteral("Передаваемая мощность, кВт")},
        {QStringLiteral("n1"), QStringLiteral("Частота вращения ведущего шкива, об/мин")},
        {QStringLiteral("Kf"), QStringLiteral("Коэффициент динамичности нагрузки")},
        {QStringLiteral("D1"), QStringLiteral("Диаметр ведущего шкива, мм")},
        {QStringLiteral("D2"), QStringLiteral("Диаметр ведомого шкива, мм")},
        {QStringLiteral("U"), QStringLiteral("Передаточное отношение")},
        {QStringLiteral("A"), QStringLiteral("Межосевое расстояние, мм")},
        {QStringLiteral("L"), QStringLiteral("Длина ремня, мм")},
        {QStringLiteral("Z"), QStringLiteral("Число ремней")},
        {QStringLiteral("V1"), QStringLiteral("Скорость ремня на ведущем шкиве, м/с")},
        {QStringLiteral("V2"), QStringLiteral("Скорость ремня на ведомом шкиве, м/с")},
        {QStringLiteral("SigmaR"), QStringLiteral("Полезное напряжение в ремнях, МПа")},
        {QStringLiteral("SigmaD"), QStringLiteral("Допускаемое полезное напряжение, МПа")},
        {QStringLiteral("FactorStock"), QStringLiteral("Коэффициент запаса")},
    };
    return titles.value(name, name);
}

}  // namespace

ReportWindow::ReportWindow(const DriveState& state, QWidget* parent) : QDialog(parent), table_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("frSCalcReport"));
    setWindowTitle(QStringLiteral("Результаты расчета клиноременной передачи"));
    const QStringList& names = DriveReportVariables();
    table_->setColumnCount(3);
    table_->setRowCount(int(names.size()));
    table_->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Имя"), QStringLiteral("Значение")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < names.size(); ++i) {
        table_->setItem(i, 0, new QTableWidgetItem(reportVariableTitle(names[i])));
        table_->setItem(i, 1, new QTableWidgetItem(names[i]));
        table_->setItem(i, 2, new QTableWidgetItem(DriveReportValue(state, names[i]).value_or(QString())));
    }
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(560, 640);
}

void ShowDriveReport(QWidget* owner, const DriveState& state) {
    ReportWindow window(state, owner);
    TranslateForm(&window);
    window.exec();
}

}  // namespace plugins::drivax
