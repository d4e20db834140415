// SPDX-License-Identifier: BSL-1.0
// The client's checks as a case of the project's loader.
#include <pel.h>

bool client_works();

PEL_CASE(the_client_works_against_the_installed_kit) { PEL_CHECK(client_works()); }
