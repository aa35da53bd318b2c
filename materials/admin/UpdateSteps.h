#pragma once
// What the update's steps offer besides the update itself.

#include <QString>

namespace materials {

// The title of a normative document read from its description: the text after "Наименование" up to a line that
// begins with "Дата ", "Код ", "Дота " or "Срок ", its lines joined by spaces, ending with "."; at most 255
// characters; empty without a "Наименование" line.
QString ExtractDocumentTitle(const QString& text);

}  // namespace materials
