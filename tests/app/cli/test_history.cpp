/*
 * Checks the SQLite file that keeps past benchmark runs, by writing histories into a temporary
 * folder and reading them back through THistory. The input builders return the same data on every
 * call, so what is read can be compared with a freshly built copy. Two further helpers go round
 * THistory, one to alter a file with plain SQL and one to see whether its bytes changed. Closing
 * and reopening matters throughout, since the tests are about what reaches the disk.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../support/TempFolder.h"
#include "app/cli/History.h"

namespace tesrabench {
namespace {

// Only the date varies. The repeat count stays 5 however many records are appended with it, so it
// says nothing about the number of samples.
TReportFacts Facts(const std::string& Date) {
  TReportFacts facts{"1.5", "Tesra v1.5", true, true, "sse2", "Some CPU", 5};
  facts.Compiler = "GNU 12.2.0";
  facts.BuildType = "Release";
  facts.Versions = {{"pixman", "0.42.2"}};
  facts.Date = Date;
  return facts;
}

// A test with its check box, a peer beside it and a swept transfer.
std::vector<TReportRecord> Records(int Runs) {
  // Each run adds three records, so Records(5) holds 15. The rates of the first two contain the
  // run number, 2002 and 1002 for run 2, so mixed-up runs would show.
  std::vector<TReportRecord> records;
  for (int run = 1; run <= Runs; ++run) {
    records.push_back({"Pixels", "SetPixel", run, 1000, 0.5L, 2000.0L + run, {{"Randomize1", true, 0, true}}});
    TReportRecord peer{"Pixels", "SetPixel", run, 1000, 1.0L, 1000.0L + run, {{"Randomize1", true, 0, true}}};
    // Page, test, run and settings equal those of the record before; apart from the measured
    // figures, only Peer tells the two apart.
    peer.Peer = "pixman";
    records.push_back(peer);
    TReportRecord sweep{"Transfer", "StretchTransfer (Nearest)", run, 10, 0.25L, 40, {{"DstSize", false, 64, false}}};
    sweep.SweepInput = "dst-size";
    sweep.SweepValue = 64;
    // 40 transfers a second of 64 by 64 pixels make 163840 pixels a second.
    sweep.PixelsPerSecond = 40.0L * 64 * 64;
    records.push_back(sweep);
  }
  return records;
}

TMachineCheck Check() {
  TMachineCheck check;
  check.Cpu = 3;
  check.Pinned = true;
  check.Governor = "performance";
  check.HasLoad = true;
  check.Load1 = 0.25L;
  return check;
}

std::string Bytes(const std::string& File) {
  // Binary mode keeps the bytes as they are, which the unchanged-file check depends on.
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT needs a function returning void, and a failed one leaves only this function, not the test
// that called it. sqlite3_exec runs several statements separated by semicolons.
void Sql(const std::string& File, const std::string& Statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, Statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(HistoryTest, RunsAndSamplesComeBackAsWritten) {
  tesratest::TempFolder folder;
  const std::string file = folder.File("h.sqlite");
  {
    // The inner scope closes this history, so the one opened below has to find run 1 in the file.
    THistory history(file, true);
    EXPECT_EQ(history.Append(Facts("2027-01-01T10:00:00Z"), Check(), "box", "--peers", Records(2)), 1);
  }
  THistory history(file, true);
  EXPECT_EQ(history.Append(Facts("2027-01-02T10:00:00Z"), Check(), "box", "--peers --repeat 5", Records(5)), 2);
  const std::vector<THistoryRun> runs = history.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Date, "2027-01-01T10:00:00Z");
  EXPECT_EQ(runs[1].Arguments, "--peers --repeat 5");
  EXPECT_EQ(runs[1].Machine, "box");
  EXPECT_EQ(runs[1].Processor, "Some CPU");
  EXPECT_EQ(runs[1].Compiler, "GNU 12.2.0");
  EXPECT_EQ(runs[1].Repeat, 5);
  // The machine check is kept as its finished text, so it is compared with the text made from the
  // same input.
  EXPECT_EQ(runs[1].MachineCheck, MachineCheckText(Check()));

  const std::vector<TReportRecord> written = Records(5);
  const std::vector<TReportRecord> read = history.Samples(2);
  ASSERT_EQ(read.size(), written.size());
  // Samples must come back in the order they were appended, as they are compared by index.
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(RecordKey(read[i]), RecordKey(written[i]));
    // The figures are whole numbers or simple binary fractions, so they would survive storage as
    // an 8-byte double and can be compared exactly.
    EXPECT_EQ(read[i].Rate, written[i].Rate);
    EXPECT_EQ(read[i].Run, written[i].Run);
    EXPECT_EQ(read[i].Count, written[i].Count);
    EXPECT_EQ(read[i].Seconds, written[i].Seconds);
    EXPECT_EQ(read[i].PixelsPerSecond, written[i].PixelsPerSecond);
    ASSERT_EQ(read[i].Settings.size(), written[i].Settings.size());
    EXPECT_EQ(read[i].Settings[0].Value, written[i].Settings[0].Value);
  }
  EXPECT_EQ(history.ResolveRun("last", "box", "Some CPU"), 2);
  EXPECT_EQ(history.ResolveRun("1", "box", "Some CPU"), 1);
  EXPECT_THROW(history.ResolveRun("3", "box", "Some CPU"), EHistoryError);
  EXPECT_THROW(history.ResolveRun("first", "box", "Some CPU"), EHistoryError);
  // "last" is this machine's last run; a number names any run.
  EXPECT_EQ(history.Append(Facts("2027-01-03T10:00:00Z"), Check(), "other", "", Records(1)), 3);
  // Run 3 is newer but belongs to another machine, so "last" stays at 2 for this one.
  EXPECT_EQ(history.ResolveRun("last", "box", "Some CPU"), 2);
  EXPECT_EQ(history.ResolveRun("last", "other", "Some CPU"), 3);
  // Machine name and processor must both match: "box" has runs, but none with this processor.
  EXPECT_THROW(history.ResolveRun("last", "box", "Another CPU"), EHistoryError);
  EXPECT_EQ(history.ResolveRun("3", "box", "Some CPU"), 3);
  EXPECT_THROW(history.Samples(9), EHistoryError);
}

TEST(HistoryTest, EmptyHistoryHasNoLastRun) {
  tesratest::TempFolder folder;
  THistory history(folder.File("h.sqlite"), true);
  EXPECT_TRUE(history.Runs().empty());
  EXPECT_THROW(history.ResolveRun("last", "box", "Some CPU"), EHistoryError);
}

// A file that is not ours, newer or damaged is refused with words that say
// which, and its bytes stay as they were.
TEST(HistoryTest, RefusesForeignNewerAndDamagedFilesUnchanged) {
  tesratest::TempFolder folder;
  auto ours = [&](const std::string& Name) {
    const std::string file = folder.File(Name);
    THistory history(file, true);
    // 20 runs of 60 samples make 1200, enough for the middle of the file to lie among stored data.
    // The history closes when the lambda returns, before a case alters its file.
    for (int i = 0; i < 20; ++i) history.Append(Facts("2027-01-01T10:00:00Z"), Check(), "box", "", Records(20));
    return file;
  };
  // Make is a function so that each file is built only when its case runs, inside the trace that
  // names it.
  struct TCase {
    const char* Name;
    std::function<std::string()> Make;
    const char* Message;
  } cases[] = {
      {"text",
       [&] {
         // The temporary stream is destroyed at the end of this statement, so the text is on disk
         // before the path is returned.
         std::ofstream(folder.File("notes.txt")) << "these are my notes, not a database\n";
         return folder.File("notes.txt");
       },
       "is not an SQLite database"},
      {"foreign database",
       [&] {
         Sql(folder.File("other.sqlite"), "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES ('x');");
         return folder.File("other.sqlite");
       },
       "is an SQLite database but not a TesraBench run history"},
      {"newer",
       [&] {
         const std::string file = ours("newer.sqlite");
         // Only the version changes and the rest stays valid, so the refusal must come from this
         // one row.
         Sql(file, "UPDATE tesrabench_history SET value = '2' WHERE key = 'schema_version';");
         return file;
       },
       "was written by a newer TesraBench (schema version 2; this one reads up to 1)"},
      {"truncated",
       [&] {
         const std::string file = ours("truncated.sqlite");
         std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         return file;
       },
       "is damaged"},
      {"overwritten pages",
       [&] {
         const std::string file = ours("scribbled.sqlite");
         // Opening for both reading and writing keeps the old contents; output alone would empty
         // the file.
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 2));
         // The start of the file stays intact, so it still looks like an SQLite database and the
         // damage shows only further in.
         out << std::string(8192, '\x5a');
         return file;
       },
       "is damaged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = c.Make();
    const std::string before = Bytes(file);
    try {
      // Opened with true, as for appending, so the refusal has to come before anything is written.
      THistory history(file, true);
      ADD_FAILURE() << "opened";
    } catch (const EHistoryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      // The message must begin with the path, so the user can see which file is meant.
      EXPECT_EQ(std::string(e.what()).rfind(file, 0), 0u) << e.what();
    }
    EXPECT_EQ(Bytes(file), before);
    // SQLite keeps its rollback journal under this name; one left behind would show that a write
    // had begun.
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  }
}

TEST(HistoryTest, ReadingNeedsAnExistingHistory) {
  tesratest::TempFolder folder;
  // With false, a missing file is an error. sqlite3_open creates missing databases by default, so
  // the next line checks that none appeared.
  EXPECT_THROW(THistory(folder.File("none.sqlite"), false), EHistoryError);
  EXPECT_FALSE(std::filesystem::exists(folder.File("none.sqlite")));
}

// A run that dies before its commit leaves the runs before it whole and
// the file usable: the next open rolls the half-written run back.
TEST(HistoryTest, CrashMidWriteLeavesEarlierRunsWhole) {
  tesratest::TempFolder folder;
  const std::string file = folder.File("h.sqlite");
  {
    // Closed before the death test below, because an open SQLite connection must not be carried
    // into a forked process.
    THistory history(file, true);
    history.Append(Facts("2027-01-01T10:00:00Z"), Check(), "box", "", Records(3));
  }
  // The block runs in a child process. _exit skips destructors, so nothing there closes the
  // database or rolls back, and status 7 proves that Append got as far as the BeforeCommit hook.
  EXPECT_EXIT(
      {
        THistory history(file, true);
        history.BeforeCommit = [] { _exit(7); };
        history.Append(Facts("2027-01-02T10:00:00Z"), Check(), "box", "", Records(50));
      },
      ::testing::ExitedWithCode(7), "");
  THistory history(file, true);
  ASSERT_EQ(history.Runs().size(), 1u);
  EXPECT_EQ(history.Samples(1).size(), Records(3).size());
  // The lost run used up no id, so the next one is 2.
  EXPECT_EQ(history.Append(Facts("2027-01-03T10:00:00Z"), Check(), "box", "", Records(1)), 2);
}

} // namespace
} // namespace tesrabench
