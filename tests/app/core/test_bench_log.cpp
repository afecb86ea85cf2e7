#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/core/BenchErrors.h"
#include "app/core/BenchLog.h"

namespace tesrabench {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() /
             ("tesrabench-log-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }
  // Nothing but the files named is left in the folder (no temporary).
  void ExpectOnly(std::initializer_list<const char*> Names) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(Folder)) {
      ++count;
      EXPECT_NE(std::find(Names.begin(), Names.end(), entry.path().filename().string()), Names.end())
          << entry.path();
    }
    EXPECT_EQ(count, Names.size());
  }

  fs::path Folder;
  TBenchLog Log;
};

TEST(BenchLog, KeepsLinesInOrderAndTellsTheWindow) {
  TBenchLog log;
  std::vector<std::string> shown;
  int cleared = 0;
  log.OnLineAdded = [&](const std::string& Line) { shown.push_back(Line); };
  log.OnCleared = [&] { ++cleared; };
  log.Add("Tesra v1.5, MMX-accelerated");
  log.Add("");
  log.Add("SetPixel\t1");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Tesra v1.5, MMX-accelerated", "", "SetPixel\t1"}));
  EXPECT_EQ(shown, log.Lines());
  EXPECT_EQ(log.Text(), "Tesra v1.5, MMX-accelerated\n\nSetPixel\t1\n");
  log.Clear();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(cleared, 1);
}

TEST_F(LogFileTest, SaveEndsEveryLineWithCrLfAndReplacesTheFile) {
  const fs::path file = Folder / "results.txt";
  { std::ofstream(file) << "an older and much longer content that must not survive\n"; }
  Log.Add("Tesra v1.5, MMX-accelerated");
  Log.Add(" ");
  Log.Add("SetPixel                      \t1,234");
  Log.SaveToFile(file.string(), "UTF-8");
  EXPECT_EQ(ReadFile(file), "Tesra v1.5, MMX-accelerated\r\n \r\nSetPixel                      \t1,234\r\n");
  ExpectOnly({"results.txt"});
}

TEST_F(LogFileTest, ClearThenSaveWritesAnEmptyFile) {
  const fs::path file = Folder / "empty.txt";
  Log.Add("line");
  Log.Clear();
  Log.SaveToFile(file.string());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(LogFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
  const fs::path file = Folder / "kept.txt";
  { std::ofstream(file) << "old"; }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Log.Add("new");
  Log.SaveToFile(file.string());
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LogFileTest, SaveThroughALinkReplacesTheFileItPointsTo) {
  const fs::path target = Folder / "target.txt";
  const fs::path link = Folder / "link.txt";
  { std::ofstream(target) << "old"; }
  fs::create_symlink(target, link);
  Log.Add("new");
  Log.SaveToFile(link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new\r\n");
}

TEST_F(LogFileTest, AFileThatCannotBeCreatedRaisesAndWritesNothing) {
  { std::ofstream(Folder / "plain") << "a file, not a folder"; }
  fs::create_directory(Folder / "folder");
  const std::string names[] = {
      (Folder / "missing" / "results.txt").string(), // no such folder
      (Folder / "plain" / "results.txt").string(),   // a file where a folder should be
      (Folder / "folder").string(),                  // a folder where the file should be
  };
  Log.Add("line");
  for (const std::string& name : names) {
    try {
      Log.SaveToFile(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
    }
  }
  ExpectOnly({"plain", "folder"});
  EXPECT_EQ(ReadFile(Folder / "plain"), "a file, not a folder");
  EXPECT_TRUE(fs::is_empty(Folder / "folder"));
}

TEST(ConvertFromUtf8, WritesTheLocalesEncoding) {
  EXPECT_EQ(ConvertFromUtf8("1.234 \u00E4", "UTF-8"), "1.234 \u00E4");
  EXPECT_EQ(ConvertFromUtf8("1.234 \u00E4", "ISO-8859-1"), "1.234 \xE4");
  // A narrow no-break space has no Latin-1 form; ASCII has no umlaut.
  EXPECT_EQ(ConvertFromUtf8("1\u202F234", "ISO-8859-1"), "1?234");
  EXPECT_EQ(ConvertFromUtf8("\u00E4x", "ANSI_X3.4-1968"), "?x");
  EXPECT_EQ(ConvertFromUtf8("", "ISO-8859-1"), "");
}

TEST_F(LogFileTest, SaveConvertsToTheGivenEncoding) {
  const fs::path file = Folder / "latin1.txt";
  Log.Add("SetPixel\t1\u00A0234");
  Log.SaveToFile(file.string(), "ISO-8859-1");
  EXPECT_EQ(ReadFile(file), "SetPixel\t1\xA0" "234\r\n");
}

} // namespace
} // namespace tesrabench
