#pragma once

// Where the platform lives. The web host (with an optional port, "host[:port]") is a build setting
// (CMake cache variable VARNEL_WEB_HOST); the environment variable VARNEL_PLATFORM_HOST overrides it
// so that tests and the demo platform can point the app at a local server. Nothing else in the app
// reads the environment.

#include <QString>

namespace core {

// "host" or "host:port", never empty; read once per process.
QString platformWebHost();

} // namespace core
