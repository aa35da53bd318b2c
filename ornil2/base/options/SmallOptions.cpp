// The balloon options answer the message boxes whether balloons are used.
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/options/HostFunctions.h"

namespace ornil2 {

namespace {

struct BalloonOption final : BalloonOptionSource {
    bool UseBallons() const override {
        return OptionSingleton<BallonOpt>::Exists() && int(GetBallonOpt().useBallons) != 0;
    }
};

} // namespace

void BallonOpt::Built() {
    static BalloonOption option;
    SetBalloonOptionSource(&option);
}

} // namespace ornil2
