/*
 * Compares two lists of lines and gives the places where they differ, as index ranges or as
 * unified diff text. KeptLines searches for the fewest changes and maps the old lines to the new
 * lines they are kept as. DiffLines walks that map to cut the hunks, and UnifiedDiff merges hunks
 * that lie close together and prints them with context. A search that passes the change limit
 * gives nullopt in the first two and a short notice in the printed form.
 */
#include "tool/line_diff.h"

#include <algorithm>
#include <cstdint>

namespace nork {
namespace {

// The largest size_t, which no list index reaches, so comparing it with a line number of b fails
// as wanted.
constexpr size_t kNone = static_cast<size_t>(-1);

// For each line of a, the line of b it is kept as, or kNone. Each round d
// of the search keeps the furthest x reached on every diagonal k = x - y with
// d changes; walking the rounds back gives the kept lines.
std::optional<std::vector<size_t>> KeptLines(const std::vector<std::string>& a,
                                             const std::vector<std::string>& b,
                                             size_t max_changes) {
  const long n = static_cast<long>(a.size());
  const long m = static_cast<long>(b.size());
  // Round d holds 2d + 1 entries, so rounds 0 to D hold (D + 1) squared. At 4000 changes that is
  // 16,008,001 entries of four bytes, about 64 MB, which is why the search has a limit.
  std::vector<std::vector<int32_t>> rounds;  // rounds[d][k + d]
  long end_d = -1;
  for (long d = 0; d <= n + m && static_cast<size_t>(d) <= max_changes; ++d) {
    std::vector<int32_t> v(static_cast<size_t>(2 * d + 1));
    const std::vector<int32_t>* before = d > 0 ? &rounds.back() : nullptr;
    // The previous round covers diagonals -(d - 1) to d - 1, so diagonal k sits at index k + d -
    // 1. The pointer behind it holds until the push_back at the end of the round.
    auto at = [&](long k) { return long{(*before)[static_cast<size_t>(k + d - 1)]}; };
    bool reached = false;
    for (long k = -d; k <= d; k += 2) {
      long x = 0;
      if (d == 0) {
        x = 0;
      } else if (k == -d || (k != d && at(k - 1) < at(k + 1))) {
        // A line of b is put in: x stays and y grows by one, coming from diagonal k + 1.
        x = at(k + 1);
      } else {
        // A line of a is taken out: x grows by one, coming from diagonal k - 1.
        x = at(k - 1) + 1;
      }
      long y = x - k;
      // Equal lines cost no change, so the path slides over them as far as it can.
      while (x < n && y < m && a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]) {
        ++x;
        ++y;
      }
      v[static_cast<size_t>(k + d)] = static_cast<int32_t>(x);
      if (x >= n && y >= m) reached = true;
    }
    rounds.push_back(std::move(v));
    if (reached) {
      end_d = d;
      break;
    }
  }
  if (end_d < 0) return std::nullopt;

  std::vector<size_t> kept(a.size(), kNone);
  long x = n;
  long y = m;
  for (long d = end_d; d > 0; --d) {
    const std::vector<int32_t>& before = rounds[static_cast<size_t>(d - 1)];
    auto at = [&](long k) { return long{before[static_cast<size_t>(k + d - 1)]}; };
    const long k = x - y;
    // Has to be the same test as in the search, or the walk back would follow a path the rounds
    // did not take.
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const long prev_k = down ? k + 1 : k - 1;
    const long prev_x = at(prev_k);
    const long prev_y = prev_x - prev_k;
    // Where the path stood after its single change; the steps from there to x are kept lines. For
    // a = {A, B} and b = {B}, the walk starts at x = 2, y = 1 with mid_x = 1, so kept[1] = 0 and A
    // stays kNone.
    const long mid_x = down ? prev_x : prev_x + 1;
    while (x > mid_x) {
      --x;
      --y;
      kept[static_cast<size_t>(x)] = static_cast<size_t>(y);
    }
    x = prev_x;
    y = prev_y;
  }
  // Round 0 lies on diagonal 0, so what is left is the common beginning of both lists.
  while (x > 0 && y > 0) {
    --x;
    --y;
    kept[static_cast<size_t>(x)] = static_cast<size_t>(y);
  }
  return kept;
}

}  // namespace

std::optional<std::vector<Hunk>> DiffLines(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b, size_t max_changes) {
  const std::optional<std::vector<size_t>> kept = KeptLines(a, b, max_changes);
  if (!kept) return std::nullopt;
  std::vector<Hunk> hunks;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && (*kept)[i] == j) {
      ++i;
      ++j;
      continue;
    }
    Hunk h{i, i, j, j};
    while (i < a.size() && (*kept)[i] == kNone) ++i;
    h.a_end = i;
    // Kept lines rise in both lists, so the next kept line of a tells where the inserted lines of
    // b end.
    const size_t next_b = i < a.size() ? (*kept)[i] : b.size();
    j = next_b;
    h.b_end = j;
    hunks.push_back(h);
  }
  return hunks;
}

namespace {

// With begin 4, a count of 3 gives "5,3", a count of 1 gives "5" and a count of 0 gives "4,0".
std::string Range(size_t begin, size_t count) {
  // An empty range names the line before it, as diff does.
  const size_t first = count == 0 ? begin : begin + 1;
  return count == 1 ? std::to_string(first) : std::to_string(first) + "," + std::to_string(count);
}

}  // namespace

std::string UnifiedDiff(const std::string& old_name, const std::vector<std::string>& a,
                        const std::string& new_name, const std::vector<std::string>& b) {
  constexpr size_t kContext = 3;
  const std::optional<std::vector<Hunk>> hunks = DiffLines(a, b);
  if (!hunks)
    return "--- " + old_name + "\n+++ " + new_name + "\n(too many changed lines to show)\n";
  if (hunks->empty()) return {};
  std::string out = "--- " + old_name + "\n+++ " + new_name + "\n";
  for (size_t h = 0; h < hunks->size();) {
    // Hunks whose contexts touch are shown as one.
    size_t last = h;
    // Six equal lines between two hunks still join them; seven start a new block.
    while (last + 1 < hunks->size() &&
           (*hunks)[last + 1].a_begin - (*hunks)[last].a_end <= 2 * kContext) {
      ++last;
    }
    const Hunk& first_hunk = (*hunks)[h];
    const Hunk& last_hunk = (*hunks)[last];
    // The min keeps the unsigned subtraction from wrapping when a hunk starts within the first
    // three lines.
    const size_t a_from = first_hunk.a_begin - std::min(kContext, first_hunk.a_begin);
    // Context lines are equal on both sides, so b takes the same number of them as a.
    const size_t b_from = first_hunk.b_begin - (first_hunk.a_begin - a_from);
    const size_t a_to = std::min(a.size(), last_hunk.a_end + kContext);
    const size_t b_to = last_hunk.b_end + (a_to - last_hunk.a_end);
    out += "@@ -" + Range(a_from, a_to - a_from) + " +" + Range(b_from, b_to - b_from) + " @@\n";
    size_t i = a_from;
    for (size_t k = h; k <= last; ++k) {
      const Hunk& hunk = (*hunks)[k];
      for (; i < hunk.a_begin; ++i) out += " " + a[i] + "\n";
      for (size_t x = hunk.a_begin; x < hunk.a_end; ++x) out += "-" + a[x] + "\n";
      for (size_t y = hunk.b_begin; y < hunk.b_end; ++y) out += "+" + b[y] + "\n";
      i = hunk.a_end;
    }
    for (; i < a_to; ++i) out += " " + a[i] + "\n";
    h = last + 1;
  }
  return out;
}

}  // namespace nork
