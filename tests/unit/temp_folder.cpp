/*
 * Changes state that belongs to the whole process and puts it back afterwards: the current folder
 * and the standard streams. File names are taken relative to the current folder, so they land in
 * the test's folder only between SetUp and TearDown. The two stream holders keep a duplicate of
 * the descriptor, lay a temporary file over it and restore it when destroyed.
 */
#include "temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

void TempFolderTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morsenotes-XXXXXX").string();
  // Fills in the X's in place, so the pattern then holds the real name.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

void TempFolderTest::TearDown() {
  // Steps out of the folder before it is removed.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
}

void TempFolderTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolderTest::ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

CapturedStandardOutput::CapturedStandardOutput(int stream) : stream_(stream) {
  std::string pattern = (std::filesystem::temp_directory_path() / "morsenotes-out-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  path_ = pattern;
  savedOutput_ = dup(stream_);
  dup2(fd, stream_);
  close(fd);
}

CapturedStandardOutput::~CapturedStandardOutput() {
  dup2(savedOutput_, stream_);
  close(savedOutput_);
  std::filesystem::remove(path_);
}

std::string CapturedStandardOutput::Text() {
  // Sees only what has reached the file, not bytes still in a stdio buffer.
  std::ifstream file(path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ProvidedStandardInput::ProvidedStandardInput(std::string_view bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "morsenotes-in-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  path_ = pattern;
  // Written through a separate stream, so the descriptor's own offset stays 0 and reading starts
  // at the first byte.
  std::ofstream(path_, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  savedInput_ = dup(STDIN_FILENO);
  dup2(fd, STDIN_FILENO);
  close(fd);
}

ProvidedStandardInput::~ProvidedStandardInput() {
  dup2(savedInput_, STDIN_FILENO);
  close(savedInput_);
  std::filesystem::remove(path_);
}
