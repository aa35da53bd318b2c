/*
 * Connects the units that know nothing of widgets with the ones that do: message boxes go to a
 * QtPrompter, and the form translation gets a function for texts that widgets keep in their items.
 * That function looks at one object at a time and leaves other kinds of widgets alone. Table cells
 * and tree rows are not translated, only their headers, since those texts are data.
 */
#include "plugins/common/widgets/PluginWindows.h"

#include "plugins/common/Translator.h"
#include "plugins/common/widgets/MessageBoxWindows.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace plugins {

namespace {

void translateItemTexts(const Translator& translator, QObject* object) {
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString t = translator.TranslateText(combo->itemText(i));
            // The text is written back only when the translation differs, so an unchanged item
            // causes no change in the combo box.
            if (t != combo->itemText(i)) {
                combo->setItemText(i, t);
            }
        }
    } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setText(translator.TranslateText(item->text()));
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, translator.TranslateText(tabs->tabText(i)));
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(object)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            // A table has no header item for a section that was never given one; its default
            // number needs no translation.
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c)) {
                item->setText(translator.TranslateText(item->text()));
            }
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            if (QTableWidgetItem* item = table->verticalHeaderItem(r)) {
                item->setText(translator.TranslateText(item->text()));
            }
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        if (QTreeWidgetItem* header = tree->headerItem()) {
            for (int c = 0; c < header->columnCount(); ++c) {
                header->setText(c, translator.TranslateText(header->text(c)));
            }
        }
    }
}

}  // namespace

void InstallPluginWindows() {
    // Static, because the address handed over has to stay valid after this function returns.
    static QtPrompter boxes;
    SetMessageBoxes(&boxes);
    SetItemTextsTranslation(&translateItemTexts);
}

}  // namespace plugins
