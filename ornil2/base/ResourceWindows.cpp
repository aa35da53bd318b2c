/*
 * Builds QMenus from a bundle's menu items and writes a bundle's dialog texts into widgets that
 * already exist. Both paths find the bundle through ModuleResources, turn the given name into the
 * bundle's key with NameOf, and fill in the texts. They then wrap the result in a root node on the
 * stack and hand it to the language dictionary. The nodes make their children on request and hold
 * guarded pointers, so no node outlives the conversion call. Without a bundle or an entry, the
 * loaders leave early with null, zero or nothing changed.
 */
#include "ornil2/base/ResourceWindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "ornil2/base/Dictionary.h"

namespace ornil2 {

namespace {

// The text a control shows: its label, button or box title, its line's text, else its window title.
QString widgetText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    return w->windowTitle();
}

// A label's text comes from the language dictionary, a file: shown as written, never as HTML.
void setWidgetText(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(w)) box->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(text);
    else w->setWindowTitle(text);
}

// A menu's items as the dictionary walks them: each action's text, a submenu's items below it.
class MenuNode : public LangTextNode {
public:
    // One of the two is set: the root is made from a menu, the nodes below it from an action.
    // Where both could answer, the action goes first.
    MenuNode(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}
    std::u16string Text() const override {
        return (action_ ? action_->text() : menu_ ? menu_->title() : QString()).toStdU16String();
    }
    void SetText(const std::u16string& text) override {
        const QString t = QString::fromStdU16String(text);
        if (action_) action_->setText(t);
        else if (menu_) menu_->setTitle(t);
    }
    // Builds the list anew on each call. The returned pointers belong to children_ and are valid
    // until the next call or the end of this node.
    std::vector<LangTextNode*> Children() override {
        children_.clear();
        // A plain command has no submenu, so its node ends here with an empty list.
        QMenu* items = action_ ? action_->menu() : menu_.data();
        std::vector<LangTextNode*> out;
        if (!items) return out;
        for (QAction* a : items->actions()) {
            // Separators are left out, so a child's place in this list can be lower than its
            // action's place in the menu.
            if (a->isSeparator()) continue;
            children_.push_back(std::make_unique<MenuNode>(nullptr, a));
            out.push_back(children_.back().get());
        }
        return out;
    }

private:
    // QPointer turns null when Qt destroys the object; Text then gives an empty string and SetText
    // does nothing.
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
    std::vector<std::unique_ptr<MenuNode>> children_;
};

// A window's text and its child windows', as the dictionary walks them.
class WidgetNode : public LangTextNode {
public:
    explicit WidgetNode(QWidget* widget) : widget_(widget) {}
    // What the user types is no text of the program's: edits are left alone.
    std::u16string Text() const override {
        return widget_ && !qobject_cast<QLineEdit*>(widget_) ? widgetText(widget_).toStdU16String() : std::u16string();
    }
    void SetText(const std::u16string& text) override {
        if (widget_) setWidgetText(widget_, QString::fromStdU16String(text));
    }
    std::vector<LangTextNode*> Children() override {
        children_.clear();
        std::vector<LangTextNode*> out;
        if (!widget_) return out;
        // Direct children only, because each child node lists its own children; a recursive search
        // would offer a nested widget once for every level above it.
        for (QWidget* child : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            children_.push_back(std::make_unique<WidgetNode>(child));
            out.push_back(children_.back().get());
        }
        return out;
    }

private:
    QPointer<QWidget> widget_;
    std::vector<std::unique_ptr<WidgetNode>> children_;
};

// Calls itself for popups. Qt makes the submenus and actions as children of the menu they are
// added to, so deleting the top menu deletes the whole tree.
void addItems(QMenu& menu, const std::vector<ResourceBundle::MenuItem>& items) {
    for (const ResourceBundle::MenuItem& item : items) {
        const QString text = QString::fromStdU16String(item.text);
        if (item.popup) {
            QMenu* popup = menu.addMenu(text);
            addItems(*popup, item.items);
        } else if (item.IsSeparator()) {
            menu.addSeparator();
        } else {
            // "&Обновить\tF5": the text, and the shortcut it shows.
            const qsizetype tab = text.indexOf(u'\t');
            // In the example the tab is at index 9: left(9) is the text and mid(10) is "F5". The
            // tab itself goes to neither part.
            QAction* action = menu.addAction(tab < 0 ? text : text.left(tab));
            action->setData(item.command);
            // PortableText reads key names such as "Ctrl" the same way in every interface
            // language.
            if (tab >= 0) action->setShortcut(QKeySequence::fromString(text.mid(tab + 1), QKeySequence::PortableText));
        }
    }
}

// A number carried in the pointer, say 200, becomes the key "#200", the form under which the
// bundle reader stores numbered entries. The template stays the bundle's, so the pointer is good
// only as long as the bundle is.
const ResourceBundle::DialogTemplate* findDialog(ModuleHandle module, const char16_t* templateName) {
    const ResourceBundle* bundle = ModuleResources(module);
    return bundle ? bundle->FindDialog(ResourceBundle::NameOf(TResId(templateName))) : nullptr;
}

} // namespace

std::unique_ptr<QMenu> VGLoadMenu(ModuleHandle module, const char16_t* name) {
    const ResourceBundle* bundle = ModuleResources(module);
    const std::vector<ResourceBundle::MenuItem>* items =
        bundle ? bundle->FindMenu(ResourceBundle::NameOf(TResId(name))) : nullptr;
    if (!items) return nullptr;
    // Made without a parent, so the unique_ptr is the only owner.
    auto menu = std::make_unique<QMenu>();
    addItems(*menu, *items);
    // Converted after the items are built: the dictionary sees "&Обновить" without the tab and the
    // shortcut.
    MenuNode root(menu.get(), nullptr);
    ConvertLangMenu(&root);
    return menu;
}

std::unique_ptr<QMenu> VGLoadMenu(ModuleHandle module, int id) { return VGLoadMenu(module, ResId(unsigned(id))); }

QMenu& VGLoadAndConvertLangMenu(ModuleHandle module, QMenu& menu, unsigned id) {
    menu.clear();
    if (std::unique_ptr<QMenu> loaded = VGLoadMenu(module, ResId(id))) {
        // The items move over with their submenus, which then belong to the caller's menu.
        for (QAction* action : loaded->actions()) {
            // The window flags are passed along because setParent without them resets them, and
            // the popup would become a plain child widget instead of a popup window.
            if (QMenu* popup = action->menu()) popup->setParent(&menu, popup->windowFlags());
            // `loaded` deletes what it still owns at the end of this block, so an action needs its
            // new parent before that.
            action->setParent(&menu);
            menu.addAction(action);
        }
    }
    return menu;
}

void VGReLoadDlg(QWidget* dialog, ModuleHandle module, const char16_t* templateName, bool byId, std::u16string* title) {
    const ResourceBundle::DialogTemplate* tpl = dialog ? findDialog(module, templateName) : nullptr;
    if (!tpl) return;
    if (title) *title = tpl->title;
    else dialog->setWindowTitle(QString::fromStdU16String(tpl->title));
    const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (byId) {
        // Searches at every depth, unlike the branch by order, and a repeated id gives its text to
        // each match. isValid comes first because an unset property reads as 0 and would pass for
        // control 0.
        for (const auto& [id, text] : tpl->controls)
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (child->property(kControlIdProperty).isValid() && child->property(kControlIdProperty).toUInt() == id)
                    setWidgetText(child, QString::fromStdU16String(text));
    } else {
        // With 5 children and 3 controls the first 3 children get texts and the other 2 keep
        // theirs. Every direct child takes a place, whatever its class.
        const qsizetype count = std::min<qsizetype>(children.size(), qsizetype(tpl->controls.size()));
        for (qsizetype i = 0; i < count; ++i) setWidgetText(children[i], QString::fromStdU16String(tpl->controls[size_t(i)].second));
    }
    // Comes last so that the dictionary works on the template's texts. A title handed out through
    // `title` is not part of the tree and stays as the template has it.
    WidgetNode root(dialog);
    ConvertLangWindow(&root);
}

// Gives the title as stored in the template, without the dictionary.
int VGGetDlgTitle(QWidget*, ModuleHandle module, const char16_t* templateName, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const ResourceBundle::DialogTemplate* tpl = findDialog(module, templateName);
    if (!tpl) return 0;
    // A title of 10 characters with size 8 gives 7 characters, the terminator at index 7 and the
    // result 7.
    const int length = std::min(int(tpl->title.size()), size - 1);
    std::copy_n(tpl->title.data(), length, buffer);
    buffer[length] = 0;
    return length;
}

} // namespace ornil2
