#pragma once
// What the files of the typo-size window and its editor share: their texts' sections, the designation check, and
// the actions and grids both windows make.

#include "materials/foundation/Localizer.h"

#include <QString>

class QAbstractItemModel;
class QAction;
class QObject;
class QTableView;
class QWidget;

namespace om {
class Object;
}

namespace materials::typosizes {

inline const QString kSection = QStringLiteral("TfrmSortamentTypoSizes");
inline const QString kEditorSection = QStringLiteral("TfrmTypoSizeEditor");

inline QString trw(const char* text) { return Tr(QString::fromUtf8(text), kSection); }
inline QString tre(const char* text) { return Tr(QString::fromUtf8(text), kEditorSection); }

// Rebuilds the typo-size's designation; false when it cannot be formed.
bool ensureValidDesignation(om::Object* typoSize);

QAction* makeAction(QObject* parent, const char* name, const QString& caption, const QString& key, bool checkable = false);
QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model, bool multi);

}  // namespace materials::typosizes
