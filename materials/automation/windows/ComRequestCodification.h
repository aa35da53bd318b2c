#pragma once
// The codification of the catalog for automation clients: the tree of codification groups ("codificationtree"),
// the coded objects of one group ("codificationobjects") and an interactive choice of coded objects in the
// classifier by code ("codificationdialog"). The same behaviour as request topics, registered under the request
// names; the topic of coded objects takes the group's code ("Code") instead of its key.

#include "materials/automation/RequestEvaluator.h"

namespace materials {

void RequestCodificationTree(TComRequestEvaluator& e);
void RequestCodificationObjects(TComRequestEvaluator& e);
void RequestCodificationDialog(TComRequestEvaluator& e);

class TComRequestCodificationTree : public TComRequestTopic {
public:
    TComRequestCodificationTree() : TComRequestTopic(QStringLiteral("codificationtree"), 0) {}
    // orderby (text, "Code" or "Name").
    void DeclareParams(TComRequestEvaluator& e) override;
    void Execute(TComRequestEvaluator& e) override;
};

class TComRequestCodificationObjects : public TComRequestTopic {
public:
    TComRequestCodificationObjects() : TComRequestTopic(QStringLiteral("codificationobjects"), 0) {}
    // Code (text): the code path of the group; no group of that code answers nothing.
    void DeclareParams(TComRequestEvaluator& e) override;
    void Execute(TComRequestEvaluator& e) override;
};

class TComRequestCodificationDialog : public TComRequestTopic {
public:
    TComRequestCodificationDialog() : TComRequestTopic(QStringLiteral("codificationdialog"), 0) {}
    // Client (integer), Code and Location (texts, optional).
    void DeclareParams(TComRequestEvaluator& e) override;
    void Execute(TComRequestEvaluator& e) override;
};

// Registers the three topics (once; later calls do nothing).
void RegisterCodificationTopics();

}  // namespace materials
