#pragma once
// Work of the start that depends on nothing the start decides, done beside it on a thread of its own while the main
// thread connects the catalog and builds the main window: building the business model's type system and reading
// the system's fonts. Qt's image format plugins are not loaded at the start at all (DeferredStyleIcons.h). The
// thread touches no window and no object of the program; it is joined before the application goes.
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
