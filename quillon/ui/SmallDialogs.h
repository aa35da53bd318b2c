#pragma once
// The logic of the browser's small windows: add to favourites, text input, advice, splash, about and
// progress.

#include "quillon/ui/ContentTree.h"
#include "quillon/ui/UiCommon.h"

#include <QElapsedTimer>
#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace quillon {

class SISystemState;

// The add-to-favourites dialog: the favourite's name and the favourites folder it goes to (a tree of the
// favourite folders, where a new folder can be made). OK closes with 1, Cancel with -1.
class AddToFavForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int mrAdd = 1;
    static constexpr int mrCancel = -1;
    static constexpr int kHelpContext = 21;

    AddToFavForm();
    void SetSSS(SISystemState* state) { fSISystemState = state; }
    void Localize();

    QString EditName;
    ContentTreeModel& Folders() { return folders_; }
    QItemSelectionModel& FolderSelection() { return selection_; }
    // Fills the folder tree from the favourites store: the root "Избранное" at the top, selected; every
    // favourite folder that is not deleted under its parent.
    void FillFolders();
    TreeItem* FindNodeByOID(const QString& oid) const;
    TreeItem* SelectedFolder() const;
    void SelectFolder(TreeItem* item);
    // The OID of the selected folder ("FAVORITE_ROOT" when none).
    QString SelectedFolderOID() const;

    // Asks for a name and makes a favourite folder under the selected one.
    void btnAddFolderClick();
    void btnAddClick() { Close(mrAdd); }
    void btnCancelClick() { Close(mrCancel); }
    void btnHelpClick();
    ControlStates& Controls() { return controls_; }

private:
    SISystemState* fSISystemState = nullptr;
    ContentTreeModel folders_;
    QItemSelectionModel selection_{&folders_};
    ControlStates controls_;
};

// The text-input dialog: a prompt and a text of at most 128 characters, which loses every character that
// may not stand in a name when it is committed.
class TextInputForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 128;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    TextInputForm();
    QString Prompt;
    QString Caption;
    const QString& Text() const { return text_; }
    // A value the editor committed (typed or set): made safe and cut to the length.
    void SetText(const QString& text);
    void btnOKClick() { Close(mrOk); }
    void btnCancelClick() { Close(mrCancel); }

signals:
    void TextChanged(const QString& text);

private:
    QString text_;
};

// Asks the user for a text in the session's text-input dialog: Prompt as message, Text as the initial text,
// Caption (when not empty) as the title. Text gets what the box holds whatever the user pressed; true when
// confirmed. Without the session's form factory nothing is asked and the answer is false.
bool QueryTextInput(const QString& prompt, SISystemState* state, QString& text, const QString& caption);

// Asks for a name ("Новая папка" at first) and makes a favourites folder under the parent's node, with its item
// under the parent in the tree; null when the user cancelled.
TreeItem* AddFavoriteFolderUnder(TreeItem* parent, ContentTreeModel& tree, SISystemState* state);

// The advice a fastener set shows once: the user may ask not to see it again.
class AdviceForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    AdviceForm();
    QString Caption;
    QString Message;
    bool UnShowChecked() const { return unShow_; }
    void SetUnShowChecked(bool checked) { unShow_ = checked; }
    // Shown again next time: the negation of the box.
    bool FShowNextTime() const { return !unShow_; }
    void btnYesClick() { Close(kMsgYes); }

private:
    bool unShow_ = false;
};

// The splash window: the product's title picture.
class SplashForm : public QObject {
    Q_OBJECT
public:
    QString Caption;
};

// The about box: title, the product's line and legal notice with the build, and the scrolling credits.
class AboutForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 17;

    AboutForm();
    QString Caption;
    QString CompanyText;
    QString RightsText;
    // Credits: entries separated by CR; a single blank separates groups, the entry after it is a heading.
    static QString CreditsText();
    static QStringList CreditEntries(const QString& credits);

    // Draws the credits for a paint box of the width and starts the scroll at its height.
    void StartDevelopersListing(int paintBoxWidth, int paintBoxHeight);
    void StopDevelopersListing();
    // One step of the 40 ms scroll: the credits move up one pixel, starting over below the box.
    void ScrollStep();
    bool Listing() const { return listing_; }
    const QImage& DevelopersBitmap() const { return bmDevelopersList; }
    int TopOfCredits() const { return fTopDeveloperList_coord_y; }
    ControlStates& Controls() { return controls_; }

signals:
    void CreditsMoved();

private:
    QImage bmDevelopersList;
    int fTopDeveloperList_coord_y = 0;
    int boxHeight_ = 0;
    bool listing_ = false;
    QTimer timer_;
    ControlStates controls_;
};

// The progress window of index builds: the four stages, the count, the bar, the events and the time.
class ProgressForm : public QObject {
    Q_OBJECT
public:
    static const QStringList& Stages();

    ProgressForm();
    void SetMax(int max);
    // Empties the list of events (the scan's list before the indexing pass).
    void ClearEvents();
    // "event" CR/LF "n1" CR/LF "n2": the stage is announced, the bar goes to n1 + n2.
    void progress(const QString& progressText);
    // The clock's tick (every second): elapsed and remaining time once the bar moved.
    void TimerTick();

    int Max() const { return maxCount; }
    int Position() const { return position_; }
    const QString& LastEvent() const { return LastEvent_; }
    bool StageEnabled(int stage) const;
    bool StageBold(int stage) const;
    QString CounterText() const { return counter_; }
    bool CounterEnabled() const { return counterEnabled_; }
    bool BarVisible() const { return barVisible_; }
    QString TimeText() const { return time_; }
    const QStringList& Events() const { return events_; }

signals:
    void Changed();

private:
    int maxCount = 0;
    int position_ = 0;
    QString LastEvent_;
    bool stageEnabled_[4] = {false, false, false, false};
    QString counter_ = QStringLiteral("(0/0)");
    bool counterEnabled_ = false;
    bool barVisible_ = false;
    QString time_;
    QStringList events_;
    int ticks_ = 0;
};

}  // namespace quillon
