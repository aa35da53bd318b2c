/*
 * Takes the database options that the server reports as text into the session's state.
 */
#include "quillon/component/SessionState.h"

#include "quillon/component/BrowserWindow.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"

#include <QRegularExpression>

namespace quillon {

SISystemState::SISystemState() = default;

// Defined here, where GUIForms is a complete type, because unique_ptr needs that to delete the
// form factory.
SISystemState::~SISystemState() = default;

void SISystemState::SetDBOptions(const QString& stOptions) {
    QString version = fDBVersion;
    int force = fForceUDUniqueNames;
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    for (const QString& line : stOptions.split(lineEnds, Qt::SkipEmptyParts)) {
        if (!line.contains(QLatin1Char('=')))
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        const QString& key = parts[0];
        const QString& value = parts[1];
        if (key == QLatin1String("version")) {
            version = value;
        } else if (key == QLatin1String("ForceUDUniqueNames")) {
            force = StrToInt(value);
        }
    }
    // Both fields are assigned after the whole text is read, so a throwing StrToInt leaves them as
    // they were.
    fDBVersion = version;
    fForceUDUniqueNames = force;
}

}  // namespace quillon
