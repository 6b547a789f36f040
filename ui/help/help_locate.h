// Finding a program's help file: in the current directory, then in the
// program's own directory, then in ../share/nork/ beside that directory (where
// an installed program's data files are).
#pragma once

#include <string>

namespace nork {

// The directory of the running program, without a trailing '/'. `argv0` is
// the program's path as it was started; a bare name (started through PATH)
// is looked up as `program_name` along the directories of `path_list`
// (colon-separated). Empty when it cannot be found.
std::string ProgramDirectory(const std::string& argv0, const std::string& program_name,
                             const std::string& path_list);

// The name under which `file_name` is found: the bare name when it is in the
// current directory, otherwise its path in `program_dir` or in
// `program_dir`/../share/nork; empty when it is in none of them. Only
// regular files count.
std::string LocateHelpFile(const std::string& file_name, const std::string& program_dir);

}  // namespace nork
