#pragma once
// The common pictures of the program (TdmCommonUtils, made once at start-up), centred drawing of a picture, the
// edit-state panel of status bars, word splitting, small conditional helpers and the About box.

#include "materials/controls/ImageListTransformer.h"
#include "materials/forms/TreeViewManager.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

class QAbstractItemView;
class QColor;
class QFont;
class QCoreApplication;
class QAction;
class QLabel;
class QModelIndex;
class QPainter;
class QSplitter;
class QWidget;

namespace materials {

// An ordered list of same-sized pictures addressed by index.
// The program's picture lists are the in-house image lists, so that greyed copies can follow them.
using TCommonImageList = TImageList;

class TdmCommonUtils : public QObject {
    Q_OBJECT
public:
    explicit TdmCommonUtils(QObject* parent = nullptr);
    ~TdmCommonUtils() override;

    TCommonImageList ImageList;          // commands and grid cells
    TCommonImageList ImageListTreeView;  // business objects in trees and grid cells
    TCommonImageList ImageListLegacyTree;  // the external-classifier tree
    TCommonImageList ImageListStatus;
    TCommonImageList ImageListSearch;
    // The command pictures greyed, for commands that are disabled.
    TlxImageListTransformer ImageListDisabled;

    // The icon of a tree node: the picture, and the selected picture while the node is selected.
    QIcon TreeIcon(const TTreeImages& images) const;
};

// The one data module of common pictures; nullptr until start-up made it.
TdmCommonUtils* GetCommonUtils();

// Fills the rectangle with the painter's brush and draws picture Index (when 0 or more) centred in it.
void DrawImageCentered(QPainter& painter, const QRect& rect, int index, const TCommonImageList& images);
void DrawCommonImage(QPainter& painter, const QRect& rect, int index);
// The picture of the object's imageIndex from the tree pictures; -1 draws nothing but the background.
void DrawObjectImage(QPainter& painter, const QRect& rect, om::Object& object);
// The top-left corner that centres a picture of Size in Rect: never left of or above the rectangle.
QPoint CenteredImageOrigin(const QRect& rect, const QSize& size);

// Grids keep the business object of a record in kTreeNodeObjectRole of the record's cells.
// The object the record holds in column Item; nullptr when it holds none.
om::Object* GetGridRecordObject(const QModelIndex& record, int item);
// The objects (column 0) of the selected records in selection order, else of the focused record; each is appended
// to Objects once.
void CollectSelectedGridObjects(const QAbstractItemView* view, std::vector<om::Object*>& objects);
// The grid takes the font, and its contents the colour as their text colour.
void ApplyGridFont(QAbstractItemView* view, const QFont& font, const QColor& color);

// The text of the selected rows of a grid or tree (the current row when none is selected), in the order they are
// shown: the visible columns joined with tabs, the rows with line feeds. CopySelectedRowsText puts it on the system
// clipboard (what Ctrl+C does where no command of the window binds that key); nothing when no row is chosen.
QString SelectedRowsText(const QAbstractItemView* view);
void CopySelectedRowsText(const QAbstractItemView* view);

// Gives the focus to where the first input goes: the first text field of the area (in the order it was laid out)
// that is shown, enabled and editable; without one its first shown, enabled combo box. False when there is none.
bool FocusFirstInput(QWidget* area);

// The window's tool bars go on in rows of their own below them where their commands do not fit their width, so that
// no command hides behind a "»" button (a bar wider again takes its commands back). Windows call it when they are
// first shown (managed forms do).
void FitToolBars(QWidget& window);
// The window's grid columns as wide as their captions (columns the user sizes), and the window as wide as its tabs
// (within its screen): no caption is cut, no tab hides behind scroll arrows.
void FitColumnCaptions(QWidget& window);
void FitTabBars(QWidget& window);
// All three, as a window opens.
void FitWindowTexts(QWidget& window);

// Read-only fields of every window show the start of their text, not its end (where Qt leaves the cursor after a
// text is set): a document name longer than its field reads "ГОСТ 4543-2016 Металлопр..." rather than "...ТУ"; a
// field with the focus keeps the cursor the user put. And every window fits its texts as it is first shown
// (FitWindowTexts), managed form or not. The program installs it once on its application.
void KeepReadOnlyFieldsAtTheirStart(QCoreApplication& application);

// What desktop users expect of every window, for the whole application (installed once; every managed form asks
// for it as it is made): F10 opens the first menu of the window's menu bar, and a tool bar button's tooltip names its
// command's shortcut ("Удалить объект (Del)"), read as the tooltip shows, so that a caption or shortcut changed at
// run time is named as it is then.
void InstallDesktopConventions();
// The tooltip of a tool bar's button for its command: the command's tooltip, followed by its shortcut in brackets
// when it has one that the tooltip does not name already.
QString ToolBarButtonTip(const QAction& action);

// The status-bar panel that tells whether the window edits ("Редактирование", picture 78) or reads ("Чтение",
// picture 77).
void ShowEditState(QLabel* panel, bool editing);
// A click on the status-bar panel runs the action while it is enabled (the edit-state panel toggles the edit mode).
void TriggerOnClick(QWidget* panel, QAction* action);

class TCustomRegistry;
// The check marks of a window's view toggles kept beside its placement, one value "<action name>.Checked" each.
// Loading sets every mark (the toggles' signals apply them); a missing value gives the default.
void LoadCheckedSettings(TCustomRegistry& registry, const QList<QAction*>& toggles, bool defaultValue);
void SaveCheckedSettings(TCustomRegistry& registry, const QList<QAction*>& toggles);
// The sizes of a window's right panel kept beside its placement: the width of the body splitter's second pane
// ("pnRight.Width") and the height of the right splitter's first pane ("pcProperties.Height"), each within what its
// splitter has; the other pane takes the rest.
void LoadRightPanelSizes(TCustomRegistry& registry, QSplitter* body, QSplitter* right);
void SaveRightPanelSizes(TCustomRegistry& registry, QSplitter* body, QSplitter* right);

// Words are maximal runs of characters outside the delimiter set; positions are 1-based, 0 when absent.
int WordStartPosition(int n, const QString& text, const QSet<QChar>& delimiters);
QString ExtractNthWord(int n, const QString& text, const QSet<QChar>& delimiters);
int CountWords(const QString& text, const QSet<QChar>& delimiters);

inline int IfThenInt(bool condition, int a, int b) { return condition ? a : b; }
inline QString IfThenStr(bool condition, const QString& a, const QString& b) { return condition ? a : b; }
template <typename T>
T* IfThenObject(bool condition, T* a, T* b) {
    return condition ? a : b;
}

// Shows the About box of the outside library "Extensions" in the program's folder; nothing when the library or
// its entry point is missing.
void ShowAboutBox(QWidget* parent);
// The entry point the About box library exports.
using TRunAboutDlg = int (*)(void* instance, quintptr parentWindow, quint32 language, const char16_t* bitmapName,
                             const char16_t* credits);

}  // namespace materials
