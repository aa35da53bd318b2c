#pragma once
// The tests read and write the host's text document.
#include <QString>

#include "outside/vantrel/TextDocument.h"

namespace ornil2::testing {

using TestDocument = outside::vantrel::TextDocument;
using TestReader = outside::vantrel::TextDocumentReader;

// Path of a file in a test's folder as the library takes it.
inline std::u16string u16(const QString& s) { return s.toStdU16String(); }

} // namespace ornil2::testing
