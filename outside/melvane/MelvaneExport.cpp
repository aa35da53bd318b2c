// The picker's entry point, loaded by name by the spring plug-ins.
#include "outside/melvane/MelvaneDialog.h"

#include <QApplication>

namespace {

// The answer stays valid until the next call or until the library is unloaded; the caller copies it.
QByteArray melvaneAnswer;

}  // namespace

extern "C" __attribute__((visibility("default"))) void EXP_Melvane(void* owner, const char* request,
                                                                   unsigned char /*flag*/, const char** answer,
                                                                   unsigned char* status) {
    if (answer == nullptr || status == nullptr) {
        return;
    }
    *status = 0;
    melvaneAnswer.clear();
    *answer = melvaneAnswer.constData();
    try {
        const auto parsed = outside::melvane::ParseRequest(QString::fromUtf8(request != nullptr ? request : ""));
        if (!parsed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            return;
        }
        outside::melvane::MelvaneDialog dialog(*parsed, static_cast<QWidget*>(owner));
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        melvaneAnswer = dialog.Logic().Answer().toUtf8();
        *answer = melvaneAnswer.constData();
        *status = 1;
    } catch (...) {
        *status = 0;
    }
}
