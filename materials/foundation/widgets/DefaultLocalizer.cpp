#include "materials/foundation/widgets/DefaultLocalizer.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace materials {

namespace {

bool IsWindow(const QObject* obj) {
    const auto* widget = qobject_cast<const QWidget*>(obj);
    return widget && widget->isWindow();
}

// A tab's caption belongs to the tab widget, not to its page; it is translated as the page's caption.
void LocalizeTabCaptions(const TCustomLocalizer& localizer, QObject* obj) {
    auto* tabs = qobject_cast<QTabWidget*>(obj);
    if (!tabs) return;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        if (!localizer.CanLocalize(page) || !localizer.Components.CanLocalizeProperty(QStringLiteral("Caption"), page))
            continue;
        const QString caption = tabs->tabText(i).trimmed();
        if (caption.isEmpty()) continue;
        tabs->setTabText(i, localizer.Translate(caption, TCustomLocalizer::GetSection(page),
                                                TCustomLocalizer::GetItemName(page),
                                                QString::fromLatin1(page->metaObject()->className()),
                                                QStringLiteral("Caption")));
    }
}

}  // namespace

void InstallLocalizerWindows() { SetLocalizerWindows(TLocalizerWindows{&IsWindow, &LocalizeTabCaptions}); }

TDefaultLocalizer::TDefaultLocalizer() {
    InstallLocalizerWindows();
    // Only captions and texts are translated. Qt names the caption of a window "windowTitle" and that of a
    // group box, menu or tool bar "title"; those count as captions.
    Components.IncludeProperty(QStringLiteral("Caption"));
    Components.IncludeProperty(QStringLiteral("Text"));
    Components.IncludeProperty(QStringLiteral("windowTitle"));
    Components.IncludeProperty(QStringLiteral("title"));
    Components.ExcludeProperty(QStringLiteral("Name"));
    Components.ExcludeProperty(QStringLiteral("objectName"));
    Components.ExcludeProperty(QStringLiteral("Expression"));
    // A model-bound label shows model data; tool bars, combo boxes and status-bar panels keep their texts.
    // The classes of the program that play these parts carry these names.
    Components.ExcludeProperty(QStringLiteral("Caption"), QStringLiteral("TcxBoldLabel"));
    Components.ExcludeProperty(QStringLiteral("Text"), QStringLiteral("TcxBoldLabel"));
    Components.ExcludeProperty(QStringLiteral("Caption"), QStringLiteral("TdxBar"));
    Components.ExcludeProperty(QStringLiteral("windowTitle"), QStringLiteral("QToolBar"));
    Components.ExcludeProperty(QStringLiteral("Caption"), QStringLiteral("TdxBarControlContainerItem"));
    Components.ExcludeProperty(QStringLiteral("Text"), QStringLiteral("TcxBoldButtonLabel"));
    Components.ExcludeProperty(QStringLiteral("Text"), QStringLiteral("TdxStatusBarPanel"));
    Components.ExcludeProperty(QStringLiteral("Text"), QStringLiteral("TcxCustomComboBox"));
    Components.ExcludeProperty(QStringLiteral("Text"), QStringLiteral("QComboBox"));
}

bool TDefaultLocalizer::CanLocalize(const QObject* component) const {
    if (!TCustomLocalizer::CanLocalize(component)) return false;
    // A button that shows an action takes its caption from the action, which is translated on its own.
    if (const auto* button = qobject_cast<const QToolButton*>(component); button && button->defaultAction())
        return false;
    // The editor and list inside a combo or spin box are its own parts, which keep the box's text.
    if (qobject_cast<const QComboBox*>(component->parent()) || qobject_cast<const QAbstractSpinBox*>(component->parent()))
        return false;
    return true;
}

void InstallDefaultLocalizer() { SetLocalizer(std::make_unique<TDefaultLocalizer>()); }

}  // namespace materials
