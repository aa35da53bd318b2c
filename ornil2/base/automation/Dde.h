#pragma once
// The host's DDE: a server that other programs send execute strings "command(argument)" to, and a client
// that sends them to other programs. Both live on the D-Bus session bus, so only programs of the same
// desktop session reach them: a server owns the name DdeBusName(service), its topic "System" is the
// object /System with the interface com.zorvan.Dde and the method
//   Execute(s command) -> u   0x8000 (DDE_FACK) when a command ran, 0 when none did, 0x4000 (DDE_FBUSY)
//                             while the server is busy.
// Callers of another Unix user are refused (org.freedesktop.DBus.Error.AccessDenied), arguments of
// another type get org.freedesktop.DBus.Error.InvalidArgs; a handler gets its argument as text only.
// Both are used on the thread of the application's event loop (a QCoreApplication must exist).
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace ornil2 {

using DdeCommandHandler = bool (*)(const char16_t* argument);

inline constexpr unsigned DDE_FACK = 0x8000;
inline constexpr unsigned DDE_FBUSY = 0x4000;
inline constexpr unsigned DDE_FNOTPROCESSED = 0;
inline constexpr char kDdeInterface[] = "com.zorvan.Dde";
inline constexpr char kDdeTopicPath[] = "/System";
inline constexpr char16_t kDdeTopic[] = u"System";

// The bus name of a service: "com.zorvan.Dde." and the name, each character outside A-Z, a-z, 0-9 and "_"
// written "_", and "_" before a leading digit; empty for an empty name.
QString DdeBusName(const std::u16string& service);

// An execute string: the text before the first "(", stripped of spaces and in lower case, is the command
// name; the text between that "(" and the last ")" after it, stripped of spaces, the argument. False
// without "(", without ")" after it, or with an empty name.
bool ParseDdeExecute(const std::u16string& text, std::u16string& name, std::u16string& argument);

class DDEServer {
public:
    // Registers the service when no server of the process is registered and the library has started
    // (its command lists are made at start-up); otherwise, or when the session bus refuses the name,
    // the object stays not OK.
    explicit DDEServer(const char16_t* serviceName);
    // A copy is OK while the original is registered; it never unregisters what the original holds.
    DDEServer(const DDEServer& other) : instance_(other.instance_) {}
    DDEServer& operator=(const DDEServer& other);
    // The registered server gives up its name and empties the command table; any other changes nothing.
    ~DDEServer();

    bool IsOK() const;
    explicit operator bool() const { return IsOK(); }

    // While busy every partner's call is answered DDE_FBUSY; a running command sets it too.
    static void SetBusy(bool busy) { serverBusy = busy; }
    static bool IsBusy() { return serverBusy; }
    // Adds a command: the name is kept in lower case without surrounding spaces; the same name may come
    // twice (the first one runs). False with no server registered, no name or no handler.
    static bool AddCommand(const char16_t* name, DdeCommandHandler handler);
    // What a partner's Execute answers for an execute string: DDE_FBUSY while busy, DDE_FACK when a command
    // ran (whatever its handler returned), else 0.
    static unsigned RunExecute(const std::u16string& text);

    static inline bool serverBusy = false;

private:
    std::uint32_t instance_ = 0;
};

class DDEClient {
public:
    // Null or empty names connect to nothing; a null or empty topic is "System".
    explicit DDEClient(const char16_t* service = nullptr, const char16_t* topic = nullptr);
    // Copies share the bus connection; it closes with the last of them.
    DDEClient(const DDEClient& other) = default;
    DDEClient& operator=(const DDEClient& other) = default;
    ~DDEClient();

    // Connected when the service's name has an owner on the bus and the topic is "System" (any case).
    bool Connect(const char16_t* service, const char16_t* topic);
    void Disconnect() { conversation_.clear(); }
    bool Connected() const { return IsOK() && !conversation_.isEmpty(); }
    // Whether the client has a bus connection.
    bool IsOK() const { return connection_ != nullptr; }
    explicit operator bool() const { return IsOK(); }

    // Sends "command(argument)", both stripped of spaces, and waits up to `timeout` milliseconds (the event
    // loop runs meanwhile) for the answer: true when a command ran. A timeout of 0 sends without waiting
    // and gives true when the call went out; the last copy of the client, as it goes, waits up to five
    // seconds for the answers to such calls, so that they arrive. False when not connected or without a
    // command.
    bool Execute(const char16_t* command, const char16_t* argument, unsigned timeout);

private:
    struct Connection;
    std::shared_ptr<Connection> connection_;
    QString conversation_;  // the bus name of the connected service
};

} // namespace ornil2
