// A helper of the end-to-end cases on Windows: holds a file open the way
// another program would, sharing reading only, so that no one else can
// write it. Usage: hold_file NAME. It prints "holding NAME" once it holds
// the file, and lets go when its standard input ends.

#include <windows.h>

#include <array>
#include <string>

namespace {

void WriteLine(DWORD stream, const std::string& text) {
  std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void WaitForInputEnd() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::array<char, 64> bytes{};
  DWORD count = 0;
  while (ReadFile(input, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
         count > 0) {
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    WriteLine(STD_ERROR_HANDLE, "usage: hold_file NAME");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    WriteLine(STD_ERROR_HANDLE,
              std::string(argv[1]) + ": cannot open, error " + std::to_string(GetLastError()));
    return 1;
  }
  WriteLine(STD_OUTPUT_HANDLE, std::string("holding ") + argv[1]);
  WaitForInputEnd();
  CloseHandle(file);
  return 0;
}
