#pragma once

// A picture of a window, taken for a person to look at, is checked where it is taken for what that person would
// look for: the window has a size, the picture is not blank, and the texts the test names are shown by widgets that
// are visible, have a size and are painted. A picture only saved asserts nothing about the window. Header only: the
// test programs that take pictures link Qt's widgets, the test support does not.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace suite::testing {

namespace detail {

inline void AddModelTexts(const QAbstractItemView& view, QStringList& texts) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const QRect shown = view.viewport()->rect();
    // The cells in view, down the tree as far as it is expanded.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent) && row < 500; ++row)
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                if (view.visualRect(index).intersects(shown)) texts << model->data(index).toString();
                if (column == 0 && model->hasChildren(index)) walk(index);
            }
    };
    walk(view.rootIndex());
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
        for (int section = 0; section < (orientation == Qt::Horizontal ? model->columnCount() : 0); ++section)
            texts << model->headerData(section, orientation).toString();
}

}  // namespace detail

// The texts a widget shows itself: its text, title, placeholder, current item, tab texts, and the cells and headers
// of a list, table or tree that are in view. Accelerator marks (&) are taken out.
inline QStringList ShownTexts(const QWidget& widget) {
    QStringList texts;
    if (widget.isWindow()) texts << widget.windowTitle();
    if (auto* label = qobject_cast<const QLabel*>(&widget)) texts << label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) texts << button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(&widget)) texts << group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) texts << edit->text() << edit->placeholderText();
    if (auto* combo = qobject_cast<const QComboBox*>(&widget)) texts << combo->currentText();
    if (auto* edit = qobject_cast<const QTextEdit*>(&widget)) texts << edit->toPlainText();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(&widget)) texts << edit->toPlainText();
    if (auto* tabs = qobject_cast<const QTabBar*>(&widget))
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    if (auto* view = qobject_cast<const QAbstractItemView*>(&widget)) detail::AddModelTexts(*view, texts);
    for (QString& text : texts) text.remove(QLatin1Char('&'));
    texts.removeAll(QString());
    return texts;
}

// Whether the part of the picture is painted: more than one colour in it.
inline bool Painted(const QImage& picture, const QRect& part) {
    const QRect area = part.intersected(picture.rect());
    if (area.isEmpty()) return false;
    const QRgb first = picture.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != first) return true;
    return false;
}

namespace detail {

// Whether a widget of the window (or the window's title) visible in it, with a size inside it and painted in the
// picture, shows the text.
inline bool ShownIn(QWidget& window, const QImage& picture, const QString& wanted) {
    const qreal scale = picture.devicePixelRatio();
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        if (widget != &window && !widget->isVisibleTo(&window)) continue;
        const QStringList shown = ShownTexts(*widget);
        if (!std::any_of(shown.begin(), shown.end(), [&](const QString& text) { return text.contains(wanted); }))
            continue;
        if (widget == &window && window.windowTitle().contains(wanted)) return true;
        const QRect place = QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).intersected(window.rect());
        if (!place.isEmpty() && Painted(picture, QRect(place.topLeft() * scale, place.size() * scale))) return true;
    }
    return false;
}

}  // namespace detail

// Whether the shown window shows the text as a user sees it: on a visible widget with a size, painted.
inline bool ShowsText(QWidget& window, const QString& text) {
    return window.isVisible() && detail::ShownIn(window, window.grab().toImage(), text);
}

// Saves the picture of the shown window to `file` (when given) and checks it as a user would look at it: the window
// has a size, its picture is not blank, and each of `texts` is shown by a widget of the window (or the window's
// title) that is visible, has a size inside the window and is painted.
inline ::testing::AssertionResult CheckWindowPicture(QWidget& window, const QString& file, const QStringList& texts) {
    if (!window.isVisible()) return ::testing::AssertionFailure() << "the window is not shown";
    if (window.width() <= 0 || window.height() <= 0) return ::testing::AssertionFailure() << "the window has no size";
    const QImage picture = window.grab().toImage();
    if (picture.isNull()) return ::testing::AssertionFailure() << "no picture of the window";
    if (!file.isEmpty() && !picture.save(file))
        return ::testing::AssertionFailure() << "the picture was not saved to " << file.toStdString();
    if (!Painted(picture, picture.rect())) return ::testing::AssertionFailure() << "the picture is blank";
    QStringList missing;
    for (const QString& wanted : texts)
        if (!detail::ShownIn(window, picture, wanted)) missing << wanted;
    if (missing.isEmpty()) return ::testing::AssertionSuccess();
    QStringList all;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->isVisibleTo(&window)) all << ShownTexts(*widget);
    return ::testing::AssertionFailure() << "not shown: \"" << missing.join(QStringLiteral("\", \"")).toStdString()
                                         << "\"; the window shows: " << all.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace suite::testing
