/*
 * Builds a bare top-level widget that must be created with new, because closing it deletes it.
 */
#include "materials/app/DummyWindow.h"

namespace materials {

TfrmDummy::TfrmDummy(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmDummy"));
    setWindowTitle(QStringLiteral("ser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(647, 376, 115, 42);
}

}  // namespace materials
