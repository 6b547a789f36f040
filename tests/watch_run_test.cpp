// nork watch as a user runs it: a watch on the C example, edited step by step
// while it runs (saves, a burst of saves, a document deleted and put back, a
// draft with an open slot, a module edited by hand, a settings file that
// names another document), then ended by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBuild = NORK_BUILD_PATH;
const std::string kSource = NORK_SOURCE_PATH;
const std::string kNork = kBuild + "/nork";

// Generous: the machine may be busy; a wait ends as soon as its line is there.
constexpr auto kPatience = std::chrono::seconds(60);

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A nork watch in the C example's directory, its output (both streams) in a
// file of another directory, so that writing it is no change in the watched one.
class WatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"NORK.INI", "fibonacci.txt"}) {
      fs::copy(fs::path(kSource) / "examples/c" / name, dir_.path() / name);
    }
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitProgram(pid_);
    }
  }

  void Start(const std::vector<std::string>& options = {}) {
    // No line of an earlier watch may be taken for one of this one.
    fs::remove(log_ / "watch.log");
    ProgramOptions program;
    program.args = {"-c",  "log=$1; shift; exec \"$@\" >\"$log\" 2>&1",
                    "sh",  log_ / "watch.log",
                    kNork, "watch"};
    program.args.insert(program.args.end(), options.begin(), options.end());
    program.unset_env.push_back("NORK_DIR");
    pid_ = StartProgram("/bin/sh", dir_.path().string(), program);
    ASSERT_GT(pid_, 0);
  }

  std::string Log() const { return log_.Read("watch.log"); }

  // Waits until the output holds `part` `times` times; the output then.
  std::string WaitFor(const std::string& part, size_t times = 1) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    std::string log = Log();
    while (Count(log, part) < times && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      log = Log();
    }
    EXPECT_GE(Count(log, part), times) << "waiting for " << times << " x '" << part << "' in\n"
                                       << log;
    return log;
  }

  // The summary lines so far.
  static std::vector<std::string> Summaries(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t at = log.find("nork watch "); at != std::string::npos;
         at = log.find("nork watch ", at + 1)) {
      const size_t colon = log.find(": ", at);
      const size_t end = log.find('\n', at);
      if (colon < end) lines.push_back(log.substr(colon + 2, end - colon - 2));
    }
    return lines;
  }
  // The last summary without its time figure (", 0.01 s").
  static std::string LastSummary(const std::string& log) {
    const std::vector<std::string> lines = Summaries(log);
    if (lines.empty()) return "";
    return std::regex_replace(lines.back(), std::regex(", [0-9]+\\.[0-9]+ s"), "");
  }

  // Ends the watch with `sig`: status 0, and nothing temporary left.
  void Stop(int sig) {
    kill(pid_, sig);
    EXPECT_EQ(WaitProgram(pid_), 0) << Log();
    pid_ = -1;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(Known().count(name)) << name << " left behind";
    }
  }
  std::set<std::string> Known() const { return known_; }

  TempDir dir_;
  TempDir log_;
  pid_t pid_ = -1;
  std::set<std::string> known_ = {"NORK.INI", "fibonacci.txt", "fib.c", "NORK.RPT",
                                  "NORK_MAP.JSON"};
};

TEST_F(WatchRun, AnEditSequenceGivesARunForEachSaveAndGoesOnAfterFindings) {
  Start();
  std::string log = WaitFor(" unchanged, ");
  EXPECT_EQ(LastSummary(log), "1 module written, 0 unchanged, 0 findings") << log;
  const std::string document = dir_.Read("fibonacci.txt");

  // A save that changes the module.
  std::string edited = document;
  edited.replace(edited.find("    return 0;\n"), 14, "    return 1;\n");
  dir_.Write("fibonacci.txt", edited);
  log = WaitFor(" unchanged, ", 2);
  EXPECT_EQ(LastSummary(log), "1 module written, 0 unchanged, 0 findings");
  EXPECT_NE(dir_.Read("fib.c").find("    return 1;\n"), std::string::npos);

  // A burst: two saves and an editor's save by rename, one run. The watch is
  // held while they are made, so that a busy machine cannot space them out.
  kill(pid_, SIGSTOP);
  dir_.Write("fibonacci.txt", document + "\nA first line more.\n");
  dir_.Write("fibonacci.txt", document + "\nA second line more.\n");
  dir_.Write("fibonacci.txt.swp", document);
  fs::rename(dir_ / "fibonacci.txt.swp", dir_ / "fibonacci.txt");
  kill(pid_, SIGCONT);
  log = WaitFor(" unchanged, ", 3);
  EXPECT_EQ(LastSummary(log), "1 module written, 0 unchanged, 0 findings");

  // A document deleted is reported, with no run; put back, it is run again.
  fs::remove(dir_ / "fibonacci.txt");
  log = WaitFor("nork watch: fibonacci.txt is not there; the next run comes when it is back\n");
  EXPECT_EQ(Summaries(log).size(), 3u) << "the burst gave more than one run:\n" << log;
  dir_.Write("fibonacci.txt", document);
  log = WaitFor(" unchanged, ", 4);
  EXPECT_EQ(LastSummary(log), "0 modules written, 1 unchanged, 0 findings");

  // A draft with a slot that no stub fills: reported, with its place, and
  // the watch goes on.
  std::string draft = document;
  draft.insert(draft.find("    return 0;\n"), "    /*** Missing ***/\n");
  dir_.Write("fibonacci.txt", draft);
  log = WaitFor(" unchanged, ", 5);
  EXPECT_EQ(LastSummary(log), "1 module written, 0 unchanged, 1 finding, status 1");
  EXPECT_TRUE(
      log.ends_with(", status 1\nfibonacci.txt:25: error: open slot: no stub fills 'Missing'\n"))
      << log;

  // A module edited by hand is named and left as it is.
  const std::string by_hand = dir_.Read("fib.c") + "/* by hand */\n";
  dir_.Write("fib.c", by_hand);
  dir_.Write("fibonacci.txt", document);
  log = WaitFor(" unchanged, ", 6);
  EXPECT_EQ(LastSummary(log),
            "0 modules written, 0 unchanged, 1 left as edited by hand (fib.c), 0 findings, "
            "status 2");
  EXPECT_NE(log.find("Module fib.c was edited since the last run"), std::string::npos) << log;
  EXPECT_EQ(dir_.Read("fib.c"), by_hand);

  // The settings name one more document: it is run, and watched from then on.
  dir_.Write("more.txt", "/*** More # FILE \"more.c\" ***/\nint more;\n/*** ENDOF More ***/\n");
  fs::remove(dir_ / "fib.c");
  std::string settings = dir_.Read("NORK.INI");
  settings.insert(settings.find("fibonacci.txt\n") + 14, "more.txt\n");
  dir_.Write("NORK.INI", settings);
  log = WaitFor(" unchanged, ", 7);
  EXPECT_EQ(LastSummary(log), "2 modules written, 0 unchanged, 0 findings");
  dir_.Write("more.txt", "/*** More # FILE \"more.c\" ***/\nint less;\n/*** ENDOF More ***/\n");
  log = WaitFor(" unchanged, ", 8);
  EXPECT_EQ(LastSummary(log), "1 module written, 1 unchanged, 0 findings");
  EXPECT_NE(dir_.Read("more.c").find("int less;\n"), std::string::npos);

  known_.insert({"more.txt", "more.c"});
  Stop(SIGINT);
}

// SIGTERM and SIGHUP end the watch with 0 too (SIGINT ends the test above).
TEST_F(WatchRun, StopSignalsEndTheWatchWithZero) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    Start();
    WaitFor(" unchanged, ");
    Stop(sig);
  }
}

// A stop during a run: the engine waits for its turn in the directory (the
// test holds the directory's lock), and the stop reaches it there; the watch
// ends with 0 once the engine has ended, with nothing written and nothing
// temporary left.
TEST_F(WatchRun, AStopDuringARunStopsTheEngineFirst) {
  const int lock = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  Start();
  // The engine runs once the watch has a child.
  const std::string proc = "/proc/" + std::to_string(pid_);
  const auto running = [&proc, this] {
    return TempDir::ReadFile(proc + "/comm") == "nork\n" &&
           !TempDir::ReadFile(proc + "/task/" + std::to_string(pid_) + "/children").empty();
  };
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(running()) << Log();
  known_ = {"NORK.INI", "fibonacci.txt"};
  Stop(SIGINT);
  close(lock);
  EXPECT_EQ(Log(), "");
}

// A settings file that is not there yet is reported; the first run comes
// when it is written.
TEST_F(WatchRun, AMissingSettingsFileIsWaitedFor) {
  const std::string settings = dir_.Read("NORK.INI");
  fs::remove(dir_ / "NORK.INI");
  Start();
  WaitFor("nork watch: NORK.INI is not there; the next run comes when it is back\n");
  dir_.Write("NORK.INI", settings);
  const std::string log = WaitFor(" unchanged, ");
  EXPECT_EQ(LastSummary(log), "1 module written, 0 unchanged, 0 findings");
  Stop(SIGINT);
}

TEST(WatchCommand, AWrongOptionIsAUsageErrorAndHelpIsHelpAnywhere) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err_start;
  };
  const std::string usage = "Usage: nork watch [--lenient] [--no-locations] [--no-map] ";
  for (const Case& c : {
           Case{{"--bold"}, 2, "", "nork watch: unknown option '--bold'\n" + usage},
           Case{{"--deps"}, 2, "", "nork watch: option --deps needs a file name\n" + usage},
           Case{{"--version"}, 2, "", "nork watch: option --version stands alone"},
           Case{{"--quiet", "--help"}, 0, usage, ""},
           Case{{"-h"}, 0, usage, ""},
       }) {
    ProgramOptions options;
    options.args = {"watch"};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = RunProgram(kNork, dir.path().string(), options);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

}  // namespace
}  // namespace nork::testing
