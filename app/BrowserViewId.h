#pragma once

// The view identifiers live with the flows, which address the views too.
#include "flows/BrowserViewId.h"
