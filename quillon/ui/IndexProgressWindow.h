#pragma once
// The progress window of an index run, which the user interface hands to the indexer:
//
//   SetIndexProgressFactory([] { return MakeIndexProgressWindow(); });

#include "quillon/component/Indexator.h"

namespace quillon {

// The indexing run's progress window (the progress dialog's logic and, with a Qt GUI application, its
// window), as the index exports show it.
std::unique_ptr<IndexProgress> MakeIndexProgressWindow();

}  // namespace quillon
