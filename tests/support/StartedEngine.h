#pragma once

#include "tests/support/TestEngine.h"

#include <memory>
#include <string>

namespace qvtest {

// An engine started on a save folder the way a host starts it: a new test
// system is installed, then System::GlobalSystemStart restores what the
// folder holds (or builds a fresh system). The folder belongs to the test,
// so a second StartedEngine on it is a restart. At the end the engine's
// runs, gates and statics are cleared as TestEngine does.
class StartedEngine {
public:
    explicit StartedEngine(std::string const& folder, int level = 0);
    ~StartedEngine();
    StartedEngine(StartedEngine const&) = delete;
    StartedEngine& operator=(StartedEngine const&) = delete;

    // A value of the global namespace, by ":" path.
    qv2core::PNewValue global(std::string const& path);

    // What GlobalSystemStart returned.
    bool started = false;
    std::shared_ptr<TestSystem> system;
};

} // namespace qvtest
