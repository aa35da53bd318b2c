#pragma once

// A service program ends its event loop on SIGTERM or SIGINT. The handler only writes a byte to a socket the
// event loop watches, so a signal that comes before the loop runs still ends it once the loop starts.

#include <memory>

class QSocketNotifier;

namespace bus {

class EndSignalWatch {
public:
    EndSignalWatch();  // installs the handlers; QCoreApplication must exist
    ~EndSignalWatch(); // gives the signals their default handling back
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

    bool Watching() const { return notifier_ != nullptr; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace bus
