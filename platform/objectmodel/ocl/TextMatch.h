#pragma once

#include <QString>

namespace om::ocl {

// The text matches the regular expression somewhere, ignoring case. An invalid pattern matches nothing.
bool RegExpMatch(const QString& text, const QString& pattern);

// SQL LIKE: "%" stands for any run of characters, "_" for one character; the whole text must match.
bool SqlLike(const QString& text, const QString& pattern, Qt::CaseSensitivity cs);

}  // namespace om::ocl
