#pragma once

// The input fields of the spring forms, one name a field in both spring plug-ins. Each form shows the fields of
// its spring and leaves the others out (a form's edit of a field it lacks is none).

namespace plugins::spring {

// The design form's fields, in the order of the forms: the hook lengths and the initial tension are the extension
// spring's alone.
enum class ProjectField { Klass, Type, Diam, Clearance, LeftHook, RightHook, F0, F1, F2, H, L2 };
inline constexpr int ProjectFieldCount = 11;

// The fields the check form adds to the design form's: the existing spring's wire diameter, working coils and the
// coils added to or taken from it (`ExistingSpring`), then the free length the compression spring derives from them.
enum class VerifyField { Dpr, Ns, DeltaNs, L0 };
inline constexpr int VerifyFieldCount = 4;

}  // namespace plugins::spring
