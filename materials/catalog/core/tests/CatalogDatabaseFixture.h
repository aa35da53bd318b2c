#pragma once
// A catalog database of the test's own, once on SQLite and once on PostgreSQL: the catalog's tables made, the
// program not under automation, message boxes answered by the test's script, and object spaces connected to it
// as the user host\tester.

#include "materials/foundation/MessageService.h"
#include "materials/sql/tests/SqlTestDatabase.h"

namespace materials {
class TObjectSpace;
}

namespace materials::catalogtest {

class CatalogDatabaseTest : public sqltest::SqlDatabaseTest {
protected:
    // A fixture that prepares more first calls this and stops when the test is skipped (`IsSkipped()`).
    void SetUp() override;

    // Connects an object space of its own to the database (a second one reads only what was stored).
    bool Connect(TObjectSpace& objectSpace) const;
    // The single value of a statement (text from the test only), as a number.
    int Rows(const QString& sql) const;

    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
};

}  // namespace materials::catalogtest
