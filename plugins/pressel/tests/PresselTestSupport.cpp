/*
 * Builds the spring plug-in and its core over the table access named "Pressel", binds the plug-in
 * to the fixture's folders and copies two report templates in on request.
 */
#include "plugins/pressel/tests/PresselTestSupport.h"

#include "plugins/pressel/PresselPlugin.h"

namespace plugins::pressel::testing {

PresselFixture::PresselFixture() : plugin(PresselDefinition(), nullptr), core(TableAccess(QStringLiteral("Pressel"))) {
    UseFolders(plugin);
}

void PresselFixture::InstallReportTemplates() {
    SpringFixture::InstallReportTemplates(QStringLiteral("plugins/pressel/reports"),
                                          {QStringLiteral("Pressel_pr.frf"), QStringLiteral("Pressel_ts.frf")});
}

}  // namespace plugins::pressel::testing
