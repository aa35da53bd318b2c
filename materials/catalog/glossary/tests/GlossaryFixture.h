#pragma once
// The glossary link's tests and the main window's tests of its command: the resolver stand-in on a bus of the
// test's own (RESOLVER_PROGRAM, or started by the bus from its activation file in RESOLVER_SERVICE_DIR) with the
// test's cards, and the link made anew on that bus, opening and searching into the test's records.

#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/MessageService.h"
#include "platform/bus/PrivateBus.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace materials::catalogtest {

class GlossaryTest : public CatalogFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The resolver on a bus of its own with the test's cards, one card a page, and these switches; the link made
    // anew on that bus, opening and searching into the test's records.
    TPelvarIntegrator& Start(QStringList arguments = {});
    // A program on the test's bus that prints "ready" once it holds its name.
    void StartOnBus(const QString& program, const QStringList& arguments);
    // The link made anew on the test's bus, once the bus has told whether the resolver is there.
    TPelvarIntegrator& Link();

    QTemporaryDir dir;
    std::unique_ptr<bus::PrivateBus> bus;
    QProcess resolver;
    TScriptedMessageService messages;
    TMessageServiceScope messageScope{messages};
    QStringList opened;
    int selects = 0;
    QString selectText;
    QStringList selectCards;
};

}  // namespace materials::catalogtest
