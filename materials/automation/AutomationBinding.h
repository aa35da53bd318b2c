#pragma once
// Plugs the automation server into the object space: the expression topic, and the servers' rebinding after the
// object space reloaded. It restores what it replaced when it goes. The server's windows are installed apart, by
// the layer of the windows (materials/automation/windows/AutomationWindows.h).
//
//   TObjectSpace space; TAutomationBinding automation(space);

#include <functional>

namespace materials {

class TObjectSpace;

class TAutomationBinding {
public:
    explicit TAutomationBinding(TObjectSpace& space);
    ~TAutomationBinding();
    TAutomationBinding(const TAutomationBinding&) = delete;
    TAutomationBinding& operator=(const TAutomationBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousRebind_;
};

}  // namespace materials
