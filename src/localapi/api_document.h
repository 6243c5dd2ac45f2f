#pragma once
// The local API's described document (OpenAPI 3.1), as docs/api/openapi.json holds it: built
// into the program so "GET /api/openapi.json" answers what the installed document says.
#include <string_view>

namespace tvk {

std::string_view ApiDocument();

}  // namespace tvk
