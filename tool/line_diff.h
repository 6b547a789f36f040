// A line diff: the shortest edit script between two lists of lines (Myers'
// algorithm), given as the hunks where they differ, and its unified form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nork {

// Lines a_begin..a_end-1 of the old list became lines b_begin..b_end-1 of the
// new one (0-based); an empty range on one side is a pure insertion or deletion.
struct Hunk {
  size_t a_begin = 0;
  size_t a_end = 0;
  size_t b_begin = 0;
  size_t b_end = 0;
};

// The hunks in order; nullopt when it takes more than `max_changes` lines
// taken out or put in, whose alignment would take too much memory (it grows
// with the square of their number).
std::optional<std::vector<Hunk>> DiffLines(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b,
                                           size_t max_changes = 4000);

// The unified diff of the two lists with three lines of context, under the
// headers "--- old_name" and "+++ new_name"; empty when they are equal.
std::string UnifiedDiff(const std::string& old_name, const std::vector<std::string>& a,
                        const std::string& new_name, const std::vector<std::string>& b);

}  // namespace nork
