#pragma once
// The test desktop's former include path, kept only for the test files that
// have not moved to "support/scripteddesktop.hpp" yet. Nothing under src/
// may include it: the shipping libraries hold no test doubles.
#include "support/scripteddesktop.hpp"
