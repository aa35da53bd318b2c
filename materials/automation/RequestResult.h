#pragma once
// What an automation request ended with, as its handler said it: the result code (0 for success) and its text.
// The provider turns it into the answer the client sees: ExecuteQuery's code and message, or the "errorcode" and
// "errormessage" attributes of the provider's own response after Execute.

#include <QString>

namespace materials {

struct TRequestResult {
    int Code = 0;
    QString Message;

    bool Failed() const { return Code != 0; }
};

}  // namespace materials
