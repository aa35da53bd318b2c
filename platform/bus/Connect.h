#pragma once

// Every way of reaching an object that answers late-bound calls:
//   in-process  ConnectInProcess(factory)                   the object itself (tests, servers linked in)
//   D-Bus       ConnectDBus(service, path[, connection])    the session bus starts the server on demand
//   TCP         ConnectTcp(host, port)                      a stream on a socket (loopback by default)
//   HTTP        ConnectHttp(QUrl("http://host:port"))       POSTs to "/bus"; "https://" over TLS, with a login
//                                                           and a proxy (HttpOptions)
// Each returns the root object of a session of its own; calls go through bus::invoke (Invoke.h).

#include "platform/bus/DBus.h"
#include "platform/bus/Host.h"
#include "platform/bus/Http.h"
#include "platform/bus/Invoke.h"
#include "platform/bus/Tcp.h"

namespace bus {

inline Reference ConnectInProcess(const Host::RootFactory& makeRoot) {
    return makeRoot();
}

}  // namespace bus
