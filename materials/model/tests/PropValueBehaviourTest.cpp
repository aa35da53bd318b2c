#include "materials/model/tests/ModelTestFixture.h"
