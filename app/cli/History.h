// The history of runs in an SQLite database: each run with the facts of
// its machine and build, and every sample of every test and peer. A run is
// written in one transaction, so a crash leaves the runs before it whole.
//
// Schema version 1 (PRAGMA application_id 0x54425248, "TBRH"):
//   tesrabench_history(key TEXT PRIMARY KEY, value TEXT)
//     'format' = 'TesraBench run history', 'schema_version' = '1'
//   runs(id INTEGER PRIMARY KEY, date TEXT, machine TEXT, processor TEXT,
//        library_version TEXT, simd_level TEXT, features TEXT, compiler TEXT,
//        compiler_flags TEXT, build_type TEXT, peer_versions TEXT,
//        repeat INTEGER, min_time REAL, arguments TEXT, cpu INTEGER,
//        pinned INTEGER, governor TEXT, boost TEXT, load1 REAL,
//        sibling_busy REAL, machine_check TEXT)
//   samples(id INTEGER PRIMARY KEY, run_id INTEGER REFERENCES runs(id),
//           page TEXT, test TEXT, peer TEXT, sweep_input TEXT,
//           sweep_value REAL, run INTEGER, count INTEGER, seconds REAL,
//           rate REAL, pixels_per_second REAL)
//   sample_settings(sample_id INTEGER REFERENCES samples(id), name TEXT,
//                   is_check INTEGER, value REAL)
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/CliReport.h"
#include "app/cli/MachineCheck.h"

struct sqlite3;

namespace tesrabench {

class EHistoryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

constexpr int HistorySchemaVersion = 1;

struct THistoryRun {
  long long Id = 0;
  std::string Date;
  std::string Machine;
  std::string Processor;
  std::string LibraryVersion;
  std::string SimdLevel;
  std::string Compiler;
  std::string BuildType;
  int Repeat = 1;
  std::string Arguments;
  std::string MachineCheck;
};

class THistory {
public:
  // Opens File, or, where it does not exist (or is empty) and Create is
  // set, makes it. A file that is not SQLite, not ours, newer than this
  // program or damaged raises EHistoryError and is left as it was.
  THistory(const std::string& File, bool Create);
  ~THistory();
  THistory(const THistory&) = delete;
  THistory& operator=(const THistory&) = delete;

  // Appends a run with its samples in one transaction; returns its id.
  long long Append(const TReportFacts& Facts, const TMachineCheck& Check, const std::string& Machine,
                   const std::string& Arguments, const std::vector<TReportRecord>& Records);
  // In the order they were appended.
  std::vector<THistoryRun> Runs() const;
  // The samples of a run as the reports hold them; raises EHistoryError
  // for an id the history does not have.
  std::vector<TReportRecord> Samples(long long RunId) const;
  // The id a number stands for, or "last": the latest run of Machine and
  // Processor, since a run of another machine is no baseline for this one.
  // Raises EHistoryError.
  long long ResolveRun(const std::string& Name, const std::string& Machine, const std::string& Processor) const;

  // Called inside Append's transaction once every sample is written, before
  // the commit: a test stops the process there to show what a crash leaves.
  std::function<void()> BeforeCommit;

private:
  void Execute(const std::string& Sql);
  bool HasRun(long long RunId) const;
  std::string File;
  sqlite3* FDb = nullptr;
};

// This machine's host name, for the runs' machine column.
std::string HostName();

} // namespace tesrabench
