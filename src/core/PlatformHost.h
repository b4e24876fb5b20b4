#pragma once

// Where the platform lives. The web host (with an optional port, "host[:port]") is a build setting
// (CMake cache variable VARNEL_WEB_HOST); the environment variable VARNEL_PLATFORM_HOST overrides it
// so that tests and the demo platform can point the app at a local server. The demo command also
// names its stand-in AI provider in VARNEL_DEMO_AI_HOST. Nothing else in the app reads the
// environment.

#include <QByteArray>
#include <QString>

#include <optional>

namespace core {

// "host" or "host:port", never empty; read once per process.
QString platformWebHost();

// "host:port" of the demo's AI provider while the app runs for the demo, none otherwise; read once
// per process.
std::optional<QString> demoAIProviderHost();

// `value` trimmed when it is a plain authority ("host" or "host:port": no scheme, path, blank or
// user), none otherwise.
std::optional<QString> plainAuthority(const QByteArray &value);

} // namespace core
