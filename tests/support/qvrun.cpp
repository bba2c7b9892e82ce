// qvrun: compiles and runs one script in a fresh engine and prints the text
// form of its result.
//
//   qvrun -e '<script text>'    the text (a leading ":" may be left out)
//   qvrun <file>                a file of script text
//   qvrun --unit <file>         a file holding one byte-code unit
//
// The run is direct (to its end on this thread). The engine's debug lines
// are off, so that only the result is printed; a script may switch them on. Exit status: 0, 1 when the
// result is an error value (a compile error included), 2 for a usage error.
#include "engine/script/IExec.h"
#include "engine/value/DebugLog.h"
#include "engine/value/PNewValue.h"

#include "tests/support/ScriptText.h"
#include "tests/support/TestEngine.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

using namespace qv2core;

namespace {

std::optional<std::string> readFile(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int usage()
{
    std::cerr << "usage: qvrun -e <script text> | qvrun <script file> | qvrun --unit <byte-code file>\n";
    return 2;
}


} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return usage();
    std::string first = argv[1];
    bool fromText = first == "-e";
    bool unit = first == "--unit";
    if ((fromText || unit) != (argc == 3))
        return usage();
    std::optional<std::string> source = fromText ? std::optional<std::string>(argv[2]) : readFile(argv[argc - 1]);
    if (!source) {
        std::cerr << "qvrun: cannot read " << argv[argc - 1] << "\n";
        return 2;
    }

    debugLog = false;
    qvtest::TestEngine engine;
    PNewValue program = unit ? PNewValue(new IExec(*source)) : qvtest::compileScript(*source);
    PNewValue result = program;
    if (program.Type() == V_BINEXEC) {
        PNewValue args(V_LIST);
        result = program.execute(true, PNewValue(), args);
    }
    std::cout << static_cast<std::string>(result) << "\n";
    return result.Type() == V_ERROR ? 1 : 0;
}
