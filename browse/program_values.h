// The program-wide values, set once by the main procedure before anything
// reads them and read-only afterwards, and the three entry values that the
// search dialogs edit.
#ifndef TABRIN_BROWSE_PROGRAM_VALUES_H_
#define TABRIN_BROWSE_PROGRAM_VALUES_H_

#include <string>

namespace tabrin::browse {

struct ProgramValues {
  std::string COL1W;   // main colour: fixed screen and browse
  std::string COL2W;   // search dialogs
  std::string COL5W;   // the screen left at the end
  std::string NPROGW;  // program name and version (title line)
  std::string APROGW;  // year (title line)
  std::string AUTORW;  // author credit (title line)
  std::string FICHW;   // base name of the rating table and its index
  std::string C_JUGW;  // name of the field that holds the player's name
};

// The values the main sequence sets.
inline ProgramValues StandardProgramValues() {
  return ProgramValues{"BG/B", "GR+/N",   "W/B",      "Tabrin vKorvane2.00",
                       "2003", "K.Lurm.", "FIDEEN03", "JUG"};
}

// Edited by the dialogs' entry fields; each dialog resets its own value.
struct EntryValues {
  std::string JUGW;    // F7: start of the name, 25 characters
  std::string TEXTOW;  // F8: text to look for, 30 characters
  std::string SNW;     // F8: the one-character answer to "¿ESTE?"
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_PROGRAM_VALUES_H_
