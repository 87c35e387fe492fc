// CommandHarness on Windows: captures go to temporary files deleted on close, and the real
// program runs through CreateProcessW with its standard handles set. There are no signals:
// a closed pipe is a failed write, so the Sigpipe setting has nothing to choose.

#include "CommandHarness.h"

#include "WindowsText.h"

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <stdexcept>
#include <windows.h>

namespace {

// The program's full path, taken while the current folder is still the one the test started
// in: tests move to temporary folders, possibly on another drive.
const std::wstring FindProgram = std::filesystem::absolute(MORVANE_FIND_PATH).wstring();

// One argument quoted by the rules CommandLineToArgvW reads back: backslashes are literal
// except before a quote, where they are doubled.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

} // namespace

Capture::Capture() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"mvc", 0, name) == 0) {
        throw std::runtime_error("no temporary file name");
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Native_ = ::CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (Native_ == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create a capture file");
    }
}

Capture::~Capture() {
    if (Descriptor_ >= 0) {
        ::_close(Descriptor_); // closes the handle too
    } else {
        ::CloseHandle(Native_);
    }
}

// Made only when asked for: the handle alone serves a child process.
int Capture::Descriptor() {
    if (Descriptor_ < 0) {
        Descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(Native_), _O_BINARY);
    }
    return Descriptor_;
}

std::string Capture::Contents() const {
    ::SetFilePointer(Native_, 0, nullptr, FILE_BEGIN);
    std::string text;
    char chunk[4096];
    DWORD count = 0;
    while (::ReadFile(Native_, chunk, sizeof chunk, &count, nullptr) != 0 && count > 0) {
        text.append(chunk, count);
    }
    return text;
}

CommandResult RunExecutable(const Arguments& arguments, const ExecutableSetup& setup) {
    std::wstring commandLine = Quoted(FindProgram);
    for (const std::string& argument : arguments) {
        commandLine += L' ' + Quoted(WindowsText::WideFromUtf8(argument));
    }
    Capture out;
    Capture err;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE output = out.Native();
    HANDLE ownOutput = nullptr; // a handle made for this run, closed after it
    if (setup.OutputToClosedPipe) {
        HANDLE readEnd = nullptr;
        if (::CreatePipe(&readEnd, &ownOutput, &inherited, 0) == 0) {
            throw std::runtime_error("CreatePipe failed");
        }
        ::CloseHandle(readEnd); // before the child exists, so its first write finds no reader
        output = ownOutput;
    } else if (!setup.OutputPath.empty()) {
        ownOutput = ::CreateFileW(WindowsText::WideFromUtf8(setup.OutputPath).c_str(),
                                  GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ownOutput == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("cannot open " + setup.OutputPath);
        }
        output = ownOutput;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = err.Native();
    const std::wstring folder = WindowsText::WideFromUtf8(setup.WorkingDirectory);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(
        FindProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
        folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    if (ownOutput != nullptr) {
        ::CloseHandle(ownOutput);
    }
    if (started == 0) {
        throw std::runtime_error("CreateProcessW failed");
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    return Collected(static_cast<int>(status), out, err, setup);
}
