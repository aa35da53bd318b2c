/*
 * Supplies the catalog windows with small widget builders, actions tied to buttons, icon lookups
 * and the opening of document locations. The widgets and actions are made with a Qt parent, so the
 * window that receives them owns them, and several carry an object name by which they can be found
 * later. Picture lookups go through the shared common utilities and give an empty picture while
 * those do not exist. Document locations pass a chain of checks before they reach one replaceable
 * opener, and a refusal is thrown as EMaterialsError.
 */
#include "materials/catalog/core/WindowTools.h"

#include "materials/catalog/core/ActionBinding.h"

#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Exception.h"

#include "platform/objectmodel/Object.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace materials {

// The panel is a child of the parent but is put in no layout here; the caller places it. With a
// null copy action the path label simply has no context menu entries.
TSelectedObjectPanel MakeSelectedObjectPanel(QWidget* parent, const QString& section, QAction* copy) {
    TSelectedObjectPanel made;
    made.Panel = new QWidget(parent);
    made.Panel->setObjectName(QStringLiteral("pnSelected"));
    auto* row = new QHBoxLayout(made.Panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(Tr(QStringLiteral("Выбранный объект"), section), made.Panel));
    made.Path = new QLabel(made.Panel);
    made.Path->setObjectName(QStringLiteral("StatusBarCurrentObject"));
    made.Path->setFrameShape(QFrame::StyledPanel);
    made.Path->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (copy) made.Path->addAction(copy);
    row->addWidget(made.Path, 1);
    return made;
}

QPushButton* MakeNamedButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QProgressBar* MakeStepBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("pbProgress"));
    bar->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a moving busy indicator; 0 to 1 at value 0 draws an
    // empty bar.
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

QAction* MakeWindowAction(QWidget* window, QList<QAction*>& actions, const char* name, const QString& caption,
                          const QString& section, const QString& key) {
    auto* a = new QAction(Tr(caption, section), window);
    a->setObjectName(QString::fromLatin1(name));
    // text() returns a copy, so the caption keeps its mnemonic: "&Find" stays the caption while
    // the hint becomes "Find".
    a->setToolTip(a->text().remove(u'&'));
    if (!key.isEmpty()) a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WindowShortcut);
    // Qt delivers a shortcut only for an action that has been added to a widget, so creating it
    // with the window as parent would not be enough.
    window->addAction(a);
    actions << a;
    return a;
}

QAction* FindWindowAction(const QList<QAction*>& actions, const QString& name) {
    for (QAction* a : actions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void BindButtonToAction(QPushButton* button, QAction* action) {
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // changed() also fires for text or icon changes; copying the enabled state again is harmless
    // then. With the button as context object the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    // Connecting emits nothing, so the state the action already has must be copied once here.
    button->setEnabled(action->isEnabled());
}

QIcon TreeImageIcon(int index) {
    TdmCommonUtils* utils = GetCommonUtils();
    return utils ? utils->TreeIcon({index, index}) : QIcon();
}

QIcon ObjectClassIcon(om::Object* object) {
    if (!object) return {};
    try {
        return TreeIconOf(TreeImagesOfClass(object->classInfo(), false), TreeImagesOfClass(object->classInfo(), true));
    } catch (const std::exception&) {
        // A failed class or picture lookup costs only the icon; the exception does not reach the
        // caller.
        return {};
    }
}

void GiveActionsTheirPictures(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        bool ok = false;
        const int image = a->property(kActionImageProperty).toInt(&ok);
        // An action without the property converts to 0 with ok false, so without the ok test it
        // would wrongly receive picture 0. Icons already set are kept.
        if (ok && image >= 0 && a->icon().isNull()) a->setIcon(CommonIcon(image));
    }
}

QPixmap CommonImage(int index) {
    TdmCommonUtils* utils = GetCommonUtils();
    return utils ? QPixmap::fromImage(utils->ImageList.Image(index)) : QPixmap();
}

}  // namespace materials

namespace materials {

// Returns a reference to one process-wide function, so assigning to the result replaces the opener
// for later calls too.
std::function<bool(const QUrl&)>& DesktopUrlOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

void OpenDocumentLocation(const QString& location) {
    const QString text = location.trimmed();
    if (text.isEmpty()) return;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString path;
    if (url.isValid() && (scheme == u"http" || scheme == u"https")) {
        if (url.host().isEmpty()) throw EMaterialsError(ShellErrorText(2));
        if (!DesktopUrlOpener()(url)) throw EMaterialsError(ShellErrorText(31));
        return;
    }
    // "C:/docs/a.pdf" parses with the one-letter scheme "c" and is therefore taken as a path, as
    // is text with no scheme. A longer scheme such as "ftp" is refused.
    if (url.isValid() && scheme == u"file") path = url.toLocalFile();
    else if (scheme.size() <= 1) path = text;  // a path, or a drive letter of the older program's locations
    else throw EMaterialsError(ShellErrorText(31));
    const QFileInfo info(path);
    // Checked before readability, since a missing file is also unreadable and would get the wrong
    // text. A missing file in an existing folder gives text 2, in a missing folder text 3.
    if (!info.exists() || !info.isFile()) throw EMaterialsError(ShellErrorText(info.absoluteDir().exists() ? 2 : 3));
    if (!info.isReadable()) throw EMaterialsError(ShellErrorText(5));
    // A program is never started from a location.
    if (info.isExecutable()) throw EMaterialsError(ShellErrorText(31));
    if (!DesktopUrlOpener()(QUrl::fromLocalFile(info.absoluteFilePath()))) throw EMaterialsError(ShellErrorText(31));
}

}  // namespace materials
