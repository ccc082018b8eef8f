#pragma once

// Folders and whole files for the tests.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// A fresh folder, removed with all it holds when the object goes.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The names of the entries of a folder.
std::set<std::string> EntriesOf(const std::filesystem::path& folder);
