#pragma once
// The request dispatcher of the automation server and the general requests: program information ("taskinfo",
// "fileversion"), the classes a client may select ("avclasses"), object editors ("objectdialog",
// "objectupdate") and "search" (accepted, answered empty).
//
// The dispatcher knows the 44 request names in a fixed order (the first equal name wins; names are compared
// lower-cased). A name whose handler is not installed is answered as an unknown name: nothing, error code 0. The
// subsystem that builds a request's work installs its handler by name (the requests that open the catalog's
// windows or call the libraries of the windows are the windows' layer's, materials/automation/windows):
//
//   RegisterRequestHandler("properties", [](TComRequestEvaluator& e) { ... });

#include "materials/automation/RequestEvaluator.h"

#include <QStringList>

#include <functional>

namespace materials {

using TComRequestHandler = std::function<void(TComRequestEvaluator&)>;

// The request names in dispatch order.
const QStringList& ComRequestNames();
// Installs (or, with an empty handler, removes) the handler of one of the dispatcher's names; false for a name
// the dispatcher does not know.
bool RegisterRequestHandler(const QString& name, TComRequestHandler handler);
bool HasRequestHandler(const QString& name);
// The handler installed under the name; empty when none is.
TComRequestHandler RequestHandler(const QString& name);

// Runs the evaluator's request: clears the parameters, the response and the result, then the handler of the name;
// returns how the request ended (what the handler and its validation set, or the failure of the catalog).
TRequestResult DispatchComRequest(TComRequestEvaluator& evaluator);

// The version text of the program file ("3.1.0.123"), empty when it has none; and its parts as "fileversion"
// answers them: Major, Minor, Release up to each full stop, Build the rest.
QString ProgramFileVersion();
void SplitFileVersion(const QString& version, QString& major, QString& minor, QString& release, QString& build);
// Adds "Version", "Major", "Minor", "Release", "Build" for the version text; nothing for an empty one.
void AddFileVersionAttributes(outside::bosimple::Response& response, const QString& version);

}  // namespace materials
