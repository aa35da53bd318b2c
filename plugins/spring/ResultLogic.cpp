/*
 * Keeps the variant table of a finished search and carries the user's choice to the result files.
 * The candidate lists and selectedRow_ count rows from 1, while cells_ and the grid rows count
 * from 0, so row r of the lists is shown in cells_[r - 1]. The last row is the user's own variant
 * and cannot be selected until it is filled. The methods share core_.state: writing or loading a
 * row overwrites its d and n and recalculates, so the state describes the row handled last, not
 * necessarily the selected one.
 */
#include "plugins/spring/ResultLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringPluginState.h"

namespace plugins::spring {

ResultLogic::ResultLogic(SpringCore& core, SpringPluginState& plugin) : core_(core), plugin_(plugin) {
    const int count = RowCount();
    cells_.resize(std::size_t(std::max(count, 0)));
    CandidateLists& c = core_.candidates;
    for (int i = 1; i <= count; ++i) {
        if (i < count) {
            writeRow(i, 2);
        } else {
            // The own-variant row stays blank until the user fills it.
            cells_[std::size_t(i - 1)] = {Spaces(6), Spaces(5), Spaces(5), Spaces(5), Spaces(5)};
            // The own row is not calculated here. The state takes its d and n, while the derived
            // values remain those of the row written before it.
            core_.state.d = c.d[std::size_t(i)];
            core_.state.n = c.n[std::size_t(i)];
        }
    }
}

void ResultLogic::writeRow(int row, int diameterDecimals) {
    SpringState& s = core_.state;
    s.d = core_.candidates.d[std::size_t(row)];
    s.n = core_.candidates.n[std::size_t(row)];
    core_.CalcSpring();
    // Reads the results CalcSpring has just left in the state. The widths 6, 5, 5, 5, 5 match the
    // blanks the constructor puts in the own row.
    cells_[std::size_t(row - 1)] = {FormatFixed(6, diameterDecimals, s.d), FormatFixed(5, 1, s.n),
                                    FormatFixed(5, 1, s.L2), FormatFixed(5, 1, s.H), FormatFixed(5, 3, s.safety)};
}

QString ResultLogic::Cell(int column, int row) const {
    // Callers may ask for more rows than there are variants; those come back as empty text.
    if (row < 0 || row >= int(cells_.size()) || column < 0 || column >= ColumnCount) {
        return {};
    }
    return cells_[std::size_t(row)][std::size_t(column)];
}

bool ResultLogic::SelectCell(int row) {
    const int count = RowCount();
    // With four rows, 0 to 2 are accepted at once, 3 only after the own row is filled, and 4 or
    // more never. A refusal keeps the old selection but sets the flag, which the window checks on
    // a double click.
    const bool accepted = row >= 0 && (row <= count - 2 || (row <= count - 1 && ownRowFilled_));
    selectionRefused_ = !accepted;
    if (accepted) {
        selectedRow_ = row + 1;
    }
    return accepted;
}

void ResultLogic::SaveOwnRow() {
    savedD_ = core_.candidates.d[std::size_t(lastRow())];
    savedN_ = core_.candidates.n[std::size_t(lastRow())];
}

void ResultLogic::RestoreOwnRow() {
    core_.candidates.d[std::size_t(lastRow())] = savedD_;
    core_.candidates.n[std::size_t(lastRow())] = savedN_;
}

void ResultLogic::SetSavedOwnRow(double d, double n) {
    // Replaces the copy taken by SaveOwnRow, so a later RestoreOwnRow brings back these values
    // instead.
    savedD_ = d;
    savedN_ = n;
}

void ResultLogic::MarkOwnRowFilled() {
    ownRowFilled_ = true;
    selectedRow_ = lastRow();
    selectionRefused_ = false;
}

void ResultLogic::ConfirmOwnVariant() {
    MarkOwnRowFilled();
    CandidateLists& c = core_.candidates;
    // The adjusted d and n go back into the lists before writeRow, which reads them from there.
    // Confirm later passes the same list values to the file.
    c.d[std::size_t(lastRow())] = core_.NearestWireDiameter(c.d[std::size_t(lastRow())]);
    c.n[std::size_t(lastRow())] = RoundCoils(c.n[std::size_t(lastRow())]);
    writeRow(lastRow(), 2);
}

void ResultLogic::RewriteOwnRow(int diameterDecimals) {
    writeRow(lastRow(), diameterDecimals);
}

void ResultLogic::LoadSelectedRow() {
    // Needed because the state may still hold another row, for instance the last one written into
    // the table.
    core_.state.d = core_.candidates.d[std::size_t(selectedRow_)];
    core_.state.n = core_.candidates.n[std::size_t(selectedRow_)];
    core_.CalcSpring();
}

QString ResultLogic::ConfirmationText() const {
    const CandidateLists& c = core_.candidates;
    const std::size_t row = std::size_t(selectedRow_);
    // Nothing is recalculated here: F3 comes from the state as it stands, d and n from the
    // selected row of the lists.
    const QStringList lines = {
        TranslateText(QStringLiteral("Спроектирована пружина :")),
        TranslateText(QStringLiteral("Максимольная сила F3=")) + ShownNumbers(FormatFixed(6, 2, core_.state.F3)) + u' '
            + TranslateText(QStringLiteral("Н")),
        TranslateText(QStringLiteral("Диаметр проволоки d=")) + ShownNumbers(FormatFixed(6, 2, c.d[row])) + u' '
            + TranslateText(QStringLiteral("мм")),
        TranslateText(QStringLiteral("Число витков n=")) + ShownNumbers(FormatFixed(6, 2, c.n[row])),
        QString(),
        TranslateText(QStringLiteral("Закончить расчет?")),
    };
    return lines.join(u'\n');
}

bool ResultLogic::Confirm(QWidget* owner) {
    // The user finished the design by choosing the variant: Enter answers Yes.
    if (!CurrentPrompter().AskYesNo(owner, plugin_.ProductCaption(), ConfirmationText(), MessageIcon::Information,
                                    DefaultAnswer::Yes)) {
        return false;
    }
    plugin_.resultCancelFlag = false;
    // The hand-off file first: the host reads the road from it before it looks at the spring file.
    WriteModeFile(plugin_.dataFolder, QStringLiteral("proj"));
    const std::size_t row = std::size_t(selectedRow_);
    // Recalculates for the selected row before writing, so the file does not depend on which row
    // the state held. A PluginError from either write leaves this method before it can return
    // true.
    WriteDesignResultFile(core_, plugin_.dataFolder, core_.candidates.d[row], core_.candidates.n[row]);
    return true;
}

}  // namespace plugins::spring
