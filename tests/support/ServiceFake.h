#pragma once

// A local stand-in for an outside service (fakes/service_fake.py) on a free
// port of 127.0.0.1, and the TLS trust of the test authority for the
// engine's clients while it runs.

#include "engine/io/IOSocket.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class ServiceFake {
public:
    // `kind` "smtp" or "http"; `tls` serves with the test authority's leaf
    // (STARTTLS for smtp, HTTPS for http).
    ServiceFake(TestCA const& ca, std::string const& kind, bool tls, std::vector<std::string> const& options);

    // Every mail or request that arrived so far, in order.
    std::vector<std::string> entries() const;

    // A text of a logged entry by its "/"-separated path; array elements
    // by their index. Empty when missing.
    static std::string field(std::string const& entry, std::string const& path);

    unsigned port;
    bool listening = false;

private:
    TempDir dir;
    std::string logFile;
    std::unique_ptr<ChildProcess> process;
};

// The test authority is what the engine's TLS clients trust while it lives.
class TrustedTestCA {
public:
    TrustedTestCA() : previous(qv2core::IOSocket::trustFile()) { qv2core::IOSocket::setTrustFile(ca.caFile()); }
    ~TrustedTestCA() { qv2core::IOSocket::setTrustFile(previous); }
    TestCA ca;

private:
    std::string previous;
};

} // namespace qvtest
