// A text file that holds back text equal to an old file, which another
// program then changes: for the tests of what follows.
#pragma once

#include <fcntl.h>

#include <string>

#include "settings/text_file.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

// Opens `file` as dir/new, holding back text equal to dir/old, writes more
// than a buffer's worth of it (compared and held back), then rewrites dir/old
// with other bytes. The next difference needs the equal part from dir/old.
inline void HoldBackThenChangeTheOld(const TempDir& dir, TextFile& file) {
  const std::string big(100000, 'q');
  dir.Write("old", big + "end\n");
  file.OpenWrite(dir / "new");
  file.WriteOnlyIfDifferent(::open((dir / "old").c_str(), O_RDONLY | O_CLOEXEC));
  file.Write(big);
  dir.Write("old", std::string(100000, 'x') + "changed\n");
}

}  // namespace nork::testing
