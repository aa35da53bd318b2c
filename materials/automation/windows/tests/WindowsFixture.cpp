// The test programs that link this bind, on each case's object space, what the program binds over the server: the
// designation engine and the server's windows.

#include "materials/automation/tests/AutomationFixture.h"
#include "materials/automation/windows/AutomationWindows.h"
#include "materials/properties/PropertiesBinding.h"

namespace materials::automationtest {
namespace {

[[maybe_unused]] const bool windowsBound = [] {
    BindingsAbove().push_back([](TObjectSpace& space) { return std::make_shared<TPropertiesBinding>(space); });
    BindingsAbove().push_back([](TObjectSpace& space) { return std::make_shared<TAutomationWindows>(space); });
    return true;
}();

}  // namespace
}  // namespace materials::automationtest
