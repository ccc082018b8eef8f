#pragma once

// A fresh folder for one test, made the current folder while the test runs,
// and removed with everything in it afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Folder() const { return folder_; }
  static void WriteFile(const std::string& name, std::string_view bytes);
  static std::string ReadFile(const std::string& name);

private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// Sends standard output, or another standard stream, to a file for as long
// as it lives, and hands back what was written there.
class CapturedStandardOutput {
public:
  explicit CapturedStandardOutput(int stream = 1);
  ~CapturedStandardOutput();
  CapturedStandardOutput(const CapturedStandardOutput&) = delete;
  CapturedStandardOutput& operator=(const CapturedStandardOutput&) = delete;

  std::string Text();

private:
  std::string path_;
  int stream_;
  int savedOutput_;
};

// Gives standard input the bytes of a file for as long as it lives.
class ProvidedStandardInput {
public:
  explicit ProvidedStandardInput(std::string_view bytes);
  ~ProvidedStandardInput();
  ProvidedStandardInput(const ProvidedStandardInput&) = delete;
  ProvidedStandardInput& operator=(const ProvidedStandardInput&) = delete;

private:
  std::string path_;
  int savedInput_;
};
