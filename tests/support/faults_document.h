// A document with every fault that nork check and the language server tell,
// in the default (Pascal) syntax.
#pragma once

#include <string>

namespace nork::testing {

// Every fault: two spellings of one name (kv_get, kvget), an open slot, a
// LEADER twin, a slot whose name begins with the END string, an END line
// outside a stub, a cycle, an END line naming another stub, an unused stub
// and an unknown option.
inline const std::string kFaults =
    "A key-value store with every fault\n"
    "(*** Main # FILE \"kv.pas\" ***)\n"
    "program kv;\n"
    "(*** Declarations ***)\n"
    "(*** kv_get ***)\n"
    "(*** Missing part ***)\n"
    "begin\n"
    "  (*** Body ***)\n"
    "end.\n"
    "(*** ENDOF Main ***)\n"
    "\n"
    "(*** kvget ***)\n"
    "function kvget: integer; begin kvget := 0 end;\n"
    "(*** ENDOF ***)\n"
    "\n"
    "(*** Declarations # QUICK ***)\n"
    "var a: integer;\n"
    "\n"
    "(*** Declarations # QUICK # LEADER ***)\n"
    "var b: integer;\n"
    "\n"
    "(*** Body ***)\n"
    "a := 1;\n"
    "(*** Loop ***)\n"
    "(*** End of input ***)\n"
    "b := 2;\n"
    "(*** ENDOF Body ***)\n"
    "\n"
    "(*** Loop ***)\n"
    "(*** Loop again ***)\n"
    "(*** ENDOF Loop ***)\n"
    "\n"
    "(*** Loop again ***)\n"
    "(*** Loop ***)\n"
    "(*** ENDOF Wrong name ***)\n"
    "\n"
    "(*** Unused ***)\n"
    "x := 0;\n"
    "(*** ENDOF ***)\n"
    "\n"
    "(*** Bad # COLOUR ***)\n"
    "(*** ENDOF ***)\n";

}  // namespace nork::testing
