// qv_esptool_standin: plays esptool for the flasher's tests. It takes the
// command lines the flasher gives esptool (write-flash, erase-flash,
// flash-id), opens the serial port of --port, asks the board on it (the
// test's FakeBoard, over a socat pty) for its chip and flash, and prints
// what esptool prints for the run, in pieces with pauses between them.
//
// Environment:
//   QV_STANDIN_RECORD  file that receives the process id and the arguments,
//                      each ended by a NUL byte
//   QV_STANDIN_EXIT    the exit code of a run that reached the board
//                      (default 0); a code other than 0 ends the run with a
//                      fatal error line
//
// A port that is no terminal ends the program as the bundled esptool ends
// on an unhandled exception ("Failed to execute script"); a board that does
// not answer ends it with esptool's connection failure (code 2).

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string const ConnectFailure = "For troubleshooting steps visit: "
                                   "https://docs.espressif.com/projects/esptool/en/latest/troubleshooting.html\n";

// Writes a piece of output at once and lets the reader take it alone.
void piece(std::string const& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += std::size_t(wrote);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

struct Arguments {
    std::map<std::string, std::string> options;
    std::string command;
    std::vector<std::string> positional;
};

Arguments parse(int argc, char** argv)
{
    static std::set<std::string> const valued = {"--port", "--chip",  "--baud",       "--before",
                                                 "--after", "--flash-mode", "--flash-freq", "--flash-size"};
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        std::string const token = argv[i];
        if (valued.count(token) && i + 1 < argc)
            parsed.options[token] = argv[++i];
        else if (token.rfind("-", 0) == 0)
            parsed.options[token] = "";
        else if (parsed.command.empty())
            parsed.command = token;
        else
            parsed.positional.push_back(token);
    }
    return parsed;
}

void record(int argc, char** argv)
{
    char const* path = std::getenv("QV_STANDIN_RECORD");
    if (!path)
        return;
    std::string content = std::to_string(::getpid()) + '\0';
    for (int i = 1; i < argc; ++i)
        content += std::string(argv[i]) + '\0';
    std::string const temporary = std::string(path) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::rename(temporary.c_str(), path);
}

// One line from the board, up to limitMs; nothing when it stays silent.
std::optional<std::string> ask(int port, std::string const& request, int limitMs)
{
    if (::write(port, request.data(), request.size()) != ssize_t(request.size()))
        return std::nullopt;
    std::string line;
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd wait{port, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char c = 0;
        if (::read(port, &c, 1) != 1)
            continue;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

std::vector<std::string> split(std::string const& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string lowerWithoutDashes(std::string const& text)
{
    std::string out;
    for (char c : text) {
        if (c != '-')
            out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

struct Board {
    std::string family;
    std::string type;
    std::string features;
    std::string flashSize;
};

int fatal(std::string const& text, int code)
{
    piece("\nA fatal error occurred: " + text + "\n");
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    record(argc, argv);
    Arguments const args = parse(argc, argv);
    char const* exitText = std::getenv("QV_STANDIN_EXIT");
    int const exitCode = exitText ? std::atoi(exitText) : 0;

    if (args.command == "write-flash") {
        for (std::size_t i = 1; i < args.positional.size(); i += 2) {
            if (::access(args.positional[i].c_str(), R_OK) != 0) {
                piece("esptool write-flash: error: argument <address> <filename>: [Errno 2] No such file or "
                      "directory: '"
                      + args.positional[i] + "'\n");
                return 2;
            }
        }
    }

    piece("esptool v5.0.0\n");
    auto const found = args.options.find("--port");
    std::string const port = found == args.options.end() ? std::string() : found->second;
    int const fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (fd < 0 || ::tcgetattr(fd, &settings) != 0) {
        int const error = errno;
        std::string const reason = "[Errno " + std::to_string(error) + "] " + std::strerror(error);
        piece("Traceback (most recent call last):\n"
              "serial.serialutil.SerialException: [Errno "
              + std::to_string(error) + "] could not open port " + port + ": " + reason + ": '" + port + "'\n");
        piece("[" + std::to_string(::getpid()) + "] Failed to execute script 'esptool' due to unhandled exception!\n");
        return 1;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);

    piece("Connecting....");
    std::optional<std::string> const answer = ask(fd, "QV?CHIP\n", 2000);
    if (!answer || answer->rfind("QV!CHIP ", 0) != 0)
        return fatal("Failed to connect to Espressif device: No serial data received.\n" + ConnectFailure, 2);
    std::vector<std::string> const parts = split(answer->substr(8), '|');
    Board const board{parts.at(0), parts.at(1), parts.at(2), parts.at(3)};

    piece("\nConnected to " + board.family + " on " + port + ":\n"
          "Chip type:          " + board.type + "\n"
          "Features:           " + board.features + "\n"
          "Crystal frequency:  40MHz\n"
          "MAC:                24:0a:c4:12:34:56\n\n"
          "Stub flasher running.\n");
    auto const chip = args.options.find("--chip");
    if (chip != args.options.end() && lowerWithoutDashes(chip->second) != lowerWithoutDashes(board.family))
        return fatal("This chip is " + board.family + ", not " + chip->second + ". Wrong --chip argument?", 2);

    if (args.command == "flash-id") {
        piece("\nFlash Memory Information:\n=========================\nManufacturer: c8\nDevice: 4017\n"
              "Detected flash size: "
              + board.flashSize + "\n");
    } else if (args.command == "erase-flash") {
        piece("\nErasing flash (this may take a while)...\n");
        piece("Chip erase completed successfully in 0.4s\n");
    } else if (args.command == "write-flash") {
        piece("\nConfiguring flash size...\nFlash will be erased from 0x00010000 to 0x00010fff...\n"
              "Compressed 2048 bytes to 1000...\n");
        piece("Writing at 0x00010000 [=======>                      ]  24.4% 500/2048 bytes... \n");
        piece("Writing at 0x00010000 [==============>               ]  48.8% 1000/2048 bytes... \n");
        // The board decides when the write goes on, so that a test sees
        // this point of the run for as long as it needs.
        if (!ask(fd, "QV?STEP\n", 120000))
            return fatal("Packet content transfer stopped (received 0 bytes)", 2);
        piece("Writing at 0x00010000 [==============================] 100.0% 2048/2048 bytes... \n");
        piece("Wrote 2048 bytes (1000 compressed) at 0x00010000 in 0.1 seconds (163.8 kbit/s).\n"
              "Hash of data verified.\n");
    } else {
        return fatal("unknown command " + args.command, 2);
    }
    if (exitCode != 0)
        return fatal("Serial data stream stopped: Possible serial noise or corruption.", exitCode);
    piece("\nHard resetting via RTS pin...\n");
    ::close(fd);
    return 0;
}
