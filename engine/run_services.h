// The services of one engine run: the source file table, the segment store
// (NORK_SEG.TMP in the current directory), the string package, command line
// recognition, the option keyword table and the diagnostics with their message
// file. The packages keep their own state behind their prefixes; this object
// only owns their lifetime, so the start-up order and the stop path live here.
#pragma once

namespace nork {

// Where the segment store keeps its records: NORK_SEG.TMP, or memory (a
// store that outlives the directory's lock, which NORK_SEG.TMP needs).
enum class StorePlace { kFile, kMemory };

class RunServices {
 public:
  // Starts every service in its order: FT_INIT, ST_INIT (creates
  // NORK_SEG.TMP) or ST_INIT_IN_MEMORY, SP_INIT, SCAN_LINE_INIT (empties the
  // stub tables), SCAN_OPTIONS_INIT, DIAGNOST_INIT (reads the message file;
  // reports on the terminal when it is missing).
  explicit RunServices(StorePlace store = StorePlace::kFile);
  // A regular end erases NORK_SEG.TMP. An end by a stop or any other exception
  // takes the stop path: a module being written is abandoned (its old content
  // stays) and every stored line is left in NORK_SEG.TMP.
  ~RunServices();

  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  // Ends the run's services at its regular end (ST_DONE); may raise IoError
  // when the store cannot be erased. The destructor then has nothing to do.
  void Finish();

 private:
  int exceptions_at_start_;
  bool finished_ = false;
};

}  // namespace nork
