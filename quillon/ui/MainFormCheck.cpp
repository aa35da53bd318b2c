// The browser window's tools for checking a catalog: the page "Проверка" (shown in test mode) and the hidden
// test commands.
#include "quillon/ui/MainForm.h"

#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace quillon {

namespace {

// Four locations the check restores one after the other, with the lines it writes for each.
struct SampleLocation {
    const char16_t* location;
    const char* what;
};

// The check goes through these from top to bottom, so their order is the order of the lines it
// reports. location is UTF-16 text for QString::fromUtf16, while what is read as UTF-8 and passed
// through Tr, so changing it also changes the text looked up for translation.
const SampleLocation kSampleLocations[] = {
    {u"PART:_E6A011FE02884732[]", "Восстановление на деталь ..."},
    {u"PART:A_Root±Pac-16±GMC50±GMC28[a11;8;4;Стандартный;Ст2 ГОСТ 380-94]", "Восстановление на деталь с параметрами ..."},
    {u"FAVLOC:A86A9_EDBD84EA232B4653[Заклепки{Головка##@Полукруглая##@}$$&Заклепки{Толщина пакета##@10##@}$$&"
     u"Заклепки{Исполнение##@1##@}$$&Заклепки{Диаметр стержня##@4##@}$$&Покрытия{Толщина покрытия##@6##@}$$&"
     u"Покрытия{Вид покрытия##@Ц##@}$$&Материалы{Наименование##@Ст2 ГОСТ 380-94##@}$$&]",
     "Восстановление на элемент избранного с параметрами ..."},
    {u"KTE:A86A9_BDD2360AF786407F[20;3;1;1;45;0,25;Стандартный]{[L][32]\r}", "Восстановление на отверстие ..."},
};

}  // namespace

// With done 3, total 8 and counters 0 and 2 the result is "3\8 (38%)0  2  ", as 37.5 goes to the
// even 38; 1 of 8 gives 12.5 and shows 12%. A total of zero or less shows 0% instead of dividing
// by it.
QString MainForm::GenerationProgressText(qint64 done, qint64 total, const std::vector<int>& counters) {
    // Per cent rounded to the nearest integer, halves to even.
    const double share = total > 0 ? double(done) * 100.0 / double(total) : 0.0;
    QString text = QString::number(done) + QLatin1Char('\\') + QString::number(total) + QStringLiteral(" (") +
                   QString::number(qint64(std::nearbyint(share))) + QStringLiteral("%)");
    for (const int counter : counters)
        text += QString::number(counter) + QStringLiteral("  ");
    return text;
}

void MainForm::addTestProgress(const QString& line) {
    testProgress_.append(line);
    emit TestProgressChanged();
}

// Needs both a picked node and its holder, otherwise the user is asked to pick an element first.
// The two forms of the location are added one at a time, so if SmallLocation throws, the line from
// BigLocation is already in the test output and stays there.
void MainForm::btnCreateLocationClick() {
    InstanceHolder* holder = instantizedHolder();
    if (!FInstantizedNode || !holder) {
        ShowMessage(Tr(QStringLiteral("Выберите элемент, давжды щелкнув по нему.")), controls_.Text(QStringLiteral("frmMain")),
                    MsgIcon::Information);
        return;
    }
    try {
        addTestProgress(holder->BigLocation());
        addTestProgress(holder->SmallLocation());
    } catch (const std::exception& error) {
        ShowMessage(UserErrorText(error), controls_.Text(QStringLiteral("frmMain")), MsgIcon::Error);
    }
}

// The box shows either the name found or the error text: both go through the same variable, so a
// failed lookup ends in the same information message. Without a session nothing is shown.
void MainForm::btnFindClassByIdClick(const QString& oid) {
    if (!fSISystemState)
        return;
    QString name;
    try {
        name = Content::GetObjectName(oid.trimmed(), *fSISystemState);
    } catch (const std::exception& error) {
        name = UserErrorText(error);
    }
    ShowMessage(name, controls_.Text(QStringLiteral("frmMain")), MsgIcon::Information);
}

// A sample counts as restored only when the tree was filled for its location and TryToInstantize
// then succeeded; the second step is not tried after the first fails. The try block sits inside
// the loop, so an exception marks that sample FAILED, goes to the log, and the remaining samples
// still run.
void MainForm::btnCheckLocationsClick() {
    for (const SampleLocation& sample : kSampleLocations) {
        const QString location = QString::fromUtf16(sample.location);
        bool restored = false;
        try {
            restored = FillTreeAccordingToLocation(location) && TryToInstantize();
        } catch (const std::exception& error) {
            SystemLogWarning(QStringLiteral("Check of ") + location + QStringLiteral(": ") + MessageOf(error));
        }
        addTestProgress(Tr(QString::fromUtf8(sample.what)) + (restored ? QStringLiteral("ОК") : QStringLiteral("FAILED")));
    }
}

// Writes the designation of every combination of table rows to a text file. The file name is asked
// before the walk, so a cancelled dialog costs nothing; the designations are gathered in memory
// and written in one go at the end.
void MainForm::GenerateAllDesignations() {
    InstanceHolder* holder = instantizedHolder();
    AbstractPartNode* part = instantizedPart();
    if (!holder || !part || !fSISystemState)
        return;
    SaveFileRequest request;
    request.caption = Tr(QStringLiteral("Сохранить обозначения"));
    request.fileName = QDir::home().filePath(QStringLiteral("Designation_Location.txt"));
    request.filter = QStringLiteral("Text (*.txt)|*.txt");
    request.defaultExt = QStringLiteral("txt");
    if (!AskSaveFileName(request))
        return;

    const int tables = holder->PTCount();
    // The product starts at 1, so a holder without tables counts as one combination and yields one
    // designation. Tables of 3 and 4 rows give 12. A single empty table makes the total 0.
    qint64 total = 1;
    for (int t = 0; t < tables; ++t)
        total *= holder->GetPT(t).RowCount();
    // This also guards the first call of designationOfRows below, which reads row 0 of each table.
    if (total <= 0) {
        ShowMessage(Tr(QStringLiteral("Нет экземпляров, соответствующих выбранным параметрам.")),
                    controls_.Text(QStringLiteral("frmMain")), MsgIcon::Information);
        return;
    }
    // One row index per table, all starting at row 0.
    std::vector<int> counters(std::size_t(tables), 0);
    // Equal designations are kept, so the file has one line for each combination, in the order of
    // the walk.
    QStringList designations;
    // The order of steps matters: the rows are selected first, SetAttrValuesFromPT then takes the
    // attribute values from them, the derived data is fetched for those values, and only then is
    // the designation read.
    const auto designationOfRows = [&] {
        for (int t = 0; t < tables; ++t) {
            ParamTable& table = holder->GetPT(t);
            table.SetSelectedRow(&table.GetRow(counters[std::size_t(t)]));
        }
        holder->SetAttrValuesFromPT();
        DoGetDerived(part);
        designations.append(holder->Designation());
    };
    // The combination of all first rows is handled before the loop, which is why done starts at 1.
    designationOfRows();
    qint64 done = 1;
    for (;;) {
        // Counts like an odometer with the last table turning fastest. With 2 and 3 rows the
        // counters run 0 0, 0 1, 0 2, 1 0, 1 1, 1 2: at 0 2 the last counter falls back to 0 and
        // the first goes up. After 1 2 both fall back, t reaches -1 and the loop ends with 6
        // designations, the same as total.
        int t = tables - 1;
        while (t >= 0 && counters[std::size_t(t)] + 1 >= holder->GetPT(t).RowCount()) {
            counters[std::size_t(t)] = 0;
            --t;
        }
        if (t < 0)
            break;
        ++counters[std::size_t(t)];
        designationOfRows();
        ++done;
        controls_.SetText(QStringLiteral("pnParamsTop"), GenerationProgressText(done, total, counters));
        ProcessMessages();
    }
    controls_.SetText(QStringLiteral("pnParamsTop"), QStringLiteral("Saving..."));
    // Lines are stored in Windows-1251, each closed by CR LF, the last one included.
    QByteArray bytes;
    for (const QString& line : designations)
        bytes += EncodeWindows1251(line) + QByteArrayLiteral("\r\n");
    if (!suite::files::WriteFileWhole(request.fileName, bytes)) {
        const QString text = Tr(QStringLiteral("Не удалось записать файл ")) + request.fileName;
        SystemLogWarning(text);
        ShowMessage(text, controls_.Text(QStringLiteral("frmMain")), MsgIcon::Error);
        return;
    }
    controls_.SetText(QStringLiteral("pnParamsTop"), QStringLiteral("Done!"));
}

// Puts the numbers behind the picked part into one message box: its type and node type, then the
// key attributes from the holder, then the computed ones from the derived data.
void MainForm::ShowIndexParams() {
    InstanceHolder* holder = instantizedHolder();
    AbstractPartNode* part = instantizedPart();
    if (!holder || !part || !FInstantizedNode)
        return;
    const QString lfcr = QStringLiteral("\n\r");
    QString text = FInstantizedNode->Text + lfcr;
    text += QStringLiteral("ТИП(part type): ................. ") + QString::number(part->PartType) + lfcr + lfcr;
    text += QStringLiteral("Принадлежность(nt): ................. ") + QString::number(part->NodeType()) + lfcr + lfcr;
    text += QStringLiteral("КЛЮЧЕВЫЕ АТРИБУТЫ:") + lfcr;
    for (int i = 0; i < holder->AttrCount(); ++i) {
        const Attribute& attr = holder->GetAttribute(i);
        // The number printed after "Flags" is the attribute's Kind().
        text += attr.InternalName() + QStringLiteral(" .... AttrType:") + QString::number(attr.AttrType()) +
                QStringLiteral(" .... Code:") + attr.AttrCode() + QStringLiteral(" .... Flags:") + QString::number(attr.Kind()) +
                lfcr;
    }
    text += lfcr + QStringLiteral("ВЫЧИСЛЯЕМЫЕ АТРИБУТЫ:") + lfcr;
    // A part without derived data leaves this heading with nothing under it.
    if (DerivedData* derived = part->GetDerivedData())
        for (int i = 0; i < derived->AttrCount(); ++i) {
            const Attribute& attr = derived->GetAttr(i);
            text += attr.InternalName() + QStringLiteral(" ....................... ") + QString::number(attr.AttrType()) + lfcr;
        }
    ShowMessage(text, controls_.Text(QStringLiteral("frmMain")), MsgIcon::Information);
}

}  // namespace quillon
