/*
 * Keeps a list of export attributes in a text file and holds the logic behind two dialogs, one for
 * the list and one for a single entry. ExtraPropsForm first brings the user's file up to date with
 * the example, then reads it into items_; changes stay in memory until btOKClick writes them back.
 * Adding and editing go through an ExtraPropForm, which offers the derived attributes of the part
 * set as fPartNode. Both forms announce changes with Changed, so a view can redraw from them.
 * Checking, loading and saving log their errors instead of passing them on.
 */
#include "quillon/ui/ExtraProps.h"

#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/TreeNodes.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/InstanceHolder.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quillon {

namespace {

constexpr char kFileName[] = "extraprops.swp";

// The name is split at both bracket characters and the last word is taken by its number:
// "Part[Size][Length]" has three words and gives "Length".
QString lastSegment(const QString& name) {
    const CharSet brackets = MakeCharSet(u"[]");
    return ExtractWord(WordCount(name, brackets), name, brackets);
}

QString messageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// The captions of the records, each with the index of its first line.
std::vector<std::pair<QString, int>> captionsOf(const QStringList& lines) {
    std::vector<std::pair<QString, int>> captions;
    for (int i = 0; i < lines.size(); i = ExtraProps::NextAttrIdx(lines, i + 2))
        captions.emplace_back(lines[i], i);
    return captions;
}

}  // namespace

// --- The file --------------------------------------------------------------------------------------------------

QString ExtraProps::GetActualFileName() {
    return GetAppDataPath() + QLatin1String(kFileName);
}

QString ExtraProps::GetExamplFileName() {
    return QFileInfo(GetOwnModuleFileName()).absolutePath() + QStringLiteral("/templates/") + QLatin1String(kFileName);
}

int ExtraProps::NextAttrIdx(const QStringList& lines, int idx) {
    for (int i = idx + 1; i < lines.size(); ++i)
        if (lines[i].isEmpty())
            return i + 1;
    return int(lines.size());
}

void ExtraProps::CheckExtraPropFile() {
    try {
        const QString example = GetExamplFileName();
        const QString user = GetActualFileName();
        if (!QFile::exists(example))
            return;
        // An existing user file is only added to, and only when the example is newer. A sync that
        // finds nothing new doesn't write the file, so the times stay as they are and the next
        // check compares the captions again.
        if (QFile::exists(user)) {
            if (QFileInfo(example).lastModified() > QFileInfo(user).lastModified())
                SyncExtraPropFiles(user, example);
            return;
        }
        if (!suite::files::CopyFileWhole(example, user, nullptr, 0600))
            throw Error(QStringLiteral("Can't copy etalon file from \"%1\" to \"%2\"").arg(example, user));
    } catch (const std::exception& error) {
        SystemLogFatal(messageOf(error) + QStringLiteral(" in TExtraProps.CheckExtraPropFile"));
    }
}

void ExtraProps::SyncExtraPropFiles(const QString& userFile, const QString& exampleFile) {
    try {
        if (!QFile::exists(userFile))
            throw Error(QStringLiteral("File \"%1\" not found").arg(userFile));
        if (!QFile::exists(exampleFile))
            throw Error(QStringLiteral("Etalon file \"%1\" not found").arg(exampleFile));
        QStringList user = ReadUtf16Lines(userFile);
        const QStringList example = ReadUtf16Lines(exampleFile);
        QStringList known;
        for (const auto& [caption, index] : captionsOf(user))
            known.append(caption.toLower());
        bool added = false;
        for (const auto& [caption, index] : captionsOf(example)) {
            if (known.contains(caption.toLower()))
                continue;
            // Three lines are copied and the separator is appended after them, which keeps the
            // four-line record even when the example ends early: missing lines become empty ones.
            for (int k = 0; k < 3; ++k)
                user.append(index + k < example.size() ? example[index + k] : QString());
            user.append(QString());
            // A caption that occurs twice in the example is added once.
            known.append(caption.toLower());
            added = true;
        }
        if (added)
            WriteUtf16Lines(userFile, user);
    } catch (const std::exception& error) {
        SystemLogFatal(messageOf(error) + QStringLiteral(" in TExtraProps.SyncExtraPropFiles"));
    }
}

QStringList ExtraProps::GetExportAttrs() {
    return ExportAttrsOf(ReadUtf16Lines(GetActualFileName()));
}

QStringList ExtraProps::ExportAttrsOf(const QStringList& lines) {
    QStringList pairs;
    for (int i = 0; i < lines.size(); i = NextAttrIdx(lines, i)) {
        // The separator line has to be there: at i = 0 four lines pass with 3 < 4, while three
        // lines give 3 < 3 and the record is left out.
        if (i + 3 < lines.size() && lines[i + 2] == QLatin1String("1"))
            pairs << lines[i] << lines[i + 1];
    }
    return pairs;
}

void ReadExtraPropRecords(const QStringList& lines, std::vector<ExtraPropItem>& items) {
    for (int i = 0; i < lines.size(); i = ExtraProps::NextAttrIdx(lines, i + 2)) {
        if (i + 3 >= lines.size())
            throw Error(QStringLiteral("Wrong extra props file structure"));
        items.push_back({TranslateDataString(lines[i]), lines[i + 1], lines[i + 2] == QLatin1String("1")});
    }
}

// --- The list window -------------------------------------------------------------------------------------------

ExtraPropsForm::ExtraPropsForm(UIForms* forms) : forms_(forms) {
    // The sync has to come before loading, or the captions it adds would not show until the next
    // load.
    ExtraProps::CheckExtraPropFile();
    LoadExtraPropFile();
}

void ExtraPropsForm::LoadExtraPropFile() {
    items_.clear();
    current_ = -1;
    const QString file = ExtraProps::GetActualFileName();
    try {
        if (QFile::exists(file))
            ReadExtraPropRecords(ReadUtf16Lines(file), items_);
    } catch (const std::exception& error) {
        SystemLogFatal(messageOf(error) + QStringLiteral(" in TfrmExtraProps.ReadExtraPropFile"));
    }
    // Runs after a failed read too, so the records read before the error are shown in order. Equal
    // captions keep their file order; add() relies on this same comparison.
    std::stable_sort(items_.begin(), items_.end(), [](const ExtraPropItem& a, const ExtraPropItem& b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    emit Changed();
}

void ExtraPropsForm::SaveExtraPropFile() {
    try {
        QStringList lines;
        for (const ExtraPropItem& item : items_)
            lines << item.text << item.attrName << (item.checked ? QStringLiteral("1") : QStringLiteral("0")) << QString();
        WriteUtf16Lines(ExtraProps::GetActualFileName(), lines);
    } catch (const std::exception& error) {
        SystemLogFatal(messageOf(error) + QStringLiteral(" in TfrmExtraProps.SaveExtraPropFile"));
    }
}

void ExtraPropsForm::SetCurrent(int index) {
    current_ = index >= 0 && index < Count() ? index : -1;
    emit Changed();
}

void ExtraPropsForm::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count())
        return;
    items_[std::size_t(index)].checked = checked;
    emit Changed();
}

Qt::CheckState ExtraPropsForm::SelectAllState() const {
    const auto marked = std::count_if(items_.begin(), items_.end(), [](const ExtraPropItem& item) { return item.checked; });
    // An empty list ends here as well, so it shows as unmarked rather than as all marked, which 0
    // == 0 would give.
    if (marked == 0)
        return Qt::Unchecked;
    return marked == qsizetype(items_.size()) ? Qt::Checked : Qt::PartiallyChecked;
}

void ExtraPropsForm::cbSelectAllClick() {
    // A grey box turns marked first; otherwise the click toggles.
    const bool mark = SelectAllState() != Qt::Checked;
    for (ExtraPropItem& item : items_)
        item.checked = mark;
    emit Changed();
}

int ExtraPropsForm::add(ExtraPropItem item) {
    // upper_bound puts the item after those with an equal caption and needs the list sorted by
    // this very comparison. The returned index is the item's new place, which the callers take as
    // current_.
    const auto at = std::upper_bound(items_.begin(), items_.end(), item, [](const ExtraPropItem& a, const ExtraPropItem& b) {
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    return int(items_.insert(at, std::move(item)) - items_.begin());
}

void ExtraPropsForm::AddClick() {
    if (!forms_)
        return;
    ExtraPropForm* editor = forms_->CreateExtraPropForm();
    // The texts are read before FreeExtraPropForm gives the editor up. A new entry starts
    // unmarked, so it isn't exported until the user ticks it.
    if (editor->Init(QString(), QString(), fPartNode) == ExtraPropForm::mrOk)
        current_ = add({editor->Name.trimmed(), editor->SelectedAttrName(), false});
    forms_->FreeExtraPropForm();
    emit Changed();
}

void ExtraPropsForm::EditClick() {
    if (!forms_ || !EditEnabled())
        return;
    ExtraPropForm* editor = forms_->CreateExtraPropForm();
    const ExtraPropItem& item = items_[std::size_t(current_)];
    if (editor->Init(item.text, item.attrName, fPartNode) == ExtraPropForm::mrOk) {
        // The new values are built before erase, because item refers into items_ and would dangle
        // afterwards. Erasing and adding again keeps the list sorted when the caption has changed.
        ExtraPropItem changed{editor->Name.trimmed(), editor->SelectedAttrName(), item.checked};
        items_.erase(items_.begin() + current_);
        current_ = add(std::move(changed));
    }
    forms_->FreeExtraPropForm();
    emit Changed();
}

void ExtraPropsForm::DeleteClick() {
    if (!EditEnabled())
        return;
    if (ShowMessage(Tr(QStringLiteral("Удалить экспортный атрибут \"%1\"?")).arg(items_[std::size_t(current_)].text),
                    Tr(QStringLiteral("Удаление экспортного атрибута")), MsgIcon::Question, MsgButtons::YesNo) != kMsgYes)
        return;
    items_.erase(items_.begin() + current_);
    // The entry above becomes current: removing 2 of 0..2 gives 1, removing 0 gives 0, and
    // removing the last one left gives -1.
    current_ = items_.empty() ? -1 : std::max(current_ - 1, 0);
    emit Changed();
}

void ExtraPropsForm::btOKClick() {
    SaveExtraPropFile();
    Close(mrOk);
}

void ExtraPropsForm::btHelpClick() {
    ShowHelpContext(kHelpContext);
}

// --- The editor ------------------------------------------------------------------------------------------------

ExtraPropForm::ExtraPropForm() = default;

void ExtraPropForm::FillPossibleCodes(AbstractPartNode* part) {
    codes_.clear();
    attrNames_.clear();
    std::vector<std::pair<QString, QString>> codes;
    for (const auto& [name, value] : GUIForms().DerivedAttributesOf(part)) {
        const QString attrName = lastSegment(name);
        codes.emplace_back(TranslateDataString(attrName), attrName);
    }
    // Pairs are sorted before they are split, which keeps codes_ and attrNames_ parallel: one
    // index selects the translated text and its attribute name.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [text, attrName] : codes) {
        codes_.append(text);
        attrNames_.append(attrName);
    }
}

int ExtraPropForm::Init(const QString& name, const QString& code, AbstractPartNode* part) {
    if (!part) {
        ShowMessage(Tr(QStringLiteral("Для отображения возможных экспортных атрибутов необходимо выбрать конкретное "
                                      "изделие.")),
                    Tr(QStringLiteral("Экспортный атрибут")), MsgIcon::Information);
        return mrCancel;
    }
    FillPossibleCodes(part);
    // The choice is found by translated text, as that is what codes_ holds, so FillPossibleCodes
    // has to run first. A code the part doesn't have gives -1 and leaves OK disabled.
    selected_ = int(codes_.indexOf(TranslateDataString(code)));
    Name = name;
    fIsEditAttr = !name.isEmpty();
    emit Changed();
    return ShowModal();
}

void ExtraPropForm::SetSelected(int index) {
    selected_ = index >= 0 && index < codes_.size() ? index : -1;
    emit Changed();
}

void ExtraPropForm::SetName(const QString& name) {
    Name = name;
    emit Changed();
}

QString ExtraPropForm::SelectedAttrName() const {
    return selected_ >= 0 ? attrNames_[selected_] : QString();
}

bool ExtraPropForm::OKEnabled() const {
    // A caption of blanks doesn't count, since the list trims it before storing. selected_ is
    // tested first so that -1 doesn't reach codes_.
    return !Name.trimmed().isEmpty() && selected_ >= 0 && !codes_[selected_].trimmed().isEmpty();
}

void ExtraPropForm::btHelpClick() {
    ShowHelpContext(fIsEditAttr ? 182 : 181);
}

}  // namespace quillon
