#pragma once
// What the typo-size model asks of the content model (nodes by OID, fetches from the server), so that the
// two do not include each other.

#include <QString>

namespace quillon {

class AbstractNode;
class AbstractPartNode;
class ParamTable;
class SISystemState;

// What the typo-size model (nodes, instance holder, parameter tables) asks of the content model, which holds
// the loaded nodes and talks to the server. The content model installs itself for the process; without it
// no node is found and nothing is fetched (the fetches answer false).
class ContentServices {
public:
    virtual ~ContentServices() = default;

    // The loaded node of that OID (letter case ignored), or null.
    virtual AbstractNode* GetNodeByOID(const QString& oid) = 0;
    // Fetches the node's derived data for its holder's big location; the request's outcome.
    virtual bool GetDerived(AbstractPartNode& node, SISystemState* state) = 0;
    // Fetches the extra-parameter values of the holder's small location and attaches them to the holder with
    // that location; exceptions pass to the caller.
    virtual bool GetExtraValuedParams(AbstractPartNode& node, SISystemState* state) = 0;
    // Fetches key-argument table number ortNumber again with the table's free values; false when it failed.
    virtual bool ReGetOrt(AbstractPartNode& node, ParamTable& table, SISystemState* state, int ortNumber) = 0;
};

void SetContentServices(ContentServices* services);
ContentServices* CurrentContentServices();

}  // namespace quillon
