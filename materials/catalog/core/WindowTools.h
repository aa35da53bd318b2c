#pragma once
// Small pieces the catalog's own windows share: buttons with an object name, the window's actions (caption through
// the localizer, hint, shortcut), and the pictures of objects, of the tree image list and of the common one.
//
//   QAction* a = MakeWindowAction(this, actions_, "ActionFind", QStringLiteral("Показать объект в справочнике"),
//                                 QStringLiteral("TfrmSearch"), QStringLiteral("Alt+F"));

#include "materials/forms/MessageDialogs.h"

#include <QAction>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>
#include <type_traits>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace om {
class Object;
}

namespace materials {

QPushButton* MakeNamedButton(const QString& text, QWidget* parent, const char* name);

// The "Выбранный объект" panel ("pnSelected") of a window: the caption (translated in the localizer's section) and
// the path of the selected object ("StatusBarCurrentObject"), whose context menu holds the copy command.
struct TSelectedObjectPanel {
    QWidget* Panel = nullptr;
    QLabel* Path = nullptr;
};
TSelectedObjectPanel MakeSelectedObjectPanel(QWidget* parent, const QString& section, QAction* copy);

// The step bar of a progress window ("pbProgress"): no text, empty until the work names its steps.
QProgressBar* MakeStepBar(QWidget* parent);
// An action of the window: the caption translated in the localizer's section, the hint the caption without '&',
// the shortcut (when given) acting in the whole window; added to the window and to Actions.
QAction* MakeWindowAction(QWidget* window, QList<QAction*>& actions, const char* name, const QString& caption,
                          const QString& section, const QString& key);
// Connects the handler of a window's command (with or without the action's checked state): the boxes it shows
// belong to the window, also when the system holds no window active (after a file dialog) or another one.
template <class Handler>
void ConnectWindowCommand(QAction* action, QWidget* window, Handler handler) {
    QObject::connect(action, &QAction::triggered, window, [window, handler](bool checked) {
        TMessageBoxOwnerScope owner(window);
        if constexpr (std::is_invocable_v<Handler, bool>) handler(checked);
        else handler();
    });
}
// The action of the list with that object name; none when there is none.
QAction* FindWindowAction(const QList<QAction*>& actions, const QString& name);
// A button that triggers the action and is enabled while the action is.
void BindButtonToAction(QPushButton* button, QAction* action);
// A picture of the tree image list; none before start-up made the list.
QIcon TreeImageIcon(int index);
// The icon of an object by its class (groups show a folder).
QIcon ObjectClassIcon(om::Object* object);
// A picture of the common image list.
QPixmap CommonImage(int index);
// Each action that names its picture in the common image list (kActionImageProperty) and has none yet gets it.
void GiveActionsTheirPictures(const QList<QAction*>& actions);

// Opens a document location kept in the catalog or named by an outside system through the desktop's opener: http
// and https addresses with a host, file URLs and local paths of existing files that are not programs; any other
// location is refused. Throws EMaterialsError with the opener's text when it cannot be opened; nothing for an
// empty location.
void OpenDocumentLocation(const QString& location);
// The opener (the desktop's unless a test installs another); answers whether it opened the address.
std::function<bool(const QUrl&)>& DesktopUrlOpener();

}  // namespace materials
