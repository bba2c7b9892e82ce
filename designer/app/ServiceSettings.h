#pragma once

#include <QString>

// Where the designer service and its file host are, and how long to wait
// for them. None of it has a built-in value: the addresses, the download
// account's user name, the trust file and the waits are read from
// "service.json" in the program folder (readable before the preferences),
// the update service's access token and the download account's password
// from the credential store. With no service address set nothing is asked.
struct ServiceSettings {
    QString designerService; // "https://host[:port]"
    QString fileHost;        // "https://host[:port]"
    QString trustFile;       // PEM authorities; empty: the system's
    QString downloadUserName;
    int requestTimeoutSeconds = 20;
    int loginTimeoutSeconds = 60;

    // The program folder's file, or the defaults (nothing set) when there is
    // none or it cannot be read; a folder that is not made yet counts as
    // none.
    static ServiceSettings Current();

    // Secrets: in the credential store only.
    static QString UpdateToken();
    static QString DownloadPassword();
    static void UpdateToken(QString const& token);
    static void DownloadPassword(QString const& password);

    // The file's name in the program folder.
    static QString FileName() { return QStringLiteral("service.json"); }
};

// Whether the application may ask outside services at all; false when it
// runs with --offline.
namespace AppSettings {
inline bool askServices = true;
}
