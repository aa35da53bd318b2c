#pragma once
// What a failure tells the user. The component's own messages and the standards server's speak the user's words
// (Russian); the bus, the network, Qt and the system speak English. A message box shows the first as they stand and
// the second after what they mean, in brackets:
//
//   ShowMessage(Tr("Ошибка соединения с сервером приложений:") + "\r\n" + UserErrorText(error), ...);
//   // "Сервер стандартных изделий недоступен (Cannot connect to localhost:1: Connection refused)"

#include <QString>

#include <exception>

namespace quillon {

// The text as it stands when it is in the user's words (its first letter is Cyrillic), else `meaning` with the text in
// brackets after it.
QString UserText(const QString& text, const QString& meaning);
// An error's text so: the meaning given, or what errors of its kind mean (the server unreachable, the connection to
// it lost, a request it refused, a value not read, ...).
QString UserErrorText(const std::exception& error, const QString& meaning = QString());
QString UserErrorText(const std::exception_ptr& error, const QString& meaning = QString());

}  // namespace quillon
