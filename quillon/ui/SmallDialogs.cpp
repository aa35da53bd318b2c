/*
 * Holds the state and decisions of the small dialogs without touching a widget: captions and
 * visibility go into control states, and changes are announced by signals. The favourites form
 * mirrors the folders of the favourites store in a tree model and asks for new folder names
 * through the text-input form. The about form draws its credits once into an image and then only
 * moves that image's top coordinate, so StartDevelopersListing() has to run before ScrollStep()
 * does anything. The progress form turns text messages into stage, counter and position, from
 * which its clock tick estimates the remaining time; SetMax() has to supply the total first.
 */
#include "quillon/ui/SmallDialogs.h"

#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/NodeImages.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"

#include <QFont>
#include <QGuiApplication>
#include <QTime>
#include <QPainter>
#include <QPalette>

namespace quillon {

// --- Add to favourites ---------------------------------------------------------------------------------------

AddToFavForm::AddToFavForm() {
    Localize();
}

void AddToFavForm::Localize() {
    controls_.SetText(QStringLiteral("frmAddToFav"), Tr(QStringLiteral("Добавление в избранное")));
    controls_.SetText(QStringLiteral("lbAddTo"), Tr(QStringLiteral("Добавить в:")));
    controls_.SetText(QStringLiteral("btnAdd"), Tr(QStringLiteral("Добавить")));
    controls_.SetText(QStringLiteral("btnCancel"), Tr(QStringLiteral("Отмена")));
    controls_.SetText(QStringLiteral("btnAddFolder"), Tr(QStringLiteral("Создать папку")));
    controls_.SetText(QStringLiteral("btnHelp"), Tr(QStringLiteral("Справка")));
}

// Rebuilds the tree from scratch in one pass over the store. A parent is looked up among the items
// added so far, so the store has to list a folder after its parent for the lookup to find it.
void AddToFavForm::FillFolders() {
    folders_.BeginUpdate();
    folders_.Clear();
    FavInstances& favs = Content::GetFavInstances();
    for (int i = 0; i < favs.Count(); ++i) {
        FavoriteNode& node = favs.GetNode(i);
        if (node.Deleted || node.NodeType() != ntFavoriteFolder)
            continue;
        // The root is recognised by its fixed OID, gets no parent and shows a translated title in
        // place of its internal name.
        if (node.OID() == QLatin1String(kFavoriteRootOID)) {
            TreeItem* root = folders_.AddChild(nullptr, &node, Tr(QStringLiteral("Избранное")), TreeImages::kFolderImage);
            root->Expanded = true;
            continue;
        }
        TreeItem* parent = FindNodeByOID(node.ParentOID());
        TreeItem* item = folders_.AddChild(parent, &node, node.InternalName(), TreeImages::kFolderImage);
        item->Expanded = true;
    }
    for (TreeItem* item : folders_.AllItems())
        item->Expanded = true;
    folders_.EndUpdate();
    // Selecting waits until the rebuilt tree is complete, because the index is taken from an item
    // of the new tree.
    SelectFolder(FindNodeByOID(QLatin1String(kFavoriteRootOID)));
}

TreeItem* AddToFavForm::FindNodeByOID(const QString& oid) const {
    return folders_.FindByOID(oid);
}

TreeItem* AddToFavForm::SelectedFolder() const {
    const QModelIndexList rows = selection_.selectedRows(0);
    return rows.isEmpty() ? nullptr : folders_.ItemOf(rows.front());
}

// Leaves at most one folder selected: ClearAndSelect drops the previous choice, and a null item
// clears the selection and the current index.
void AddToFavForm::SelectFolder(TreeItem* item) {
    if (!item)
        selection_.clear();
    else
        selection_.setCurrentIndex(folders_.IndexOf(item), QItemSelectionModel::ClearAndSelect);
}

// Falls back to the root's OID when nothing is selected or the item has no node, so the caller
// gets a usable target folder in either case.
QString AddToFavForm::SelectedFolderOID() const {
    const TreeItem* item = SelectedFolder();
    return item && item->Node ? item->Node->OID() : QString::fromLatin1(kFavoriteRootOID);
}

void AddToFavForm::btnAddFolderClick() {
    // Null means that nothing was selected, the user cancelled or no node was made; the selection
    // then stays as it was.
    if (TreeItem* item = AddFavoriteFolderUnder(SelectedFolder(), folders_, fSISystemState))
        SelectFolder(item);
}

TreeItem* AddFavoriteFolderUnder(TreeItem* parent, ContentTreeModel& tree, SISystemState* state) {
    if (!parent)
        return nullptr;
    QString name = TranslateDataString(QStringLiteral("Новая папка"));
    // The first letter of the prompt is a Latin C.
    const QString prompt = Tr(QStringLiteral("Cоздать папку в папке ")) + QLatin1Char('"') + parent->Text + QLatin1Char('"');
    if (!QueryTextInput(prompt, state, name, Tr(QStringLiteral("Создание папки"))))
        return nullptr;
    // The node goes into the store before the tree gets an item for it. If the result is null or
    // not a FavoriteNode, the cast gives null and the tree stays unchanged.
    auto* node = dynamic_cast<FavoriteNode*>(
        Content::AddNode(CreateGuidString(), name, parent->Node ? parent->Node->OID() : QString::fromLatin1(kFavoriteRootOID),
                         ntFavoriteFolder));
    if (!node)
        return nullptr;
    node->SImage = node->BImage = 1;
    node->HasLoadedImage = true;
    node->Location = QStringLiteral("folder");
    parent->Expanded = true;
    return tree.AddChild(parent, node, name, TreeImages::kFolderImage);
}

void AddToFavForm::btnHelpClick() {
    ShowHelpContext(kHelpContext);
}

// --- Text input ----------------------------------------------------------------------------------------------

TextInputForm::TextInputForm() {
    Caption = ProductTitle();
}

void TextInputForm::SetText(const QString& text) {
    // Cleaning comes before cutting, so removed characters do not use up the limit: of 130
    // characters with 5 forbidden ones, the remaining 125 are all kept.
    const QString safe = SanitizeText(text).left(kMaxLength);
    // An unchanged value emits no signal, which also ends the round trip when a TextChanged
    // handler sets the same text again.
    if (safe == text_)
        return;
    text_ = safe;
    emit TextChanged(text_);
}

bool QueryTextInput(const QString& prompt, SISystemState* state, QString& text, const QString& caption) {
    UIForms* forms = FormsOf(state);
    // The caller's text is left untouched on this path.
    if (!forms)
        return false;
    TextInputForm* form = forms->CreateTextInputForm();
    form->Prompt = prompt;
    form->SetText(text);
    // An empty caption leaves the title the form already has.
    if (!caption.isEmpty())
        form->Caption = caption;
    const int result = form->ShowModal();
    // Text() returns a reference into the form, so the copy has to be made before the form is
    // released.
    text = form->Text();
    forms->FreeTextInputForm();
    return result == TextInputForm::mrOk;
}

// --- Advice --------------------------------------------------------------------------------------------------

AdviceForm::AdviceForm() {
    Caption = ProductTitle();
    // Quotation marks and line breaks are added outside Tr(), so the translated phrases contain
    // none of the layout.
    Message = Tr(QStringLiteral("У выбранного изделия могут отсутствовать типоразмеры, соответствующие текущим параметрам "
                                "соединения.")) +
              QStringLiteral("\n\n") +
              Tr(QStringLiteral("Чтобы осуществлять выбор только среди тех изделий, которые удовлетворяют параметрам "
                                "соединения, укажите папку и нажмите кнопку ")) +
              QLatin1Char('"') + Tr(QStringLiteral("Фильтр по параметрам соединения")) + QStringLiteral("\".");
}

// --- About ---------------------------------------------------------------------------------------------------

AboutForm::AboutForm() {
    Caption = ProductTitle();
    CompanyText = Tr(QStringLiteral("Клиент справочника стандартных изделий для систем проектирования"));
    RightsText = Tr(QStringLiteral("Программа защищена законами об авторском праве. Распространение и изменение "
                                   "допускаются только с согласия правообладателя.")) +
                 QStringLiteral("\n\r\n\r\n\r\n\r") + Tr(QStringLiteral("Сборка: ")) + GetFileVersionText(GetOwnModuleFileName());
    controls_.SetText(QStringLiteral("btnClose"), QStringLiteral("OK"));
    controls_.SetText(QStringLiteral("btnDevelopers"), Tr(QStringLiteral("О разработчиках")));
    controls_.SetVisible(QStringLiteral("pbDevelopers"), false);
    // Only the interval is set here; the timer starts with the listing. At 40 ms a step, the
    // credits move 25 pixels a second.
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, &AboutForm::ScrollStep);
}

QString AboutForm::CreditsText() {
    // A separator entry is one blank between two CRs, not an empty string:
    // StartDevelopersListing() compares with exactly " " to find the headings.
    return QStringLiteral("Руководство разработкой\rА. Н. Ветров\r \rПрограммирование\rИ. С. Лаптев\rО. В. Кедрова\r \r"
                          "Справочные данные и тестирование\rЕ. П. Гордеева\rМ. Ю. Зайцев");
}

QStringList AboutForm::CreditEntries(const QString& credits) {
    const CharSet cr = MakeCharSet(u"\r");
    QStringList entries;
    // Word numbers start at 1, hence the inclusive upper bound.
    for (int i = 1; i <= WordCount(credits, cr); ++i)
        entries.append(ExtractWord(i, credits, cr));
    return entries;
}

void AboutForm::StartDevelopersListing(int paintBoxWidth, int paintBoxHeight) {
    controls_.SetEnabled(QStringLiteral("btnDevelopers"), false);
    controls_.SetVisible(QStringLiteral("lbCompany"), false);
    controls_.SetVisible(QStringLiteral("lbRights"), false);
    controls_.SetVisible(QStringLiteral("pbDevelopers"), true);
    const QStringList entries = CreditEntries(CreditsText());
    // A QImage of zero width is null and cannot be painted on, so the width is at least 1.
    const int width = std::max(paintBoxWidth, 1);
    // One line more than there are entries: the 10 entries of CreditsText() give 11 * 17 = 187
    // pixels. The spare line takes up the 2-pixel downward shift of the text below.
    bmDevelopersList = QImage(width, int(entries.size() + 1) * kLineHeight, QImage::Format_RGB32);
    // Fonts and the palette need a QGuiApplication. Without one the image gets a plain grey and no
    // text, but keeps its size, so the scrolling works the same.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    bmDevelopersList.fill(gui ? QGuiApplication::palette().color(QPalette::Button) : QColor(240, 240, 240));
    if (gui) {
        QPainter painter(&bmDevelopersList);
        for (qsizetype k = 0; k < entries.size(); ++k) {
            QFont font = painter.font();
            // An entry after a blank is a heading: with blanks at indexes 2 and 6, entries 3 and 7
            // are bold. The k > 0 test keeps the look back in range, and the first entry stays
            // regular.
            font.setBold(k > 0 && entries[k - 1] == QLatin1String(" "));
            painter.setFont(font);
            const int y = kLineHeight * int(k + 1);
            painter.drawText(QRect(0, y - kLineHeight + 2, width, kLineHeight), Qt::AlignHCenter | Qt::AlignBottom,
                             Tr(entries[k]));
        }
    }
    boxHeight_ = paintBoxHeight;
    // The first line starts inside the box at its bottom edge: a box 100 high starts at 83.
    fTopDeveloperList_coord_y = paintBoxHeight - kLineHeight;
    listing_ = true;
    timer_.start();
    // Announces the starting position at once instead of after the first timer interval.
    emit CreditsMoved();
}

// Starts over once the whole image has left through the top. With a box 100 high and an image of
// 187, the top runs from 100 down to -187, which is 287 steps or about 11.5 seconds a round.
void AboutForm::ScrollStep() {
    if (!listing_)
        return;
    fTopDeveloperList_coord_y -= 1;
    if (fTopDeveloperList_coord_y <= -bmDevelopersList.height())
        fTopDeveloperList_coord_y = boxHeight_;
    emit CreditsMoved();
}

// Puts the controls back as they were before the listing. With listing_ cleared, a direct call of
// ScrollStep() does nothing either.
void AboutForm::StopDevelopersListing() {
    timer_.stop();
    listing_ = false;
    controls_.SetEnabled(QStringLiteral("btnDevelopers"), true);
    controls_.SetVisible(QStringLiteral("lbCompany"), true);
    controls_.SetVisible(QStringLiteral("lbRights"), true);
    controls_.SetVisible(QStringLiteral("pbDevelopers"), false);
}

// --- Progress ------------------------------------------------------------------------------------------------

const QStringList& ProgressForm::Stages() {
    // These texts are also the keys that progress() compares with incoming events, so they stay
    // untranslated here. Their order matters too: index 1 is the scan and index 3 the indexing.
    static const QStringList stages = {QStringLiteral("Открытие..."), QStringLiteral("Сканирование..."),
                                       QStringLiteral("Загрузка элементной базы..."), QStringLiteral("Индексирование...")};
    return stages;
}

ProgressForm::ProgressForm() {
    time_ = Tr(QStringLiteral("Оценка времени..."));
}

void ProgressForm::SetMax(int max) {
    maxCount = max;
    emit Changed();
}

void ProgressForm::ClearEvents() {
    events_.clear();
    emit Changed();
}

// Updates everything from one message. With a maximum of 200, the indexing event followed by 30
// and 12 gives position 42, the counter "(42/200)" and a visible bar.
void ProgressForm::progress(const QString& progressText) {
    const CharSet separators = MakeCharSet(u"\r\n");
    const QString event = ExtractWord(1, progressText, separators);
    bool ok = false;
    // The ok flag is not read: toInt() gives 0 for a missing or non-numeric part, which then adds
    // nothing to the position.
    const int first = ExtractWord(2, progressText, separators).trimmed().toInt(&ok);
    const int second = ExtractWord(3, progressText, separators).trimmed().toInt(&ok);
    position_ = first + second;
    const qsizetype stage = Stages().indexOf(event);
    // An unknown event is still listed and still moves the position, but the current stage stays,
    // so the counter keeps the form of that stage.
    if (stage >= 0) {
        stageEnabled_[stage] = true;
        LastEvent_ = event;
    }
    // While scanning, the number found so far stands in the place of the total, as in "(0/42)".
    if (LastEvent_ == Stages()[1])
        counter_ = QStringLiteral("(0/%1)").arg(position_);
    else if (LastEvent_ == Stages()[3])
        counter_ = QStringLiteral("(%1/%2)").arg(position_).arg(maxCount);
    const bool indexing = LastEvent_ == Stages()[3];
    counterEnabled_ = indexing;
    // Once shown, the bar stays visible, while counterEnabled_ follows the current stage.
    barVisible_ = barVisible_ || indexing;
    events_.append(event);
    emit Changed();
    // Comes last so that whatever runs during the call finds all fields already updated.
    ProcessMessages();
}

bool ProgressForm::StageEnabled(int stage) const {
    // The range test comes first and guards the array access; an index outside 0 to 3 answers
    // false.
    return stage >= 0 && stage < 4 && stageEnabled_[stage];
}

bool ProgressForm::StageBold(int stage) const {
    // Only the latest known stage is bold, whereas enabled stages stay enabled. Before the first
    // known event LastEvent_ is empty and matches none.
    return stage >= 0 && stage < 4 && LastEvent_ == Stages()[stage];
}

// Assumes a constant pace since the first tick. After 30 ticks at position 50 of 200, a quarter is
// done, so 30 / 0.25 - 30 = 90 seconds remain, shown as 00:01:30.
void ProgressForm::TimerTick() {
    ++ticks_;
    ProcessMessages();
    // Without a position or a maximum there is no ratio to divide by, so the previous time text
    // stays. The tick has already been counted and still adds to the elapsed time later.
    if (position_ == 0 || maxCount == 0)
        return;
    const double elapsed = ticks_;
    const double remaining = elapsed / (double(position_) / double(maxCount)) - elapsed;
    const auto format = [](double seconds) {
        // The estimate turns negative when the position passes the maximum, as with 250 of 200
        // after 30 ticks (-6), and is then shown as zero.
        const QTime time = QTime(0, 0).addSecs(qint64(std::max(0.0, seconds)));
        // A duration, not a time of day: hours, minutes and seconds, without a time zone or AM/PM.
        return time.toString(QStringLiteral("HH:mm:ss"));
    };
    time_ = Tr(QStringLiteral("Прошло: ")) + format(elapsed) + QStringLiteral("\n\r") + Tr(QStringLiteral("Осталось: ")) +
            format(remaining);
    emit Changed();
}

}  // namespace quillon
