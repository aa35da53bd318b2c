#pragma once

#include "outside/partsserver/Server.h"

#include "platform/bus/Connect.h"
#include "platform/bus/PrivateBus.h"

#include "outside/bosimple/RequestResponse.h"

#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace outside::partsserver::testing {

enum class Transport { InProcess, DBus, Tcp, Http };

// A server reached over one transport, with a storage folder of its own: in-process it is linked in; over
// D-Bus a private bus starts the program through its activation file; over TCP and HTTP the program is
// started on free loopback ports.
class ServerConnection {
public:
    explicit ServerConnection(Transport transport);
    ~ServerConnection();

    const bus::Reference& root() const { return root_; }
    QString storage() const { return storage_.path(); }
    QString busAddress() const { return bus_ ? bus_->Address() : QString(); }
    bus::PrivateBus* privateBus() const { return bus_.get(); }

private:
    QTemporaryDir storage_;
    std::unique_ptr<bus::PrivateBus> bus_;
    std::unique_ptr<QProcess> process_;
    bus::Reference root_;
};

std::string TransportName(Transport transport);

// The ports a started server program announces ("tcp PORT", "http PORT"), read up to its "ready" line.
std::map<QString, quint16> ReadAnnouncements(QProcess& process);

// The application object Qt's sockets, processes and D-Bus want, made by the first call of the program under
// its name and never destroyed, as Qt's own globals go after it. Nothing when the program already has one.
void ServerTestApplication(const char* programName);

// Points the machine-wide "DATALINK" value (in a settings file of this test process) at a folder.
void SetDataLink(const QString& folder);

// The shipped catalog, as the tests compare answers with it.
const Catalog& ShippedCatalog();
QString DataFolder();

// A business-object request built through the server's own request object, as the client builds it.
struct RequestBuilder {
    bus::Reference server;
    bus::Reference request;

    RequestBuilder(bus::Reference root, const QString& name);
    RequestBuilder& attribute(const QString& name, const bus::Variant& value);
    // An object of class "KeyArguments" holding the values as attributes named by their global index.
    RequestBuilder& keyArguments(const std::vector<std::pair<QString, QString>>& values);
    // Executes and returns the server's response.
    bus::Reference execute();
};

// Reads the objects of a response through late-bound calls: class id, nested objects, attributes.
QString ClassIdOf(const bus::Reference& object);
bus::Reference ObjectByClassId(const bus::Reference& response, const QString& classId);
QString AttributeValue(const bus::Reference& object, int index);
QString AttributeByName(const bus::Reference& object, const QString& name);

// A table string cut into its parts as the client reads it.
struct ParsedTable {
    int columns = 0;
    int rows = 0;
    QStringList columnLines;
    std::vector<QStringList> values;  // per column
};
ParsedTable ParseTableString(const QString& text);

// A VRML model in the line-oriented subset the server writes, read as a solid: every face with its first
// point's normal, the faces wound clockwise seen from where their normal points, the edges that no edge of
// another face runs back along, and the volume the faces enclose (signed tetrahedra from the origin, cubic
// millimetres: positive when the faces turn counter-clockwise seen from outside).
struct VrmlSolid {
    int faces = 0;
    int woundAgainstNormals = 0;
    int openEdges = 0;
    double volume = 0;
};
VrmlSolid ReadVrmlSolid(const QByteArray& vrml);
// Steel, kilograms per cubic millimetre, as the server's masses take it.
inline constexpr double kSteelDensity = 7.85e-6;

}  // namespace outside::partsserver::testing
