#pragma once

// The fixed web addresses of the app (the platform's home, support and privacy pages, the maker's
// site) and the texts that name them. Every address is absolute HTTPS on the platform web host (a
// build setting, core::platformWebHost()).
//
// The maker's credit names the platform's own team and links to the platform's home page: the app
// credits nobody else.

#include <QString>
#include <QUrl>

namespace ui {

// The web host without a port ("varnel.example").
QString platformHostName();

QUrl platformHomeURL(); // https://<host>/
QUrl supportPageURL(); // https://<host>/support
QUrl privacyPageURL(); // https://<host>/privacy

QString makerName(); // "the Varnel team"
QString makerNameCapitalized(); // "THE VARNEL TEAM"
QUrl makerURL();

} // namespace ui
