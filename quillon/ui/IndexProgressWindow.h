#pragma once

#include "quillon/component/Indexator.h"

namespace quillon {

// The indexing run's progress window (the progress dialog's logic and, with a Qt GUI application, its
// window), as the index exports show it.
std::unique_ptr<IndexProgress> MakeIndexProgressWindow();

}  // namespace quillon
