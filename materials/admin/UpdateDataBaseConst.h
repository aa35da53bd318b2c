#pragma once
// The texts of the database update: its 34 messages (registered with the localizer under "UpdateDataBaseConst")
// and its two step lists (titles and progress captions translated in the section "UpdateDataBase").

#include "materials/foundation/Localizer.h"

#include <QString>
#include <QStringList>

#include <array>

namespace materials {

// The messages, in their registration order.
enum TUpdateMessage : int {
    umReadBoldId, umNotDone, umDoneReport, umDone, umStoppedByUser, umCreateTable, umCreateDocumentGroups,
    umReadBoldType, umWriteBoldType, umCopyDescription, umTableStructure, umDocuments, umProperties, umCopyTable,
    umSaveBoldId, umObjectList, umNotSupported, umCodifier, umTUDocuments, umIndexCheck, umRunButton,
    umProcessingGroups, umShapeGroups, umContextGroups, umPropDefGroups, umShapes, umProcesses, umDefinedSizes,
    umDefinedSizeValues, umSortaments, umTypoSizes, umCodifier1, umCodifier2, umCodifier3, umMessageCount
};

// The message as compiled and as translated.
QString UpdateMessageText(TUpdateMessage message);
QString UpdateMessage(TUpdateMessage message);
// The translated message with its "%s" filled in order.
QString UpdateMessage(TUpdateMessage message, const QStringList& values);
// A text of the section "UpdateDataBase", translated.
QString UpdateText(const char* text);

// One row of a step list: title, progress caption, threshold version (decimal text; empty in the list of 3.0.1).
struct TUpdateStepRow {
    const char* Title;
    const char* Caption;
    const char* Threshold;
};
extern const std::array<TUpdateStepRow, 21> kUpdateSteps;
extern const std::array<TUpdateStepRow, 5> kUpdateSteps301;

}  // namespace materials
