/*
 * Keeps the runs in an SQLite file: the constructor creates the tables or checks an existing file,
 * Append writes a run, and Runs, Samples and ResolveRun read back. Statements with parameters or
 * results go through TStatement, which turns an SQLite failure into an EHistoryError. A sample
 * carries the id of its run and a setting that of its sample, so Append inserts from the top down
 * and Samples follows the ids back. The methods share the one connection FDb, which has to outlive
 * the statements made on it.
 */
#include "app/cli/History.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace tesrabench {

namespace {

// "TBRH": marks the file as ours before any table is read.
constexpr int ApplicationId = 0x54425248;
constexpr const char* FormatName = "TesraBench run history";

// The constructor accepts versions from 1 up to HistorySchemaVersion, so after a change here the
// queries below still have to cope with older files. load1 and sibling_busy may be NULL, for a
// machine check without those figures. In samples, run_id names the row in runs, while run is the
// record's own Run number.
constexpr const char* SchemaSql = R"sql(
CREATE TABLE tesrabench_history(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  machine TEXT NOT NULL,
  processor TEXT NOT NULL,
  library_version TEXT NOT NULL,
  simd_level TEXT NOT NULL,
  features TEXT NOT NULL,
  compiler TEXT NOT NULL,
  compiler_flags TEXT NOT NULL,
  build_type TEXT NOT NULL,
  peer_versions TEXT NOT NULL,
  repeat INTEGER NOT NULL,
  min_time REAL NOT NULL,
  arguments TEXT NOT NULL,
  cpu INTEGER NOT NULL,
  pinned INTEGER NOT NULL,
  governor TEXT NOT NULL,
  boost TEXT NOT NULL,
  load1 REAL,
  sibling_busy REAL,
  machine_check TEXT NOT NULL);
CREATE TABLE samples(
  id INTEGER PRIMARY KEY,
  run_id INTEGER NOT NULL REFERENCES runs(id),
  page TEXT NOT NULL,
  test TEXT NOT NULL,
  peer TEXT NOT NULL,
  sweep_input TEXT NOT NULL,
  sweep_value REAL NOT NULL,
  run INTEGER NOT NULL,
  count INTEGER NOT NULL,
  seconds REAL NOT NULL,
  rate REAL NOT NULL,
  pixels_per_second REAL NOT NULL);
CREATE INDEX samples_by_run ON samples(run_id);
CREATE TABLE sample_settings(
  sample_id INTEGER NOT NULL REFERENCES samples(id),
  name TEXT NOT NULL,
  is_check INTEGER NOT NULL,
  value REAL NOT NULL);
CREATE INDEX settings_by_sample ON sample_settings(sample_id);
)sql";

// Owns one prepared statement. sqlite3_close refuses a connection that still has one, so a
// TStatement must be gone before FDb is closed. Parameters are numbered from 1, result columns
// from 0. To run a statement again, call Reset first and then Bind the new values.
class TStatement {
public:
  TStatement(sqlite3* Db, const std::string& Sql, const std::string& File) : FDb(Db), FFile(File) {
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &FStatement, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int Index, const std::string& Text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result of
    // PeerVersions may be gone by the time Step runs.
    Check(sqlite3_bind_text(FStatement, Index, Text.c_str(), static_cast<int>(Text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  TStatement& Bind(int Index, long double Value) {
    Check(sqlite3_bind_double(FStatement, Index, static_cast<double>(Value)));
    return *this;
  }
  // An int or bool converts equally well to long double and long long, which would make the call
  // ambiguous; hence the casts at the callers.
  TStatement& Bind(int Index, long long Value) {
    Check(sqlite3_bind_int64(FStatement, Index, Value));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    // An INSERT goes straight to SQLITE_DONE and gives false, so its caller may ignore the result:
    // a failure throws.
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail();
    return false;
  }
  void Reset() {
    // The result is ignored because sqlite3_reset repeats the error of the last step, which Step
    // has already thrown.
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
  }
  std::string Text(int Column) const {
    // NULL reads as an empty text. The pointer lasts only until the next step or reset, so the
    // bytes are copied into the string here.
    const unsigned char* text = sqlite3_column_text(FStatement, Column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  long double Real(int Column) const { return sqlite3_column_double(FStatement, Column); }
  long long Integer(int Column) const { return sqlite3_column_int64(FStatement, Column); }

  [[noreturn]] void Fail() const { throw EHistoryError(DatabaseProblem(FDb, FFile)); }

  static std::string DatabaseProblem(sqlite3* Db, const std::string& File) {
    // Extended result codes are switched on, and they keep the primary code in the low byte;
    // without the mask a special form of SQLITE_CORRUPT would miss its message.
    const int code = sqlite3_errcode(Db) & 0xFF;
    if (code == SQLITE_NOTADB) return File + " is not an SQLite database, so not a run history";
    if (code == SQLITE_CORRUPT) return File + " is damaged (" + sqlite3_errmsg(Db) + "); it was left as it is";
    return File + ": " + sqlite3_errmsg(Db);
  }

private:
  void Check(int Result) const {
    if (Result != SQLITE_OK) Fail();
  }
  sqlite3* FDb;
  std::string FFile;
  sqlite3_stmt* FStatement = nullptr;
};

std::string PeerVersions(const TReportFacts& Facts) {
  std::string text;
  for (const auto& [name, version] : Facts.Versions) text += (text.empty() ? "" : "; ") + name + " " + version;
  return text;
}

} // namespace

// There are two ways through: a missing or empty file gets its tables and returns early, while
// another file has to pass the checks. The destructor does not run when a constructor throws, so
// both failure paths after the open close FDb themselves.
THistory::THistory(const std::string& FileName, bool Create) : File(FileName) {
  std::error_code error;
  const bool exists = std::filesystem::exists(FileName, error);
  // SQLite takes a file of zero bytes for a new, empty database, so it can be filled like one just
  // created.
  const bool empty =
      exists && std::filesystem::is_regular_file(FileName, error) && std::filesystem::file_size(FileName, error) == 0;
  if (!exists && !Create) throw EHistoryError(FileName + ": no such run history");
  if (exists && !std::filesystem::is_regular_file(FileName, error))
    throw EHistoryError(FileName + " is not a file, so not a run history");
  const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(FileName.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    // Even a failed open normally yields a handle, which holds the message and must be closed; it
    // is null when there was no memory for it.
    const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EHistoryError("cannot open the run history " + FileName + ": " + message);
  }
  sqlite3_extended_result_codes(FDb, 1);
  // Another run appending to the same file waits for it rather than failing.
  sqlite3_busy_timeout(FDb, 10000);
  try {
    if (!exists || empty) {
      if (!Create) throw EHistoryError(FileName + " is empty, so not a run history");
      // Tables, application id and format rows are committed together, so a crash midway does not
      // leave a half-made history. IMMEDIATE takes the write lock now, and the busy timeout covers
      // the wait for it.
      Execute("BEGIN IMMEDIATE");
      Execute(SchemaSql);
      Execute("PRAGMA application_id = " + std::to_string(ApplicationId));
      TStatement meta(FDb, "INSERT INTO tesrabench_history(key, value) VALUES (?1, ?2)", File);
      meta.Bind(1, std::string("format")).Bind(2, std::string(FormatName)).Step();
      meta.Reset();
      meta.Bind(1, std::string("schema_version")).Bind(2, std::to_string(HistorySchemaVersion)).Step();
      Execute("COMMIT");
      return;
    }
    // Every check reads; nothing is written to a file that fails one.
    long long application = 0;
    {
      TStatement id(FDb, "PRAGMA application_id", File);
      if (id.Step()) application = id.Integer(0);
    }
    const std::string notOurs = FileName + " is an SQLite database but not a TesraBench run history";
    // This comes before the table is read, as a foreign database would otherwise fail with a bare
    // "no such table".
    if (application != ApplicationId) throw EHistoryError(notOurs);
    std::string format, version;
    {
      TStatement meta(FDb, "SELECT key, value FROM tesrabench_history", File);
      while (meta.Step()) {
        if (meta.Text(0) == "format") format = meta.Text(1);
        if (meta.Text(0) == "schema_version") version = meta.Text(1);
      }
    }
    if (format != FormatName) throw EHistoryError(notOurs);
    char* end = nullptr;
    // The whole text must be a number: "1x" stops at the x and is refused. A number too large for
    // long becomes LONG_MAX and is then taken for a newer version.
    const long number = std::strtol(version.c_str(), &end, 10);
    if (version.empty() || *end != '\0' || number < 1) throw EHistoryError(notOurs + " (no schema version)");
    if (number > HistorySchemaVersion)
      throw EHistoryError(FileName + " was written by a newer TesraBench (schema version " + version +
                          "; this one reads up to " + std::to_string(HistorySchemaVersion) + ")");
    {
      // Gives one row saying "ok", or else rows of problems, of which the first goes into the
      // message.
      TStatement check(FDb, "PRAGMA quick_check", File);
      std::string verdict = check.Step() ? check.Text(0) : "";
      if (verdict != "ok") throw EHistoryError(FileName + " is damaged (" + verdict + "); it was left as it is");
    }
  } catch (...) {
    // The statements of the block are finalized during unwinding, before this handler runs, so the
    // close succeeds; it also rolls back a creation that was not committed.
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

THistory::~THistory() { sqlite3_close(FDb); }

void THistory::Execute(const std::string& Sql) {
  char* message = nullptr;
  if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    throw EHistoryError(TStatement::DatabaseProblem(FDb, File));
  }
}

long long THistory::Append(const TReportFacts& Facts, const TMachineCheck& Check, const std::string& Machine,
                           const std::string& Arguments, const std::vector<TReportRecord>& Records) {
  Execute("BEGIN IMMEDIATE");
  try {
    TStatement run(FDb,
                   "INSERT INTO runs(date, machine, processor, library_version, simd_level, features, compiler, "
                   "compiler_flags, build_type, peer_versions, repeat, min_time, arguments, cpu, pinned, governor, "
                   "boost, load1, sibling_busy, machine_check) VALUES "
                   "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)",
                   File);
    // The numbers follow the column list of the INSERT, so a new column needs its parameter and
    // its Bind as well.
    run.Bind(1, Facts.Date).Bind(2, Machine).Bind(3, Facts.Processor).Bind(4, Facts.LibraryVersion);
    run.Bind(5, Facts.SimdLevel).Bind(6, Facts.Features).Bind(7, Facts.Compiler).Bind(8, Facts.CompilerFlags);
    run.Bind(9, Facts.BuildType).Bind(10, PeerVersions(Facts)).Bind(11, static_cast<long long>(Facts.Repeat));
    run.Bind(12, Facts.MinTime).Bind(13, Arguments).Bind(14, static_cast<long long>(Check.Cpu));
    run.Bind(15, static_cast<long long>(Check.Pinned)).Bind(16, Check.Governor).Bind(17, Check.Boost);
    // Parameters left unbound are NULL: without a load figure 18 stays out, with a negative
    // SiblingBusy 19 does.
    if (Check.HasLoad) run.Bind(18, Check.Load1);
    if (Check.SiblingBusy >= 0) run.Bind(19, Check.SiblingBusy);
    run.Bind(20, MachineCheckText(Check));
    run.Step();
    // This has to be read before the samples go in, as their inserts change the last row id. The
    // same holds for sampleId and the settings.
    const long long runId = sqlite3_last_insert_rowid(FDb);
    TStatement sample(FDb,
                      "INSERT INTO samples(run_id, page, test, peer, sweep_input, sweep_value, run, count, seconds, "
                      "rate, pixels_per_second) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                      File);
    TStatement setting(FDb, "INSERT INTO sample_settings(sample_id, name, is_check, value) VALUES (?1, ?2, ?3, ?4)",
                       File);
    for (const TReportRecord& record : Records) {
      sample.Bind(1, runId).Bind(2, record.Page).Bind(3, record.Test).Bind(4, record.Peer);
      sample.Bind(5, record.SweepInput).Bind(6, record.SweepValue).Bind(7, static_cast<long long>(record.Run));
      sample.Bind(8, static_cast<long long>(record.Count)).Bind(9, record.Seconds).Bind(10, record.Rate);
      sample.Bind(11, record.PixelsPerSecond);
      sample.Step();
      sample.Reset();
      const long long sampleId = sqlite3_last_insert_rowid(FDb);
      for (const TReportSetting& s : record.Settings) {
        setting.Bind(1, sampleId).Bind(2, s.Name).Bind(3, static_cast<long long>(s.IsCheck));
        // A check box is stored as 1 or 0 in the column that otherwise holds the value; Samples
        // tells them apart by is_check.
        setting.Bind(4, s.IsCheck ? (s.Checked ? 1.0L : 0.0L) : s.Value);
        setting.Step();
        setting.Reset();
      }
    }
    if (BeforeCommit) BeforeCommit();
    Execute("COMMIT");
    return runId;
  } catch (...) {
    // The result is dropped so that the first error is the one reported; SQLite may already have
    // rolled back by itself.
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<THistoryRun> THistory::Runs() const {
  std::vector<THistoryRun> runs;
  TStatement query(FDb,
                   "SELECT id, date, machine, processor, library_version, simd_level, compiler, build_type, repeat, "
                   "arguments, machine_check FROM runs ORDER BY id",
                   File);
  while (query.Step()) {
    THistoryRun run;
    run.Id = query.Integer(0);
    run.Date = query.Text(1);
    run.Machine = query.Text(2);
    run.Processor = query.Text(3);
    run.LibraryVersion = query.Text(4);
    run.SimdLevel = query.Text(5);
    run.Compiler = query.Text(6);
    run.BuildType = query.Text(7);
    run.Repeat = static_cast<int>(query.Integer(8));
    run.Arguments = query.Text(9);
    run.MachineCheck = query.Text(10);
    runs.push_back(run);
  }
  return runs;
}

std::vector<TReportRecord> THistory::Samples(long long RunId) const {
  // Without this an unknown id would look like a run without samples.
  if (!HasRun(RunId)) throw EHistoryError(File + " has no run " + std::to_string(RunId));
  std::vector<TReportRecord> records;
  TStatement query(FDb,
                   "SELECT id, page, test, peer, sweep_input, sweep_value, run, count, seconds, rate, "
                   "pixels_per_second FROM samples WHERE run_id = ?1 ORDER BY id",
                   File);
  TStatement settings(FDb, "SELECT name, is_check, value FROM sample_settings WHERE sample_id = ?1 ORDER BY rowid",
                      File);
  query.Bind(1, RunId);
  while (query.Step()) {
    // The braces give page, test, run, count, seconds, rate and the still empty settings.
    // RatioToBestPeer has no column in the table, so it is not restored.
    TReportRecord record{query.Text(1),
                         query.Text(2),
                         static_cast<int>(query.Integer(6)),
                         static_cast<int>(query.Integer(7)),
                         query.Real(8),
                         query.Real(9),
                         {}};
    record.Peer = query.Text(3);
    record.SweepInput = query.Text(4);
    record.SweepValue = query.Real(5);
    record.PixelsPerSecond = query.Real(10);
    settings.Bind(1, query.Integer(0));
    while (settings.Step()) {
      const bool isCheck = settings.Integer(1) != 0;
      // For a check box the number becomes Checked and Value is 0: a stored 1 gives true.
      record.Settings.push_back({settings.Text(0), isCheck, isCheck ? 0 : settings.Real(2), settings.Real(2) != 0});
    }
    settings.Reset();
    records.push_back(record);
  }
  return records;
}

long long THistory::ResolveRun(const std::string& Name, const std::string& Machine,
                               const std::string& Processor) const {
  if (Name == "last") {
    const std::vector<THistoryRun> runs = Runs();
    // Searches from the newest run back. If the current run were appended first, "last" would find
    // that run itself, so the baseline has to be resolved before Append.
    const auto last = std::find_if(runs.rbegin(), runs.rend(), [&](const THistoryRun& Run) {
      return Run.Machine == Machine && Run.Processor == Processor;
    });
    if (last == runs.rend())
      throw EHistoryError(File + " holds no run of this machine (" + Machine + ", " + Processor +
                          ") yet to compare with");
    return last->Id;
  }
  char* end = nullptr;
  errno = 0;
  const long long id = std::strtoll(Name.c_str(), &end, 10);
  // errno catches overflow, where strtoll returns a limit value although it has read the whole
  // text; "12a" and "0" are refused as well.
  if (Name.empty() || *end != '\0' || errno != 0 || id < 1)
    throw EHistoryError("'" + Name + "' is neither 'last' nor a run id");
  if (!HasRun(id)) throw EHistoryError(File + " has no run " + Name);
  return id;
}

bool THistory::HasRun(long long RunId) const {
  TStatement exists(FDb, "SELECT 1 FROM runs WHERE id = ?1", File);
  exists.Bind(1, RunId);
  return exists.Step();
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // gethostname is given one byte less than the buffer, so the last zero stays and the name is
  // terminated even if it fills the rest.
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

} // namespace tesrabench
