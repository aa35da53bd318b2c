#pragma once
// Work of the start that depends on nothing the start decides, done beside it on a thread of its own while the main
// thread connects the catalog and builds the main window: reading the system's fonts, loading Qt's image format
// plugins (Qt's image reader and writer load every one of them before they read or write their first picture, and
// the main window's menu bar reads a picture of the style) and building the business model's type system. The thread touches no window and no
// object of the program; it is joined before the application goes.
//
//   TStartWarmUp warmUp;   // after the application object is made
//   ... start-up ...
//   (joined when it goes)

#include <thread>

namespace materials {

class TStartWarmUp {
public:
    TStartWarmUp();
    ~TStartWarmUp();
    TStartWarmUp(const TStartWarmUp&) = delete;
    TStartWarmUp& operator=(const TStartWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace materials
