// What a module's name says about the text it holds: whether its compiler
// reads C preprocessor line directives, whether make reads it (so that a
// leading tab is part of its meaning), and whether tabs at the start of its
// lines matter to the tools that read it. One table per question, in
// module_kind.cpp.
#pragma once

#include <string_view>

namespace nork {

// A C-family source (.c .h .cc .cpp .cxx .hh .hpp .hxx .C .H .m .mm .y .l
// .cu .i): its compilers read `#line N "FILE"`.
bool ReadsLineDirectives(std::string_view module_path);
// Makefile, makefile, GNUmakefile, *.mk, *.mak: every line keeps the leading
// whitespace it has in the document.
bool ReadByMake(std::string_view module_path);
// Names whose leading tabs matter but whose modules have them expanded unless
// the run keeps tabs: Makefile.am, Makefile.in, *.make, *.go, *.tsv.
bool TabSignificant(std::string_view module_path);

}  // namespace nork
