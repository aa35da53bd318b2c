#pragma once
// The application object of materials: an error that escapes an event handler goes to the core object's handler
// (which tells a lost database connection from other errors) instead of ending the program; a change the catalog
// refused because of another program's deletion or links is told to the user in his words (ChangeRefused).

#include <QApplication>

namespace materials {

class TMaterialsApplication : public QApplication {
    Q_OBJECT
public:
    TMaterialsApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace materials
