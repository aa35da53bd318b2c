#pragma once
// Lookups of the configuration objects that keep a user's settings in the database: a UserConfig holds its
// top-level ConfigKeys in `configKey`, a ConfigKey its children in `parts`. Ids are compared exactly, as values:
// no id is ever written into an expression's text.

#include "platform/objectmodel/System.h"

#include <QString>

namespace materials {

om::Object* FindUserConfigKey(om::Object* config, const QString& id);
om::Object* CreateUserConfigKey(om::Object* config, const QString& id, const QString& data);
om::Object* GetUserConfigKey(om::Object* config, const QString& id, const QString& data);

om::Object* FindChildConfigKey(om::Object* key, const QString& id);
// The new key's data stays null.
om::Object* CreateChildConfigKey(om::Object* key, const QString& id);
om::Object* OpenChildConfigKey(om::Object* key, const QString& id);

// The configuration whose ID is `id` (the whole class made present first); a new one when there is none.
om::Object* GetUserConfig(om::System& system, const QString& id);
// A new configuration with ID = id and Config = "default".
om::Object* CreateUserConfig(om::System& system, const QString& id);

// A text as a model-expression string: 'text' when it holds neither "'" nor "\"; otherwise literals of the runs
// between backslashes (quotes written \') joined by "+" with '\ '.subString(1,1) for each backslash.
QString QuoteOCLString(const QString& text);

}  // namespace materials
