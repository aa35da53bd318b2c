#pragma once
// Base64 with CR LF line breaks, the form in which pictures and method files travel inside the component's
// texts.

#include <QByteArray>

namespace quillon {

// MIME Base64 (alphabet A-Z, a-z, 0-9, "+", "/", padding "="), as pictures and method files travel in
// texts. The encoder breaks lines with CR LF after every 76 characters (57 input bytes), never after the
// last line: n bytes give ceil(n/3)*4 + ((n-1) div 57)*2 characters.
QByteArray Base64Encode(const QByteArray& data);
// Skips every character outside the alphabet ("=", CR, LF and blanks included) and decodes the rest in
// groups of four; a final group of 3 gives 2 bytes, of 2 gives 1 byte, of 1 gives nothing.
QByteArray Base64Decode(const QByteArray& text);

}  // namespace quillon
