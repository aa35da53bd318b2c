#pragma once

// A damaged file the program cannot read is moved aside whole, never overwritten: the user's data may still be in
// it. It goes under "<file>.bak", or, when something (an earlier backup, a folder, a link) stands there already,
// under the first free of "<file>.bak.1", "<file>.bak.2"...; what stands under a name is never replaced.
//
//   const QString kept = suite::files::KeepAside(path);   // empty when it could not be moved

#include <QString>

namespace suite::files {

// The name the file would be kept under now.
QString AsideName(const QString& path);
// Moves the file (whatever it is) to `aside` (AsideName when empty); the name it went to, or empty when it could
// not be moved (nothing changed then).
QString KeepAside(const QString& path, const QString& aside = QString());

}  // namespace suite::files
